// config.dat, qorvix.ini and service.ini through the portable store. The lobby names the
// file "LobbyClient\config.dat"; here "\" becomes "/" so the folder is a real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "BuildPaths.h"
#include "LobbySettings.h"
#include "PostalDetails.h"
#include "TempDir.h"

namespace settings {
namespace {

// Builds LobbySettings over a temporary program directory with two hooks. The opener turns "\"
// into "/" before opening. The folder maker records every path it is asked for and refuses without
// touching the disk while folderMayBeMade is false.
struct Fixture {
  TempDir dir;
  std::vector<std::string> madeFolders;
  bool folderMayBeMade = true;

  static std::string Unix(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  LobbySettings Settings() {
    return LobbySettings(
        dir.Dir(), [](const std::string& path) { return OpenIniFile(Unix(path)); },
        [this](const std::string& path) {
          madeFolders.push_back(path);
          if (!folderMayBeMade) return false;
          std::error_code e;
          // The error code is ignored; success is judged by whether a directory exists afterwards,
          // so a folder left by an earlier write still counts.
          std::filesystem::create_directory(Unix(path), e);
          return std::filesystem::is_directory(Unix(path));
        });
  }
  std::string ConfigFile() const { return dir.File("LobbyClient/config.dat"); }
  // LobbyClient is made first because WriteBytes does not create folders.
  void Config(const std::string& text) {
    std::filesystem::create_directories(dir.File("LobbyClient"));
    WriteBytes(ConfigFile(), text);
  }
};

TEST(LobbySettings, PathsAreFormedFromTheProgramDirectory) {
  // The directory is used exactly as given, trailing "/" included, and names are joined to it with
  // "\", so the expected paths mix both separators.
  LobbySettings s("C:\\Games\\Qorvix/", OpenIniFile, [](const std::string&) { return true; });
  EXPECT_EQ(s.ConfigPath(), "C:\\Games\\Qorvix/LobbyClient\\config.dat");
  EXPECT_EQ(s.ConfigFolder(), "C:\\Games\\Qorvix/LobbyClient");
  EXPECT_EQ(s.QorvixIniPath(), "C:\\Games\\Qorvix/qorvix.ini");
}

TEST(LobbySettings, MissingFilesReadAsDefaults) {
  Fixture f;
  LobbySettings s = f.Settings();
  EXPECT_EQ(s.ReadLastLobbyServer(), "127.0.0.1");
  EXPECT_EQ(s.ReadInviteRule(), 2);
  EXPECT_EQ(s.ReadChatRule(), 2);
  EXPECT_EQ(s.ReadSeatRules(), SeatRules());
  EXPECT_EQ(s.ReadPartnerLimits("ddz"), PartnerLimits());
  EXPECT_FALSE(s.ReadQbi());
  EXPECT_TRUE(f.madeFolders.empty());  // reading never makes the folder
}

// Only the parsed number is range checked. "abc" and "" parse to 0, which is in range, so they
// read 0 rather than the default 2. 7, -1 and 3 fall outside and read 2.
TEST(LobbySettings, RulesOutsideZeroToTwoReadAsTwo) {
  const struct {
    const char* value;
    int rule;
  } cases[] = {{"7", 2}, {"-1", 2}, {"3", 2}, {"0", 0}, {"1", 1}, {"2", 2}, {" 1 ", 1}, {"abc", 0}, {"", 0}};
  for (const auto& c : cases) {
    Fixture f;
    // Invite and Chat get the same text, so one file checks both rules.
    f.Config(std::string("[Settings]\r\nInvite=") + c.value + "\r\nChat=" + c.value + "\r\n");
    LobbySettings s = f.Settings();
    EXPECT_EQ(s.ReadInviteRule(), c.rule) << c.value;
    EXPECT_EQ(s.ReadChatRule(), c.rule) << c.value;
  }
}

// UseMask bits 1, 2, 4 and 8 select LowJF, IntervalJF, LowMoney and IntervalMoney, and only set
// bits are read. A negative value clears its bit and reads 0 for every field except LowJF. So mask
// 6 with LowMoney=-7 comes back as mask 2.
TEST(LobbySettings, PartnerLimitsReadOnlyWhatTheMaskSays) {
  const struct {
    const char* file;
    PartnerLimits expected;
  } cases[] = {
      {"UseMask=2\nIntervalJF=-5\n", {0, 0, 0, 0, 0}},
      {"UseMask=0\nLowJF=5\nIntervalJF=5\nLowMoney=5\nIntervalMoney=5\n", {0, 0, 0, 0, 0}},
      {"UseMask=1\nLowJF=-300\n", {1, -300, 0, 0, 0}},  // the lowest score may be negative
      {"UseMask=15\nLowJF=1\nIntervalJF=2\nLowMoney=30000000000\nIntervalMoney=4\n", {15, 1, 2, 30000000000, 4}},
      {"UseMask=12\nLowMoney=-1\nIntervalMoney=-2\n", {0, 0, 0, 0, 0}},
      {"UseMask=6\nIntervalJF=9\nLowMoney=-7\n", {2, 0, 9, 0, 0}},
      {"UseMask=8\n", {8, 0, 0, 0, 0}},  // a missing value reads as 0 and keeps its bit
  };
  for (const auto& c : cases) {
    Fixture f;
    // The xqSettings section after it has its own mask and LowJF, which must never leak into the
    // ddz result.
    f.Config(std::string("[ddzSettings]\n") + c.file + "[xqSettings]\nUseMask=1\nLowJF=77\n");
    EXPECT_EQ(f.Settings().ReadPartnerLimits("ddz"), c.expected) << c.file;
  }
}

TEST(LobbySettings, PartnerLimitsRoundTripPerGame) {
  Fixture f;
  LobbySettings s = f.Settings();
  // Mask 9 sets bits 1 and 8. LowJF and IntervalMoney are read back, while LowMoney's 1000 is
  // stored but reads 0. The 5000000000 checks that money values keep 64 bits.
  const PartnerLimits ddz{9, -20, 0, 1000, 5000000000LL};
  const PartnerLimits xq{2, 0, 150, 0, 0};
  s.WritePartnerLimits("ddz", ddz);
  s.WritePartnerLimits("xq", xq);
  // All four values are written; LowMoney, whose bit is not set, is not read back.
  EXPECT_EQ(s.ReadPartnerLimits("ddz"), (PartnerLimits{9, -20, 0, 0, 5000000000LL}));
  EXPECT_EQ(s.ReadPartnerLimits("xq"), xq);
  const std::string written =
      "[ddzSettings]\r\nUseMask=9\r\nLowJF=-20\r\nIntervalJF=0\r\nLowMoney=1000\r\nIntervalMoney=5000000000\r\n";
  // The written block fixes the key order and shows that values outside the mask are still stored.
  EXPECT_NE(ReadBytes(f.ConfigFile()).find(written), std::string::npos);
}

TEST(LobbySettings, SeatRulesRoundTripAndReadRules) {
  Fixture f;
  LobbySettings s = f.Settings();
  SeatRules r;
  r.notPlaySpeed = 300;
  r.notPlayEscape = 12.34f;
  r.findAutoSit = true;
  r.firstSitPwd = "\xd7\xc0\xd7\xd3";  // 桌子
  s.WriteSeatRules(r);
  const std::string file = ReadBytes(f.ConfigFile());
  // NotPlayEscape is written with one decimal, so 12.34 becomes "12.3". RefuseIP=4 is written
  // alongside the other rules.
  for (const char* line : {"NotPlayEscape=12.3\r\n", "NotPlaySpeed=300\r\n", "FindAutoSit=1\r\n",
                           "FirstSitPwd=\xd7\xc0\xd7\xd3\r\n", "RefuseIP=4\r\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line;
  }
  SeatRules back = s.ReadSeatRules();
  EXPECT_FLOAT_EQ(back.notPlayEscape, 12.3f);
  // The escape value is copied over before the struct comparison because it lost its second
  // decimal on the way through the file.
  back.notPlayEscape = r.notPlayEscape;
  EXPECT_EQ(back, r);

  // Config rewrites the file under the same LobbySettings, and the reads see the new text.
  // Negative escape and speed read as 0, and a nonzero FindAutoSit reads as true.
  f.Config("[Settings]\nNotPlayEscape=-1.5\nNotPlaySpeed=-3\nFindAutoSit=5\nRefuseIP=0\n");
  const SeatRules odd = s.ReadSeatRules();
  EXPECT_EQ(odd.notPlayEscape, 0.0f);
  EXPECT_EQ(odd.notPlaySpeed, 0);
  EXPECT_TRUE(odd.findAutoSit);
  EXPECT_EQ(odd.refuseIp, 4);  // never read: always 4
}

TEST(LobbySettings, LastServerAndLastRoom) {
  Fixture f;
  LobbySettings s = f.Settings();
  s.WriteLastLobbyServer("10.0.0.8");
  EXPECT_EQ(s.ReadLastLobbyServer(), "10.0.0.8");
  s.WriteLastRoom("ddz", 3, 7);
  // The two numbers are packed as first << 16 | second and printed signed. 3 and 7 give 196615.
  // 0x8000 and 0xFFFF give 0x8000FFFF, which as a 32-bit int is -2147418113.
  s.WriteLastRoom("xq", 0x8000, 0xFFFF);  // "%d" of the packed value: negative
  const std::string file = ReadBytes(f.ConfigFile());
  EXPECT_NE(file.find("ddzLastRoom=196615\r\n"), std::string::npos);
  EXPECT_NE(file.find("xqLastRoom=-2147418113\r\n"), std::string::npos);
  EXPECT_NE(file.find("[LobbyConfig]\r\nLastLobbyServer=10.0.0.8\r\n"), std::string::npos);
}

TEST(LobbySettings, WritesMakeTheFolderFirstAndAreSkippedWithoutIt) {
  Fixture f;
  f.folderMayBeMade = false;
  LobbySettings s = f.Settings();
  s.WriteInviteRule(1);
  s.WriteSeatRules(SeatRules());
  s.WritePartnerLimits("ddz", PartnerLimits());
  // Each of the three writes asks for the folder once, and each refused write leaves no file.
  EXPECT_EQ(f.madeFolders.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(f.ConfigFile()));

  f.folderMayBeMade = true;
  s.WriteChatRule(0);
  // The folder is asked for as the program directory plus "LobbyClient", with no file name and no
  // trailing separator.
  EXPECT_EQ(f.madeFolders.back(), f.dir.Dir() + "LobbyClient");
  EXPECT_EQ(s.ReadChatRule(), 0);
}

TEST(LobbySettings, QorvixIniFlags) {
  const struct {
    const char* file;
    bool qbi;
  } cases[] = {{"[Set]\nQBI=1\n", true}, {"[set]\nqbi=-4\n", true}, {"[Set]\nQBI=0\n", false},
               {"[Set]\nQBI=on\n", false}, {"[Other]\nQBI=1\n", false}};
  for (const auto& c : cases) {
    Fixture f;
    WriteBytes(f.dir.File("qorvix.ini"), c.file);
    EXPECT_EQ(f.Settings().ReadQbi(), c.qbi) << c.file;
  }
  Fixture f;
  WriteBytes(f.dir.File("qorvix.ini"), "[Set]\nREAL_TEL=123\n");
  // ReadQorvixIni reads any key of qorvix.ini and returns the caller's default when the key is
  // absent.
  EXPECT_EQ(f.Settings().ReadQorvixIni("Set", "REAL_TEL", ""), "123");
  EXPECT_EQ(f.Settings().ReadQorvixIni("Set", "REAL_ADDR", "-"), "-");
}

// The tournament sign-up's postal details: written beside QBI without touching it, read
// back cut between GBK characters (张 is two bytes: five of them in 9 bytes are four).
TEST(PostalDetails, RoundTripAndCutBetweenCharacters) {
  Fixture f;
  WriteBytes(f.dir.File("qorvix.ini"), "[Set]\nQBI=1\n");
  const std::unique_ptr<ProfileStore> ini = OpenIniFile(f.dir.File("qorvix.ini"));
  std::string telephone = "-", address = "-";
  // Before anything is written, both keys are absent and the outputs become "", replacing the "-"
  // they held.
  ReadPostalDetails(*ini, 31, 127, &telephone, &address);
  EXPECT_EQ(telephone, "");
  EXPECT_EQ(address, "");
  ASSERT_TRUE(WritePostalDetails(*ini, "010-12345678", "北京市海淀区1号"));
  ReadPostalDetails(*ini, 31, 127, &telephone, &address);
  EXPECT_EQ(telephone, "010-12345678");
  EXPECT_EQ(address, "北京市海淀区1号");
  // QBI in the same section still reads true after the postal details are written beside it.
  EXPECT_TRUE(f.Settings().ReadQbi());

  ASSERT_TRUE(WritePostalDetails(*ini, "1234567890", "张张张张张"));
  ReadPostalDetails(*ini, 4, 9, &telephone, &address);
  // The limit of 4 keeps the first four of the ten digits.
  EXPECT_EQ(telephone, "1234");
  EXPECT_EQ(address, "张张张张");
  EXPECT_FALSE(WritePostalDetails(*ini, "1\n[Other]", "x")) << "a line break would change the file";
}

TEST(ServiceSettings, ShippedFileAndDefaults) {
  // QORVIX_SERVICE_INI names the service.ini that ships with the build. The placeholder is checked
  // only by its length.
  const ServiceSettings shipped = ReadServiceSettings(*OpenIniFile(QORVIX_SERVICE_INI));
  EXPECT_EQ(shipped.webSite, "http://127.0.0.1:8080");
  EXPECT_EQ(shipped.lobbyHost, "127.0.0.1");
  EXPECT_EQ(shipped.topBarPage, "http://127.0.0.1:8080/topbar.html");
  EXPECT_EQ(shipped.passwordPlaceholder.size(), 20u);

  TempDir dir;
  const ServiceSettings absent = ReadServiceSettings(*OpenIniFile(dir.File("service.ini")));
  EXPECT_EQ(absent.lobbyHost, "127.0.0.1");
  EXPECT_EQ(absent.webSite, "");
  EXPECT_EQ(absent.topBarPage, "");
  EXPECT_EQ(absent.passwordPlaceholder, "");

  WriteBytes(dir.File("service.ini"), "[Service]\nWebSite=http://example.test\n");
  const ServiceSettings partial = ReadServiceSettings(*OpenIniFile(dir.File("service.ini")));
  EXPECT_EQ(partial.webSite, "http://example.test");
  // A file holding only WebSite still gives the default lobbyHost, so each key falls back on its
  // own.
  EXPECT_EQ(partial.lobbyHost, "127.0.0.1");
}

}  // namespace
}  // namespace settings
