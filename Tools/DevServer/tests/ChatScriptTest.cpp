// The game role's chat without sockets: cutting GBK between characters, the chat script's
// lines (each way a line can be wrong, with its file and line number), its names for one
// client, and the script on the command line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BuildPaths.h"
#include "ChatScript.h"
#include "ServerOptions.h"

namespace devserver {
namespace {

// Literals here are GBK (the tests compile with the wire's character set); scripts are
// UTF-8 files, so their texts are u8 literals.
TEST(ChatScript, CutGbkEndsBetweenCharacters) {
  // CutGbk keeps at most max bytes and ends on a character boundary. "中文" at 3 keeps only "中",
  // because the second 2-byte character would end at byte 4. The "\x81\x5C" case shows a trail
  // byte that looks like "\" is not taken as a character of its own.
  const struct {
    std::string text;
    size_t max;
    std::string cut;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 10, "abc"},
      {"中文", 3, "中"},
      {"a中", 2, "a"},
      {"a中", 3, "a中"},
      {"ab\x81", 10, "ab"},               // a lead byte without its trail byte
      {"\x81\x5C\x81\x7C", 3, "\x81\x5C"}, // trail bytes that look like '\' and '|'
      {"", 5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutGbk(c.text, c.max), c.cut) << c.text << " at " << c.max;
  }
}

// Fields are split by runs of blanks and tabs, and the text is the rest of the line: inner and
// trailing blanks stay, the CR goes. A "-" in FROM or TO gives an empty name. The limits are a
// 600000 ms pause and 500 text bytes.
TEST(ChatScript, Lines) {
  struct Want {
    uint32_t delayMs;
    uint8_t kind, subKind;
    std::string from, to, text;
  };
  const struct {
    const char* name;
    std::string line;  // UTF-8, as in the file
    std::vector<Want> want;
  } good[] = {
      {"room chat from a generated user to nobody", u8"0 2 0 $u1 - 大家好 :) (H)", {{0, 2, 0, "$u1", "", "大家好 :) (H)"}}},
      {"blanks and tabs between the fields, a CR at the end", "  1500\t1  0 $u3\t$me   hi there  \r",
       {{1500, 1, 0, "$u3", "$me", "hi there  "}}},
      {"no text", "250 6 0 $u1 $me", {{250, 6, 0, "$u1", "$me", ""}}},
      {"a # inside the text, an account, the longest pause", u8"600000 2 2 王伟0042 - 第#1局",
       {{600000, 2, 2, "王伟0042", "", "第#1局"}}},
      {"comments and blank lines", "# 0 2 0 - - not a line\n\n   \n\t# indented\n", {}},
      {"a text of 500 bytes", "0 2 0 - - " + std::string(500, 'x'), {{0, 2, 0, "", "", std::string(500, 'x')}}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.name);
    std::vector<ChatScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseChatScript(c.line, "chat.txt", &lines, &error)) << error;
    ASSERT_EQ(lines.size(), c.want.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      // Each good case is a single line of its own, so any line it yields is number 1.
      EXPECT_EQ(lines[i].lineNumber, 1);
      EXPECT_EQ(lines[i].delayMs, c.want[i].delayMs);
      EXPECT_EQ(lines[i].kind, c.want[i].kind);
      EXPECT_EQ(lines[i].subKind, c.want[i].subKind);
      EXPECT_EQ(lines[i].from, c.want[i].from);
      EXPECT_EQ(lines[i].to, c.want[i].to);
      EXPECT_EQ(lines[i].text, c.want[i].text);
    }
  }

