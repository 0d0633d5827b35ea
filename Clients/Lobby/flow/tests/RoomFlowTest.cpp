// The room driven by scripted game-server packets through recording ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccountNames.h"
#include "LinkMessages.h"
#include "RoomFakes.h"
#include "ServiceMessages.h"

namespace {

using flowtest::RoomRig;

// Caption that the refusal test puts in front of any row text that is not already a whole "box:"
// line.
const char kNotice[] = "提示";

// Builds a listed user whose nickname is the account behind a fixed prefix. State, table and seat
// default to zero, which is how most users in these tests arrive: in the room and in no seat.
net::UserInfo User(const std::string& account, uint16_t state = 0, uint16_t table = 0, uint16_t seat = 0) {
  net::UserInfo u;
  u.account.Set(account);
  u.nickname.Set("玩家" + account);
  u.state = state;
  u.tableNumber = table;
  u.seat = seat;
  return u;
}

// Builds one room-list record. The name is derived from the number, so room 2 is named with the
// fixed prefix followed by "2". Capacity is always 100, and operation defaults to 0 unless a test
// passes another value such as kRemove.
net::RoomListEntry Room(uint16_t serverId, uint16_t gameId, uint8_t number, uint16_t tables,
                        const std::string& notice = std::string(), uint8_t operation = 0) {
  net::RoomListEntry e;
  e.operation = operation;
  e.serverId = serverId;
  e.gameId = gameId;
  e.room.roomNumber = number;
  e.room.name.Set("房间" + std::to_string(number));
  e.room.tableKind = 0;
  e.room.tableCount = tables;
  e.room.capacity = 100;
  e.room.notice.Set(notice);
  return e;
}

// Closes a room list for one server and game. The browsing test shows that the list, and the
// connection that reads it, stays open until this record arrives, even after a removal record.
net::RoomListEntry EndOfList(uint16_t serverId, uint16_t gameId) {
  net::RoomListEntry e;
  e.operation = net::RoomListEntry::kEndOfList;
  e.serverId = serverId;
  e.gameId = gameId;
  return e;
}

// The user-list transfer marker. List() sends phase 0 before the batches and phase 1 after them,
// and both carry the same total.
net::UserListTransfer Transfer(uint16_t phase, uint32_t total) {
  net::UserListTransfer t;
  t.phase = phase;
  t.listCode = net::UserBatch::kCode;
  t.total = total;
  return t;
}

// Users in batches of at most ten.
std::vector<net::UserBatch> Batches(const std::vector<net::UserInfo>& users) {
  // Splits users into consecutive batches of at most ten. For example, 23 users give counts 10, 10
  // and 3, and an empty vector gives no batch at all.
  std::vector<net::UserBatch> out;
  for (size_t i = 0; i < users.size(); i += 10) {
    net::UserBatch b;
    // min caps the value at 10, so the narrowing to uint8_t cannot overflow.
    b.count = static_cast<uint8_t>(std::min<size_t>(10, users.size() - i));
    for (size_t k = 0; k < b.count; ++k) b.users[k] = users[i + k];
    out.push_back(b);
  }
  return out;
}

// Builds a state change for one account. Passing inRoom as false is how the tests make a user
// leave the room, which removes the user and frees any seat they held.
net::UserStateChange StateOf(const std::string& account, uint8_t state, uint16_t table = 0, uint8_t seat = 0,
                             bool inRoom = true) {
  net::UserStateChange m;
  m.account.Set(account);
  m.state = state;
  m.tableNumber = table;
  m.seat = seat;
  m.inRoom = inRoom ? 1 : 0;
  return m;
}

// Fixture that drives the flow through the rig's Feed, Do and Connect. The helpers must run in the
// order the server would answer: Link, Ticket, RoomList, Entered, List. A reply fed out of that
// order is ignored.
class RoomTest : public ::testing::Test, protected RoomRig {
 protected:
  // The link up to the ticket, answered by the server.
  void Link() {
    // Connect(0) reports a successful connection. The accepted version result has to come before
    // the cipher parameters, because parameters that arrive before that answer set up no cipher.
    Connect(0);
    net::VersionResult accepted;
    accepted.result = 1;
    Feed(accepted);
    net::CipherParameters params;
    // Three values are packed into one word by shifts: 1, then 2 shifted left by 6, then 3 shifted
    // left by 16, which gives 196737.
    params.selector = 1 | 2 << 6 | 3 << 16;
    params.count = 4;
    params.table = {0x11, 0x22, 0x33, 0x44};
    Feed(params);
  }
  // Accepts the game version check with result 1, then sends the ticket reply. The default result
  // 0 is the success that the refusal table also feeds. The ticket bytes 0 to 15 later show up in
  // ports.own.ticket, which is why the first test reads 15 at index 15.
  void Ticket(uint8_t result = 0) {
    net::GameVersionResult version;
    version.result = 1;
    Feed(version);
    net::TicketReply reply;
    reply.result = result;
    for (uint8_t i = 0; i < 16; ++i) reply.ticket.bytes[i] = static_cast<uint8_t>(i);
    // The first test expects the own member level to be 1 after this reply.
    reply.memberFlags = 2;
    // The message is filled in even on success. The refusal table expects exactly this text in the
    // box for ticket result 1.
    reply.message.Set("服务器维护中");
    Feed(reply);
  }
  // Room list of server 1, game 1: rooms 1 (12 tables, a notice) and 2 (5 tables).
  void RoomList(uint16_t gameId = 1) {
    // Room 1's notice starts with a box prefix, so entering room 1 shows a box holding only the
    // text after the prefix.
    Feed(Room(1, gameId, 1, 12, "DLGMSG欢迎光临"));
    Feed(Room(1, gameId, 2, 5));
    Feed(EndOfList(1, gameId));
  }
  // Only the room number is set here. The result and keepConnection fields stay as constructed,
  // and the refusal test sets them explicitly.
  void Entered(uint16_t room = 1) {
    net::EnterRoomResult r;
    r.roomNumber = room;
    Feed(r);
  }
  // Wraps the batches between the start and end transfer markers, which carry the same user count.
  void List(const std::vector<net::UserInfo>& users) {
    Feed(Transfer(0, static_cast<uint32_t>(users.size())));
    for (const net::UserBatch& b : Batches(users)) Feed(b);
    Feed(Transfer(1, static_cast<uint32_t>(users.size())));
  }
  // Into room 1 of game 1 on server 1 with the own user and others.
  void EnterRoom(const std::vector<net::UserInfo>& others = {}, uint16_t gameId = 1) {
    Do([&] { flow.RequestRoom(1, gameId, 1); });
    Link();
    Ticket();
    RoomList(gameId);
    Entered();
    // "demo" counts as the own user only while it matches the own account held in ports.own. The
    // account-folding test changes that account, and "demo" then gets an ordinary id.
    std::vector<net::UserInfo> users{User("demo")};
    users.insert(users.end(), others.begin(), others.end());
    List(users);
  }
  // The lookup goes through the room state's account matching, so "DEMO" finds the listed "demo".
  const flow::RoomUser* Find(const std::string& account) const { return flow.State().FindAccount(account); }
  // Codes of every message sent so far, in sending order.
  std::vector<uint16_t> Codes() const { return ports.Codes(); }
};

TEST_F(RoomTest, EntryWalksEveryStepAndCountsTheListOnce) {
  std::vector<net::UserInfo> others;
  // The 22 others plus the own user make 23 users, fed in batches of 10, 10 and 3.
  for (int i = 0; i < 22; ++i) others.push_back(User("u" + std::to_string(i), 0));
  EnterRoom(others);

  // As the checks below read them, 11105 carries the game version, 11101 the login ticket, 11107
  // the room entry and 11117 the seating conditions.
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{1, 11, 11105, 11101, 11103, 11107, 11117}));
  EXPECT_EQ(ports.Last(11105)->As<net::GameVersionReport>().version, 0x05000001u);
  EXPECT_EQ(ports.Last(11101)->As<net::LoginTicket>().ticket.bytes[0], 0xA0);  // the login's ticket
  EXPECT_EQ(ports.Last(11107)->As<net::EnterRoom>().roomNumber, 1);
  for (const char* step : {"wait-show:正在和服务器建立连接,请稍候...", "wait-text:正在验证客户端版本信息,请稍候...",
                           "wait-text:正在验证用户信息,请稍候...", "wait-text:正在获取房间信息,请稍候...",
                           "wait-show:正在获取玩家信息,请稍候...", "show-room:normal", "box:房间提示消息:欢迎光临:0x30",
                           "list-complete", "recount:1:1", "mark-room"}) {
    EXPECT_TRUE(ports.Has(step)) << step;
  }
  EXPECT_TRUE(flow.InRoom());
  EXPECT_EQ(flow.State().UserCount(), 23u);
  EXPECT_EQ(ports.rooms.Find(1, 1, 1)->playerCount, 23);  // not 46: the list replaces the count
  EXPECT_EQ(ports.progressTotal, 0u);                      // the bar is gone with the box
  // The own user gets kOwnLocalId and is found even through the upper-case account.
  EXPECT_EQ(Find("DEMO")->localId, flow::RoomState::kOwnLocalId);
  EXPECT_EQ(Find("demo")->relation, flow::kRelationSelf);
  // The entered room is recorded once as a recent room, which the missing-table test shows does
  // not happen when entry fails.
  EXPECT_EQ(ports.lastRooms, (std::vector<std::string>{"ddz:1:1"}));
  EXPECT_EQ(flow.Current().roomNumber, 1);
  // The ticket of 11102 replaces the login's.
  EXPECT_EQ(ports.own.ticket.bytes[15], 15);
  EXPECT_EQ(ports.own.memberLevel, 1);
  // The seating conditions from the settings and the game's limits.
  const auto c = ports.Last(11117)->As<net::SeatingConditions>();
  EXPECT_EQ(c.flags, 1 | 2 | 4 | 8 | 64);
  EXPECT_EQ(c.minSpeed, 300u);
  EXPECT_FLOAT_EQ(c.MaxDisconnectRate(), 0.25f);
  EXPECT_EQ(c.lowScore, -50);
  EXPECT_EQ(c.scoreInterval, 0);
  EXPECT_EQ(c.moneyInterval, 100000);
  EXPECT_TRUE(ports.boxesOverWaitBox.empty());
}

