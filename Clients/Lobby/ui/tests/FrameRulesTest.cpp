// The frame's and the login dialog's rules, without windows.
#include <gtest/gtest.h>

#include "FrameRules.h"
#include "LoginRules.h"

namespace ui {
namespace {

// LeftPanelWidth steps at two screen widths: below 1280 it gives 268, from 1280 to 1599 it gives
// 300, and from 1600 up it gives 350. The cases sit on both sides of each step.
TEST(FrameRules, LeftPanelWidthFollowsTheScreen) {
  const struct {
    int screen, width;
  } cases[] = {{800, 268}, {1024, 268}, {1279, 268}, {1280, 300}, {1599, 300}, {1600, 350}, {2560, 350}};
  for (const auto& c : cases) EXPECT_EQ(LeftPanelWidth(c.screen), c.width) << "screen " << c.screen;
}

// IsWebAddress accepts only http and https, in any letter case, followed by a host. It refuses an
// empty string, other schemes, a missing scheme, a leading blank, and any blank, quote or line
// break inside the address.
TEST(FrameRules, OnlyHttpAddressesGoToTheBrowser) {
  const struct {
    const char* address;
    bool open;
  } cases[] = {
      {"http://www.example.com/", true},
      {"https://www.example.com/shop.php?username=abc", true},
      {"HTTP://WWW.EXAMPLE.COM", true},
      {"http://127.0.0.1:8080/index.html", true},
      {"http://", false},                       // no host
      {"https:///path", false},                 // no host
      {"", false},
      {"www.example.com", false},               // no scheme
      {"file:///C:/Windows/notepad.exe", false},
      {"C:\\Windows\\notepad.exe", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"http://a.com/ -silent", false},         // a blank would split a command line
      {"http://a.com/\"x", false},
      {"http://a.com/\r\nx", false},
      {"mailto:someone@example.com", false},
      // Tournament prize pages come from the shop server: only web pages are shown.
      {"res://ieframe.dll/navcancl.htm", false},
      {"\\\\host\\share\\page.htm", false},
      {"//host/share/page.htm", false},
      {" http://a.com/", false},
      {"JavaScript:http://a.com/", false},
  };
  // Each failure prints the address it failed on.
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.open) << c.address;
}

// TopUpAddress appends "/shop_pay.php?username=" and the account to the base, and ShopAddress
// appends "/shop.php". FirstAddress takes two or three candidates and returns the first that is
// not empty, or "" when all are empty.
TEST(FrameRules, ToolBarAddresses) {
  EXPECT_EQ(TopUpAddress("http://www.example.com", "player1"),
            "http://www.example.com/shop_pay.php?username=player1");
  EXPECT_EQ(ShopAddress("http://www.example.com"), "http://www.example.com/shop.php");
  EXPECT_EQ(FirstAddress("", "http://b", "http://c"), "http://b");
  EXPECT_EQ(FirstAddress("http://a", "http://b"), "http://a");
  EXPECT_EQ(FirstAddress("", ""), "");
}

// The band starts at left 0 with step +10, so 10 ticks carry it to 100. It then turns, and moves
// down by 10 per tick to -50, where the step is +10 again.
TEST(FrameRules, BandSweepsOutOfBothEdges) {
  // A 100-pixel control: the band is 50 wide and turns at 100 and at -50.
  WaitBand band;
  int ticks = 0;
  while (band.step > 0 && ticks < 100) AdvanceBand(band, 100), ++ticks;
  EXPECT_EQ(band.left, 100);
  EXPECT_EQ(ticks, 10);
  while (band.step < 0 && ticks < 100) AdvanceBand(band, 100), ++ticks;
  EXPECT_EQ(band.left, -50);
  EXPECT_EQ(band.step, 10);
}

// BandColour(position, width, movingRight, lead, trail) shades each pixel of the band from the
// lead colour at its leading edge to the trail colour at its other edge.
TEST(FrameRules, BandColourRunsFromLeadToTrail) {
  const uint32_t green = 0x008000, face = 0xF0F0F0;  // 0x00BBGGRR
  // Moving right the leading edge is the band's right end.
  EXPECT_EQ(BandColour(49, 50, true, green, face), green);
  EXPECT_EQ(BandColour(0, 50, true, green, face), face);
  EXPECT_EQ(BandColour(0, 50, false, green, face), green);
  EXPECT_EQ(BandColour(49, 50, false, green, face), face);
  // Halfway between 0x00 and 0xF0 with rounding: 0x78; between 0x80 and 0xF0: 0xB8.
  EXPECT_EQ(BandColour(1, 3, true, 0x008000, 0xF0F0F0), 0x78B878u);
}

// The checks run in a fixed order: an empty account first, even when the password is empty too.
// Next comes an account over 10 bytes, so five GBK characters pass and six fail. Then an empty
// password counts only when it was typed. Last, a password over 20 characters fails.
TEST(LoginRules, OkChecksInOrder) {
  const struct {
    const char* account;
    const char* password;
    bool typed;
    LoginInputProblem problem;
  } cases[] = {
      {"", "secret", true, LoginInputProblem::kAccountEmpty},
      {"", "", false, LoginInputProblem::kAccountEmpty},
      {"abcdefghijk", "secret", true, LoginInputProblem::kAccountTooLong},
      {"abcdefghij", "secret", true, LoginInputProblem::kNone},
      {"玩家一二三", "secret", true, LoginInputProblem::kNone},      // 10 bytes of GBK
      {"玩家一二三四", "secret", true, LoginInputProblem::kAccountTooLong},
      {"player", "", true, LoginInputProblem::kPasswordEmpty},
      {"player", "", false, LoginInputProblem::kNone},               // the remembered one
      {"player", "123456789012345678901", true, LoginInputProblem::kPasswordTooLong},
      {"player", "12345678901234567890", true, LoginInputProblem::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckLoginInput(c.account, c.password, c.typed), c.problem) << c.account << " / " << c.password;
  }
  // Each problem has its own message, and kNone has none.
  EXPECT_EQ(LoginInputMessage(LoginInputProblem::kAccountTooLong), "您输入的帐号太长,最长是10个英文字符!");
  EXPECT_EQ(LoginInputMessage(LoginInputProblem::kAccountEmpty), "帐号不能为空!");
  EXPECT_EQ(LoginInputMessage(LoginInputProblem::kPasswordEmpty), "请输入密码!");
  EXPECT_EQ(LoginInputMessage(LoginInputProblem::kPasswordTooLong), "您输入的密码太长!");
  EXPECT_EQ(LoginInputMessage(LoginInputProblem::kNone), "");
}

// PreselectServer returns the index of the server whose address matches, 0 when none matches, and
// -1 for an empty list. PreselectAccount returns the first entry whose two flags are both set,
// else 0, or -1 when there are no entries.
TEST(LoginRules, Preselection) {
  const std::vector<LoginServerItem> servers = {{1, "电信一区", "10.0.0.1"}, {2, "网通一区", "10.0.0.2"}};
  EXPECT_EQ(PreselectServer(servers, "10.0.0.2"), 1);
  EXPECT_EQ(PreselectServer(servers, "10.0.0.9"), 0);
  EXPECT_EQ(PreselectServer({}, "10.0.0.1"), -1);

  EXPECT_EQ(PreselectAccount({{"a", false, false}, {"b", true, true}}), 1);
  EXPECT_EQ(PreselectAccount({{"a", false, false}, {"b", true, false}}), 0);
  EXPECT_EQ(PreselectAccount({}), -1);
}

// SelectionAfterDelete(index, count) keeps the index while it is below the count that remains,
// otherwise takes count - 1. With nothing left it returns -1.
TEST(LoginRules, SelectionAfterDeleteKeepsThePlaceOrTakesTheLast) {
  EXPECT_EQ(SelectionAfterDelete(0, 2), 0);
  EXPECT_EQ(SelectionAfterDelete(1, 2), 1);
  EXPECT_EQ(SelectionAfterDelete(2, 2), 1);  // the last one was deleted
  EXPECT_EQ(SelectionAfterDelete(0, 0), -1);
}

// The entry's host and id are used only while the box shows exactly the entry's name. Typed text
// becomes the host with server id 0, and so does any text when there is no entry.
TEST(LoginRules, TargetIsTheEntryWhileItsNameIsShown) {
  const LoginServerItem entry = {7, "电信一区", "lobby.example.com"};
  LoginTarget t = ChooseLoginTarget("电信一区", &entry);
  EXPECT_EQ(t.host, "lobby.example.com");
  EXPECT_EQ(t.serverId, 7);
  t = ChooseLoginTarget("192.168.1.5", &entry);  // typed over the entry
  EXPECT_EQ(t.host, "192.168.1.5");
  EXPECT_EQ(t.serverId, 0);
  t = ChooseLoginTarget("127.0.0.1", nullptr);  // no list
  EXPECT_EQ(t.host, "127.0.0.1");
  EXPECT_EQ(t.serverId, 0);
}

}  // namespace
}  // namespace ui
