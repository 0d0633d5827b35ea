// The game role's rooms without sockets: the seating conditions, the seat rules and the
// generated crowd.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Crowd.h"
#include "GameData.h"
#include "GameRoom.h"

namespace devserver {
namespace {

// Builds a member with the given account, score, money, network speed and address, and clears its
// seating-condition flags so no limit applies until a case sets one.
Member Person(const std::string& account, int64_t score, int64_t money, uint16_t speed, uint32_t address) {
  Member m;
  m.info.account.Set(account);
  m.info.score = score;
  m.info.money = money;
  m.info.networkSpeed = speed;
  m.address = address;
  m.conditions.flags = 0;
  return m;
}

TEST(GameRoom, SeatingConditions) {
  using Edit = std::function<void(Member& me, Member& other)>;
  // Turns on a member's conditions with kAlwaysSet and same-address rule 4, and returns them so a
  // case can change one field. It overwrites the flags, so the cases OR their limit flags in
  // afterwards, as in own(me).flags |= kLimitLowScore.
  const auto own = [](Member& m) -> net::SeatingConditions& {
    m.conditions.flags = net::SeatingConditions::kAlwaysSet;
    m.conditions.sameAddressRule = 4;
    return m.conditions;
  };
  // Each case edits the two fresh members built in the loop below and names the single refusal
  // code CheckConditions must return, or kSeatOk.
  struct Case {
    const char* name;
    Edit edit;
    uint8_t result;
  } cases[] = {
      {"nobody has conditions", [](Member&, Member&) {}, kSeatOk},
      {"the lobby's defaults (rule 4, no limits) between two machines", [&](Member& me, Member& o) { own(me); own(o); },
       kSeatOk},
      {"own rule 3: the first three bytes match", [&](Member& me, Member&) { own(me).sameAddressRule = 3; },
       kOwnSameAddress},
      {"their rule 3", [&](Member&, Member& o) { own(o).sameAddressRule = 3; }, kTheirSameAddress},
      {"own minimum speed", [&](Member& me, Member&) { own(me).minSpeed = 101; }, kOwnSpeed},
      {"own minimum speed met exactly", [&](Member& me, Member&) { own(me).minSpeed = 100; }, kSeatOk},
      {"their minimum speed", [&](Member& me, Member& o) { me.info.networkSpeed = 50; own(o).minSpeed = 60; },
       kTheirSpeed},
      {"own disconnect rate: 1 in 4 games is 25",
       [&](Member& me, Member& o) {
         // By the case's count, 3 wins and 1 disconnect make 4 games, so the rate is 25, which is
         // over the 24.5 limit.
         o.info.wins = 3;
         o.info.disconnects = 1;
         own(me).SetMaxDisconnectRate(24.5f);
       },
       kOwnDisconnectRate},
      {"their disconnect rate",
       [&](Member& me, Member& o) {
         // One loss and one disconnect make a rate of 50, over their limit of 10.
         me.info.losses = 1;
         me.info.disconnects = 1;
         own(o).SetMaxDisconnectRate(10.0f);
       },
       kTheirDisconnectRate},
      {"own lowest score", [&](Member& me, Member&) { own(me).flags |= kLimitLowScore, me.conditions.lowScore = 501; },
       kOwnLowScore},
      {"a lowest score without its flag is not in use", [&](Member& me, Member&) { own(me).lowScore = 501; }, kSeatOk},
      {"their lowest score", [&](Member&, Member& o) { own(o).flags |= kLimitLowScore, o.conditions.lowScore = 201; },
       kTheirLowScore},
      {"own score difference",
       [&](Member& me, Member&) { own(me).flags |= kLimitScoreInterval, me.conditions.scoreInterval = 299; },
       kOwnScoreInterval},
      {"their score difference, met exactly",
       [&](Member&, Member& o) { own(o).flags |= kLimitScoreInterval, o.conditions.scoreInterval = 300; }, kSeatOk},
      {"their score difference",
       [&](Member&, Member& o) { own(o).flags |= kLimitScoreInterval, o.conditions.scoreInterval = 299; },
       kTheirScoreInterval},
      {"own lowest money", [&](Member& me, Member&) { own(me).flags |= kLimitLowMoney, me.conditions.lowMoney = 5001; },
       kOwnLowMoney},
      {"their lowest money", [&](Member&, Member& o) { own(o).flags |= kLimitLowMoney, o.conditions.lowMoney = 1001; },
       kTheirLowMoney},
      {"own money difference",
       [&](Member& me, Member&) { own(me).flags |= kLimitMoneyInterval, me.conditions.moneyInterval = 3999; },
       kOwnMoneyInterval},
      {"their money difference",
       [&](Member&, Member& o) { own(o).flags |= kLimitMoneyInterval, o.conditions.moneyInterval = 3999; },
       kTheirMoneyInterval},
      {"extreme values do not overflow the differences",
       [&](Member& me, Member& o) {
         // The true score difference is 2^64 - 1, which does not fit in int64. Refusal even with
         // an interval of INT64_MAX shows the difference is not wrapped to a small or negative
         // number.
         me.info.score = INT64_MIN;
         o.info.score = INT64_MAX;
         own(me).flags |= kLimitScoreInterval, me.conditions.scoreInterval = INT64_MAX;
       },
       kOwnScoreInterval},
      {"own limits come before theirs",
       [&](Member& me, Member& o) {
         // Both members would refuse; the result names only the requester's own limit, so own
         // checks run before the other member's.
         own(me).minSpeed = 500;
         own(o).sameAddressRule = 3;
       },
       kOwnSpeed},
  };
  // With the base values below, the score difference is 300 and the money difference is 4000. That
  // is why the interval limits of 299 and 3999 refuse while 300 passes, and why lowest limits one
  // above the other's value (501, 5001) or one above mine (201, 1001) refuse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Me: score 200, money 1000, speed 100 at 10.1.2.3; the other: 500, 5000, 100 at 10.1.2.9.
    Member me = Person("me", 200, 1000, 100, 0x0A010203);
    // The addresses differ only in their last byte. Rule 3 therefore matches them, while the
    // default rule 4 keeps them apart.
    Member other = Person("other", 500, 5000, 100, 0x0A010209);
    c.edit(me, other);
    // The requester's conditions are checked against a list of others; here the list holds one
    // member.
    EXPECT_EQ(CheckConditions(me, {&other}), c.result);
  }
}

// A room for game 1 on server 1 with the given number of tables, the given locked tables, and "pw"
// as the password that opens them.
RoomSetup RoomOf(uint16_t tables, std::vector<uint16_t> locked = {}) {
  RoomSetup setup;
  setup.game = 1;
  setup.servers = {1};
  setup.number = 1;
  setup.tables = tables;
  setup.capacity = 100;
  setup.locked = std::move(locked);
  setup.password = "pw";
  return setup;
}

TEST(GameRoom, SeatRules) {
  // Three tables, table 2 locked, two seats at each table. Tables are numbered from 1, so table 0
  // and table 4 do not exist.
  GameRoom room(RoomOf(3, {2}), 2);
  for (const char* a : {"a", "b", "c"}) ASSERT_TRUE(room.Add(Person(a, 0, 0, 100, 0)));
  // A second member with an account already in the room is refused.
  EXPECT_FALSE(room.Add(Person("a", 0, 0, 100, 0)));
  // d is an administrator, e holds the right to enter locked tables (0x10).
  Member admin = Person("d", 0, 0, 100, 0), entitled = Person("e", 0, 0, 100, 0);
  admin.info.memberFlags = 1;
  entitled.info.memberFlags = 0x10;
  ASSERT_TRUE(room.Add(admin));
  ASSERT_TRUE(room.Add(entitled));

  // The steps run in order against one room, and each one depends on the seats left by those
  // before it.
  struct Step {
    const char* account;
    char op;  // s sit, t stand, r ready, w watch
    uint16_t table, seat;
    const char* password;
    uint8_t result;
    uint16_t state;  // the requester's state afterwards
  } steps[] = {
      {"a", 'r', 0, 0, "", kNoSuchSeat, kStateInRoom},      // ready without a seat
      {"a", 'w', 1, 0, "", kNoSuchSeat, kStateInRoom},      // nobody to watch
      {"a", 's', 0, 0, "", kNoSuchSeat, kStateInRoom},
      {"a", 's', 4, 0, "", kNoSuchSeat, kStateInRoom},
      {"a", 's', 1, 2, "", kNoSuchSeat, kStateInRoom},      // seats are 0 and 1
      {"a", 's', 1, 0, "", kSeatOk, kStateSeated},
      {"b", 's', 1, 0, "", kSeatTaken, kStateInRoom},
      {"b", 's', 2, 0, "", kWrongPassword, kStateInRoom},
      {"b", 's', 2, 0, "PW", kWrongPassword, kStateInRoom},
      {"b", 's', 2, 0, "pw", kSeatOk, kStateSeated},
      {"c", 'w', 2, 0, "", kWrongPassword, kStateInRoom},  // watching a locked table takes it too
      {"c", 'w', 2, 0, "PW", kWrongPassword, kStateInRoom},
      {"c", 'w', 2, 0, "pw", kSeatOk, kStateWatching},
      {"c", 't', 0, 0, "", kSeatOk, kStateInRoom},
      {"d", 'w', 2, 0, "", kSeatOk, kStateWatching},
      {"d", 't', 0, 0, "", kSeatOk, kStateInRoom},
      {"e", 's', 2, 1, "", kSeatOk, kStateSeated},
      {"e", 't', 0, 0, "", kSeatOk, kStateInRoom},
      {"b", 's', 1, 1, "", kSeatOk, kStateSeated},          // moves; table 2 is free again
      {"c", 'w', 1, 1, "", kSeatOk, kStateWatching},
      {"c", 's', 3, 0, "", kRequesterWatches, kStateWatching},
      {"c", 't', 0, 0, "", kSeatOk, kStateInRoom},           // stops watching
      {"a", 'r', 9, 9, "", kSeatOk, kStateReady},            // the request's table is not used
      {"a", 'r', 0, 0, "", kSeatOk, kStateReady},
      {"a", 't', 0, 0, "", kSeatOk, kStateInRoom},
      {"a", 's', 1, 0, "", kSeatOk, kStateSeated},
      {"a", 'r', 0, 0, "", kSeatOk, kStateReady},
      {"b", 'r', 0, 0, "", kSeatOk, kStateReady},
  };
  // After each step, the test checks both the returned code and the requester's stored state, so a
  // refused request must leave the state unchanged.
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.account) + " " + s.op + " " + std::to_string(s.table) + "/" + std::to_string(s.seat));
    uint8_t result = 0;
    switch (s.op) {
      case 's': result = room.Sit(s.account, s.table, s.seat, s.password); break;
      case 't': result = room.Stand(s.account); break;
      case 'r': result = room.Ready(s.account); break;
      case 'w': result = room.Watch(s.account, s.table, s.seat, s.password); break;
    }
    EXPECT_EQ(result, s.result);
    EXPECT_EQ(room.Find(s.account)->info.state, s.state);
  }
  // b's move and the stands by c, d and e leave both seats of the locked table empty.
  EXPECT_EQ(room.GetTable(2)->seats, (std::vector<std::string>{"", ""}));
  // An account not in the room cannot sit.
  EXPECT_EQ(room.Sit("nobody", 1, 0, ""), kUserStateError);

  // Everyone ready at table 1: the game runs, its players can neither move nor stand.
  ASSERT_TRUE(room.ReadyToStart(1));
  // StartGame returns the players of the table in seat order.
  EXPECT_EQ(room.StartGame(1), (std::vector<std::string>{"a", "b"}));
  // A table whose game is running is no longer ready to start.
  EXPECT_FALSE(room.ReadyToStart(1));
  EXPECT_EQ(room.Sit("a", 3, 0, ""), kRequesterPlays);
  EXPECT_EQ(room.Stand("b"), kRequesterPlays);
  // Watching is still allowed while the table plays.
  EXPECT_EQ(room.Watch("c", 1, 0, ""), kSeatOk);
  EXPECT_EQ(room.Watchers(1).size(), 1u);
  // Ending the game returns the same players and sets them back to seated, not ready.
  EXPECT_EQ(room.EndGame(1), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(room.Find("a")->info.state, kStateSeated);
  EXPECT_TRUE(room.EndGame(1).empty()) << "a game ends once";

  // Leaving frees the seat.
  ASSERT_TRUE(room.Remove("a"));
  // Removing a seated member clears its seat to the empty string.
  EXPECT_EQ(room.GetTable(1)->seats[0], "");
  // Removing an account that is gone fails.
  EXPECT_FALSE(room.Remove("a"));
}