TEST_F(RoomTest, SameServerRoomChangeSendsOnlyTheRoomRequestAndGivesNewLocalIds) {
  EnterRoom({User("alice"), User("bob")});
  const uint32_t aliceBefore = Find("alice")->localId;
  // Clearing the sent messages and saving the connection count lets the checks see only what the
  // room change itself does.
  ports.sent.clear();
  const int connections = ports.connectionsMade;

  Do([&] { flow.RequestRoom(1, 1, 2); });
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{11107}));
  EXPECT_EQ(ports.connectionsMade, connections);
  EXPECT_TRUE(ports.Has("wait-show:正在等待服务器应答,请稍候..."));
  Entered(2);
  // The new list's order decides the ids. bob comes first and gets 1, and the own user keeps
  // kOwnLocalId wherever it appears in the list.
  List({User("bob"), User("demo"), User("alice")});
  EXPECT_EQ(flow.Current().roomNumber, 2);
  EXPECT_EQ(Find("demo")->localId, flow::RoomState::kOwnLocalId);
  EXPECT_EQ(Find("bob")->localId, 1u);  // ids start again at 1 in the new room
  EXPECT_NE(Find("alice")->localId, aliceBefore);
  // Last() keeps the room that was left, while Current() moves to room 2.
  EXPECT_EQ(flow.Last().roomNumber, 1);
}

