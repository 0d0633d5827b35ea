/*
 * Turns GBK chat text into the runs the chat view inserts. Scanning always advances by whole GBK
 * characters, a lead byte 0x81-0xFE taking the next byte with it, so brackets, codes and addresses
 * are only found at character starts. SplitText cuts text into plain, address and picture runs,
 * and AddText merges neighbouring plain text of one style into a single run. FormatChatRecord
 * picks a record's target and header from its item use, sub-kind and kind, and passes only its
 * text through SplitText.
 */
#include "ChatText.h"

#include <cstring>

#include "AccountNames.h"
#include "TextFormat.h"

namespace flow {
namespace {

// A trail byte can fall in this range too, so this identifies a lead byte only when it is called
// at a character start.
bool IsLead(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}

// The length of the character starting at text[at]: 2 for a lead byte with its trail, else 1.
size_t CharLength(std::string_view text, size_t at) { return IsLead(text[at]) && at + 1 < text.size() ? 2 : 1; }

// The index plus one is the emoticon number, and that number minus one is its bit in an
// EmoticonSet. Reordering the entries changes which picture a code shows and which code wins where
// two could match.
const char* const kCodes[kEmoticonCount] = {":)", ":D",  ";)",  ":-o", ":P",  "(H)", ":@",  ":S",  ":$",  ":(",
                                            ":'(", ":|", "8-|", "|-)", "*-)", "(L)", "(U)", "(F)", "(W)"};

// The emoticon whose code starts at text[at], earlier table entries first; 0 when none.
int EmoticonAt(std::string_view text, size_t at, EmoticonSet loaded) {
  // A code whose bit is clear in loaded is skipped, so a picture that did not load leaves its code
  // as text.
  for (int n = 1; n <= kEmoticonCount; ++n) {
    if (!(loaded & (1u << (n - 1)))) continue;
    const std::string_view code = kCodes[n - 1];
    // substr stops at the end of text, so a code that would run past the end simply does not
    // match.
    if (text.substr(at, code.size()) == code) return n;
  }
  return 0;
}

// The '\0' test is needed because strchr also finds the string's terminating null.
bool ClosesSentence(char c) { return c != '\0' && std::strchr(".,;:!?'\")]}>", c) != nullptr; }

void AddText(std::vector<ChatRun>& runs, std::string_view text, Colour colour, bool bold) {
  if (text.empty()) return;
  // Merging means the text on both sides of a code that was not taken as a picture ends up in one
  // run.
  if (!runs.empty() && runs.back().kind == RunKind::kText && runs.back().colour == colour && runs.back().bold == bold) {
    runs.back().text.append(text);
    return;
  }
  ChatRun run;
  run.text = std::string(text);
  run.colour = colour;
  run.bold = bold;
  runs.push_back(std::move(run));
}

}  // namespace

// Example with maxBytes 3 and text "a" followed by two double-byte characters: end moves from 0 to
// 1 to 3, then 5 exceeds 3, so 3 bytes are kept.
std::string CutAtCharacter(std::string_view text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + (IsLead(text[end]) ? 2 : 1);
    if (next > maxBytes || next > text.size()) break;  // a lone lead byte at the end goes too
    end = next;
  }
  return std::string(text.substr(0, end));
}

// A number outside 1 to kEmoticonCount gives an empty code.
const char* EmoticonCode(int n) { return n >= 1 && n <= kEmoticonCount ? kCodes[n - 1] : ""; }

// Numbers below 10 get a leading zero: 5 gives "im05.bmp" and 12 gives "im12.bmp".
std::string EmoticonPictureName(int n) { return (n < 10 ? "im0" : "im") + std::to_string(n) + ".bmp"; }

bool operator==(const ChatRun& a, const ChatRun& b) {
  return a.kind == b.kind && a.text == b.text && a.colour == b.colour && a.bold == b.bold && a.picture == b.picture &&
         a.account == b.account;
}

