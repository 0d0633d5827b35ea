// The room chat's text without a window: cutting a line at a byte limit between GBK
// characters, the emoticon codes and the links in a line, and the runs a line is inserted
// as. The Win32 layer inserts each run as it is told (plain text, a picture, a link) and
// acts on a link click by the run's kind, never by reading the text back.
//
// Addresses: both "http://" and "https://" are found, because both are the addresses the
// lobby opens; any other scheme stays text. An address runs up to the next blank, control
// byte or double-byte character (so an address written right before Chinese text ends
// there), then loses trailing punctuation (. , ; : ! ? ' " ) ] } >) that usually closes the
// sentence rather than the address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlayerList.h"

namespace flow {

// Bytes a chat line is cut to, sending and receiving.
constexpr size_t kChatLineBytes = 500;
// Pictures a line shows at most; later codes stay text so that a line of codes cannot
// fill the view with embedded objects.
constexpr int kChatPicturesPerLine = 10;
constexpr int kEmoticonCount = 19;

// The first bytes of text, at most maxBytes, ending between GBK characters (a lead byte
// 0x81-0xFE takes the next byte with it).
std::string CutAtCharacter(std::string_view text, size_t maxBytes);

// The emoticon codes in table order; code n (1-based) shows "im0n.bmp" / "imn.bmp".
const char* EmoticonCode(int n);
std::string EmoticonPictureName(int n);

// Which pictures loaded: bit n - 1 for emoticon n. Only those codes are recognised.
using EmoticonSet = uint32_t;
constexpr EmoticonSet kAllEmoticons = (1u << kEmoticonCount) - 1;

enum class RunKind {
  kText,     // plain text, never interpreted as markup
  kPicture,  // emoticon `picture`; text holds the code (for logs and copies)
  kAddress,  // an http:// or https:// address; opened in the browser on a click
  kWebSite,  // the web site's link of the welcome line
  kPlayer,   // a player link; a click selects `account`
};

struct ChatRun {
  RunKind kind = RunKind::kText;
  std::string text;
  Colour colour = 0;
  bool bold = false;
  int picture = 0;      // kPicture: 1-19
  std::string account;  // kPlayer: the account the click looks up
};

bool operator==(const ChatRun& a, const ChatRun& b);

// The runs text splits into in colour and weight: addresses as kAddress; in the chat view
// (withPictures) the recognised emoticon codes as pictures, the earliest occurrence first
// and at one position the earlier code of the table, at most picturesLeft of them
// (decremented; the rest stays text). Codes and addresses start only at a character.
std::vector<ChatRun> SplitText(std::string_view text, Colour colour, bool bold, bool withPictures, EmoticonSet loaded,
                               int& picturesLeft);

// The address beginning at text[at], or 0 when none does: its length in bytes.
size_t AddressLengthAt(std::string_view text, size_t at);

// The account a name link points to: the text between the last "[" and the "]" after
// it, both found as characters (a GBK trail byte equal to a bracket is no bracket).
// Nothing when there is no such pair or nothing between them.
std::optional<std::string> AccountInBrackets(std::string_view text);

// COLORREF from red, green, blue.
constexpr Colour Rgb(int r, int g, int b) {
  return static_cast<Colour>(r) | static_cast<Colour>(g) << 8 | static_cast<Colour>(b) << 16;
}

namespace chat_colour {
constexpr Colour kSystemHeader = Rgb(0, 127, 0);
constexpr Colour kSystemText = Rgb(255, 0, 0);
constexpr Colour kMatchHeader = Rgb(0, 0, 127);
constexpr Colour kMatchText = Rgb(255, 0, 255);
constexpr Colour kNoticeLine = Rgb(255, 0, 0);  // sub-kind 4
constexpr Colour kCall = Rgb(0, 0, 0);
constexpr Colour kHighlighted = Rgb(255, 0, 0);  // sub-kind 1
constexpr Colour kItemAndSpeaker = Rgb(255, 0, 255);
constexpr Colour kText = Rgb(0, 0, 0);
constexpr Colour kName = Rgb(0, 0, 255);
}  // namespace chat_colour

// A received chat record's fields (the names as the record carries them).
struct ChatRecord {
  uint8_t kind = 0;  // 1 private, 2 room chat, 6 call
  uint8_t subKind = 0;
  std::string first;   // the sender's account
  std::string second;  // the target's account, or a name the server chose
  std::string text;
};

// The local time of a line; absent shows 0:00:00.
struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Both functions must be set.
struct ChatLineContext {
  std::string ownAccount;
  // The account of the room's player with this account (as the player record writes it),
  // or nothing when he is not in the room.
  std::function<std::optional<std::string>(const std::string& account)> playerAccount;
  // An item's name from the local item database, or nothing.
  std::function<std::optional<std::string>(int itemId)> itemName;
  ClockTime now;
  EmoticonSet loaded = kAllEmoticons;
};

enum class ChatTarget {
  kNone,         // nothing to show
  kChatView,
  kNoticeView,
  kPrivateChat,  // kind 1: for the private chat windows
};

struct ChatLine {
  ChatTarget target = ChatTarget::kNone;
  std::vector<ChatRun> runs;
  bool flash = false;       // flash the main window when it is not in front
  bool callsUser = false;   // a call to the user: beep.wav, subject to CallBeeper
  int itemUsed = 0;         // an item-use line's item id
  bool ownItemUse = false;  // the user used it: only then the local bag changes
};

// The runs of a received record in the room chat pane. An item-use line is "/use" in any
// case, at least one blank and a decimal item id, nothing else. The record's text is cut to 500
// bytes; only the text (never a name) is searched for addresses and, in the chat view,
// emoticons (at most ten a line), so an account that looks like an address or a code
// stays a name.
ChatLine FormatChatRecord(const ChatRecord& record, const ChatLineContext& context);

// A notice view line: "【系统消息 h:mm:ss】" or "【自动配对 h:mm:ss】", then the text.
std::vector<ChatRun> NoticeRuns(bool autoMatch, const std::string& text, ClockTime now);

// The welcome line of a room: its "homepage" address as the web site's link.
std::vector<ChatRun> WelcomeRuns(const std::string& ownAccount, const std::string& homepage, ClockTime now);

}  // namespace flow