TEST_F(RoomTest, ALeaverWhoComesBackGetsANewLocalIdAndTheOwnIdIsNeverGiven) {
  std::vector<net::UserInfo> crowd;
  // With 1200 others, the id sequence has to pass the own id. p0 gets 1, so p1000 would reach
  // 1001, which equals kOwnLocalId, if that value were not skipped.
  for (int i = 0; i < 1200; ++i) crowd.push_back(User("p" + std::to_string(i)));
  EnterRoom(crowd);
  std::set<uint32_t> ids;
  // 1201 distinct ids for 1201 users shows that no two users share an id.
  for (const auto& [id, user] : flow.State().Users()) ids.insert(id);
  EXPECT_EQ(ids.size(), 1201u);
  EXPECT_EQ(Find("demo")->localId, 1001u);
  EXPECT_NE(Find("p1000")->localId, 1001u);

  const uint32_t before = Find("p3")->localId;
  // A state change with inRoom false removes the user and reports the old id as removed.
  Feed(StateOf("p3", 0, 0, 0, false));
  EXPECT_EQ(Find("p3"), nullptr);
  EXPECT_TRUE(ports.Has("user-removed:" + std::to_string(before)));
  net::SingleUser back;
  // SingleUser has UserInfo as a base, so only the base part is filled before feeding.
  static_cast<net::UserInfo&>(back) = User("p3");
  Feed(back);
  EXPECT_NE(Find("p3")->localId, before);
  EXPECT_EQ(ports.rooms.Find(1, 1, 1)->playerCount, 1201);  // one left, one came
}

TEST_F(RoomTest, AccountsFoldOnlyAsciiLettersOfSingleByteCharacters) {
  // Two characters whose trail bytes are "A" and "a": two accounts, not one.
  const std::string upper = "\xF1\x41", lower = "\xF1\x61";
  EXPECT_FALSE(net::SameAccount(upper, lower));
  EXPECT_TRUE(net::SameAccount("DeMo", "demo"));
  // The own account is set to the upper-case form, so that user takes 1001, while "demo" and the
  // other form get ordinary ids.
  ports.own.reply.account.Set(upper);
  EnterRoom({User(lower), User(upper)});
  ASSERT_NE(Find(upper), nullptr);
  ASSERT_NE(Find(lower), nullptr);
  EXPECT_EQ(Find(upper)->localId, 1001u);
  EXPECT_NE(Find(lower)->localId, 1001u);
  EXPECT_NE(Find("demo")->localId, 1001u);
}

TEST_F(RoomTest, ServerCloseInTheRoomAsksAndYesReturnsToTheSameRoom) {
  EnterRoom({User("alice")});
  // The Yes answer is set before the close, so the reconnect question is answered at once.
  ports.answer = flow::box::kAnswerYes;
  Close(10054);
  EXPECT_TRUE(ports.Has("box:提示:连接被服务器断开,是否现在重连?:0x24"));
  EXPECT_FALSE(flow.Entered());
  EXPECT_EQ(flow.Mode(), flow::RoomFlow::kMode);  // reconnecting
  // Two connects to the same address are recorded: the first entry and the reconnect.
  EXPECT_EQ(ports.Count("connect:127.0.0.1:7101"), 2u);
  ports.sent.clear();
  Link();
  Ticket();
  RoomList();
  // After the new link and room list, the flow asks for room 1 again without any new request from
  // the test.
  EXPECT_EQ(ports.Last(11107)->As<net::EnterRoom>().roomNumber, 1);
  Entered(1);
  List({User("demo")});
  EXPECT_TRUE(flow.InRoom());
  EXPECT_EQ(flow.Current().roomNumber, 1);
}

TEST_F(RoomTest, ServerCloseAnsweredNoShowsTheHomePage) {
  EnterRoom();
  ports.answer = flow::box::kAnswerNo;
  // Answering No leaves mode 0 and shows the home page, with no second connect.
  Close(0);
  EXPECT_EQ(flow.Mode(), 0);
  EXPECT_EQ(ports.Count("connect:127.0.0.1:7101"), 1u);
  EXPECT_TRUE(ports.Has("home"));
}

// One refused reply in the refusal table: the step that answers, the result code it returns, the
// expected box, and whether the main connection survives.
struct Refusal {
  int step;  // 0 game version 11106, 1 ticket 11102, 2 room entry 11108
  int result;
  const char* box;  // the whole box line, or the text of an OK box with caption 提示
  // True only for room entry result 2 in the table, whose reply sets keepConnection.
  bool keepsConnection;
};

