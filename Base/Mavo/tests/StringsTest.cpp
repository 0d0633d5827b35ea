/*
 * Tests in-place trimming, blank checks, comma splitting and bounded copying for char, and for
 * char16_t where shown, including null, empty and all-blank input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Strings.h"

namespace mavo {
namespace {

TEST(Trim, BothEndsKeepLeadingWhitespaceInBuffer) {
  char s[] = "  x  ";
  // TrimBoth returns a pointer to the first kept character and ends the string after the last one,
  // so the buffer itself still starts with the leading spaces.
  char* r = TrimBoth(s);
  EXPECT_STREQ(r, "x");
  EXPECT_STREQ(s, "  x");
  char blank[] = "   ";
  r = TrimBoth(blank);
  // When every character is whitespace, the result points at the terminator and the buffer is left
  // unchanged.
  EXPECT_EQ(r, blank + 3);
  EXPECT_STREQ(blank, "   ");
  EXPECT_EQ(TrimBoth<char>(nullptr), nullptr);
}

TEST(Trim, RightReturnsLastKeptCharacter) {
  char s[] = " ab \t\r\n";
  // TrimRight returns a pointer to the last kept character, here the 'b' at index 2, not to the
  // start.
  EXPECT_EQ(TrimRight(s), s + 2);
  EXPECT_STREQ(s, " ab");
  char blank[] = " \v\f";
  // When nothing is kept, it returns the start of the now empty string.
  EXPECT_EQ(TrimRight(blank), blank);
  EXPECT_STREQ(blank, "");
  char empty[] = "";
  EXPECT_EQ(TrimRight(empty), empty);
}

TEST(Trim, GbkBytesAreNeverWhitespace) {
  // "测试" in GBK ends with bytes that are not whitespace even though they are >= 0x80.
  char s[] = "\x20\xb2\xe2\xca\xd4\x20";
  EXPECT_STREQ(TrimBoth(s), "\xb2\xe2\xca\xd4");
  char16_t w[] = {u' ', 0x0085, 0x3000, u' ', 0};  // Unicode spaces are not C whitespace
  // Only the first space is skipped and only the last one is replaced by the terminator, so w[3]
  // becomes 0 and 0x0085 and 0x3000 stay.
  EXPECT_EQ(TrimBoth(w), w + 1);
  EXPECT_EQ(w[3], 0);
  EXPECT_TRUE(IsBlank(" \t"));
  EXPECT_TRUE(IsBlank<char>(nullptr));
  EXPECT_FALSE(IsBlank("\xa1\xa1"));
  EXPECT_EQ(TrimLeft(" \tz"), std::string("z"));
}

struct SplitCase {
  std::string input;
  int capacity;
  std::vector<std::string> items;
};

TEST(SplitList, Table) {
  // count goes in as the capacity and comes out as the number of items. Items are trimmed and a
  // word after inner whitespace is dropped. A trailing comma adds no empty item, yet a lone comma
  // yields one.
  const SplitCase cases[] = {
      {"a, b,,c,", 10, {"a", "b", "", "c"}},
      {"a b,c", 10, {"a", "c"}},
      {"", 10, {}},
      {"a,b,c", 2, {"a", "b"}},
      {" , x ", 10, {"", "x"}},
      {",", 10, {""}},
      {"  ", 10, {}},
      {"a,b", 0, {}},
  };
  for (const SplitCase& c : cases) {
    std::vector<char> buffer(c.input.begin(), c.input.end());
    buffer.push_back('\0');
    char* items[10] = {};
    int count = c.capacity;
    SplitList(buffer.data(), items, &count);
    std::vector<std::string> got(items, items + count);
    EXPECT_EQ(got, c.items) << "input \"" << c.input << "\" capacity " << c.capacity;
  }
}

TEST(SplitList, Utf16) {
  char16_t s[] = u"ab, cd";
  char16_t* items[4];
  int count = 4;
  SplitList(s, items, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(items[1]), u"cd");
}

TEST(CopyBounded, FitsOrLeavesEmpty) {
  char dst[4] = "zzz";
  // "abc" needs 4 bytes with its terminator and fits exactly; "abcd" does not fit, so the
  // destination is emptied and 0 is returned.
  EXPECT_EQ(CopyBounded(dst, "abc", 4), 3);
  EXPECT_STREQ(dst, "abc");
  EXPECT_EQ(CopyBounded(dst, "abcd", 4), 0);
  EXPECT_STREQ(dst, "");
  EXPECT_EQ(CopyBounded(dst, "a", 0), 0);
  EXPECT_EQ(CopyBounded<char>(nullptr, "a", 4), 0);
}

}  // namespace
}  // namespace mavo
