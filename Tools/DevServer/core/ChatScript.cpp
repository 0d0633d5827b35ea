/*
 * Turns a chat script's UTF-8 text into ChatScriptLine records, and maps their name fields to
 * accounts. ParseChatScript converts each line to GBK first, so every byte limit below counts GBK
 * bytes. ParseLine then splits off five blank-separated words with NextWord and checks them, with
 * ReadName handling the two name fields. LoadChatScript adds reading the file and rejects a script
 * that has no line. ResolveChatName runs later, once per client, to turn placeholders into
 * accounts, and CutGbk shortens GBK text without splitting a two-byte character.
 */
#include "ChatScript.h"

#include <sstream>

#include "DataFiles.h"
#include "Numbers.h"
#include "PacketLog.h"
#include "ServerOptions.h"

namespace devserver {

namespace {

// A GBK lead byte: its character spans two bytes, so CutGbk steps over it and the byte after it
// together.
bool IsLead(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Moves *at past blanks, then past the next word; the word, "" at the end of the line.
// GBK splits safely at ASCII blanks: no trail byte is below 0x40.
std::string NextWord(const std::string& line, size_t* at) {
  while (*at < line.size() && IsBlank(line[*at])) ++*at;
  const size_t start = *at;
  while (*at < line.size() && !IsBlank(line[*at])) ++*at;
  return line.substr(start, *at - start);
}

// A name field: "-" none, a placeholder, or an account that fits the 11-byte field.
bool ReadName(const std::string& word, std::string* name, std::string* why) {
  if (word == "-") {
    name->clear();
    return true;
  }
  // word is never empty here, because ParseLine calls this only once the fifth word is non-empty,
  // and NextWord returns non-empty words until the line runs out. Placeholders are kept as written
  // and are resolved per client by ResolveChatName.
  if (word[0] == '$') {
    if (word != "$me" && word != "$u1" && word != "$u2" && word != "$u3") {
      *why = "unknown placeholder \"" + word + "\" (there are $me, $u1, $u2, $u3 and - for none)";
      return false;
    }
  } else if (word.size() > 10) {
    *why = "the account \"" + GbkToUtf8(word) + "\" is longer than 10 bytes";
    return false;
  }
  *name = word;
  return true;
}

// One line of GBK text; true for a comment or blank line too (*skip set).
bool ParseLine(const std::string& line, ChatScriptLine* out, bool* skip, std::string* why) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  *skip = at == line.size() || line[at] == '#';
  if (*skip) return true;
  std::string words[5];
  // Reads the five fields in order and leaves at just past TO; a line that runs out early leaves
  // the later words empty.
  for (std::string& w : words) w = NextWord(line, &at);
  if (words[4].empty()) {
    *why = "expected \"DELAY_MS KIND SUBKIND FROM TO TEXT...\"";
    return false;
  }
  uint64_t delay, kind, subKind;
  if (!tools::ParseNumber(words[0], kMaxChatDelayMs, &delay)) {
    *why = "the pause \"" + words[0] + "\" is not 0 to " + std::to_string(kMaxChatDelayMs) + " ms";
    return false;
  }
  if (!tools::ParseNumber(words[1], 255, &kind) || !tools::ParseNumber(words[2], 255, &subKind)) {
    *why = "the kind and sub-kind \"" + words[1] + " " + words[2] + "\" are not two numbers 0 to 255";
    return false;
  }
  // Both names share why, so the message names whichever failed first, FROM before TO.
  if (!ReadName(words[3], &out->from, why) || !ReadName(words[4], &out->to, why)) return false;
  while (at < line.size() && IsBlank(line[at])) ++at;
  // TEXT keeps its inner and trailing blanks; with nothing after TO it is empty, which is allowed.
  out->text = line.substr(at);
  if (out->text.size() > 500) {
    *why = "the text is " + std::to_string(out->text.size()) + " GBK bytes, more than a chat line's 500";
    return false;
  }
  out->delayMs = static_cast<uint32_t>(delay);
  out->kind = static_cast<uint8_t>(kind);
  out->subKind = static_cast<uint8_t>(subKind);
  return true;
}

}  // namespace

// Example with maxBytes 2 on "a" followed by one two-byte character: end goes from 0 to 1, then
// next would be 3, over the limit, so only "a" is kept. A lone lead byte at the very end gives a
// next past text.size() and is dropped the same way.
std::string CutGbk(std::string_view text, size_t maxBytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t next = end + (IsLead(text[end]) ? 2 : 1);
    if (next > maxBytes || next > text.size()) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

bool ParseChatScript(const std::string& utf8, const std::string& name, std::vector<ChatScriptLine>* lines,
                     std::string* error) {
  lines->clear();
  std::istringstream in(utf8);
  std::string raw;
  // number counts every physical line, comments and blanks included, so error prefixes and
  // lineNumber match the file as an editor shows it.
  for (int number = 1; std::getline(in, raw); ++number) {
    // Drops the carriage return of CRLF files, so that it does not end up in TEXT or in a name.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string where = name + ":" + std::to_string(number) + ": ";
    std::string line, why;
    if (!Utf8ToGbk(raw, &line)) {
      *error = where + "not UTF-8, or a character GBK lacks";
      return false;
    }
    ChatScriptLine parsed;
    bool skip = false;
    if (!ParseLine(line, &parsed, &skip, &why)) {
      *error = where + why;
      return false;
    }
    if (skip) continue;
    parsed.lineNumber = number;
    lines->push_back(std::move(parsed));
  }
  return true;
}

bool LoadChatScript(const std::string& path, std::vector<ChatScriptLine>* lines, std::string* error) {
  std::string utf8;
  if (!ReadWhole(path, &utf8)) {
    *error = path + ": cannot be read";
    return false;
  }
  if (!ParseChatScript(utf8, path, lines, error)) return false;
  if (lines->empty()) {
    *error = path + ": no chat line";
    return false;
  }
  return true;
}

// Example: "$u2" gives index 1, so it needs at least two generated users; with only one it returns
// false and leaves *account untouched. Any other name, "" for none included, passes through
// unchanged.
bool ResolveChatName(const std::string& name, const std::string& me, const std::vector<std::string>& generated,
                     std::string* account) {
  if (name == "$me") {
    *account = me;
  } else if (name.size() == 3 && name[0] == '$' && name[1] == 'u' && name[2] >= '1' && name[2] <= '3') {
    const size_t index = static_cast<size_t>(name[2] - '1');
    if (index >= generated.size()) return false;
    *account = generated[index];
  } else {
    *account = name;
  }
  return true;
}

}  // namespace devserver
