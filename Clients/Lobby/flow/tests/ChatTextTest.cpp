// The chat line's cut, emoticons, addresses and bracketed accounts in GBK text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatText.h"

namespace {

using flow::ChatRun;
using flow::RunKind;

// A compact picture of runs for comparisons: text as is, "<n>" a picture, "{...}" an
// address.
std::string Shape(const std::vector<ChatRun>& runs) {
  std::string s;
  for (const ChatRun& r : runs) {
    switch (r.kind) {
      case RunKind::kText: s += r.text; break;
      case RunKind::kPicture: s += "<" + std::to_string(r.picture) + ">"; break;
      case RunKind::kAddress: s += "{" + r.text + "}"; break;
      case RunKind::kWebSite: s += "(site " + r.text + ")"; break;
      case RunKind::kPlayer: s += "(player " + r.account + ")"; break;
    }
    s += "|";
  }
  return s;
}

TEST(ChatText, CutsBetweenGbkCharacters) {
  const struct {
    std::string text;
    size_t max;
    std::string expected;
  } rows[] = {
      {std::string(600, 'x'), 500, std::string(500, 'x')},
      {std::string(499, 'a') + "你好", 500, std::string(499, 'a')},  // the character across the limit goes
      {std::string(498, 'a') + "你好", 500, std::string(498, 'a') + "你"},
      {"你好", 3, "你"},
      {"a\x81", 500, "a"},                     // a lone lead byte at the end
      {"\x81\x7C\x81\x7C", 3, "\x81\x7C"},     // trail bytes equal to '|' stay with their lead
      {"", 500, ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::CutAtCharacter(r.text, r.max), r.expected) << r.text.size() << " bytes cut at " << r.max;
  }
}

TEST(ChatText, EmoticonsEarliestFirstAndCapped) {
  const struct {
    const char* text;
    flow::EmoticonSet loaded;
    int budget;
    const char* shape;
  } rows[] = {
      {":):D", flow::kAllEmoticons, 10, "<1>|<2>|"},
      {":(:)", flow::kAllEmoticons, 10, "<10>|<1>|"},           // the earliest occurrence, not the table order
      {"a:'(b", flow::kAllEmoticons, 10, "a|<11>|b|"},           // ":'(" although ":(" is not there
      {":-o", flow::kAllEmoticons, 10, "<4>|"},
      {":)", flow::kAllEmoticons & ~1u, 10, ":)|"},              // its picture did not load
      {":):):)", flow::kAllEmoticons, 2, "<1>|<1>|:)|"},         // past the cap the codes stay text
      {"\x81\x7C-)|-)", flow::kAllEmoticons, 10, "\x81\x7C-)|<14>|"},  // "|-)" never starts at a trail byte
      {"(h)(H)", flow::kAllEmoticons, 10, "(h)|<6>|"},
      {"no codes", flow::kAllEmoticons, 10, "no codes|"},
  };
  for (const auto& r : rows) {
    int budget = r.budget;
    const auto runs = flow::SplitText(r.text, 0, false, true, r.loaded, budget);
    EXPECT_EQ(Shape(runs), r.shape) << r.text;
  }
  // Eleven smiles: ten pictures, the eleventh as text.
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += ":)";
  int budget = flow::kChatPicturesPerLine;
  const auto runs = flow::SplitText(eleven, 0, false, true, flow::kAllEmoticons, budget);
  ASSERT_EQ(runs.size(), 11u);
  EXPECT_EQ(runs.back().kind, RunKind::kText);
  EXPECT_EQ(runs.back().text, ":)");
  EXPECT_EQ(budget, 0);
}

TEST(ChatText, PictureNames) {
  EXPECT_EQ(flow::EmoticonPictureName(1), "im01.bmp");
  EXPECT_EQ(flow::EmoticonPictureName(9), "im09.bmp");
  EXPECT_EQ(flow::EmoticonPictureName(10), "im10.bmp");
  EXPECT_EQ(flow::EmoticonPictureName(19), "im19.bmp");
}

TEST(ChatText, AddressesInGbkText) {
  const struct {
    const char* text;
    bool pictures;
    const char* shape;
  } rows[] = {
      {"see http://a.cn/x ok", false, "see |{http://a.cn/x}| ok|"},
      {"见http://a.cn/x，谢谢", false, "见|{http://a.cn/x}|，谢谢|"},
      {"https://b.cn/q?a=1.", false, "{https://b.cn/q?a=1}|.|"},
      {"(http://a.cn).", false, "(|{http://a.cn}|).|"},
      {"go to http://a.cn/!!", false, "go to |{http://a.cn/}|!!|"},
      {"HTTP://A.CN", false, "{HTTP://A.CN}|"},
      {"http:// nothing", false, "http:// nothing|"},           // a scheme alone is no address
      {"http://.,", false, "http://.,|"},
      {"ftp://a.cn mailto:x", false, "ftp://a.cn mailto:x|"},
      {"\x81\x68ttp://a.cn", false, "\x81\x68ttp://a.cn|"},     // "h" is the trail byte of a character
      {"http://a.cn/:)", true, "{http://a.cn/}|<1>|"},         // a smile typed right after an address
      {"http://a.cn/:)x", true, "{http://a.cn/:)x}|"},         // but not inside one
      {"http://a.cn :) ", true, "{http://a.cn}| |<1>| |"},
  };
  for (const auto& r : rows) {
    int budget = flow::kChatPicturesPerLine;
    EXPECT_EQ(Shape(flow::SplitText(r.text, 0, false, r.pictures, flow::kAllEmoticons, budget)), r.shape) << r.text;
  }
}

TEST(ChatText, AccountInBrackets) {
  const struct {
    const char* text;
    const char* account;  // nullptr: no player
  } rows[] = {
      {"小明[ming]", "ming"},
      {"[a][b]", "b"},
      {"[a]x[b", nullptr},                 // the last "[" has no match
      {"x]", nullptr},
      {"[]", nullptr},
      {"[\x81[b]", "\x81[b"},               // "[" as a trail byte is part of a character
      {"[\x81]x]", "\x81]x"},               // so is "]"
      {"[http://a.cn]", "http://a.cn"},     // an account that looks like an address is still an account
      {"", nullptr},
  };
  for (const auto& r : rows) {
    const auto account = flow::AccountInBrackets(r.text);
    if (r.account) {
      ASSERT_TRUE(account.has_value()) << r.text;
      EXPECT_EQ(*account, r.account) << r.text;
    } else {
      EXPECT_FALSE(account.has_value()) << r.text << " gave " << account.value_or("");
    }
  }
}

}  // namespace