size_t AddressLengthAt(std::string_view text, size_t at) {
  const std::string_view rest = text.substr(at);
  size_t prefix = 0;
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (rest.size() >= scheme.size()) {
      bool same = true;
      for (size_t i = 0; i < scheme.size() && same; ++i) {
        const char c = rest[i];
        same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == scheme[i];
      }
      if (same) prefix = scheme.size();
    }
  }
  if (prefix == 0) return 0;
  size_t end = prefix;
  // Any byte at or below space, or at or above 0x7F, ends the address, which stops it at a GBK
  // lead byte.
  while (end < rest.size()) {
    const auto u = static_cast<unsigned char>(rest[end]);
    if (u <= 0x20 || u >= 0x7F) break;
    ++end;
  }
  while (end > prefix && ClosesSentence(rest[end - 1])) --end;
  return end > prefix ? end : 0;
}

std::vector<ChatRun> SplitText(std::string_view text, Colour colour, bool bold, bool withPictures, EmoticonSet loaded,
                               int& picturesLeft) {
  std::vector<ChatRun> runs;
  size_t plain = 0;  // start of the text not yet placed in a run
  size_t at = 0;
  // Each position tries an address before an emoticon, so codes inside an address stay part of the
  // link. plain is flushed as text before each special run and once more at the end.
  while (at < text.size()) {
    if (const size_t length = AddressLengthAt(text, at)) {
      AddText(runs, text.substr(plain, at - plain), colour, bold);
      ChatRun link;
      link.kind = RunKind::kAddress;
      link.text = std::string(text.substr(at, length));
      link.colour = colour;
      link.bold = bold;
      runs.push_back(std::move(link));
      at += length;
      plain = at;
      continue;
    }
    // picturesLeft is decremented through the reference, so the caller's budget is used up across
    // the text; once it reaches 0, any further codes stay text.
    if (withPictures && picturesLeft > 0) {
      if (const int n = EmoticonAt(text, at, loaded)) {
        AddText(runs, text.substr(plain, at - plain), colour, bold);
        ChatRun picture;
        picture.kind = RunKind::kPicture;
        picture.text = kCodes[n - 1];
        picture.colour = colour;
        picture.bold = bold;
        picture.picture = n;
        runs.push_back(std::move(picture));
        --picturesLeft;
        // Skipping the whole code means its bytes are never reread as the start of another code.
        at += std::strlen(kCodes[n - 1]);
        plain = at;
        continue;
      }
    }
    // Stepping a whole character keeps the next test at a character start.
    at += CharLength(text, at);
  }
  AddText(runs, text.substr(plain), colour, bold);
  return runs;
}

// Each '[' restarts the search and forgets any ']' seen, and only the first ']' after the last '['
// is kept. "a[b]c[d]" gives "d", "[x[y]" gives "y", and "[]" or "[x" give nothing.
std::optional<std::string> AccountInBrackets(std::string_view text) {
  size_t open = std::string_view::npos;
  size_t close = std::string_view::npos;
  for (size_t at = 0; at < text.size(); at += CharLength(text, at)) {
    if (text[at] == '[') {
      open = at;
      close = std::string_view::npos;
    } else if (text[at] == ']' && open != std::string_view::npos && close == std::string_view::npos) {
      close = at;
    }
  }
  if (open == std::string_view::npos || close == std::string_view::npos || close == open + 1) return std::nullopt;
  return std::string(text.substr(open + 1, close - open - 1));
}

}  // namespace flow

namespace flow {
namespace {

ChatRun Plain(std::string text, Colour colour, bool bold) {
  ChatRun run;
  run.text = std::move(text);
  run.colour = colour;
  run.bold = bold;
  return run;
}

ChatRun PlayerLink(std::string text, std::string account, Colour colour, bool bold) {
  ChatRun run = Plain(std::move(text), colour, bold);
  run.kind = RunKind::kPlayer;
  run.account = std::move(account);
  return run;
}

void Append(std::vector<ChatRun>& runs, std::vector<ChatRun> more) {
  for (ChatRun& run : more) runs.push_back(std::move(run));
}

// Hours are unpadded, and minutes and seconds take two digits, as in 9:05:03.
std::string Clock(ClockTime t) { return net::FormatText("%d:%02d:%02d", t.hour, t.minute, t.second); }

// "/use", blanks, a decimal number and nothing else: the item id, or 0.
int ItemUseOf(const std::string& text) {
  // Six bytes is the shortest candidate: "/use", one blank and one digit.
  if (text.size() < 6) return 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != "/use"[i]) return 0;
  }
  size_t at = 4;
  // Position 4 must be a blank, so "/used 5" is refused; any further blanks are skipped.
  if (text[at] != ' ') return 0;
  while (at < text.size() && text[at] == ' ') ++at;
  int id = 0;
  const size_t digits = at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // This check runs before the next digit is added, so at most nine digits are accepted and id
    // stays within int.
    if (id > 99999999) return 0;  // no item id is that long; keeps the number in range
    id = id * 10 + (text[at] - '0');
  }
  // "/USE  42" gives 42. "/use 42x" and "/use  " give 0, because the digits must reach the end and
  // there must be at least one.
  return at == text.size() && at > digits ? id : 0;
}

}  // namespace

