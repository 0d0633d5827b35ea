/*
 * Drives TextLog against a temporary file with a fixed clock, so every stamp is predictable, and
 * then compares the whole file. The tests cover plain, raw and RTF modes, size limits, enabling
 * and disabling, hex dumps and a log that never opened. RtfParagraph and FormatStamp are also
 * tested on their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "TextLog.h"

namespace mavo {
namespace {

// The fields follow std::tm, where years count from 1900 and months from zero.
void FixedClock(std::tm* t) {
  *t = std::tm{};
  t->tm_year = 126;  // 2026
  t->tm_mon = 2;
  t->tm_mday = 4;
  t->tm_hour = 5;
  t->tm_min = 6;
  t->tm_sec = 7;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the line endings exactly as they were written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TextLogTest : public ::testing::Test {
 protected:
  // Every test uses the same path, and TearDown deletes the file so that no test sees output left
  // by an earlier one.
  std::string path_ = ::testing::TempDir() + "mavo_log_test.txt";
  void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(TextLogTest, PlainModeHeaderLinesAndFooter) {
  TextLog log(nullptr, FixedClock);
  ASSERT_TRUE(log.Open(path_.c_str(), 0));
  log.Log("hello", 1);
  // 383 characters is the longest message written in full. At 384 the line is replaced by a fixed
  // notice that carries no stamp.
  log.Log(std::string(383, 'x').c_str(), 3);
  log.Log(std::string(384, 'y').c_str(), 3);
  log.StampedLine("from printf");
  // Disabling drops both Log and Write, while WriteAlways still writes its text as given, with no
  // stamp.
  log.Enable(false);
  log.Log("dropped", 1);
  log.Write("dropped too");
  log.WriteAlways("raw");
  log.Close();
  // The stamp prints tm_mon plus one and the last two digits of the year, so 2 becomes 03 and 126
  // becomes 26.
  const std::string stamp = "[03/04/26 05:06:07] ";
  EXPECT_EQ(ReadFile(path_), "MavoGame Logging Start......\n\n" + stamp + "hello\n" + stamp +
                                 std::string(383, 'x') + "\nToo large log messag!\n" + stamp +
                                 "from printf\nraw\nMavoGame Logging Ended!");
}

TEST_F(TextLogTest, CloseEnablesAgainAndReopenTruncates) {
  TextLog log(nullptr, FixedClock);
  ASSERT_TRUE(log.Open(path_.c_str(), 7));  // raw mode: no header, footer or markup
  // Close turns logging back on, so the second session's Log is written even though the first
  // session ended disabled.
  log.Enable(false);
  log.Close();
  ASSERT_TRUE(log.Open(path_.c_str(), 7));
  // Mode 7 passes the tag and the brace through as plain text.
  log.Log("[B]kept{", 2);
  log.Close();
  EXPECT_EQ(ReadFile(path_), "[03/04/26 05:06:07] [B]kept{\n");
}

TEST_F(TextLogTest, RtfModeDocument) {
  TextLog log(nullptr, FixedClock);
  ASSERT_TRUE(log.Open(path_.c_str(), 1));
  log.Log("a{b}\\c", 3);
  // After SetColor(15) the next line carries \cf15 even though its kind is 4. Color 16 lies past
  // the 15 entries of the color table and gives no color code.
  log.SetColor(15);
  log.Log("four", 4);
  log.SetColor(16);
  log.Log("none", 4);
  log.StampedLine("p");
  log.Close();
  const std::string text = ReadFile(path_);
  const std::string prologue =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\fs20\n{\\colortbl;\n"
      "\\red255\\green255\\blue255;\n\\red128\\green128\\blue128;\n\\red255\\green0\\blue0;\n"
      "\\red0\\green255\\blue0;\n\\red0\\green0\\blue255;\n\\red0\\green255\\blue255;\n"
      "\\red255\\green255\\blue0;\n\\red255\\green0\\blue255;\n\\red128\\green0\\blue0;\n"
      "\\red0\\green128\\blue0;\n\\red0\\green0\\blue128;\n\\red255\\green128\\blue128;\n"
      "\\red128\\green255\\blue128;\n\\red128\\green128\\blue255;\n\\red255\\green128\\blue0;\n}\n";
  EXPECT_EQ(text, prologue +
                      "{\\pard MavoGame Logging Start......\\par}\n{\\pard \\par}\n"
                      "{\\pard \\cf3 [03/04/26 05:06:07] a\\{b\\}\\\\c\\par}\n"
                      "{\\pard \\cf15 [03/04/26 05:06:07] four\\par}\n"
                      "{\\pard [03/04/26 05:06:07] none\\par}\n"
                      "{\\pard [03/04/26 05:06:07] p\\par}\n"
                      "{\\pard \\par}\n{\\pard MavoGame Logging Ended!\\par}\n}");
}

std::string Repeat(const std::string& piece, int n) {
  std::string s;
  while (n-- > 0) s += piece;
  return s;
}

// Tags become RTF control words, and braces and backslashes are escaped. Over-long input gives
// either an empty string or a fixed notice, depending on which limit it reaches.
TEST(RtfParagraph, ConversionTable) {
  // In the TITLE case, [/TILTE] is the closer that turns into \fs20, while [/TITLE] is left as
  // text.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"[B]x[/B]", "{\\pard \\b x\\b0 \\par}\n"},
      {"{", "{\\pard \\{\\par}\n"},
      {"[TITLE]t[/TILTE][/TITLE]", "{\\pard \\fs40 t\\fs20 [/TITLE]\\par}\n"},  // only the known tags
      {"[LIGHT_RED][U][SUPER]", "{\\pard \\cf12 \\ul \\super \\par}\n"},
      {std::string(383, 'a'), "{\\pard " + std::string(383, 'a') + "\\par}\n"},
      {std::string(384, 'a'), ""},
      // 240 braces become 480 characters: the largest paragraph still written.
      {std::string(240, '}'), "{\\pard " + Repeat("\\}", 240) + "\\par}\n"},
      {std::string(241, '}'), "Log message too large!"},
      // Each step is cut at 511 characters before the next one runs.
      {std::string(300, '\\'), "Log message too large!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RtfParagraph(c.in), c.out) << "input " << c.in.substr(0, 40);
  }
}

TEST(Stamp, TwoDigitFields) {
  std::tm t{};
  t.tm_year = 99;
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 58;
  // tm_mon 11 prints as 12 and tm_year 99 as 99, each in two digits.
  EXPECT_EQ(FormatStamp(t), "12/31/99 23:59:58");
}

TEST_F(TextLogTest, DumpDataRows) {
  TextLog log(nullptr, FixedClock);
  ASSERT_TRUE(log.Open(path_.c_str(), 2));
  // Bytes 0, 0x7f and 0xff and the newline are not printable and show as spaces between the angle
  // brackets. Hex is uppercase with a space after each byte, and a row holds 16 bytes, so the last
  // two bytes start a second row.
  const unsigned char data[18] = {'A', 'b', 0, 0x7f, 0xff, ' ', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'Z', '\n'};
  log.DumpData(data, sizeof data);
  log.Close();
  EXPECT_EQ(ReadFile(path_),
            "[03/04/26 05:06:07]  Data: <Ab    1234567890> 41 62 00 7F FF 20 31 32 33 34 35 36 37 38 39 30 \n"
            "[03/04/26 05:06:07]  Data: <Z > 5A 0A \n");
}

TEST(TextLogClosed, WritesNothingAndOpenFailureStaysClosed) {
  TextLog log(nullptr, FixedClock);
  log.Log("x", 1);
  // Logging before any Open writes nothing. An Open in a directory that does not exist fails and
  // leaves the log closed.
  EXPECT_FALSE(log.Open("/nonexistent-dir/for/sure/log.txt", 0));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.Open(nullptr, 0));
}

}  // namespace
}  // namespace mavo