TEST_F(RoomTest, EveryRefusalShowsItsTextAndEndsTheConnection) {
  const Refusal table[] = {
      {0, 2, "box:提示:斗地主 已有新版本,您必须升级才能继续游戏.是否现在就下载升级版本?:0x24", false},
      {0, 3, "这个服务器的版本低于您客户端的版本,可能是这台服务器还没有及时更新,请换个服务器登录!", false},
      {0, 9, "未知的错误!", false},
      {1, 2, "box:提示信息:对不起,您需要重新登陆后再进入房间游戏,是否现在登陆?:0x24", false},
      {1, 3, "对不起,该服务器已经人满为患,请换个服务器试试!", false},
      {1, 4, "非常对不起,该服务器已经没有过多的资源了,请换个服务器试试!", false},
      {1, 11, "对不起,后台网络忙,请稍候在试!", false},
      {1, 1, "服务器维护中", false},
      {1, 7, "对不起,未知的错误!", false},
      {2, 1, "对不起，该游戏室已经客满，请稍后在试!", false},
      {2, 2, "对不起,该个房间不存在了!", true},
      {2, 8, "您的分数或者银子不足!", false},
      {2, 4, "对不起,进入房间失败,未知错误!", false},
  };
  for (const Refusal& row : table) {
    // Each row gets its own rig, so no connection, box or state carries over between rows.
    RoomRig rig;
    rig.ports.answer = flow::box::kAnswerYes;
    rig.Do([&] { rig.flow.RequestRoom(1, 1, 1); });
    rig.Connect(0);
    net::VersionResult accepted;
    accepted.result = 1;
    rig.Feed(accepted);
    // Default cipher parameters are enough, because these rows only need the link to move on to
    // the version step.
    rig.Feed(net::CipherParameters{});
    net::GameVersionResult version;
    // Only the step under test gets the refusal. Steps before it get their success values: 1 for
    // the game version and 0 for the ticket.
    version.result = static_cast<uint8_t>(row.step == 0 ? row.result : 1);
    rig.Feed(version);
    if (row.step >= 1) {
      net::TicketReply reply;
      reply.result = static_cast<uint8_t>(row.step == 1 ? row.result : 0);
      reply.message.Set("服务器维护中");
      rig.Feed(reply);
    }
    if (row.step == 2) {
      // Entry needs the room list first, so room 1 with 10 tables is listed and closed before the
      // entry answer.
      rig.Feed(Room(1, 1, 1, 10));
      rig.Feed(EndOfList(1, 1));
      net::EnterRoomResult r;
      r.result = static_cast<uint8_t>(row.result);
      r.keepConnection = row.keepsConnection ? 1 : 0;
      r.roomNumber = 1;
      rig.Feed(r);
    }
    // A row without a "box:" prefix becomes an OK box with the kNotice caption. For example, the
    // row {1, 3, text} expects "box:" + kNotice + ":" + text + ":0x40". rfind from position 0
    // tests only the prefix.
    const std::string expected = std::string(row.box).rfind("box:", 0) == 0 ? row.box
                                                                             : std::string("box:") + kNotice + ":" + row.box + ":0x40";
    EXPECT_TRUE(rig.ports.Has(expected)) << expected;
    EXPECT_EQ(rig.ports.MainConnection() != nullptr, row.keepsConnection) << row.box;
    // No wait box may stay open after any refusal.
    EXPECT_FALSE(rig.ports.waitOpen) << row.box;
    EXPECT_FALSE(rig.flow.Entered()) << row.box;
    if (row.step == 0 && row.result == 2) {
      // With the Yes answer, the upgrade question for result 2 starts the updater.
      EXPECT_TRUE(rig.ports.Has("updater:-i Setupddz.exe"));
    }
    if (row.step == 1 && row.result == 2) {
      // With the Yes answer, the relogin question for ticket result 2 posts a message, as recorded
      // in the trace.
      EXPECT_TRUE(rig.ports.Has("post:1528:0:0"));
    }
  }
}

TEST_F(RoomTest, RepliesOutOfStepAreIgnored) {
  Do([&] { flow.RequestRoom(1, 1, 1); });
  Connect(0);
  // Cipher parameters before the version check was answered: no cipher, no request.
  Feed(net::CipherParameters{});
  EXPECT_FALSE(ports.cipherOn);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{1}));
  // A ticket reply nobody asked for.
  net::TicketReply stray;
  // A default ticket reply, sent while the version check is still unanswered.
  Feed(stray);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{1}));
  Link();
  Ticket();
  RoomList();
  Entered();
  List({User("demo")});
  // In the room a stray version result does not restart anything or start the updater.
  net::VersionResult refused;
  refused.result = 0;
  Feed(refused);
  EXPECT_TRUE(flow.InRoom());
  EXPECT_FALSE(ports.Has("updater:-i SetupQorvix.exe:quit"));
  // A seat result without a seat request.
  Feed(net::SeatResult{17});
  EXPECT_FALSE(ports.Has("seat-answered"));
}

TEST_F(RoomTest, ANotInstalledGameOffersTheInstallAndARefusedChangeSaysWhy) {
  ports.installed.erase(1);
  // The Yes answer makes the install question start the updater instead of connecting.
  ports.answer = flow::box::kAnswerYes;
  Do([&] { flow.RequestRoom(1, 1, 1); });
  EXPECT_TRUE(ports.Has("box:提示:你尚未安装该游戏 斗地主,是否现在就下载安装?:0x24"));
  EXPECT_TRUE(ports.Has("updater:-i Setupddz.exe"));
  EXPECT_EQ(ports.connectionsMade, 0);

  // Once the game is installed again, the same request walks the normal entry.
  ports.installed[1] = 1;
  EnterRoom();
  // State 2 at table 3 for the own user makes the bank unusable and blocks room changes.
  Feed(StateOf("demo", 2, 3, 0));
  EXPECT_TRUE(ports.Has("bank:unusable"));
  Do([&] { flow.RequestRoom(1, 1, 2); });
  EXPECT_TRUE(ports.Has("box:提示:对不起,你正在游戏中,不能到另外的房间去!:0x40"));
  EXPECT_EQ(flow.Current().roomNumber, 1);
  // Back at state 0, the refusal text is empty, so a change would be allowed.
  Feed(StateOf("demo", 0));
  EXPECT_EQ(flow.RoomChangeRefusal(), "");
}

