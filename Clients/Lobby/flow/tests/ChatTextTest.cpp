// The chat line's cut, emoticons, addresses and bracketed accounts in GBK text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccountNames.h"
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
      {"[\x81[b]", "\x81[b"},               // "[" as a trail byte belongs to its character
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

namespace {

// A run as "text:colour" with "!" for bold: "<n>" a picture, "{...}" an address,
// "@account(text)" a player link, "~(text)" the web site.
std::string Styled(const std::vector<ChatRun>& runs) {
  std::string s;
  for (const ChatRun& r : runs) {
    switch (r.kind) {
      case RunKind::kText: s += r.text; break;
      case RunKind::kPicture: s += "<" + std::to_string(r.picture) + ">"; break;
      case RunKind::kAddress: s += "{" + r.text + "}"; break;
      case RunKind::kWebSite: s += "~(" + r.text + ")"; break;
      case RunKind::kPlayer: s += "@" + r.account + "(" + r.text + ")"; break;
    }
    namespace c = flow::chat_colour;
    s += r.colour == c::kText ? ":k" : r.colour == c::kName ? ":b" : r.colour == c::kSystemText ? ":r"
       : r.colour == c::kItemAndSpeaker ? ":m" : r.colour == c::kSystemHeader ? ":g" : r.colour == c::kMatchHeader ? ":n" : ":?";
    if (r.bold) s += "!";
    s += "|";
  }
  return s;
}

flow::ChatLineContext Context() {
  flow::ChatLineContext c;
  c.ownAccount = "Me";
  c.playerAccount = [](const std::string& account) -> std::optional<std::string> {
    for (const char* known : {"Me", "Bob", "小明", "http://x"}) {
      if (net::SameAccount(account, known)) return std::string(known);
    }
    return std::nullopt;
  };
  c.itemName = [](int id) -> std::optional<std::string> {
    if (id == 5) return std::string("鲜花");
    return std::nullopt;
  };
  c.now = {9, 5, 7};
  return c;
}

TEST(ChatText, LineFormats) {
  using T = flow::ChatTarget;
  const struct {
    flow::ChatRecord record;
    T target;
    const char* styled;
    bool flash, callsUser;
  } rows[] = {
      // Room chat: a known sender with the time, an unknown one as a link to the second name.
      {{2, 0, "bob", "", "hi :) http://a.cn."}, T::kChatView,
       "[Bob] 9:05:07\n:b|  :k|hi :k|<1>:k| :k|{http://a.cn}:k|.:k|\n:k|", false, false},
      {{2, 0, "ghost", "幽灵", "hi"}, T::kChatView, "@幽灵([幽灵]):b|  :k|hi:k|\n:k|", false, false},
      // Names are never searched for codes or addresses.
      {{2, 0, "http://x", "", ":)"}, T::kChatView, "[http://x] 9:05:07\n:b|  :k|<1>:k|\n:k|", false, false},
      // Notices.
      {{2, 2, "sys", "", "维护"}, T::kNoticeView, "【系统消息 9:05:07】:g!|维护:r|\n:r|", false, false},
      {{2, 8, "sys", "", "配对"}, T::kNoticeView, "【自动配对 9:05:07】:n!|配对:m|\n:m|", false, false},
      {{2, 4, "sys", "", "notice"}, T::kChatView, "notice:r|\n:r|", false, false},
      // Loudspeaker: the sender's account twice as a link, or the second and first names.
      {{2, 3, "bob", "", "喊"}, T::kChatView, "@Bob(Bob[Bob]):m!|：:m!|喊:m!|\n:m!|", true, false},
      {{2, 3, "ghost", "Nick", "喊"}, T::kChatView, "Nick[ghost]:m!|：:m!|喊:m!|\n:m!|", true, false},
      // Highlighted (sub-kind 1) lines.
      {{2, 1, "bob", "", "注意"}, T::kChatView, "@Bob(Bob[Bob]):r!|：:r!|注意:r!|\n:r!|", true, false},
      {{2, 1, "ghost", "GM", "注意"}, T::kChatView, "GM[ghost]:r!|：:r!|注意:r!|\n:r!|", true, false},
      // Calls.
      {{6, 0, "bob", "me", ""}, T::kChatView, "[Bob]:b|呼叫:k|你.\n:k|", true, true},
      {{6, 0, "me", "bob", ""}, T::kChatView, "你:k|呼叫:k|[Bob].\n:b|", false, false},
      {{6, 0, "bob", "小明", ""}, T::kChatView, "[Bob]:b|呼叫:k|[小明].\n:b|", false, false},
      {{6, 0, "bob", "ghost", ""}, T::kNone, "", false, false},
      {{6, 0, "ghost", "me", ""}, T::kNone, "", false, false},
      // Item use: the line, or nothing for an item the database does not know.
      {{2, 0, "bob", "小明", "/USE  5"}, T::kChatView, "[Bob]对[小明]使用了鲜花.\n:m|", false, false},
      {{2, 0, "me", "", "/use 5"}, T::kChatView, "[Me]使用了鲜花.\n:m|", false, false},
      {{2, 0, "bob", "", "/use 6"}, T::kNone, "", false, false},
      {{2, 0, "bob", "", "/use 5x"}, T::kChatView, "[Bob] 9:05:07\n:b|  :k|/use 5x:k|\n:k|", false, false},
      {{2, 0, "bob", "", "/use"}, T::kChatView, "[Bob] 9:05:07\n:b|  :k|/use:k|\n:k|", false, false},
      // Private messages go to their windows.
      {{1, 0, "bob", "me", "hi"}, T::kPrivateChat, "", false, false},
  };
  for (const auto& r : rows) {
    const flow::ChatLine line = flow::FormatChatRecord(r.record, Context());
    const std::string what = std::to_string(r.record.kind) + "/" + std::to_string(r.record.subKind) + " " + r.record.first +
                             " " + r.record.second + " \"" + r.record.text + "\"";
    EXPECT_EQ(line.target, r.target) << what;
    EXPECT_EQ(Styled(line.runs), r.styled) << what;
    EXPECT_EQ(line.flash, r.flash) << what;
    EXPECT_EQ(line.callsUser, r.callsUser) << what;
  }
}

TEST(ChatText, ItemUseChangesTheBagOnlyForTheUser) {
  const struct {
    const char* sender;
    bool own;
  } rows[] = {{"me", true}, {"ME", true}, {"bob", false}, {"ghost", false}};
  for (const auto& r : rows) {
    const flow::ChatLine line = flow::FormatChatRecord({2, 0, r.sender, "", "/use 5"}, Context());
    EXPECT_EQ(line.itemUsed, 5) << r.sender;
    EXPECT_EQ(line.ownItemUse, r.own) << r.sender;
  }
}

TEST(ChatText, ReceivedLinesAreCutAndCapped) {
  std::string many;
  for (int i = 0; i < 12; ++i) many += "(F)";
  const flow::ChatLine line = flow::FormatChatRecord({2, 0, "bob", "", many + std::string(600, 'z')}, Context());
  int pictures = 0;
  size_t bytes = 0;
  for (const ChatRun& run : line.runs) {
    pictures += run.kind == RunKind::kPicture;
    if (run.kind != RunKind::kPlayer && &run != &line.runs.front()) bytes += run.text.size();
  }
  EXPECT_EQ(pictures, flow::kChatPicturesPerLine);
  EXPECT_EQ(bytes, 2 + 500 + 1u);  // the indent, the text cut to 500 bytes, the line feed
}

TEST(ChatText, WelcomeLine) {
  EXPECT_EQ(Styled(flow::WelcomeRuns("Me", "http://www.example.cn", {23, 0, 0})),
            "【系统消息 23:00:00】:g!|欢迎:k|[Me]:k!|光临麦沃游戏(:k|~(http://www.example.cn):k|)!\n:k|");
}

}  // namespace
