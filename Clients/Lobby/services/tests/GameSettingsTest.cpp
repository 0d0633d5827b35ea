// The game settings dialog's logic on a real config.dat in a temporary folder: what it
// shows, every field's check, the all-or-nothing store, the limits' section and the
// same-address value of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "GameSettings.h"
#include "TempDir.h"

namespace services {
namespace {

using settings::PartnerLimits;
using settings::ReadBytes;

// Each Rig owns a fresh temporary folder. Store opens the settings there with two callbacks, an
// ini opener and a folder maker, and both get paths with backslashes turned into slashes.
struct Rig {
  settings::TempDir dir;

  static std::string Unix(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  settings::LobbySettings Store() {
    return settings::LobbySettings(
        dir.Dir(), [](const std::string& path) { return settings::OpenIniFile(Unix(path)); },
        [](const std::string& path) {
          // Errors from create_directory are kept in e instead of being thrown, and success is
          // judged by is_directory, so a folder that already exists also counts.
          std::error_code e;
          std::filesystem::create_directory(Unix(path), e);
          return std::filesystem::is_directory(Unix(path));
        });
  }
  // These are the raw bytes of config.dat, which the all-or-nothing test compares byte for byte.
  std::string Config() const { return ReadBytes(dir.File("LobbyClient/config.dat")); }
  void WriteConfig(const std::string& text) {
    // The LobbyClient folder is made first so the write has a folder to go into.
    std::filesystem::create_directories(dir.File("LobbyClient"));
    settings::WriteBytes(dir.File("LobbyClient/config.dat"), text);
  }
};

// The second field is the prefix of the game's own section: ddz gives [ddzSettings], as the store
// test checks.
const SettingsGame kDdz{"斗地主", "ddz"};

// This is a valid baseline with limits enabled and every limit unchecked with text 0, so each case
// changes exactly one field.
GameSettingsForm Form() {
  GameSettingsForm f;
  f.limitsEnabled = true;
  for (CheckedText& l : f.limits) l = {false, "0"};
  return f;
}

TEST(GameSettings, OpeningShowsTheStoredValues) {
  Rig rig;
  // UseMask=9 is 1 + 8, selecting the first and fourth limits. IntervalJF=77 and LowMoney=5 are in
  // the file but must not show.
  rig.WriteConfig(
      "[Settings]\r\nInvite=1\r\nChat=0\r\nNotPlayEscape=12.5\r\nNotPlaySpeed=0\r\nFindAutoSit=1\r\n"
      "FirstSitPwd=桌子123\r\nRefuseIP=3\r\n"
      "[ddzSettings]\r\nUseMask=9\r\nLowJF=-20\r\nIntervalJF=77\r\nLowMoney=5\r\nIntervalMoney=1000000\r\n");
  settings::LobbySettings store = rig.Store();
  GameSettingsForm f = OpenGameSettings(store, kSameAddressAtStart, kDdz);
  EXPECT_EQ(f.inviteRule, 1);
  EXPECT_EQ(f.chatRule, 0);
  EXPECT_EQ(f.sameAddressItem, 2);  // "4": the process's value, not RefuseIP
  // A nonzero rate turns its box on with the stored text, while speed 0 leaves its box off showing
  // 0.
  EXPECT_TRUE(f.disconnectRate.on);
  EXPECT_EQ(f.disconnectRate.text, "12.5");
  EXPECT_FALSE(f.speed.on);
  EXPECT_EQ(f.speed.text, "0");
  EXPECT_TRUE(f.autoSit);
  EXPECT_EQ(f.tablePassword, "桌子123");
  EXPECT_TRUE(f.limitsEnabled);
  EXPECT_EQ(f.limitsTitle, "斗地主游戏设置");
  // Bits 1 and 8: the unset ones are not read and show 0.
  const std::array<std::pair<bool, const char*>, 4> limits = {
      {{true, "-20"}, {false, "0"}, {false, "0"}, {true, "1000000"}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(f.limits[i].on, limits[i].first) << i;
    EXPECT_EQ(f.limits[i].text, limits[i].second) << i;
  }

  // Outside a room, or for a game without an inter: no limits, no title.
  for (const std::optional<SettingsGame>& game : {std::optional<SettingsGame>(), std::optional(SettingsGame{"x", ""})}) {
    f = OpenGameSettings(store, kSameAddressAtStart, game);
    EXPECT_FALSE(f.limitsEnabled);
    EXPECT_EQ(f.limitsTitle, "");
    for (const CheckedText& l : f.limits) EXPECT_FALSE(l.on);
  }
}

// One field at a time on an otherwise valid form: accepted with its stored value, or
// refused with its message.
TEST(GameSettings, EveryFieldIsCheckedAgainstItsBounds) {
  struct Case {
    const char* what;
    SettingsField field;  // the field set
    const char* text;
    SettingsField refused;
  };
  using F = SettingsField;
  // The rate takes plain decimals from 0 to 100, with blanks around them allowed. It refuses
  // signs, exponents, hex, nan, inf, commas, a lone point and two points. Speed takes integers
  // from 0 to 32767. Twenty ASCII bytes or ten CJK characters pass as a table password, and one
  // more of either fails. Limit fields take the full int64 range with an optional minus and
  // nothing else.
  const Case cases[] = {
      {"rate 0", F::kDisconnectRate, "0", F::kNone},
      {"rate 100", F::kDisconnectRate, "100", F::kNone},
      {"rate 12.5 with blanks", F::kDisconnectRate, " 12.5 ", F::kNone},
      {"rate .5", F::kDisconnectRate, ".5", F::kNone},
      {"rate above 100", F::kDisconnectRate, "100.01", F::kDisconnectRate},
      {"rate negative", F::kDisconnectRate, "-1", F::kDisconnectRate},
      {"rate nan", F::kDisconnectRate, "nan", F::kDisconnectRate},
      {"rate inf", F::kDisconnectRate, "inf", F::kDisconnectRate},
      {"rate exponent", F::kDisconnectRate, "1e1", F::kDisconnectRate},
      {"rate hex", F::kDisconnectRate, "0x10", F::kDisconnectRate},
      {"rate empty", F::kDisconnectRate, "", F::kDisconnectRate},
      {"rate point", F::kDisconnectRate, ".", F::kDisconnectRate},
      {"rate comma", F::kDisconnectRate, "12,5", F::kDisconnectRate},
      {"rate two points", F::kDisconnectRate, "1.2.3", F::kDisconnectRate},
      {"speed 0", F::kSpeed, "0", F::kNone},
      {"speed 32767", F::kSpeed, "32767", F::kNone},
      {"speed 32768", F::kSpeed, "32768", F::kSpeed},
      {"speed negative", F::kSpeed, "-1", F::kSpeed},
      {"speed fraction", F::kSpeed, "1.5", F::kSpeed},
      {"speed letters", F::kSpeed, "快", F::kSpeed},
      {"speed huge", F::kSpeed, "99999999999999999999", F::kSpeed},
      {"password 20 bytes", F::kTablePassword, "12345678901234567890", F::kNone},
      {"password 10 characters", F::kTablePassword, "一二三四五六七八九十", F::kNone},
      {"password 21 bytes", F::kTablePassword, "123456789012345678901", F::kTablePassword},
      {"password 11 characters", F::kTablePassword, "一二三四五六七八九十壹", F::kTablePassword},
      {"low score min", F::kLowScore, "-9223372036854775808", F::kNone},
      {"low score max", F::kLowScore, "9223372036854775807", F::kNone},
      {"low score over", F::kLowScore, "9223372036854775808", F::kLowScore},
      {"low score under", F::kLowScore, "-9223372036854775809", F::kLowScore},
      {"low score plus", F::kLowScore, "+5", F::kLowScore},
      {"low score tail", F::kLowScore, "5元", F::kLowScore},
      {"score interval empty", F::kScoreInterval, "", F::kScoreInterval},
      {"score interval minus only", F::kScoreInterval, "-", F::kScoreInterval},
      {"low money fraction", F::kLowMoney, "1.0", F::kLowMoney},
      {"money interval letters", F::kMoneyInterval, "abc", F::kMoneyInterval},
      {"money interval max", F::kMoneyInterval, "9223372036854775807", F::kNone},
  };
  for (const Case& c : cases) {
    // Each case starts from the valid baseline and checks only its own field's box, so any refusal
    // comes from that field alone.
    GameSettingsForm f = Form();
    switch (c.field) {
      case F::kDisconnectRate: f.disconnectRate = {true, c.text}; break;
      case F::kSpeed: f.speed = {true, c.text}; break;
      case F::kTablePassword: f.tablePassword = c.text; break;
      case F::kLowScore: f.limits[kLowScore] = {true, c.text}; break;
      case F::kScoreInterval: f.limits[kScoreInterval] = {true, c.text}; break;
      case F::kLowMoney: f.limits[kLowMoney] = {true, c.text}; break;
      case F::kMoneyInterval: f.limits[kMoneyInterval] = {true, c.text}; break;
      case F::kNone: break;
    }
    const GameSettingsCheck check = CheckGameSettings(f);
    EXPECT_EQ(check.refused, c.refused) << c.what;
    // The message must equal RefusalText of the expected field, kNone included, so accepted cases
    // are compared against kNone's text too.
    EXPECT_EQ(check.message, RefusalText(c.refused)) << c.what;
  }
  EXPECT_EQ(RefusalText(F::kTablePassword), "桌子密码过长,请重新设置!");
  EXPECT_EQ(RefusalText(F::kDisconnectRate), "断线率应是0到100之间的数,请重新设置!");
  EXPECT_EQ(RefusalText(F::kSpeed), "网速应是0到32767之间的整数,请重新设置!");
  EXPECT_EQ(RefusalText(F::kScoreInterval), "最大积分差不是有效的整数,请重新设置!");
}

TEST(GameSettings, UncheckedBoxesCountAsZeroWhateverTheirEditSays) {
  GameSettingsForm f = Form();
  // Unchecked rate, speed and limits are ignored however invalid their text, and they are stored
  // as zero.
  f.disconnectRate = {false, "abc"};
  f.speed = {false, "-7"};
  for (CheckedText& l : f.limits) l = {false, "not a number"};
  const GameSettingsCheck check = CheckGameSettings(f);
  EXPECT_EQ(check.refused, SettingsField::kNone);
  EXPECT_EQ(check.values.rules.notPlayEscape, 0.0f);
  EXPECT_EQ(check.values.rules.notPlaySpeed, 0);
  EXPECT_EQ(check.values.limits, PartnerLimits());

  // Limits that are not enabled (outside a room) are never read, checked or not.
  f.limitsEnabled = false;
  for (CheckedText& l : f.limits) l = {true, "not a number"};
  EXPECT_EQ(CheckGameSettings(f).refused, SettingsField::kNone);
  EXPECT_EQ(CheckGameSettings(f).values.limits, PartnerLimits());
}

// Only the lowest score keeps a negative value and its bit. A negative score difference, lowest
// silver or silver difference becomes 0 without its bit, INT64_MIN included.
TEST(GameSettings, NegativeDifferencesAndLowestSilverBecomeZeroWithoutTheirBit) {
  GameSettingsForm f = Form();
  f.limits = {{{true, "-100"}, {true, "-5"}, {true, "-1"}, {true, "-9223372036854775808"}}};
  GameSettingsCheck check = CheckGameSettings(f);
  ASSERT_EQ(check.refused, SettingsField::kNone);
  EXPECT_EQ(check.values.limits.useMask, PartnerLimits::kLowJF);
  EXPECT_EQ(check.values.limits.lowJF, -100);
  EXPECT_EQ(check.values.limits.intervalJF, 0);
  EXPECT_EQ(check.values.limits.lowMoney, 0);
  EXPECT_EQ(check.values.limits.intervalMoney, 0);

  // A checked 0 keeps its bit, since only negatives drop it. An unchecked lowest score stores 0
  // whatever its text says.
  f.limits = {{{false, "-100"}, {true, "0"}, {true, "300"}, {true, "40000"}}};
  check = CheckGameSettings(f);
  EXPECT_EQ(check.values.limits.useMask, PartnerLimits::kIntervalJF | PartnerLimits::kLowMoney | PartnerLimits::kIntervalMoney);
  EXPECT_EQ(check.values.limits.lowJF, 0);
  EXPECT_EQ(check.values.limits.lowMoney, 300);
}

TEST(GameSettings, TheRateIsKeptAtOneDecimalAsStored) {
  GameSettingsForm f = Form();
  // The rate is rounded, not cut, to one decimal: 12.34 gives 12.3 and 99.99 gives 100.0.
  f.disconnectRate = {true, "12.34"};
  EXPECT_FLOAT_EQ(CheckGameSettings(f).values.rules.notPlayEscape, 12.3f);
  f.disconnectRate = {true, "99.99"};
  EXPECT_FLOAT_EQ(CheckGameSettings(f).values.rules.notPlayEscape, 100.0f);
}

// A refused field stores nothing, not even the fields before it; an accepted form stores
// every field, and the limits only in the game's own section.
TEST(GameSettings, ARefusedFieldStoresNothingAndLimitsNeverGoIntoSettings) {
  Rig rig;
  rig.WriteConfig("[Settings]\r\nInvite=2\r\nChat=2\r\n");
  const std::string before = rig.Config();
  settings::LobbySettings store = rig.Store();

  GameSettingsForm f = Form();
  f.inviteRule = 0;
  f.chatRule = 1;
  f.disconnectRate = {true, "5"};
  f.limits[kLowScore] = {true, "100"};
  // Each variant breaks one field while the rules, the rate and a limit are valid, and the file
  // must stay byte-identical.
  for (SettingsField bad : {SettingsField::kSpeed, SettingsField::kTablePassword, SettingsField::kMoneyInterval}) {
    GameSettingsForm refused = f;
    if (bad == SettingsField::kSpeed) refused.speed = {true, "fast"};
    if (bad == SettingsField::kTablePassword) refused.tablePassword = std::string(21, 'x');
    if (bad == SettingsField::kMoneyInterval) refused.limits[kMoneyInterval] = {true, "12x"};
    EXPECT_EQ(ApplyGameSettings(store, refused, kDdz).refused, bad);
    EXPECT_EQ(rig.Config(), before) << static_cast<int>(bad);
  }

  // The accepted form writes invite, chat and rate to the settings, and the limits to the game's
  // section only.
  ASSERT_EQ(ApplyGameSettings(store, f, kDdz).refused, SettingsField::kNone);
  EXPECT_EQ(store.ReadInviteRule(), 0);
  EXPECT_EQ(store.ReadChatRule(), 1);
  EXPECT_FLOAT_EQ(store.ReadSeatRules().notPlayEscape, 5.0f);
  PartnerLimits expected;
  expected.useMask = PartnerLimits::kLowJF;
  expected.lowJF = 100;
  EXPECT_EQ(store.ReadPartnerLimits("ddz"), expected);
  const std::string config = rig.Config();
  ASSERT_NE(config.find("[ddzSettings]"), std::string::npos);
  // find returns the first UseMask, so its lying after the [ddzSettings] header means none was
  // written under [Settings].
  EXPECT_GT(config.find("UseMask"), config.find("[ddzSettings]"));

  // Without a game, or with a game without an inter, the limits are neither checked nor
  // stored anywhere, whatever the form says.
  Rig bare;
  settings::LobbySettings bareStore = bare.Store();
  GameSettingsForm outside = f;
  // An invalid money interval shows that the limits are not even checked without a game, or with
  // an empty second field.
  outside.limits[kMoneyInterval] = {true, "12x"};
  for (const std::optional<SettingsGame>& game : {std::optional<SettingsGame>(), std::optional(SettingsGame{"x", ""})}) {
    EXPECT_EQ(ApplyGameSettings(bareStore, outside, game).refused, SettingsField::kNone);
    EXPECT_EQ(bare.Config().find("UseMask"), std::string::npos);
    EXPECT_EQ(bare.Config().find("LowJF"), std::string::npos);
    // The other fields are still stored on this route.
    EXPECT_EQ(bareStore.ReadInviteRule(), 0);
  }
}

// "不禁止" travels as 0 and is preselected at the next opening of the same process, while
// config.dat keeps 4, so a new process (and the next room entry) starts from 4 again.
TEST(GameSettings, TheSameAddressValueLivesInTheProcessAndTheFileKeepsFour) {
  // The start value gives item 2, 3 gives item 1, and 0 and 7 give item 0. Mapping back from
  // items, both -1 and 3 give 0.
  EXPECT_EQ(SameAddressItem(kSameAddressAtStart), 2);
  EXPECT_EQ(SameAddressItem(3), 1);
  EXPECT_EQ(SameAddressItem(0), 0);
  EXPECT_EQ(SameAddressItem(7), 0);
  EXPECT_EQ(SameAddressValue(-1), 0);
  EXPECT_EQ(SameAddressValue(3), 0);

  Rig rig;
  settings::LobbySettings store = rig.Store();
  // processValue plays the value kept for the life of the process, which is passed into each
  // opening.
  int processValue = kSameAddressAtStart;
  GameSettingsForm f = OpenGameSettings(store, processValue, std::nullopt);
  EXPECT_EQ(f.sameAddressItem, 2);
  f.sameAddressItem = 0;  // "不禁止"
  const GameSettingsCheck check = ApplyGameSettings(store, f, std::nullopt);
  ASSERT_EQ(check.refused, SettingsField::kNone);
  // Choosing item 0 yields 0 both as the process value and in the seat rules just applied.
  EXPECT_EQ(check.values.sameAddress, 0);
  EXPECT_EQ(check.values.rules.refuseIp, 0);  // what 11117 carries now
  processValue = check.values.sameAddress;

  EXPECT_EQ(OpenGameSettings(store, processValue, std::nullopt).sameAddressItem, 0);
  // config.dat still holds RefuseIP=4, which ReadSeatRules returns for the next room entry. A new
  // process opening with the start value sees item 2 again.
  EXPECT_NE(rig.Config().find("RefuseIP=4"), std::string::npos);
  EXPECT_EQ(store.ReadSeatRules().refuseIp, 4);  // the next room entry sends 4
  EXPECT_EQ(OpenGameSettings(store, kSameAddressAtStart, std::nullopt).sameAddressItem, 2);  // a new process
}

}  // namespace
}  // namespace services