TEST_F(RoomTest, SeatsFollowTheServerAndImpossibleSeatsStayEmpty) {
  // Room 1 has 12 tables, so carol's table 99 is out of range. Seats run 0 to 2, so dave's seat 3
  // is out of range. bob has state 3 at seat 1.
  EnterRoom({User("alice", 1, 2, 0), User("bob", 3, 2, 1), User("carol", 1, 99, 0), User("dave", 1, 2, 3)});
  const flow::TableRecord* t2 = flow.State().Table(2);
  ASSERT_NE(t2, nullptr);
  ASSERT_EQ(t2->seats.size(), 3u);  // ddz: three seats
  EXPECT_EQ(t2->seats[0], Find("alice")->localId);
  EXPECT_EQ(t2->seats[1], 0u);                 // a watcher takes no seat
  EXPECT_EQ(Find("carol")->seatedTable, 0);    // table 99 does not exist
  EXPECT_EQ(Find("dave")->seatedTable, 0);     // seat 3 of three does not exist
  EXPECT_TRUE(ports.Logged("table 99 seat 0, which does not exist"));

  // bob takes alice's seat (the server knows best), then alice moves: bob keeps it.
  Feed(StateOf("bob", 1, 2, 0));
  // alice moving away does not clear seat 0 of table 2, because it now belongs to bob.
  Feed(StateOf("alice", 1, 3, 1));
  EXPECT_EQ(flow.State().Table(2)->seats[0], Find("bob")->localId);
  EXPECT_EQ(flow.State().Table(3)->seats[1], Find("alice")->localId);
  // A table plays while its players play, and stops with them.
  Feed(StateOf("alice", 2, 3, 1));
  EXPECT_TRUE(flow.State().Table(3)->playing);
  Feed(StateOf("alice", 1, 3, 1));
  EXPECT_FALSE(flow.State().Table(3)->playing);
  // Someone leaves from a seat: the seat is free.
  Feed(StateOf("bob", 0, 0, 0, false));
  EXPECT_EQ(flow.State().Table(2)->seats[0], 0u);
  // Tables that do not exist are ignored.
  net::TableKindAndLock lock;
  lock.tableNumber = 13;
  lock.locked = 1;
  // Table 13 is beyond room 1's 12 tables, so this record changes nothing, while table 4 is locked
  // by the next feed.
  Feed(lock);
  lock.tableNumber = 4;
  Feed(lock);
  EXPECT_TRUE(flow.State().Table(4)->locked);
}

TEST_F(RoomTest, TableInformationLoadsStylesOnlyForTheRoomsOrInstalledGames) {
  EnterRoom({User("alice", 1, 2, 0), User("bob", 1, 2, 2)});
  net::TableInformation info;
  info.tableNumber = 2;
  info.tableStyle = 1;
  info.status = 3;
  info.gameId = 1;
  info.requiredVersion = 7;
  // This record marks table 2 as playing and copies the required version.
  Feed(info);
  const flow::TableRecord* t = flow.State().Table(2);
  EXPECT_TRUE(t->playing);
  EXPECT_EQ(t->requiredVersion, 7u);
  // A game the catalogue does not know, and one that is neither the room's nor installed.
  info.gameId = 77;
  Feed(info);
  // Game 9 is in the catalogue but is neither the room's game nor installed, so its style is not
  // loaded and the record only logs.
  ports.games[9] = {9, "其他", "other", 7109, 2, 1};
  info.gameId = 9;
  Feed(info);
  EXPECT_FALSE(ports.Has("style:9:1"));
  EXPECT_TRUE(ports.Logged("table 2 of game 9"));
  // The table keeps game 1 because both rejected records left it unchanged.
  EXPECT_EQ(flow.State().Table(2)->gameId, 1);
  // The style's library is missing: leave and offer the download.
  ports.missingStyles.insert(5);
  ports.answer = flow::box::kAnswerYes;
  info.gameId = 1;
  info.tableStyle = 5;
  Feed(info);
  EXPECT_FALSE(flow.Entered());
  EXPECT_TRUE(ports.Has("box:提示:该游戏缺少重要的桌子文件,你必须重新下载该游戏才能继续游戏,是否现在就去下载?:0x24"));
  EXPECT_TRUE(ports.Has("updater:-i Setupddz.exe"));
}

TEST_F(RoomTest, AMissingTableFileClosesTheConnectionBeforeLeaving) {
  // Style 0 is missing, so the check after the entry answer fails before any user list arrives.
  ports.missingStyles.insert(0);
  ports.answer = flow::box::kAnswerNo;
  Do([&] { flow.RequestRoom(1, 1, 1); });
  Link();
  Ticket();
  RoomList();
  Entered();
  // The main connection is closed first, and only then is the room left, so nothing is recorded as
  // a recent room.
  EXPECT_EQ(ports.MainConnection(), nullptr);
  EXPECT_FALSE(flow.Entered());
  EXPECT_TRUE(ports.Has("box:提示:该游戏缺少桌子文件,你必须重新下载该游戏才能继续游戏,是否现在就去下载?:0x24"));
  EXPECT_TRUE(ports.lastRooms.empty());
}

TEST(SeatResults, TextsFollowTheTable) {
  struct Row {
    int result;
    const char* text;
  } rows[] = {{0, ""},
              {5, "对不起,您正在游戏中!"},
              {7, "对不起,有人IP地址相同,如果想继续和他们同桌游戏,请更改您的设置!"},
              {16, "对不起,密码错误!"},
              {17, "对不起,该座位被别人坐了!"},
              {18, ""},
              {19, ""},
              {24, "对不起,您的IP地址与在坐的有人IP地址相同,有人不愿意和您同桌!"},
              {25, ""}};
  // Results 0, 18, 19 and 25 map to empty text, so no box is shown for them.
  for (const Row& row : rows) EXPECT_EQ(flow::SeatResultText(row.result), row.text) << row.result;
  // The watch action maps to operation 4 and ready maps to operation 3.
  EXPECT_EQ(flow::SeatOperationOf(flow::SeatKind::kWatch), 4);
  EXPECT_EQ(flow::SeatOperationOf(flow::SeatKind::kReady), 3);
}

