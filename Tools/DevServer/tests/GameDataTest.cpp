// The game role's data: the rooms file and the catalogue's games, and the demo's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "GameData.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;

// A rooms file of its own, removed again.
class RoomsFile {
 public:
  // Writes the text as rooms.txt into a new temporary folder, which the destructor removes.
  explicit RoomsFile(const std::string& text) {
    char pattern[] = "/tmp/qorvix-rooms-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::ofstream(Path(), std::ios::binary) << text;
  }
  ~RoomsFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path() const { return dir_ + "/rooms.txt"; }

 private:
  std::string dir_;
};

TEST(GameData, Rooms) {
  // A line holds game, servers (a comma list), room number, name, tables and capacity, followed by
  // optional key=value settings. A "#" starts a comment even after the fields.
  const RoomsFile file(u8"# comment\n"
                       u8"1 2,1 1 新手房 30 300 notice=欢迎! kind=3 value=7 locked=3,1 password=abc crowd=0\n"
                       u8"\n"
                       u8"1 1 2 比赛房 10 100 mode=2 offer=1,斗地主;5,五子棋   # trailing comment\n"
                       u8"5 1 2 五子棋 0 0\n");
  std::vector<RoomSetup> rooms;
  std::string error;
  ASSERT_TRUE(LoadRooms(file.Path(), &rooms, &error)) << error;
  ASSERT_EQ(rooms.size(), 3u);
  const RoomSetup& r = rooms[0];
  EXPECT_EQ(r.game, 1);
  // The servers come out sorted: "2,1" gives {1, 2}, and likewise locked "3,1" gives {1, 3}.
  EXPECT_EQ(r.servers, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(r.number, 1);
  EXPECT_EQ(r.name, "新手房");  // GBK, as this file's literals are
  EXPECT_EQ(r.tables, 30);
  EXPECT_EQ(r.capacity, 300);
  EXPECT_EQ(r.notice, "欢迎!");
  EXPECT_EQ(r.tableKind, 3);
  EXPECT_EQ(r.value, 7);
  EXPECT_EQ(r.locked, (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(r.password, "abc");
  EXPECT_EQ(r.crowd, 0);
  EXPECT_EQ(rooms[1].mode, 2);
  EXPECT_EQ(rooms[1].offer, "1,斗地主;5,五子棋");
  // When no setting is given, the room gets kind 1, password "1234" and crowd -1.
  EXPECT_EQ(rooms[1].tableKind, 1) << "the default kind";
  EXPECT_EQ(rooms[1].password, "1234") << "the default password";
  EXPECT_EQ(rooms[1].crowd, -1);
  EXPECT_EQ(rooms[2].game, 5) << "room numbers repeat across games";

  // A 50-byte name and a 200-byte notice fit; one more byte fails, and so does a 22-byte password.
  const std::string name50(50, 'n'), notice200(200, 'x');
  struct Bad {
    std::string line;
    const char* error;
  } bad[] = {
      {"1 1 1 a 30\n", ":1: expected"},
      {"1 1 0 a 30 300\n", ":1: expected"},
      {"1 1 256 a 30 300\n", ":1: expected"},
      {"1 0 1 a 30 300\n", ":1: expected"},
      {"1 1,1 1 a 30 300\n", ":1: expected"},  // a server twice
      {"1 1, 1 a 30 300\n", ":1: expected"},
      {"1 1 1 " + name50 + "n 30 300\n", ":1: expected"},
      {"1 1 1 a 30 300 notice=" + notice200 + "x\n", "cannot read \"notice="},
      {"1 1 1 a 30 300 locked=31\n", "cannot read \"locked=31\""},
      {"1 1 1 a 30 300 password=" + std::string(22, 'p') + "\n", "cannot read \"password="},
      {"1 1 1 a 30 300 crowd=5001\n", "cannot read \"crowd=5001\""},
      {"1 1 1 a 30 300 colour=red\n", "cannot read \"colour=red\""},
      {"1 1 1 a 30 300\n1 2 1 b 30 300\n", ":2: game 1 has a room 1 already"},
      {"1 1 1 \xff 30 300\n", "not UTF-8"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    const RoomsFile f(b.line);
    EXPECT_FALSE(LoadRooms(f.Path(), &rooms, &error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
  // The longest texts that fit.
  const RoomsFile longest("1 1 1 " + name50 + " 30 300 notice=" + notice200 + "\n");
  ASSERT_TRUE(LoadRooms(longest.Path(), &rooms, &error)) << error;
  EXPECT_EQ(rooms[0].notice.size(), 200u);

  // A missing file returns true and leaves the vector empty.
  EXPECT_TRUE(LoadRooms("/nonexistent/rooms.txt", &rooms, &error)) << "a missing file is no rooms";
  EXPECT_TRUE(rooms.empty());
}

// The demo's rooms belong to its games, and every server's rooms run from 1 without a gap
// (the lobby lists them only so far).
TEST(GameData, TheDemoRoomsFitTheDemoCatalogue) {
  std::vector<GameInfo> games;
  std::vector<RoomSetup> rooms;
  std::string error;
  ASSERT_TRUE(LoadGames(DEVSERVER_DATA, &games, &error)) << error;
  ASSERT_TRUE(LoadRooms(std::string(DEVSERVER_DATA) + "/rooms.txt", &rooms, &error)) << error;
  std::map<uint16_t, GameInfo> byId;
  for (const GameInfo& g : games) byId[g.id] = g;
  EXPECT_EQ(byId.at(1).port, 7101);
  EXPECT_EQ(byId.at(1).seats, 3);
  // Game 4 has seats -1: it has no room list, so no room may name it.
  EXPECT_EQ(byId.at(2).seats, 4) << "a game without sitnumber has four seats";
  EXPECT_EQ(byId.at(4).seats, -1);

  // For example, (1, 2) → {1, 2, 3} holds the room numbers of game 1 on server 2.
  std::map<std::pair<uint16_t, uint16_t>, std::set<int>> numbers;  // (game, server) → rooms
  for (const RoomSetup& r : rooms) {
    ASSERT_EQ(byId.count(r.game), 1u) << "room " << int(r.number) << " of an unknown game " << r.game;
    EXPECT_GT(byId[r.game].seats, 0) << "a game without a room list has no rooms";
    for (uint16_t s : r.servers) numbers[{r.game, s}].insert(r.number);
  }
  // The demo's rooms run on exactly six (game, server) pairs.
  EXPECT_EQ(numbers.size(), 6u);
  for (const auto& [key, list] : numbers) {
    // The numbers are distinct and room 0 is refused, so a largest number equal to the count means
    // exactly 1..n. {1, 2, 3} passes, while {1, 3} fails with a largest of 3 and a count of 2.
    EXPECT_EQ(*list.rbegin(), static_cast<int>(list.size())) << "game " << key.first << " server " << key.second;
  }
}

}  // namespace
}  // namespace devserver
