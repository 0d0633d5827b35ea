// The player list's rules without a window: titles, colours, cell texts, the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerList.h"

namespace {

using flow::RoomState;

// Each upper bound is inclusive: 100 and 200 still get the lower title, and a negative amount gets
// the same title as 0.
TEST(PlayerList, LevelTitlesFollowTheSilver) {
  const struct {
    int64_t silver;
    const char* title;
  } rows[] = {{-5, "待业"},  {0, "待业"},        {100, "待业"},         {101, "临时工"},  {200, "临时工"},
              {201, "合同工"}, {100LL << 22, "世界首富"}, {(100LL << 22) + 1, "财神"}, {INT64_MAX, "财神"}};
  for (const auto& row : rows) EXPECT_EQ(flow::LevelTitle(row.silver), row.title) << row.silver;
}

TEST(PlayerList, ColourTextsAreUpperCaseHex) {
  // The first hex pair lands in the lowest byte, so 6A8DC7 gives 0xC78D6A.
  EXPECT_EQ(flow::ColourOf("6A8DC7"), 0xC78D6Au);
  EXPECT_EQ(flow::ColourOf("000000"), 0u);
  // Lower-case digits, a wrong length or non-hex text all give white, 0xFFFFFF.
  for (const char* bad : {"6a8dc7", "12345", "1234567", "GG0000", ""}) EXPECT_EQ(flow::ColourOf(bad), 0xFFFFFFu) << bad;
}

// A room with the own user, an administrator, a member, a friend, an unwelcome player and
// two ordinary players.
class PlayerListRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Reset(10, 1, 1, 3);
    Add("me", true, 0, 0, 500, 30);
    Add("boss", false, 1, 0, 10, 5);
    Add("vip", false, 2, 0, 7000, 90);
    Add("pal", false, 0, flow::kRelationFriend, 3000, 10);
    Add("pest", false, 0, flow::kRelationUnwelcome, 9000, 70);
    Add("Zed", false, 0, 0, 800, 70);
    Add("amy", false, 0, 0, 800, 40);
  }
  // The own user always gets kRelationSelf, whatever relation is passed; ids keeps insertion
  // order, which is what the stable sort starts from.
  void Add(const std::string& account, bool own, uint32_t flags, int relation, int64_t money, int64_t score) {
    net::UserInfo info;
    info.account.Set(account);
    info.nickname.Set(account);
    info.memberFlags = flags;
    info.money = money;
    info.score = score;
    flow::RoomUser* u = state.Put(info, own, 1);
    u->relation = own ? flow::kRelationSelf : relation;
    ids.push_back(u->localId);
  }
  std::vector<std::string> Order() {
    order.Sort(state, ids);
    std::vector<std::string> out;
    for (uint32_t id : ids) out.push_back(state.Find(id)->info.account.Str());
    return out;
  }
  RoomState state;
  flow::PlayerOrder order;
  std::vector<uint32_t> ids;
};

// Fixed lead: the own user, then the administrator (flags 1), then the member (flags 2), then the
// friend. The unwelcome player is not lifted and sorts among the ordinary players.
TEST_F(PlayerListRoom, TheUserLeadsThenRankThenFriendsThenTheColumn) {
  order.Click(5);  // score, larger first
  EXPECT_EQ(Order(), (std::vector<std::string>{"me", "boss", "vip", "pal", "pest", "Zed", "amy"}));
  order.Click(5);  // the same column again: smaller first, the user still on top; equal
                   // scores keep their order
  EXPECT_EQ(Order(), (std::vector<std::string>{"me", "boss", "vip", "pal", "amy", "pest", "Zed"}));
  // A new column starts larger first, so ignoring case this gives Zed, pest, amy.
  order.Click(2);  // accounts, without regard to case
  EXPECT_EQ(Order(), (std::vector<std::string>{"me", "boss", "vip", "pal", "Zed", "pest", "amy"}));
  order.Click(4);  // silver; equal silver keeps the order
  order.Click(4);
  EXPECT_EQ(Order(), (std::vector<std::string>{"me", "boss", "vip", "pal", "Zed", "amy", "pest"}));
  order.Click(25);  // no such column: nothing changes
  // A rejected click keeps the previous key.
  EXPECT_EQ(order.Key(), 4);
}