TEST_F(RoomTest, SeatRequestsAreAnsweredOnceAndRefusalsShowTheirText) {
  EnterRoom();
  ports.sent.clear();
  // The arguments are the action, table 3, seat 1 and the table password, which is carried in the
  // request.
  flow.SeatAction(flow::SeatKind::kWatch, 3, 1, "口令");
  const auto op = ports.Last(11113)->As<net::SeatOperation>();
  EXPECT_EQ(op.operation, 4);
  EXPECT_EQ(op.tableNumber, 3);
  EXPECT_EQ(op.password.Str(), "口令");
  // The first result answers the pending request and shows the text of result 17.
  Feed(net::SeatResult{17});
  EXPECT_TRUE(ports.Has("seat-answered"));
  EXPECT_TRUE(ports.Has("box:提示:对不起,该座位被别人坐了!:0x40"));
  // Clearing the trace lets the next check see that the second answer is not handled.
  ports.trace.clear();
  Feed(net::SeatResult{16});  // a second answer to the same request
  EXPECT_FALSE(ports.Has("seat-answered"));
  // A new request arms the answer again, so result 18 is handled even though its text is empty.
  flow.SeatAction(flow::SeatKind::kSitDown, 3, 0, "");
  Feed(net::SeatResult{18});
  EXPECT_TRUE(ports.Has("seat-answered"));
}

TEST_F(RoomTest, ASecondSeatRequestWaitsForTheFirstAnswerTenSecondsAtMost) {
  EnterRoom();
  ports.sent.clear();
  // Counts seat requests sent (code 11113) since the clear.
  auto requests = [&] {
    size_t n = 0;
    for (uint16_t code : ports.Codes()) n += code == 11113;
    return n;
  };
  EXPECT_TRUE(flow.SeatAction(flow::SeatKind::kSitDown, 3, 0, ""));
  EXPECT_FALSE(flow.SeatAction(flow::SeatKind::kSitDown, 3, 1, ""));  // a second click before the answer
  EXPECT_EQ(requests(), 1u);
  // At one millisecond short of kSeatAnswerWaitMs the block still holds. It ends exactly at the
  // wait time.
  ports.now += flow::RoomFlow::kSeatAnswerWaitMs - 1;
  EXPECT_FALSE(flow.SeatAction(flow::SeatKind::kSitDown, 3, 1, ""));
  ports.now += 1;  // no answer in ten seconds: the block ends
  EXPECT_TRUE(flow.SeatAction(flow::SeatKind::kSitDown, 3, 1, ""));
  // An answer lifts the block at once, so the ready action goes out without waiting.
  Feed(net::SeatResult{0});
  EXPECT_TRUE(flow.SeatAction(flow::SeatKind::kReady, 3, 1, ""));
  flow.ForgetSeatRequest();  // the view was rebuilt
  EXPECT_TRUE(flow.SeatAction(flow::SeatKind::kStandUp, 3, 1, ""));
  // Four requests went out, from the calls at 494, 500, 502 and 504.
  EXPECT_EQ(requests(), 4u);
}

TEST_F(RoomTest, ChatGoesOutAsTheUserAndComesInAsARecordCutBetweenCharacters) {
  // Outside a room nothing is sent and the call returns false.
  EXPECT_FALSE(flow.SendChat(net::ChatMessage::kRoom, "", "早"));  // not in a room
  EnterRoom({User("alice")});
  ports.sent.clear();
  std::string line(499, 'a');
  // The sent text keeps only the 499 single-byte characters. The cut falls before the first
  // double-byte character, not inside it.
  line += "中文";  // 503 bytes: the cut may not split the first character
  ASSERT_TRUE(flow.SendChat(net::ChatMessage::kRoom, "", line));
  const auto sent = ports.Last(11001)->As<net::ChatMessageToServer>();
  EXPECT_EQ(sent.kind, net::ChatMessage::kRoom);
  EXPECT_EQ(sent.firstName.Str(), "Demo");
  EXPECT_EQ(sent.text.Str(), std::string(499, 'a'));

  EXPECT_FALSE(flow.Call(flow::RoomState::kOwnLocalId));  // never the user himself
  EXPECT_FALSE(flow.Call(4242));                          // nobody
  ASSERT_TRUE(flow.Call(Find("alice")->localId));
  const auto call = ports.Last(11001)->As<net::ChatMessageToServer>();
  EXPECT_EQ(call.kind, net::ChatMessage::kCall);
  EXPECT_EQ(call.secondName.Str(), "alice");
  // A call carries the target's account as the second name and no text.
  EXPECT_EQ(call.text.Length(), 0u);

  // The incoming kind, sub-kind and names go into the chat record unchanged. The text gets the
  // same cut as outgoing chat.
  net::ChatMessageToClient in;
  in.kind = 2;
  in.subKind = 3;
  in.firstName.Set("alice");
  in.secondName.Set("爱丽丝");
  in.text.Set(line);
  Feed(in);
  EXPECT_TRUE(ports.Has("chat-record:2:3:alice:爱丽丝:" + std::string(499, 'a')));
}

TEST(RoomNotice, PrefixesChooseHowItShows) {
  struct Row {
    const char* notice;
    flow::RoomNotice::Kind kind;
    const char* text;
  } rows[] = {{"", flow::RoomNotice::kNone, ""},
              {"dlgmsg今晚比赛", flow::RoomNotice::kBox, "今晚比赛"},
              {"DlgMsg", flow::RoomNotice::kBox, ""},
              {"DLGIEhttp://127.0.0.1:8080/n.html", flow::RoomNotice::kDialogPage, "http://127.0.0.1:8080/n.html"},
              {"http://127.0.0.1/", flow::RoomNotice::kBrowserPage, "http://127.0.0.1/"},
              {"dlgm", flow::RoomNotice::kBrowserPage, "dlgm"}};
  for (const Row& row : rows) {
    const flow::RoomNotice n = flow::ClassifyNotice(row.notice);
    EXPECT_EQ(n.kind, row.kind) << row.notice;
    EXPECT_EQ(n.text, row.text) << row.notice;
  }
}

TEST(TicketText, GroupsReadLikeAGuid) {
  net::Block<16> ticket;
  for (uint8_t i = 0; i < 16; ++i) ticket.bytes[i] = static_cast<uint8_t>(0xA0 + i);
  // The first three groups read their bytes in reverse order and the last two in order. For
  // example, bytes A0 to A3 give A3A2A1A0, and bytes A8 to AF give A8A9 then AAABACADAEAF.
  EXPECT_EQ(flow::TicketText(ticket), "{A3A2A1A0-A5A4-a7a6-A8A9-AAABACADAEAF}");
}