std::vector<ChatRun> NoticeRuns(bool autoMatch, const std::string& text, ClockTime now) {
  std::vector<ChatRun> runs;
  if (autoMatch) {
    runs.push_back(Plain("【自动配对 " + Clock(now) + "】", chat_colour::kMatchHeader, true));
  } else {
    runs.push_back(Plain("【系统消息 " + Clock(now) + "】", chat_colour::kSystemHeader, true));
  }
  // Notices show no pictures: withPictures is false, no emoticon is loaded and the budget is 0, so
  // only addresses are split out.
  int noPictures = 0;
  const Colour colour = autoMatch ? chat_colour::kMatchText : chat_colour::kSystemText;
  Append(runs, SplitText(CutAtCharacter(text, kChatLineBytes), colour, false, false, 0, noPictures));
  runs.push_back(Plain("\n", colour, false));
  return runs;
}

std::vector<ChatRun> WelcomeRuns(const std::string& ownAccount, const std::string& homepage, ClockTime now) {
  std::vector<ChatRun> runs;
  runs.push_back(Plain("【系统消息 " + Clock(now) + "】", chat_colour::kSystemHeader, true));
  runs.push_back(Plain("欢迎", chat_colour::kText, false));
  runs.push_back(Plain("[" + ownAccount + "]", chat_colour::kText, true));
  runs.push_back(Plain("光临麦沃游戏(", chat_colour::kText, false));
  // The homepage becomes one kWebSite run as given; it is not scanned for addresses.
  ChatRun site = Plain(homepage, chat_colour::kText, false);
  site.kind = RunKind::kWebSite;
  runs.push_back(std::move(site));
  runs.push_back(Plain(")!\n", chat_colour::kText, false));
  return runs;
}

