// The game role's chat: cutting GBK texts between characters, and the chat script
// (--chat-script) that plays to a client once it has entered a room. No sockets: the role
// sends what a line resolves to, and tests read scripts directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// The first bytes of text, at most maxBytes, ending between GBK characters: a lead byte
// (0x81-0xFE) takes the next byte with it, and a lead byte without its trail byte at the
// end of the text goes.
std::string CutGbk(std::string_view text, size_t maxBytes);

// Longest pause before a script line, in milliseconds.
constexpr uint32_t kMaxChatDelayMs = 600000;
// A script that starts over lasts at least this long, so that it cannot flood a client.
constexpr uint32_t kMinRepeatMs = 1000;

// One line of a chat script: an 11001 to the client, after a pause. A name is an account
// (GBK), "" for none, or a placeholder: "$me" the client, "$u1" to "$u3" the first three
// generated users of the room, in the order they came.
struct ChatScriptLine {
  int lineNumber = 0;  // in the file, for log lines
  uint32_t delayMs = 0;  // after the line before (or after the entry)
  uint8_t kind = 0;
  uint8_t subKind = 0;
  std::string from;
  std::string to;
  std::string text;  // GBK, at most 500 bytes, may be empty
};

// A script's text (UTF-8) as lines; name (the file's path) is what errors begin with.
// Lines "DELAY_MS KIND SUBKIND FROM TO TEXT...": blank lines and lines whose first
// non-blank is "#" are skipped, TEXT is the rest of the line after the blanks behind TO.
// False with *error "NAME:LINE: what is wrong" for the first line that does not read.
bool ParseChatScript(const std::string& utf8, const std::string& name, std::vector<ChatScriptLine>* lines,
                     std::string* error);

// Reads and parses the file at path; a file that cannot be read or has no line is an error.
bool LoadChatScript(const std::string& path, std::vector<ChatScriptLine>* lines, std::string* error);

// A name of a line for one client: its account, the generated users of its room in the
// order they came. False when the line names a generated user that the room lacks.
bool ResolveChatName(const std::string& name, const std::string& me, const std::vector<std::string>& generated,
                     std::string* account);

}  // namespace devserver