TEST_F(RoomTest, LaunchStartsTheGameClientOnlyInTheRightStates) {
  EnterRoom({User("alice", 1, 1, 1)});
  net::LaunchGame launch;
  launch.kind = 1;
  // State 1 only seats the own user, which is not enough for launch kind 1.
  Feed(StateOf("demo", 1, 1, 0));
  Feed(launch);  // only seated: nothing
  EXPECT_TRUE(ports.starts.empty());
  launch.kind = 2;
  Feed(launch);  // kind 2 starts it anyway
  ASSERT_EQ(ports.starts.size(), 1u);
  EXPECT_EQ(ports.starts[0].program, "C:\\Qorvix\\ddz\\ddz.exe");
  EXPECT_EQ(ports.starts[0].directory, "C:\\Qorvix\\ddz\\");
  // The command line is two spaces, then the server address, port and ticket text joined by
  // slashes.
  EXPECT_EQ(ports.starts[0].commandLine, "  127.0.0.1/7101/" + flow::TicketText(ports.own.ticket));
  EXPECT_FALSE(ports.Logged(flow::TicketText(ports.own.ticket)));  // never in the log

  launch.kind = 1;
  // At state 5 launch kind 1 starts the client, but only when no earlier client is still running.
  Feed(StateOf("demo", 5, 1, 0));
  ports.programRunning = true;
  Feed(launch);  // the last client still runs
  EXPECT_EQ(ports.starts.size(), 1u);
  ports.programRunning = false;
  Feed(launch);
  EXPECT_EQ(ports.starts.size(), 2u);
  // A failed start is told.
  ports.startOk = false;
  Feed(launch);
  EXPECT_TRUE(ports.Logged("could not be started: file not found"));
  // The matched launch only while matching.
  ports.startOk = true;
  net::LaunchMatchedGame matched;
  matched.gameId = 1;
  // The matched launch is ignored until the own state is 6.
  Feed(matched);
  EXPECT_EQ(ports.starts.size(), 2u);
  Feed(StateOf("demo", 6));
  Feed(matched);
  EXPECT_EQ(ports.starts.size(), 3u);
  EXPECT_TRUE(ports.Has("automatch-started"));
}

TEST_F(RoomTest, AnUnsafeServerAddressIsNeverUsed) {
  // The space and option text make the address fail the host check, so no connection is tried.
  ports.servers[1].ip = "127.0.0.1 -x";
  Do([&] { flow.RequestRoom(1, 1, 1); });
  EXPECT_TRUE(ports.Has("box:提示:对不起,获取服务器地址失败,请重新登陆!:0x40"));
  EXPECT_EQ(ports.connectionsMade, 0);
  EXPECT_TRUE(flow::IsPlainHost("game-1.example.com"));
  EXPECT_TRUE(flow::IsPlainHost("10.0.0.1"));
  EXPECT_FALSE(flow::IsPlainHost(""));
  EXPECT_FALSE(flow::IsPlainHost("a\"b"));
  // The 254-character name is refused, as are the empty string and a name containing a quote.
  EXPECT_FALSE(flow::IsPlainHost(std::string(254, 'a')));
}

TEST_F(RoomTest, PluginGamesHearOfPlayersAndTableMessages) {
  // Game 3 is a plugin game. It is told of the entry, then of each listed player with the own id
  // 1001 first, then of newcomer bob with id 2, alice's score and the table message, in that
  // order.
  EnterRoom({User("alice", 1, 1, 0)}, 3);
  net::SingleUser newcomer;
  static_cast<net::UserInfo&>(newcomer) = User("bob");
  Feed(newcomer);
  net::UserScoreUpdate score;
  score.account.Set("alice");
  score.money = 5;
  Feed(score);
  net::TableKindAndLock lock;
  lock.tableNumber = 1;
  Feed(lock);
  const std::vector<std::string> expected{"notify:3:11108:4", "player:demo:1001:0", "player:alice:1:0",
                                          "player:bob:2:1", "score:alice:1", "notify:3:11112:4"};
  EXPECT_EQ(ports.pluginCalls, expected);
}

TEST_F(RoomTest, BrowsingReadsOneServersRoomsAndForgetsThemWhenItFails) {
  Do([&] { flow.BrowseRooms(1, 1); });
  // Browsing opens its own connection, which sends only the room-list request once connected.
  EXPECT_EQ(ports.browseConnections, 1);
  ConnectBrowse(0);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{11103}));
  FeedBrowse(Room(1, 1, 1, 10));
  // Records from another server or with too many tables are dropped, and a removal deletes room 2
  // without ending the list.
  FeedBrowse(Room(2, 1, 5, 10));  // another server's record
  FeedBrowse(Room(1, 1, 2, 10, "", net::RoomListEntry::kRemove));
  FeedBrowse(Room(1, 1, 3, 1000));  // more tables than a room can have
  EXPECT_NE(ports.rooms.Find(1, 1, 1), nullptr);
  EXPECT_EQ(ports.rooms.Find(1, 2, 5), nullptr);
  EXPECT_EQ(ports.rooms.Find(1, 1, 3), nullptr);
  EXPECT_EQ(ports.liveConnections, 1);  // a removal does not end the list
  // The end record recounts players and closes the browse connection.
  FeedBrowse(EndOfList(1, 1));
  EXPECT_TRUE(ports.Has("recount:1:1"));
  EXPECT_EQ(ports.liveConnections, 0);

  Do([&] { flow.BrowseRooms(1, 1); });
  // A failed browse connection removes the server's stored rooms and reports each one.
  ConnectBrowse(10061);
  EXPECT_TRUE(ports.Has("room-removed:1:1:1"));
  EXPECT_EQ(ports.rooms.Find(1, 1, 1), nullptr);
  // A game without rooms is entered at once instead.
  Do([&] { flow.BrowseRooms(1, 4); });
  EXPECT_TRUE(ports.Has("connect:127.0.0.1:7104"));
}

