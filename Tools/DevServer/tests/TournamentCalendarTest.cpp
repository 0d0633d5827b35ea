// The shop role's tournament calendar: the demo file, the lines it refuses, and the
// default sign-up rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BuildPaths.h"
#include "Frame.h"
#include "PacketLog.h"
#include "TournamentCalendar.h"

namespace {

using namespace devserver;

// Writes the text byte for byte to a temporary file whose name contains the process id, so every
// call in one run reuses the same path; the refused-lines loop removes the file after each case.
std::string Write(const std::string& text) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tournaments-" + std::to_string(getpid()) + ".txt")).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Loads the bundled demo calendar and spot-checks its five records, then checks that a missing
// file is not an error and that each malformed one-line file is refused.
TEST(TournamentCalendar, DemoFileAndRefusedLines) {
  std::vector<net::TournamentRecord> list;
  std::string error;
  ASSERT_TRUE(LoadTournaments(std::string(DEVSERVER_DATA) + "/tournaments.txt", &list, &error)) << error;
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].id, 1);
  EXPECT_EQ(list[0].name.Str(), "麦沃象棋年度公开赛");
  EXPECT_EQ(list[0].needsAddress, 1);
  EXPECT_EQ(list[0].prizeCount, 3);
  EXPECT_EQ(list[1].period.Str(), "day");
  // An empty start field loads as an empty string rather than failing the line.
  EXPECT_EQ(list[1].start.Str(), "");
  EXPECT_EQ(list[1].fee, 1000);
  EXPECT_EQ(list[3].page.Str(), "");
  EXPECT_EQ(list[4].prizeCount, 5);

  // A missing file still succeeds: the list that held five records comes back empty.
  ASSERT_TRUE(LoadTournaments("/nonexistent/tournaments.txt", &list, &error));
  EXPECT_TRUE(list.empty());

  const char* refused[] = {
      "1|a|day|||20:00|-|0\n",                                  // a field short
      "256|a|day|||20:00|-|0|\n",                               // id out of range
      "1|a|day|||20:00|yes|0|\n",                               // neither postal nor -
      "1|a|day|||20:00|-|many|\n",                              // fee
      "1|a|day|||20:00|-|0||1:1:1,2:1:1,3:1:1,4:1:1,5:1:1,6:1:1\n",  // six prizes
      "1|a|day|||20:00|-|0||1:1\n",                             // a prize of two parts
      "1|abcdefghijklmnopqrstuvwxyz012345|day|||20:00|-|0|\n",  // 32 bytes: one over the name's field
  };
  for (const char* line : refused) {
    const std::string path = Write(line);
    EXPECT_FALSE(LoadTournaments(path, &list, &error)) << line;
    EXPECT_NE(error.find(":1: "), std::string::npos) << error;
    std::filesystem::remove(path);
  }
}

// Per the expected results, -3 means a tournament that needs an address got an empty telephone or
// address, -1 a repeated sign-up, and 0 success.
TEST(TournamentCalendar, SignUpRules) {
  net::TournamentRecord postal, plain;
  postal.id = 1;
  postal.needsAddress = 1;
  plain.id = 2;
  SignUpBook book;
  EXPECT_EQ(book.SignUp("demo", postal, "", "北京"), -3);
  EXPECT_EQ(book.SignUp("demo", postal, "138", ""), -3);
  EXPECT_EQ(book.SignUp("demo", postal, "138", "北京"), 0);
  // "DEMO" after "demo" counts as the same account, so the book matches accounts without regard to
  // letter case.
  EXPECT_EQ(book.SignUp("DEMO", postal, "138", "北京"), -1) << "accounts compare as accounts do";
  // The same account may still join a different tournament, and a tournament without needsAddress
  // takes empty contact fields.
  EXPECT_EQ(book.SignUp("demo", plain, "", ""), 0);
  EXPECT_EQ(book.SignUp("guest", postal, "139", "上海"), 0);
}

TEST(TournamentCalendar, TheSignUpsDetailsNeverReachTheLog) {
  net::TournamentSignUp m;
  m.account.Set("demo");
  m.id = 3;
  m.telephone.Set("13800000000");
  m.address.Set("Main Street 1");
  const std::vector<uint8_t> frame = net::EncodeMessage(m);
  const std::string line =
      FormatPacket(1, "shop", net::Direction::kToServer, m.kCode, frame.data() + 3, frame.size() - 3);
  EXPECT_NE(line.find("account=\"demo\""), std::string::npos) << line;
  EXPECT_NE(line.find("telephone=***"), std::string::npos) << line;
  EXPECT_NE(line.find("address=***"), std::string::npos) << line;
  // Masking next to the keys is not enough: the raw telephone and address must appear nowhere in
  // the logged line.
  EXPECT_EQ(line.find("13800000000"), std::string::npos) << line;
  EXPECT_EQ(line.find("Main Street"), std::string::npos) << line;
}

}  // namespace
