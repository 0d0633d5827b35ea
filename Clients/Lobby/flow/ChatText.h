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

// The account a name link points to: the part between the last "[" and the "]" after
// it, both found as characters (a GBK trail byte equal to a bracket is no bracket).
// Nothing when there is no such pair or the part is empty.
std::optional<std::string> AccountInBrackets(std::string_view text);

}  // namespace flow