// Expected categories: 1 for the own user, 2 for a friend, 3 for an unwelcome player, 4 for an
// administrator, 5 for a member and 0 otherwise; the member's background is the colour parsed from
// 6A8DC7.
TEST_F(PlayerListRoom, RowsAreColouredByWhoThePlayerIs) {
  auto category = [&](const char* account) { return flow::ColourCategory(*state.FindAccount(account)); };
  EXPECT_EQ(category("me"), 1);
  EXPECT_EQ(category("boss"), 4);
  EXPECT_EQ(category("pal"), 2);
  EXPECT_EQ(category("pest"), 3);
  EXPECT_EQ(category("vip"), 5);
  EXPECT_EQ(category("amy"), 0);
  EXPECT_EQ(flow::ColoursOf(*state.FindAccount("vip")).background, 0xC78D6Au);
}

TEST_F(PlayerListRoom, CellsIconsAndTheExport) {
  const flow::RoomUser& vip = *state.FindAccount("vip");
  EXPECT_EQ(flow::PlayerCellText(vip, 4), "7000");
  EXPECT_EQ(flow::PlayerCellText(vip, 6), "助理经理");  // level 7: 100 * 2^7 = 12800 >= 7000 > 6400
  EXPECT_EQ(flow::PlayerCellText(vip, 8), "女");
  EXPECT_EQ(flow::MemberIcon(vip), 0);
  EXPECT_EQ(flow::MemberIcon(*state.FindAccount("boss")), 1);
  EXPECT_EQ(flow::MemberIcon(*state.FindAccount("amy")), 2);
  // A default state gives icon 2; state 6 gives 8, and unknown states such as 7 or 0xFFFF fall
  // back to 2.
  EXPECT_EQ(flow::StateIcon(vip), 2);
  flow::RoomUser odd = vip;
  for (uint16_t s : {6, 7, 0xFFFF}) {
    odd.info.state = s;
    EXPECT_EQ(flow::StateIcon(odd), s == 6 ? 8 : 2) << s;
  }
  EXPECT_EQ(flow::PlayerColumns(flow::ColumnSet::kOrdinary).size(), 17u);
  EXPECT_EQ(flow::PlayerColumns(flow::ColumnSet::kMatch).size(), 11u);
  const std::vector<uint32_t> two{state.FindAccount("me")->localId, state.FindAccount("amy")->localId};
  // The export has one header line, then one line per id in the order given: account, score, wins,
  // losses, draws, silver.
  EXPECT_EQ(flow::UserListText(state, two), "帐号,积分,赢,输,和,银子\nme,30,0,0,0,500\namy,40,0,0,0,800\n");
}

// 8+1+1 is exactly ten games, so no rate is shown; with 9 wins, 9/11 gives 81.82%.
TEST(PlayerList, RatesNeedMoreThanTenGames) {
  net::UserInfo i;
  i.wins = 8;
  i.losses = 1;
  i.draws = 1;
  EXPECT_EQ(flow::ResultsText(i), "赢: 8 输: 1 和: 1    胜率:不统计");
  i.wins = 9;
  EXPECT_EQ(flow::ResultsText(i), "赢: 9 输: 1 和: 1    胜率:81.82%");
  // The disconnect rate counts disconnects among all games plus disconnects: 1/(11+1) gives 8.33%.
  i.disconnects = 1;
  i.networkSpeed = 120;
  EXPECT_EQ(flow::DisconnectText(i), "断线率: 8.33%  网速: 120");
}

}  // namespace
