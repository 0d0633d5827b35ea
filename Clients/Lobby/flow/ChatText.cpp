#include "ChatText.h"

#include <cstring>

namespace flow {
namespace {

bool IsLead(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x81 && u <= 0xFE;
}

// The length of the character starting at text[at]: 2 for a lead byte with its trail, else 1.
size_t CharLength(std::string_view text, size_t at) { return IsLead(text[at]) && at + 1 < text.size() ? 2 : 1; }

const char* const kCodes[kEmoticonCount] = {":)", ":D",  ";)",  ":-o", ":P",  "(H)", ":@",  ":S",  ":$",  ":(",
                                            ":'(", ":|", "8-|", "|-)", "*-)", "(L)", "(U)", "(F)", "(W)"};

// The emoticon whose code starts at text[at], earlier table entries first; 0 when none.
int EmoticonAt(std::string_view text, size_t at, EmoticonSet loaded) {
  for (int n = 1; n <= kEmoticonCount; ++n) {
    if (!(loaded & (1u << (n - 1)))) continue;
    const std::string_view code = kCodes[n - 1];
    if (text.substr(at, code.size()) == code) return n;
  }
  return 0;
}

bool ClosesSentence(char c) { return c != '\0' && std::strchr(".,;:!?'\")]}>", c) != nullptr; }

void AddText(std::vector<ChatRun>& runs, std::string_view text, Colour colour, bool bold) {
  if (text.empty()) return;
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

std::string CutAtCharacter(std::string_view text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + (IsLead(text[end]) ? 2 : 1);
    if (next > maxBytes || next > text.size()) break;  // a lone lead byte at the end goes too
    end = next;
  }
  return std::string(text.substr(0, end));
}

const char* EmoticonCode(int n) { return n >= 1 && n <= kEmoticonCount ? kCodes[n - 1] : ""; }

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
        at += std::strlen(kCodes[n - 1]);
        plain = at;
        continue;
      }
    }
    at += CharLength(text, at);
  }
  AddText(runs, text.substr(plain), colour, bold);
  return runs;
}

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