ChatLine FormatChatRecord(const ChatRecord& record, const ChatLineContext& context) {
  ChatLine line;
  const std::string text = CutAtCharacter(record.text, kChatLineBytes);
  // a is the room's spelling of the sender when the sender is in the room, and otherwise the raw
  // account from the record.
  const std::optional<std::string> sender = context.playerAccount(record.first);
  const std::string a = sender.value_or(record.first);
  int pictures = kChatPicturesPerLine;
  auto textRuns = [&](const std::string& t, Colour colour, bool bold) {
    return SplitText(t, colour, bold, true, context.loaded, pictures);
  };

  // An item-use text takes precedence over kind and sub-kind. If the item database does not know
  // the item, the line keeps target kNone and shows nothing.
  if (const int item = ItemUseOf(text)) {
    const std::optional<std::string> name = context.itemName(item);
    if (!name) return line;
    line.target = ChatTarget::kChatView;
    line.itemUsed = item;
    line.ownItemUse = net::SameAccount(record.first, context.ownAccount);
    const std::string b = context.playerAccount(record.second).value_or(record.second);
    // With no target account, the line reads as the sender using the item; with one, as the sender
    // using it on that target.
    const std::string shown = record.second.empty() ? net::FormatText("[%s]使用了%s.\n", a.c_str(), name->c_str())
                                                    : net::FormatText("[%s]对[%s]使用了%s.\n", a.c_str(), b.c_str(), name->c_str());
    line.runs.push_back(Plain(shown, chat_colour::kItemAndSpeaker, false));
    return line;
  }

  // Sub-kinds 2 and 8 go to the notice view whatever the kind, 8 with the auto-match header.
  // Sub-kind 4 is a line of text in the chat view with no sender shown.
  switch (record.subKind) {
    case 2:
    case 8:
      line.target = ChatTarget::kNoticeView;
      line.runs = NoticeRuns(record.subKind == 8, text, context.now);
      return line;
    case 4:
      line.target = ChatTarget::kChatView;
      line.runs = textRuns(text, chat_colour::kNoticeLine, false);
      line.runs.push_back(Plain("\n", chat_colour::kNoticeLine, false));
      return line;
    case 3: {
      line.target = ChatTarget::kChatView;
      line.flash = true;
      if (sender) {
        line.runs.push_back(PlayerLink(*sender + "[" + *sender + "]", *sender, chat_colour::kItemAndSpeaker, true));
      } else {
        line.runs.push_back(Plain(record.second + "[" + record.first + "]", chat_colour::kItemAndSpeaker, true));
      }
      line.runs.push_back(Plain("：", chat_colour::kItemAndSpeaker, true));
      Append(line.runs, textRuns(text, chat_colour::kItemAndSpeaker, true));
      line.runs.push_back(Plain("\n", chat_colour::kItemAndSpeaker, true));
      // The loudspeaker line is the room chat line of this record; only a call or a
      // private message goes on to be handled as such.
      if (record.kind != 1 && record.kind != 6) return line;
      // Only kinds 1 and 6 reach this point, carrying the loudspeaker runs into the branches
      // below.
      break;
    }
    default:
      break;
  }

  if (record.kind == 6) {
    const std::optional<std::string> target = context.playerAccount(record.second);
    // A call needs both sides in the room. Otherwise the line returns as built so far: for
    // sub-kind 3 that is the loudspeaker line, and otherwise it is empty with target kNone.
    if (!sender || !target) return line;
    line.target = ChatTarget::kChatView;
    // When the user is the caller or the callee, a fixed word replaces the bracketed name. Only a
    // call to the user sets flash and callsUser.
    if (net::SameAccount(record.first, context.ownAccount)) {
      line.runs.push_back(Plain("你", chat_colour::kCall, false));
    } else {
      line.runs.push_back(Plain("[" + *sender + "]", chat_colour::kName, false));
    }
    line.runs.push_back(Plain("呼叫", chat_colour::kCall, false));
    if (net::SameAccount(record.second, context.ownAccount)) {
      line.runs.push_back(Plain("你.\n", chat_colour::kCall, false));
      line.flash = true;
      line.callsUser = true;
    } else {
      line.runs.push_back(Plain("[" + *target + "].\n", chat_colour::kName, false));
    }
    return line;
  }
  if (record.kind == 1) {
    line.target = ChatTarget::kPrivateChat;  // a loudspeaker line, if any, stays in runs
    return line;
  }
  if (record.subKind == 3) return line;

  line.target = ChatTarget::kChatView;
  // Sub-kind 1 is the highlighted form: bold, in kHighlighted colour, led by the sender as a
  // player link when the room knows him, and it flashes the window.
  if (record.subKind == 1) {
    line.flash = true;
    if (sender) {
      line.runs.push_back(PlayerLink(*sender + "[" + *sender + "]", *sender, chat_colour::kHighlighted, true));
    } else {
      line.runs.push_back(Plain(record.second + "[" + record.first + "]", chat_colour::kHighlighted, true));
    }
    line.runs.push_back(Plain("：", chat_colour::kHighlighted, true));
    Append(line.runs, textRuns(text, chat_colour::kHighlighted, true));
    line.runs.push_back(Plain("\n", chat_colour::kHighlighted, true));
    return line;
  }
  // A sender found in the room gets a plain bracketed name followed by the time on its own line. A
  // sender not found gets a player link on record.second, with no time.
  if (sender) {
    line.runs.push_back(Plain("[" + *sender + "] " + Clock(context.now) + "\n", chat_colour::kName, false));
  } else {
    line.runs.push_back(PlayerLink("[" + record.second + "]", record.second, chat_colour::kName, false));
  }
  line.runs.push_back(Plain("  ", chat_colour::kText, false));
  Append(line.runs, textRuns(text, chat_colour::kText, false));
  line.runs.push_back(Plain("\n", chat_colour::kText, false));
  return line;
}

}  // namespace flow