TEST_F(RoomTest, HeartbeatOnlyInTheRoomAndProbesAreAnswered) {
  // Outside a room a heartbeat sends nothing.
  flow.OnHeartbeat();
  EXPECT_TRUE(ports.sent.empty());
  EnterRoom();
  ports.sent.clear();
  flow.OnHeartbeat();
  net::NetworkSpeedToClient probe;
  Feed(probe);
  // The heartbeat sends code 2, and the speed probe is answered with 11116 carrying an empty
  // account.
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{2, 11116}));
  EXPECT_EQ(ports.Last(11116)->As<net::NetworkSpeedToServer>().account.Length(), 0u);
}

// The settings dialog's conditions: with the chosen same-address rule and only the limits
// in use, and only while the room holds the main connection.
TEST_F(RoomTest, ChangedConditionsGoOutOnlyInTheRoom) {
  settings::SeatRules rules;
  rules.refuseIp = 0;
  rules.notPlaySpeed = 7;
  settings::PartnerLimits limits;
  limits.useMask = settings::PartnerLimits::kLowMoney;
  limits.lowMoney = 5000;
  limits.intervalJF = 99;  // its bit is not set: sent as 0
  // Before any room is entered, nothing is sent and the call returns false.
  EXPECT_FALSE(flow.SendChangedConditions(rules, limits));
  EXPECT_TRUE(ports.sent.empty());
  EnterRoom();
  ports.sent.clear();
  EXPECT_TRUE(flow.SendChangedConditions(rules, limits));
  ASSERT_EQ(Codes(), (std::vector<uint16_t>{11117}));
  const auto c = ports.Last(11117)->As<net::SeatingConditions>();
  // Only the low-money limit's bit is in use, so scoreInterval goes out as 0 even though
  // intervalJF is 99.
  EXPECT_EQ(c.flags, 1 | 2 | 4 | 32);
  EXPECT_EQ(c.sameAddressRule, 0u);
  EXPECT_EQ(c.minSpeed, 7u);
  EXPECT_EQ(c.lowMoney, 5000);
  EXPECT_EQ(c.scoreInterval, 0);
  ports.answer = flow::box::kAnswerNo;
  // After the close is answered No, the room no longer holds the main connection, so the
  // conditions are refused again.
  Close(0);
  ports.sent.clear();
  EXPECT_FALSE(flow.SendChangedConditions(rules, limits));
  EXPECT_TRUE(ports.sent.empty());
}

TEST_F(RoomTest, AStepThatGetsNoAnswerEndsLikeALostConnection) {
  ports.answer = flow::box::kAnswerNo;
  Do([&] { flow.RequestRoom(1, 1, 1); });
  Connect(0);
  // Letting one millisecond more than the step timeout pass with no reply is handled like a server
  // close: the reconnect question appears, and No returns to mode 0.
  Tick(net::LinkSequence::kStepTimeoutMs + 1);
  EXPECT_EQ(flow.Mode(), 0);
  EXPECT_TRUE(ports.Has("box:提示:连接被服务器断开,是否现在重连?:0x24"));
}

}  // namespace

// A room with automatic matching: 11127 mode 2 hands its offered games over, the end notice
// (11126, action 0) reaches the matching part, the matched launch names its game; in a room
// without it the notice is ignored.
TEST_F(RoomTest, AutomaticMatchingRoom) {
  Do([&] { flow.RequestRoom(1, 1, 1); });
  Link();
  Ticket();
  RoomList(1);
  net::EnterRoomModeResult entered;
  entered.roomNumber = 1;
  // Room mode 2 turns on matching and hands its offered games string to the matching part
  // unchanged.
  entered.roomMode = 2;
  entered.offeredGames.Set("1,斗地主;5,五子棋");
  Feed(entered);
  List({User("demo")});
  EXPECT_TRUE(ports.Has("automatch-room:1,斗地主;5,五子棋"));
  EXPECT_TRUE(ports.Has("automatch:on"));
  EXPECT_EQ(flow.OfferedGames(), "1,斗地主;5,五子棋");

  net::AutoMatchToClient notice;
  // action is left as constructed. Per the test's comment the end notice is action 0, which
  // reports game 5 as ended.
  notice.gameId = 5;
  Feed(notice);
  EXPECT_TRUE(ports.Has("automatch-ended:5"));
  // Action 1 is ignored, so game 1 is not reported as ended.
  notice.action = 1;  // the server never starts anything this way
  notice.gameId = 1;
  Feed(notice);
  EXPECT_FALSE(ports.Has("automatch-ended:1"));

  // State 6 allows the matched launch, which names game 1.
  Feed(StateOf("demo", 6));
  net::LaunchMatchedGame matched;
  matched.gameId = 1;
  Feed(matched);
  EXPECT_TRUE(ports.Has("automatch-started:1"));
  // Leaving state 6 for 2 turns matching off, and state 0 afterwards stops it.
  Feed(StateOf("demo", 2));
  EXPECT_TRUE(ports.Has("automatch:off"));
  Feed(StateOf("demo", 0));
  EXPECT_TRUE(ports.Has("automatch-stopped"));
}

TEST_F(RoomTest, AnEndNoticeOutsideAMatchingRoomIsIgnored) {
  EnterRoom();
  net::AutoMatchToClient notice;
  // In a room without matching the notice is only logged, whatever game it names.
  notice.gameId = 0;
  Feed(notice);
  EXPECT_FALSE(ports.Has("automatch-ended:0"));
  EXPECT_TRUE(ports.Logged("automatic matching message with action 0 in room mode 0: ignored"));
}