  // Each bad line, third in its file behind a good line and a comment.
  const struct {
    const char* name;
    std::string line;
    const char* says;
  } bad[] = {
      {"too few fields", "100 2 0 $u1", "expected \"DELAY_MS KIND SUBKIND FROM TO TEXT...\""},
      {"a pause that is no number", "soon 2 0 $u1 - hi", "the pause \"soon\""},
      {"a negative pause", "-5 2 0 $u1 - hi", "the pause \"-5\""},
      {"a pause over ten minutes", "600001 2 0 $u1 - hi", "is not 0 to 600000 ms"},
      {"a kind over 255", "0 256 0 $u1 - hi", "are not two numbers 0 to 255"},
      {"a sub-kind that is no number", "0 2 x $u1 - hi", "are not two numbers 0 to 255"},
      {"an unknown placeholder", "0 2 0 $u4 - hi", "unknown placeholder \"$u4\""},
      {"a target account too long for the field", "0 1 0 $u1 abcdefghijk hi", "longer than 10 bytes"},
      {"a text over 500 bytes", "0 2 0 - - " + std::string(501, 'x'), "501 GBK bytes"},
      {"bytes that are not UTF-8", "0 2 0 - - \xFF\xFE", "not UTF-8"},
      {"a character GBK lacks", u8"0 2 0 - - \U0001F600", "a character GBK lacks"},
  };
  // Each bad line comes third, after a good line and a comment. The error must therefore start
  // "chat.txt:3: ", which shows that comments are counted and parsing stops at the bad line.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    std::vector<ChatScriptLine> lines;
    std::string error;
    EXPECT_FALSE(ParseChatScript("0 2 0 - - fine\n# a comment\n" + c.line + "\n", "chat.txt", &lines, &error));
    // rfind(prefix, 0) == 0 tests whether the error starts with the prefix.
    EXPECT_EQ(error.rfind("chat.txt:3: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// $me names the client's own account and $uN the Nth generated name, counting from 1. $u3 fails
// with only two generated names. "" stays empty and any other name passes through unchanged.
TEST(ChatScript, NamesForOneClient) {
  const std::vector<std::string> generated = {"王伟0001", "李娜0002"};
  const struct {
    const char* name;
    bool resolves;
    const char* account;
  } cases[] = {
      {"$me", true, "alice"},  {"$u1", true, "王伟0001"}, {"$u2", true, "李娜0002"},
      {"$u3", false, ""},      {"", true, ""},             {"bob", true, "bob"},
  };
  for (const auto& c : cases) {
    std::string account = "unchanged";
    // Where resolving fails, the account's value is not checked.
    EXPECT_EQ(ResolveChatName(c.name, "alice", generated, &account), c.resolves) << c.name;
    if (c.resolves) {
      EXPECT_EQ(account, c.account) << c.name;
    }
  }
}

// The server refuses to start on a script it cannot play, naming the file and the line.
TEST(ChatScript, OnTheCommandLine) {
  // mkdtemp replaces the XXXXXX to make a new folder, so parallel runs do not collide.
  char pattern[] = "/tmp/qorvix-chat-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  auto file = [&](const char* name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  // The pauses add up to 600 + 400 = 1000, which --chat-repeat accepts. brief.txt's single pause
  // of 999 falls short.
  const std::string good = file("good.txt", "# two lines\n600 2 0 $u1 - hi\n400 6 0 $u1 $me\n");
  const std::string brief = file("brief.txt", "999 2 0 $u1 - hi\n");
  const std::string wrong = file("wrong.txt", "0 2 0 $u1 - hi\n0 2 0 $u9 - hi\n");
  // A file with only comments yields no line, and the server refuses it with "no chat line".
  const std::string empty = file("empty.txt", "# nothing but comments\n");
  const struct {
    std::vector<std::string> args;
    const char* error;  // "" when it starts
  } cases[] = {
      {{"--chat-script", good}, ""},
      {{"--chat-script", good, "--chat-repeat"}, ""},
      {{"--chat-repeat", "--chat-script", brief}, "--chat-repeat needs a --chat-script whose pauses add up to 1000"},
      {{"--chat-repeat"}, "--chat-repeat needs a --chat-script"},
      {{"--chat-script", wrong}, "wrong.txt:2: unknown placeholder"},
      {{"--chat-script", empty}, "empty.txt: no chat line"},
      {{"--chat-script", folder + "/missing.txt"}, "missing.txt: cannot be read"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"devserver"};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    ServerOptions o;
    std::string error;
    const bool ok = ParseServerOptions(static_cast<int>(argv.size()), argv.data(), &o, &error);
    // The last argument names the case in failure messages.
    SCOPED_TRACE(c.args.back());
    if (*c.error == '\0') {
      ASSERT_TRUE(ok) << error;
      ASSERT_EQ(o.game.chatScript.size(), 2u);
      EXPECT_EQ(o.game.chatScript[1].lineNumber, 3);
      // Only the case with three arguments passes --chat-repeat.
      EXPECT_EQ(o.game.chatRepeat, c.args.size() == 3);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // rmdir removes only an empty folder, so the files go first.
  for (const char* name : {"good.txt", "brief.txt", "wrong.txt", "empty.txt"}) unlink((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}

// The demo's script starts as ./run demo starts it, and shows every kind of line.
TEST(ChatScript, TheDemoScript) {
  // DEVSERVER_DATA is the data folder that the build passes in.
  const std::string path = std::string(DEVSERVER_DATA) + "/chat.txt";
  const char* argv[] = {"devserver", "--chat-script", path.c_str(), "--chat-repeat"};
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(ParseServerOptions(4, argv, &o, &error)) << error;
  std::set<std::pair<int, int>> kinds;
  for (const ChatScriptLine& line : o.game.chatScript) kinds.insert({line.kind, line.subKind});
  // The set must match exactly, so the demo script uses all of these (kind, sub-kind) pairs and no
  // other.
  EXPECT_EQ(kinds, (std::set<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 8}, {6, 0}}));
}

}  // namespace
}  // namespace devserver
