// The player menu's items, ticks, greys and default; the invitation's rules and text; the
// exported user list's fields and file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "PlayerList.h"
#include "PlayerMenu.h"

namespace {

using flow::RoomUser;

// Builds player menus with BuildPlayerMenu from a viewer and another RoomUser and checks which
// commands appear, which are greyed, which are ticked, which is the default, and the text of the
// information and state lines. It also checks whether ShouldAskInvitation asks, the text
// InvitationText gives, and the user-list export through CsvField, UserListText, UserListFileName
// and FreeFileName. User gives each user the account "u" followed by its local id. Own places the
// viewer at the room's own local id with the self relation.
RoomUser User(uint32_t localId, uint16_t state, uint16_t table, int relation = flow::kRelationNone) {
  RoomUser u;
  u.localId = localId;
  u.info.account.Set("u" + std::to_string(localId));
  u.info.state = state;
  u.info.tableNumber = table;
  u.relation = relation;
  return u;
}

RoomUser Own(uint16_t state, uint16_t table) { return User(flow::RoomState::kOwnLocalId, state, table, flow::kRelationSelf); }

enum Shown { kAbsent, kEnabled, kGrayed };

Shown ShownOf(const flow::PlayerMenu& menu, uint16_t command) {
  const flow::PlayerMenuItem* item = menu.Find(command);
  // A null Find result means the command is absent. Otherwise the item's grayed flag decides
  // between greyed and enabled.
  return !item ? kAbsent : item->grayed ? kGrayed : kEnabled;
}

TEST(PlayerMenu, SeatCommandsFollowBothStatesAndTables) {
  // Each row gives the viewer's state and table, whether the menu is his own, and the other user's
  // state and table. It then gives the expected invite, watch and join outcomes, whether private
  // chat is present, and the default command, where 0 means none. Private chat is left out when
  // both users share a table and one of them plays (2) or watches (3).
  const struct {
    uint16_t ownState, ownTable;
    bool self;
    uint16_t otherState, otherTable;
    Shown invite, watch, join;
    bool privateChat;
    uint16_t defaultCommand;
  } rows[] = {
      // The user in the room.
      {0, 0, false, 1, 3, kAbsent, kAbsent, kEnabled, true, flow::kMenuJoin},
      {0, 0, false, 2, 3, kAbsent, kEnabled, kAbsent, true, flow::kMenuWatch},
      {0, 0, false, 3, 3, kAbsent, kAbsent, kAbsent, true, 0},
      {0, 0, false, 6, 0, kAbsent, kAbsent, kAbsent, true, 0},
      // The user waiting or ready at table 3.
      {1, 3, false, 0, 0, kEnabled, kAbsent, kAbsent, true, flow::kMenuInvite},
      {5, 3, false, 1, 4, kEnabled, kAbsent, kEnabled, true, flow::kMenuJoin},  // the last one present wins
      {1, 3, false, 5, 3, kGrayed, kAbsent, kGrayed, true, 0},                 // already at the user's table
      {1, 3, false, 2, 4, kAbsent, kEnabled, kAbsent, true, flow::kMenuWatch},
      {5, 3, false, 2, 3, kAbsent, kEnabled, kAbsent, false, flow::kMenuWatch},  // he plays at the user's table
      {1, 3, false, 3, 3, kAbsent, kAbsent, kAbsent, false, 0},                  // he watches the user's table
      {1, 3, false, 6, 0, kAbsent, kAbsent, kAbsent, true, 0},
      // The user playing, watching or matching: nothing to seat.
      {2, 3, false, 1, 4, kAbsent, kAbsent, kAbsent, true, 0},
      {2, 3, false, 2, 3, kAbsent, kAbsent, kAbsent, false, 0},
      {3, 5, false, 0, 0, kAbsent, kAbsent, kAbsent, true, 0},
      {3, 5, false, 1, 5, kAbsent, kAbsent, kAbsent, false, 0},
      {6, 0, false, 1, 4, kAbsent, kAbsent, kAbsent, true, 0},
      // The user's own menu: no call, chat or relations; he sits at his own table.
      {1, 3, true, 1, 3, kGrayed, kAbsent, kGrayed, false, 0},
      {0, 0, true, 0, 0, kAbsent, kAbsent, kAbsent, false, 0},
  };
  for (const auto& r : rows) {
    const RoomUser own = Own(r.ownState, r.ownTable);
    // In the self rows both sides are the same user, so the other user's state and table columns
    // repeat the viewer's.
    const RoomUser other = r.self ? own : User(7, r.otherState, r.otherTable);
    const std::string where = "own " + std::to_string(r.ownState) + "@" + std::to_string(r.ownTable) + (r.self ? " self" : "") +
                              ", other " + std::to_string(r.otherState) + "@" + std::to_string(r.otherTable);
    // Every row must hold for both the room list and the table view. The view only decides whether
    // the state item is present, which is checked last.
    for (bool fromTableView : {false, true}) {
      const flow::PlayerMenu menu = flow::BuildPlayerMenu(own, other, fromTableView);
      EXPECT_EQ(ShownOf(menu, flow::kMenuInvite), r.invite) << where;
      EXPECT_EQ(ShownOf(menu, flow::kMenuWatch), r.watch) << where;
      EXPECT_EQ(ShownOf(menu, flow::kMenuJoin), r.join) << where;
      EXPECT_EQ(menu.Find(flow::kMenuPrivateChat) != nullptr, r.privateChat) << where;
      EXPECT_EQ(menu.Find(flow::kMenuCall) != nullptr, !r.self) << where;
      // A greyed command never becomes the default. In the row where invite and join are both
      // enabled, the default is join.
      EXPECT_EQ(menu.defaultCommand, r.defaultCommand) << where;
      EXPECT_EQ(menu.Find(flow::kMenuState) != nullptr, !fromTableView) << where;
    }
  }
}

TEST(PlayerMenu, RelationsAreTicked) {
  const struct {
    int relation;
    bool friendTicked, unwelcomeTicked;
  } rows[] = {{flow::kRelationNone, false, false},
              {flow::kRelationFriend, true, false},
              {flow::kRelationUnwelcome, false, true}};
  const RoomUser own = Own(0, 0);
  for (const auto& r : rows) {
    const flow::PlayerMenu menu = flow::BuildPlayerMenu(own, User(9, 0, 0, r.relation), false);
    ASSERT_NE(menu.Find(flow::kMenuFriend), nullptr);
    ASSERT_NE(menu.Find(flow::kMenuUnwelcome), nullptr);
    EXPECT_EQ(menu.Find(flow::kMenuFriend)->checked, r.friendTicked) << r.relation;
    EXPECT_EQ(menu.Find(flow::kMenuUnwelcome)->checked, r.unwelcomeTicked) << r.relation;
    for (const flow::PlayerMenuItem& item : menu.items) {
      if (item.command != flow::kMenuFriend && item.command != flow::kMenuUnwelcome) {
        EXPECT_FALSE(item.checked) << item.command;
      }
    }
  }
  // A menu on the viewer himself has neither relation item.
  const flow::PlayerMenu mine = flow::BuildPlayerMenu(own, own, false);
  EXPECT_EQ(mine.Find(flow::kMenuFriend), nullptr);
  EXPECT_EQ(mine.Find(flow::kMenuUnwelcome), nullptr);
}

TEST(PlayerMenu, InformationLinesDescribeThePlayer) {
  RoomUser p = User(12, 2, 12);
  p.info.account.Set("ab%s");  // text from outside, never a format
  p.info.nickname.Set("小明");
  p.info.memberFlags = 2;
  p.info.sex = 1;
  p.info.money = 101;
  p.info.score = -7;
  p.info.scoreTitle.Set("新手");
  p.info.wins = 9;
  p.info.losses = 1;
  p.info.draws = 1;
  p.info.disconnects = 1;
  p.info.networkSpeed = 120;
  const flow::PlayerMenu menu = flow::BuildPlayerMenu(Own(0, 0), p, false);
  std::vector<std::string> texts;
  // Collecting the texts in order checks the whole layout at once: four information lines and the
  // state line, then call, private chat, friend, unwelcome and watch.
  for (const flow::PlayerMenuItem& item : menu.items) texts.push_back(item.text);
  // The win rate is 9 of 9+1+1=11 games, 81.82%. The disconnect rate also counts the escape, so it
  // is 1 of 12, 8.33%.
  EXPECT_EQ(texts, (std::vector<std::string>{"ab%s[小明] 普通会员 男", "银子:101(临时工) 积分:-7(新手)",
                                             "赢: 9 输: 1 和: 1    胜率:81.82%", "断线率: 8.33%  网速: 120",
                                             "正在第12桌游戏", "呼叫此人", "私聊...", "我的朋友", "不受欢迎",
                                             "旁观战局"}));
}

TEST(PlayerMenu, RatesCountOnlyAfterTenGames) {
  constexpr uint32_t kMax = UINT32_MAX;
  // The win rate needs more than ten games of wins, losses and draws: 8+1+1=10 prints no rate,
  // while 9+1+1=11 prints one. The disconnect rate is printed in every row, over all four counts,
  // so 1 of 11 gives 9.09%. With every count at UINT32_MAX, 33.33% and 25.00% come out only if the
  // sums do not wrap at 32 bits.
  const struct {
    uint32_t wins, losses, draws, escapes;
    const char* results;
    const char* disconnects;
  } rows[] = {
      {0, 0, 0, 0, "赢: 0 输: 0 和: 0    胜率:不统计", "断线率: 0.00%  网速: 0"},
      {8, 1, 1, 0, "赢: 8 输: 1 和: 1    胜率:不统计", "断线率: 0.00%  网速: 0"},
      {8, 1, 1, 1, "赢: 8 输: 1 和: 1    胜率:不统计", "断线率: 9.09%  网速: 0"},  // escapes count here
      {9, 1, 1, 0, "赢: 9 输: 1 和: 1    胜率:81.82%", "断线率: 0.00%  网速: 0"},
      {kMax, kMax, kMax, kMax, "赢: 4294967295 输: 4294967295 和: 4294967295    胜率:33.33%",
       "断线率: 25.00%  网速: 0"},  // the sums do not wrap
  };
  for (const auto& r : rows) {
    RoomUser p = User(5, 0, 0);
    p.info.wins = r.wins;
    p.info.losses = r.losses;
    p.info.draws = r.draws;
    p.info.disconnects = r.escapes;
    const flow::PlayerMenu menu = flow::BuildPlayerMenu(Own(0, 0), p, true);
    EXPECT_EQ(menu.Find(flow::kMenuResults)->text, r.results);
    EXPECT_EQ(menu.Find(flow::kMenuDisconnects)->text, r.disconnects);
  }
}

TEST(PlayerMenu, StateTexts) {
  const struct {
    uint16_t state;
    const char* text;
  } rows[] = {{0, "在房间游荡"},       {1, "正在第7桌等待对手"}, {5, "正在第7桌等待对手"},
              {2, "正在第7桌游戏"},     {3, "正在第7桌旁观"},     {6, "正在自动配对"},
              {4, "在房间游荡"},       {7, "在房间游荡"},       {65535, "在房间游荡"}};
  // Every row uses table 7. States 1 and 5 share one text, and 4, 7 and 65535 fall back to the
  // text of state 0.
  for (const auto& r : rows) EXPECT_EQ(flow::PlayerStateText(User(3, r.state, 7).info), r.text) << r.state;
}

TEST(Invitation, AskedOnlyWhenTheRuleAndBothStatesAllowIt) {
  // Rule 0 refuses everyone, friends included. Rule 1 asks only for friends, and rule 2 asks for
  // anyone, unwelcome users included. Whatever the rule, nothing is asked while another invitation
  // box is open, or while either the viewer or the inviter is in state 2 or 3.
  const struct {
    int rule;
    uint16_t ownState, inviterState;
    int relation;
    bool boxOpen;
    bool asked;
  } rows[] = {
      {2, 0, 1, flow::kRelationNone, false, true},
      {2, 1, 5, flow::kRelationUnwelcome, false, true},
      {9, 0, 1, flow::kRelationNone, false, true},  // an unknown rule accepts, as the settings read it
      {2, 0, 1, flow::kRelationNone, true, false},  // another invitation is on the screen
      {0, 0, 1, flow::kRelationFriend, false, false},
      {1, 0, 1, flow::kRelationNone, false, false},
      {1, 0, 1, flow::kRelationUnwelcome, false, false},
      {1, 0, 1, flow::kRelationFriend, false, true},
      {2, 2, 1, flow::kRelationFriend, false, false},
      {2, 3, 1, flow::kRelationFriend, false, false},
      {2, 0, 2, flow::kRelationFriend, false, false},
      {2, 0, 3, flow::kRelationFriend, false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::ShouldAskInvitation(r.rule, Own(r.ownState, 0), User(8, r.inviterState, 4, r.relation), r.boxOpen),
              r.asked)
        << "rule " << r.rule << ", own " << r.ownState << ", inviter " << r.inviterState << ", relation "
        << r.relation << (r.boxOpen ? ", box open" : "");
  }
}

TEST(Invitation, TextNamesTheInviterAndHisTable) {
  RoomUser inviter = User(8, 1, 8);
  inviter.info.account.Set("a%n");
  inviter.info.nickname.Set("小红");
  inviter.info.scoreTitle.Set("高手");
  inviter.info.money = 1234567890123;
  // The money value needs more than 32 bits, so the amount must be printed in full. The account
  // "a%n" comes out unchanged.
  EXPECT_EQ(flow::InvitationText(inviter), "a%n[小红]\n级别: 高手\n银子: 1234567890123\n邀请你加入第 8 桌游戏.\n你是否愿意?");
  EXPECT_STREQ(flow::kInvitationCaption, "邀请函");
}

TEST(UserListExport, TextFieldsStayTextInASpreadsheet) {
  const struct {
    // A field is quoted when it holds a comma, a quote, CR or LF, or when it begins with =, +, -
    // or @. Quotes inside the field are doubled.
    std::string field, written;
  } rows[] = {
      {"alice", "alice"},
      {"", ""},
      {"张三", "张三"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {"=1+2", "\"=1+2\""},
      {"+1", "\"+1\""},
      {"-x", "\"-x\""},
      {"@x", "\"@x\""},
      {"a=b-c", "a=b-c"},        // only a leading sign makes a formula
      {"\x81@", "\x81@"},        // a GBK character whose trail byte is "@"
  };
  for (const auto& r : rows) EXPECT_EQ(flow::CsvField(r.field), r.written) << r.field;

  flow::RoomState state;
  state.Reset(1, 1, 1, 4);
  net::UserInfo info;
  info.account.Set("=cmd|x");
  info.score = -5;
  info.money = -9000000000;
  // Put returns the stored entry, and its localId is the only id exported.
  const std::vector<uint32_t> ids{state.Put(info, false, 1)->localId};
  // A header line comes first, then one row per id. The negative score and the 64-bit negative
  // money are printed signed, and the unset counts print as 0.
  EXPECT_EQ(flow::UserListText(state, ids), "帐号,积分,赢,输,和,银子\n\"=cmd|x\",-5,0,0,0,-9000000000\n");
}

TEST(UserListExport, FileNamesAndTheNextFreeOne) {
  // The date fields are not padded, and hour, minute and second are run together, so 3, 4 and 5
  // become 345. The directory is prefixed exactly as given, even when empty.
  EXPECT_EQ(flow::UserListFileName("C:\\麦沃\\", 2024, 1, 2, 3, 4, 5), "C:\\麦沃\\userlist_2024_1_2_345.txt");
  EXPECT_EQ(flow::UserListFileName("", 2024, 12, 31, 23, 59, 59), "userlist_2024_12_31_235959.txt");

  // The predicate reports which names exist. A free name is returned unchanged. Otherwise the
  // search starts at _2 before .txt even when a later number is taken, and a name without .txt
  // gets the number appended at the end.
  const struct {
    std::string name;
    std::set<std::string> taken;
    std::string chosen;
  } rows[] = {
      {"d\\u.txt", {}, "d\\u.txt"},
      {"d\\u.txt", {"d\\u.txt"}, "d\\u_2.txt"},
      {"d\\u.txt", {"d\\u.txt", "d\\u_2.txt"}, "d\\u_3.txt"},
      {"d\\u.txt", {"d\\u_2.txt"}, "d\\u.txt"},
      {"d\\u.csv", {"d\\u.csv"}, "d\\u.csv_2"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::FreeFileName(r.name, [&](const std::string& n) { return r.taken.count(n) > 0; }), r.chosen)
        << r.name;
  }
  int asked = 0;
  // This predicate reports every name as taken. The search gives up with an empty name after
  // exactly kMaxNameTries checks.
  EXPECT_EQ(flow::FreeFileName("u.txt", [&](const std::string&) { return ++asked > 0; }), "");
  EXPECT_EQ(asked, flow::kMaxNameTries) << "a bounded search";
}

}  // namespace