TEST(GameRoom, TheCrowdIsTheSameForASeedAndSitsWhereItMay) {
  // Each call builds a room of 30 tables, with tables 4 and 7 locked and three seats a table, and
  // fills it with 60 generated users from one seed. The serial counter starts at 1 every time, so
  // equal seeds give equal crowds.
  auto make = [](uint64_t seed) {
    GameRoom room(RoomOf(30, {4, 7}), 3);
    Random random(seed);
    uint32_t serial = 1;
    Populate(room, random, &serial, 60);
    return room;
  };
  const GameRoom room = make(7);
  ASSERT_EQ(room.Count(), 60u);
  // The same seed must repeat accounts and states member by member. Another seed only has to
  // change at least one nickname.
  const GameRoom again = make(7), other = make(8);
  bool differs = false;
  for (size_t i = 0; i < room.Count(); ++i) {
    EXPECT_EQ(room.Members()[i].info.account, again.Members()[i].info.account);
    EXPECT_EQ(room.Members()[i].info.state, again.Members()[i].info.state);
    differs |= !(room.Members()[i].info.nickname == other.Members()[i].info.nickname);
  }
  EXPECT_TRUE(differs) << "another seed, another crowd";

  std::set<std::string> accounts;
  std::set<uint16_t> states;
  for (const Member& m : room.Members()) {
    const net::UserInfo& u = m.info;
    EXPECT_TRUE(accounts.insert(u.account.Str()).second) << "a repeated account";
    // Each generated account is unique and at least 8 characters long, and its nickname is at most
    // 10.
    EXPECT_GE(u.account.Length(), 8u);  // two characters and at least four digits
    EXPECT_LE(u.nickname.Length(), 10u);
    // The top byte of an address is never 127.
    EXPECT_NE(m.address >> 24, 127u);
    states.insert(u.state);
    // A member who is seated, ready or playing must hold the seat its info names. The table's
    // playing flag must match whether that member plays.
    if (u.state == kStateSeated || u.state == kStateReady || u.state == kStatePlaying) {
      EXPECT_EQ(room.GetTable(u.tableNumber)->seats.at(u.seat), u.account.Str());
      EXPECT_EQ(room.GetTable(u.tableNumber)->playing, u.state == kStatePlaying);
    }
    // Watchers are placed only at tables whose game is running.
    if (u.state == kStateWatching) {
      EXPECT_TRUE(room.GetTable(u.tableNumber)->playing);
    }
  }
  // With 60 users and seed 7, every one of the five states occurs.
  EXPECT_EQ(states.size(), 5u) << "standing, seated, ready, playing and watching users";
  // The locked tables 4 and 7 stay empty, and so does table 1.
  for (uint16_t t : {1, 4, 7}) EXPECT_TRUE(room.Seated(t).empty()) << "table " << t;
  // No generated table is left with every seat ready; the message in the expectation gives the
  // reason.
  for (uint16_t t = 1; t <= room.TableCount(); ++t) {
    EXPECT_FALSE(room.ReadyToStart(t)) << "table " << t << ": a waiting table has a free seat";
  }
}

// Every state shows in a populated room once the crowd can fill a game, its watcher and two
// waiting users, whatever the seed and the game's seat count; and one table waits for a
// single player, whom none of its users refuses.
TEST(GameRoom, APopulatedRoomShowsEveryState) {
  const struct {
    int seats;
    size_t crowd;
  } cases[] = {{2, 15}, {3, 15}, {4, 15}, {2, 40}, {3, 40}, {4, 40}, {3, 300}};
  // Each pair of seat count and crowd size is run with seeds 1 to 10, so the properties hold for
  // more than one draw.
  for (const auto& c : cases) {
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(std::to_string(c.seats) + " seats, " + std::to_string(c.crowd) + " users, seed " +
                   std::to_string(seed));
      // One hundred tables with only table 2 locked, so the crowd, not the table count, limits
      // what gets filled.
      GameRoom room(RoomOf(100, {2}), c.seats);
      Random random(seed);
      uint32_t serial = 1;
      Populate(room, random, &serial, c.crowd);
      std::set<uint16_t> states;
      for (const Member& m : room.Members()) states.insert(m.info.state);
      EXPECT_EQ(states, (std::set<uint16_t>{kStateInRoom, kStateSeated, kStatePlaying, kStateWatching, kStateReady}));
      EXPECT_TRUE(room.Seated(2).empty()) << "a locked table";
      // The test looks for a table that is not playing, has exactly one seat free, and whose
      // seated users all have their condition flags at zero.
      bool oneShort = false;
      for (uint16_t t = 1; t <= room.TableCount(); ++t) {
        const std::vector<const Member*> seated = room.Seated(t);
        oneShort |= !room.GetTable(t)->playing && seated.size() == static_cast<size_t>(c.seats - 1) &&
                    std::none_of(seated.begin(), seated.end(), [](const Member* m) { return m->conditions.flags; });
      }
      EXPECT_TRUE(oneShort) << "no table waits for one player";
    }
  }
}

}  // namespace
}  // namespace devserver
