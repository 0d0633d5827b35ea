// The game role against the test client, as separate processes on loopback: a ticket from
// the lobby role, the room list, room entry with its user list, the refusals, seating,
// game launch and the dropped connection.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChatMessages.h"
#include "ChildProcess.h"
#include "Harness.h"
#include "LinkClient.h"
#include "LoginMessages.h"
#include "PacketLog.h"
#include "RoomMessages.h"
#include "ServiceMessages.h"

namespace {

namespace fs = std::filesystem;
using devclient::LinkClient;
using devclient::ReadStatus;
using testkit::ChildProcess;

// A 2-seat game on a port of its own, two servers (both loopback).
const char kCatalogue[] =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
    "<mavogame>\n"
    "  <class><class id=\"1\" name=\"棋类游戏\"/></class>\n"
    "  <svrs><svr id=\"1\" name=\"一区\" ip=\"127.0.0.1\"/><svr id=\"2\" name=\"二区\" ip=\"localhost\"/></svrs>\n"
    "  <games><game id=\"1\" name=\"五子棋\" inter=\"wzq\" port=\"7105\" ver=\"1.0.0.5\" sitnumber=\"2\"/></games>\n"
    "</mavogame>\n";
const char kAccounts[] = u8"alice a1 id=1 nickname=爱丽丝 money=5000\nbob b1 id=2 nickname=鲍勃 money=3000\n";
// Room 1: no crowd, table 2 locked; room 2: full; room 3: automatic matching; room 4: the
// crowd of --crowd, under server 1 only; room 5: automatic matching with a crowd of 12.
const char kRooms[] = u8"1 1,2 1 大厅 10 100 crowd=0 locked=2 password=abc\n"
                      u8"1 1,2 2 满员 5 3 crowd=3\n"
                      u8"1 1,2 3 配对 5 100 crowd=0 mode=2 offer=1,五子棋\n"
                      u8"1 1 4 人多 10 100\n"
                      u8"1 1 5 自动 10 100 crowd=12 mode=2 offer=1,五子棋\n";

// The server with a data folder of its own: lobby and one game listener on free ports;
// with a chat script (UTF-8) when one is given.
class Server {
 public:
  explicit Server(std::vector<std::string> extra = {}, const std::string& chatScript = "") {
    char pattern[] = "/tmp/qorvix-game-XXXXXX";
    data_ = mkdtemp(pattern);
    fs::create_directories(data_ + "/catalogue");
    std::ofstream(data_ + "/catalogue/mavogame.dat", std::ios::binary) << kCatalogue;
    std::ofstream(data_ + "/accounts.txt", std::ios::binary) << kAccounts;
    std::ofstream(data_ + "/rooms.txt", std::ios::binary) << kRooms;
    // Alice owns two pieces of item 3 in the item shop.
    std::ofstream(data_ + "/items.txt", std::ios::binary) << "alice 3,2,0,0\n";
    std::vector<std::string> args = {"--lobby", "0", "--shop", "off", "--game", "0:1", "--data", data_,
                                     "--probe-ms", "0", "--max-seconds", testkit::kChildLimit,
                                     "--log", child_.PathFor("log")};
    if (!chatScript.empty()) {
      std::ofstream(data_ + "/chat.txt", std::ios::binary) << chatScript;
      args.insert(args.end(), {"--chat-script", data_ + "/chat.txt"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    if (!child_.Start(DEVSERVER_BIN, args)) return;
    auto ports = child_.WaitListening(2);
    lobby_ = ports["lobby"];
    game_ = ports["game"];
  }
  ~Server() {
    child_.Stop();
    std::error_code ec;
    fs::remove_all(data_, ec);
  }
  bool Up() const { return lobby_ && game_; }
  uint16_t Game() const { return game_; }
  std::string LogPath() const { return child_.PathFor("log"); }
  std::string Log() const { return testkit::ReadFile(LogPath()); }

  // Logs in at the lobby role and returns the ticket.
  net::Block<16> Ticket(const char* account, const char* password) {
    net::Block<16> ticket;
    LinkClient lobby(testkit::kGuardMs);
    if (!lobby.Connect("127.0.0.1", lobby_) ||
        devclient::RunHandshake(lobby).outcome != devclient::HandshakeResult::Outcome::kDone) {
      ADD_FAILURE() << "no link to the lobby role";
      return ticket;
    }
    net::LoginRequest login;
    login.account.Set(account);
    login.password.Set(password);
    lobby.Send(login);
    net::Packet p;
    while (lobby.Next(&p) == ReadStatus::kPacket) {
      if (p.Code() != net::LoginReply::kCode) continue;
      const auto reply = net::DecodeBody<net::LoginReply>(p.Body(), p.BodyLength());
      EXPECT_EQ(reply.result, 0) << account;
      return reply.ticket;
    }
    ADD_FAILURE() << "no login reply";
    return ticket;
  }

 private:
  ChildProcess child_;
  std::string data_;
  uint16_t lobby_ = 0, game_ = 0;
};

// A chat line as text, UTF-8, so that a mismatch prints readably: "KIND/SUB FIRST > SECOND: TEXT".
std::string Show(uint8_t kind, uint8_t subKind, std::string_view first, std::string_view second,
                 std::string_view text) {
  return std::to_string(kind) + "/" + std::to_string(subKind) + " " + devserver::GbkToUtf8(first) + " > " +
         devserver::GbkToUtf8(second) + ": " + devserver::GbkToUtf8(text);
}

// The lobby's side of a game server connection.
class Client {
 public:
  explicit Client(uint16_t port) : link_(testkit::kGuardMs) {
    linked_ = link_.Connect("127.0.0.1", port) &&
              devclient::RunHandshake(link_).outcome == devclient::HandshakeResult::Outcome::kDone;
    EXPECT_TRUE(linked_) << "no link to the game role";
  }

  template <typename T>
  void Send(const T& record) {
    EXPECT_TRUE(link_.Send(record)) << T::kName;
  }

  // The next packet, which must be a T.
  template <typename T>
  T Expect() {
    net::Packet p;
    const ReadStatus status = link_.Next(&p);
    if (status != ReadStatus::kPacket) {
      ADD_FAILURE() << "no " << T::kName << " (read status " << int(status) << ")";
      return T{};
    }
    if (p.Code() != T::kCode) {
      ADD_FAILURE() << "expected " << T::kName << ", got message " << p.Code();
      return T{};
    }
    return net::DecodeBody<T>(p.Body(), p.BodyLength());
  }

  // The next T, passing over other packets.
  template <typename T>
  T WaitFor() {
    net::Packet p;
    while (link_.Next(&p) == ReadStatus::kPacket) {
      if (p.Code() == T::kCode) return net::DecodeBody<T>(p.Body(), p.BodyLength());
    }
    ADD_FAILURE() << "no " << T::kName;
    return T{};
  }

  // The next packet, or none when the connection ended or nothing came in time.
  std::optional<net::Packet> Next() {
    net::Packet p;
    if (link_.Next(&p) != ReadStatus::kPacket) return std::nullopt;
    return p;
  }

  // The next n chat lines (11001) as Show gives them, passing over other packets.
  std::vector<std::string> Chats(size_t n) {
    std::vector<std::string> got;
    net::Packet p;
    while (got.size() < n && link_.Next(&p) == ReadStatus::kPacket) {
      if (p.Code() != net::ChatMessageToClient::kCode) continue;
      const auto m = net::DecodeBody<net::ChatMessageToClient>(p.Body(), p.BodyLength());
      got.push_back(Show(m.kind, m.subKind, m.firstName.View(), m.secondName.View(), m.text.View()));
    }
    return got;
  }

  // Whether the server closes the connection (other packets are passed over).
  bool Closed() {
    net::Packet p;
    ReadStatus status;
    while ((status = link_.Next(&p)) == ReadStatus::kPacket) {
    }
    return status == ReadStatus::kClosed;
  }

  // Version check and ticket; the ticket's result.
  uint8_t Present(const net::Block<16>& ticket) {
    Send(net::GameVersionReport{0x05000001});
    EXPECT_EQ(Expect<net::GameVersionResult>().result, 0);
    net::LoginTicket m;
    m.ticket = ticket;
    Send(m);
    const auto reply = Expect<net::TicketReply>();
    EXPECT_EQ(reply.ticket, ticket);
    return reply.result;
  }

  // Enters a room and reads its user list up to the online counts; the users by account,
  // and their accounts in the list's order when asked.
  std::map<std::string, net::UserInfo> Enter(uint16_t room, std::vector<std::string>* order = nullptr) {
    Send(net::EnterRoom{room});
    EXPECT_EQ(Expect<net::EnterRoomResult>().result, 0);
    const auto begin = Expect<net::UserListTransfer>();
    std::map<std::string, net::UserInfo> users;
    for (;;) {
      net::Packet p;
      if (link_.Next(&p) != ReadStatus::kPacket) break;
      if (p.Code() == net::UserBatch::kCode) {
        const auto batch = net::DecodeBody<net::UserBatch>(p.Body(), p.BodyLength());
        for (size_t i = 0; i < batch.count; ++i) {
          users[batch.users[i].account.Str()] = batch.users[i];
          if (order) order->push_back(batch.users[i].account.Str());
        }
      } else if (p.Code() == net::UserListTransfer::kCode) {
        EXPECT_EQ(net::DecodeBody<net::UserListTransfer>(p.Body(), p.BodyLength()).phase, 1);
        break;
      }
    }
    EXPECT_EQ(users.size(), begin.total);
    WaitFor<net::OnlineCounts>();
    return users;
  }

  // Sends a seat request and reads its result.
  uint8_t Seat(uint8_t operation, uint16_t table, uint8_t seat, const char* password = "") {
    net::SeatOperation m;
    m.operation = operation;
    m.tableNumber = table;
    m.seat = seat;
    m.password.Set(password);
    Send(m);
    return Expect<net::SeatResult>().result;
  }

 private:
  LinkClient link_;
  bool linked_ = false;
};

net::UserStateChange State(uint8_t state, uint16_t table, uint8_t seat, const char* account) {
  net::UserStateChange s;
  s.state = state;
  s.inRoom = 1;
  s.tableNumber = table;
  s.seat = seat;
  s.account.Set(account);
  return s;
}

void ExpectState(const net::UserStateChange& got, const net::UserStateChange& want) {
  EXPECT_EQ(got.account, want.account);
  EXPECT_EQ(got.state, want.state) << want.account.Str();
  EXPECT_EQ(got.inRoom, want.inRoom);
  EXPECT_EQ(got.tableNumber, want.tableNumber);
  EXPECT_EQ(got.seat, want.seat);
}

TEST(GameRole, EntryWithTheRoomListAndTwentyThreeUsers) {
  for (const char* form : {"batch", "single"}) {
    SCOPED_TRACE(form);
    Server server({"--crowd", "22", "--user-list", form});
    ASSERT_TRUE(server.Up());
    const net::Block<16> ticket = server.Ticket("alice", "a1");

    // Browsing: the room list without version check or ticket, then the client closes.
    Client browser(server.Game());
    browser.Send(net::RoomListRequest{});
    std::vector<std::pair<uint16_t, uint16_t>> listed;  // (server, room)
    std::map<uint16_t, net::RoomRecord> records;
    for (;;) {
      const auto e = browser.Expect<net::RoomListEntry>();
      EXPECT_EQ(e.gameId, 1);
      if (e.operation == net::RoomListEntry::kEndOfList) {
        EXPECT_EQ(e.serverId, 1) << "one end record, under the first server";
        break;
      }
      ASSERT_EQ(e.operation, net::RoomListEntry::kAddOrUpdate);
      listed.push_back({e.serverId, e.room.roomNumber});
      records[e.room.roomNumber] = e.room;
    }
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {{1, 1}, {2, 1}, {1, 2}, {2, 2},
                                                                 {1, 3}, {2, 3}, {1, 4}, {1, 5}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(records[1].name.Str(), "大厅");
    EXPECT_EQ(records[1].tableCount, 10);
    EXPECT_EQ(records[1].tableKind, 1);
    EXPECT_EQ(records[2].playerCount, 3);
    EXPECT_EQ(records[2].capacity, 3);
    EXPECT_EQ(records[4].playerCount, 22);

    Client client(server.Game());
    ASSERT_EQ(client.Present(ticket), 0);
    client.Send(net::RoomListRequest{});
    EXPECT_EQ(client.WaitFor<net::RoomListEntry>().operation, net::RoomListEntry::kAddOrUpdate);
    while (client.Expect<net::RoomListEntry>().operation != net::RoomListEntry::kEndOfList) {
    }
    client.Send(net::EnterRoom{4});
    const auto entered = client.Expect<net::EnterRoomResult>();
    EXPECT_EQ(entered.result, 0);
    EXPECT_EQ(entered.roomNumber, 4);
    const bool single = std::string(form) == "single";
    const auto begin = client.Expect<net::UserListTransfer>();
    EXPECT_EQ(begin.phase, 0);
    EXPECT_EQ(begin.listCode, single ? 11109 : 11121);
    EXPECT_EQ(begin.total, 23u);
    std::vector<size_t> sizes;
    std::set<std::string> accounts;
    net::UserInfo own;
    auto take = [&](const net::UserInfo& u) {
      EXPECT_TRUE(accounts.insert(u.account.Str()).second) << "a user twice";
      if (u.account.View() == "alice") own = u;
    };
    if (single) {
      for (int i = 0; i < 23; ++i) take(client.Expect<net::SingleUser>());
    } else {
      for (size_t n = 0; n < 23; n += sizes.back()) {
        const auto batch = client.Expect<net::UserBatch>();
        sizes.push_back(batch.count);
        ASSERT_GT(batch.count, 0);
        for (size_t i = 0; i < batch.count; ++i) take(batch.users[i]);
      }
      EXPECT_EQ(sizes, (std::vector<size_t>{10, 10, 3}));
    }
    const auto end = client.Expect<net::UserListTransfer>();
    EXPECT_EQ(end.phase, 1);
    EXPECT_EQ(end.total, 23u);
    EXPECT_EQ(own.nickname.Str(), "爱丽丝");
    EXPECT_EQ(own.money, 5000);
    EXPECT_EQ(own.state, 0);
    const auto counts = client.Expect<net::OnlineCounts>();
    EXPECT_EQ(counts.gameId, 1);
    ASSERT_EQ(counts.count, 2);
    EXPECT_EQ(counts.servers[0].players, 3 + 23 + 12);  // rooms 1 to 5
    EXPECT_EQ(counts.servers[1].players, 3);       // rooms 1 to 3
    const auto count = client.Expect<net::RoomPlayerCount>();
    EXPECT_EQ(count.roomNumber, 4);
    EXPECT_EQ(count.playerCount, 23);
  }
}

TEST(GameRole, Refusals) {
  enum Stage { kVersion, kTicket, kRoom };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Stage stage;
    uint16_t room;
    uint8_t result;
    bool keep;
  } cases[] = {
      {"client too old", {"--game-version-result", "2"}, kVersion, 0, 2, false},
      {"server older", {"--game-version-result", "3"}, kVersion, 0, 3, false},
      {"ticket refused with a text", {"--ticket-result", "1"}, kTicket, 0, 1, false},
      {"ticket 2", {"--ticket-result", "2"}, kTicket, 0, 2, false},
      {"ticket 3", {"--ticket-result", "3"}, kTicket, 0, 3, false},
      {"ticket 4", {"--ticket-result", "4"}, kTicket, 0, 4, false},
      {"ticket 11", {"--ticket-result", "11"}, kTicket, 0, 11, false},
      {"a ticket the lobby role did not hand out", {}, kTicket, 0, 2, false},
      {"room 1", {"--room-result", "1"}, kRoom, 1, 1, false},
      {"room 2", {"--room-result", "2"}, kRoom, 1, 2, false},
      {"room 3", {"--room-result", "3"}, kRoom, 1, 3, false},
      {"room 5, keeping the connection", {"--room-result", "5", "--room-keep"}, kRoom, 1, 5, true},
      {"room 6", {"--room-result", "6"}, kRoom, 1, 6, false},
      {"room 7 of a match room", {"--room-result", "7"}, kRoom, 3, 7, false},
      {"room 8", {"--room-result", "8"}, kRoom, 1, 8, false},
      {"no such room", {}, kRoom, 9, 2, false},
      {"a full room", {}, kRoom, 2, 1, false},
      {"a match room lets in", {}, kRoom, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server server(c.args);
    ASSERT_TRUE(server.Up());
    net::Block<16> ticket = server.Ticket("bob", "b1");
    if (c.stage == kTicket && c.args.empty()) ticket.bytes[0] ^= 0xFF;
    Client client(server.Game());
    if (c.stage == kVersion) {
      client.Send(net::GameVersionReport{0x05000001});
      EXPECT_EQ(client.Expect<net::GameVersionResult>().result, c.result);
      continue;
    }
    client.Send(net::GameVersionReport{0x05000001});
    client.Expect<net::GameVersionResult>();
    net::LoginTicket m;
    m.ticket = ticket;
    client.Send(m);
    const auto reply = client.Expect<net::TicketReply>();
    if (c.stage == kTicket) {
      EXPECT_EQ(reply.result, c.result);
      EXPECT_EQ(reply.message.Str(), c.result == 1 ? "对不起,服务器正在维护,请稍后再来!" : "");
      continue;
    }
    ASSERT_EQ(reply.result, 0);
    EXPECT_EQ(reply.account.Str(), "bob");
    EXPECT_EQ(reply.nickname.Str(), "鲍勃");
    client.Send(net::EnterRoom{c.room});
    if (c.room == 3) {
      // The match room answers with its mode and offered games.
      const auto r = client.Expect<net::EnterRoomModeResult>();
      EXPECT_EQ(r.result, c.result);
      EXPECT_EQ(r.roomMode, 2);
      EXPECT_EQ(r.offeredGames.Str(), "1,五子棋");
      if (c.result == 0) {
        EXPECT_EQ(client.Expect<net::UserListTransfer>().total, 1u);
      }
      continue;
    }
    const auto r = client.Expect<net::EnterRoomResult>();
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.keepConnection, c.keep);
    EXPECT_EQ(r.roomNumber, c.room);
  }
}

// Two lobbies in room 1 (2 seats a table, table 2 locked with "abc").
TEST(GameRole, SeatingByTheRulesAndALaunch) {
  Server server({"--game-seconds", "1"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game()), b(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  ASSERT_EQ(b.Present(server.Ticket("bob", "b1")), 0);
  a.Enter(1);
  // Room counts reach the lobbies in a room, not one on its way in.
  EXPECT_EQ(a.Expect<net::RoomPlayerCount>().playerCount, 1);
  const auto users = b.Enter(1);
  EXPECT_EQ(users.count("alice"), 1u) << "a real client sees the other";
  // Alice learns of Bob, and everybody of the count.
  EXPECT_EQ(a.Expect<net::SingleUser>().account.Str(), "bob");
  EXPECT_EQ(a.Expect<net::RoomPlayerCount>().playerCount, 2);
  EXPECT_EQ(b.Expect<net::RoomPlayerCount>().playerCount, 2);

  // A free seat: the result, then the new state to everyone, the requester included.
  EXPECT_EQ(a.Seat(1, 1, 0), 0);
  ExpectState(a.Expect<net::UserStateChange>(), State(1, 1, 0, "alice"));
  ExpectState(b.Expect<net::UserStateChange>(), State(1, 1, 0, "alice"));

  auto conditions = [](Client& c, uint32_t rule, uint16_t flags, uint32_t minSpeed, int64_t lowMoney) {
    net::SeatingConditions m;
    m.flags = flags;
    m.sameAddressRule = rule;
    m.minSpeed = minSpeed;
    m.lowMoney = lowMoney;
    c.Send(m);
  };
  const uint16_t lobbyFlags = net::SeatingConditions::kAlwaysSet;
  struct Case {
    const char* name;
    std::function<void()> before;
    uint16_t table;
    uint8_t seat;
    const char* password;
    uint8_t result;
  } cases[] = {
      {"a taken seat", [] {}, 1, 0, "", 17},
      {"a locked table, wrong password", [] {}, 2, 0, "ABC", 16},
      {"no such seat", [] {}, 1, 2, "", 18},
      {"own rule: the same first three address bytes", [&] { conditions(b, 3, lobbyFlags, 0, 0); }, 1, 1, "", 7},
      {"own minimum speed (clients have 100)", [&] { conditions(b, 4, lobbyFlags, 101, 0); }, 1, 1, "", 8},
      {"own lowest money", [&] { conditions(b, 4, lobbyFlags | 32, 0, 5001); }, 1, 1, "", 11},
      {"her rule: the same first three address bytes",
       [&] {
         conditions(b, 4, lobbyFlags, 0, 0);
         conditions(a, 3, lobbyFlags, 0, 0);
       },
       1, 1, "", 24},
      {"the locked table with its password", [&] { conditions(a, 4, lobbyFlags, 0, 0); }, 2, 0, "abc", 0},
      {"the lobby's default conditions between two lobbies", [] {}, 1, 1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    EXPECT_EQ(b.Seat(1, c.table, c.seat, c.password), c.result);
    if (c.result != 0) continue;
    ExpectState(b.Expect<net::UserStateChange>(), State(1, c.table, c.seat, "bob"));
    ExpectState(a.Expect<net::UserStateChange>(), State(1, c.table, c.seat, "bob"));
  }

  // An invitation reaches the other lobby with the inviter's account.
  net::TableInvitationToServer invite;
  invite.account.Set("bob");
  a.Send(invite);
  EXPECT_EQ(b.Expect<net::TableInvitationToClient>().account.Str(), "alice");

  // Both ready: both lobbies start the game's client, then see both play.
  EXPECT_EQ(a.Seat(3, 1, 0), 0);
  ExpectState(a.Expect<net::UserStateChange>(), State(5, 1, 0, "alice"));
  ExpectState(b.Expect<net::UserStateChange>(), State(5, 1, 0, "alice"));
  EXPECT_EQ(b.Seat(3, 1, 1), 0);
  for (Client* c : {&b, &a}) {
    ExpectState(c->Expect<net::UserStateChange>(), State(5, 1, 1, "bob"));
    EXPECT_EQ(c->Expect<net::LaunchGame>().kind, 1);
    ExpectState(c->Expect<net::UserStateChange>(), State(2, 1, 0, "alice"));
    ExpectState(c->Expect<net::UserStateChange>(), State(2, 1, 1, "bob"));
  }
  // After the game (--game-seconds 1) both sit again, with new scores.
  for (Client* c : {&a, &b}) {
    std::map<std::string, net::UserScoreUpdate> scores;
    ExpectState(c->WaitFor<net::UserStateChange>(), State(1, 1, 0, "alice"));
    const auto first = c->Expect<net::UserScoreUpdate>();
    ExpectState(c->Expect<net::UserStateChange>(), State(1, 1, 1, "bob"));
    const auto second = c->Expect<net::UserScoreUpdate>();
    EXPECT_EQ(first.account.Str(), "alice");
    EXPECT_EQ(second.account.Str(), "bob");
    EXPECT_EQ(first.wins + second.wins, 1u);
    EXPECT_EQ(first.losses + second.losses, 1u);
  }
}

// A real user joins a generated one at a waiting table: the generated one gets ready after
// the real one did, and the game starts.
TEST(GameRole, GeneratedUsersGetReadyAndTheGameStarts) {
  Server server({"--crowd", "40", "--game-seconds", "600"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  const auto users = a.Enter(4);
  a.Expect<net::RoomPlayerCount>();
  // Waiting tables: one generated user on one of the two seats.
  std::map<uint16_t, std::vector<const net::UserInfo*>> tables;
  for (const auto& [account, u] : users) {
    if (u.state == 1 || u.state == 5) tables[u.tableNumber].push_back(&u);
  }
  bool sat = false;
  for (const auto& [table, seated] : tables) {
    if (seated.size() != 1) continue;
    const uint8_t free = seated[0]->seat == 0 ? 1 : 0;
    // A generated user with conditions may refuse; another table will do.
    if (a.Seat(1, table, free) != 0) continue;
    sat = true;
    ExpectState(a.Expect<net::UserStateChange>(), State(1, table, free, "alice"));
    EXPECT_EQ(a.Seat(3, table, free), 0);
    ExpectState(a.Expect<net::UserStateChange>(), State(5, table, free, "alice"));
    if (seated[0]->state == 1) {
      ExpectState(a.Expect<net::UserStateChange>(), State(5, table, seated[0]->seat, seated[0]->account.text));
    }
    EXPECT_EQ(a.Expect<net::LaunchGame>().kind, 1);
    break;
  }
  EXPECT_TRUE(sat) << "no waiting table took the user";
}

// With live changes on, the room moves: every kind of change reaches the client, and the
// client's answers to the speed probes are logged.
TEST(GameRole, LiveChangesAndSpeedProbes) {
  Server server({"--crowd", "60", "--live-ms", "5", "--probe-ms", "50", "--game-seconds", "1"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  a.Enter(4);
  std::set<uint16_t> seen;
  std::set<uint16_t> states;
  int probes = 0;
  const std::set<uint16_t> wanted = {net::SingleUser::kCode, net::UserStateChange::kCode,
                                     net::UserScoreUpdate::kCode, net::RoomPlayerCount::kCode,
                                     net::TableKindAndLock::kCode, net::NetworkSpeed::kCode};
  for (int n = 0; n < 5000 && (seen.size() < wanted.size() || states.size() < 5 || probes < 2); ++n) {
    const auto p = a.Next();
    if (!p) break;
    seen.insert(p->Code());
    if (p->Code() == net::UserStateChange::kCode) {
      states.insert(net::DecodeBody<net::UserStateChange>(p->Body(), p->BodyLength()).state);
    }
    if (p->Code() == net::NetworkSpeed::kCode &&
        net::DecodeBody<net::NetworkSpeedToClient>(p->Body(), p->BodyLength()).account.View().empty()) {
      ++probes;
      a.Send(net::NetworkSpeedToServer{});
    }
  }
  for (uint16_t code : wanted) EXPECT_EQ(seen.count(code), 1u) << "no message " << code;
  EXPECT_EQ(states, (std::set<uint16_t>{0, 1, 2, 3, 5})) << "every state a user can change to";
  EXPECT_GE(probes, 2);
  a.Send(net::Heartbeat{});
  EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "the speed probe answered after"));
  EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "c->s 2 Heartbeat value=1"));
}

// Watching a game at a locked table takes the room's password as sitting there does, and
// the refusal is the one the lobby shows as "对不起,密码错误!".
TEST(GameRole, WatchingALockedTableTakesItsPassword) {
  Server server;
  ASSERT_TRUE(server.Up());
  Client a(server.Game()), b(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  ASSERT_EQ(b.Present(server.Ticket("bob", "b1")), 0);
  a.Enter(1);
  a.Expect<net::RoomPlayerCount>();
  b.Enter(1);
  a.Expect<net::SingleUser>();
  a.Expect<net::RoomPlayerCount>();
  b.Expect<net::RoomPlayerCount>();
  ASSERT_EQ(b.Seat(net::SeatOperation::kSitDown, 2, 0, "abc"), 0);
  ExpectState(b.Expect<net::UserStateChange>(), State(1, 2, 0, "bob"));
  ExpectState(a.Expect<net::UserStateChange>(), State(1, 2, 0, "bob"));
  const struct {
    const char* password;
    uint8_t result;
  } cases[] = {{"", 16}, {"ABC", 16}, {"abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(a.Seat(net::SeatOperation::kWatch, 2, 0, c.password), c.result);
  }
  ExpectState(a.Expect<net::UserStateChange>(), State(3, 2, 0, "alice"));
}

// --invite-after: some time after the entry, a generated user waiting at a table with a
// free seat invites the client, which that seat then takes; in a room without generated
// users nobody can, and the log says so.
TEST(GameRole, AGeneratedUserInvitesAfterTheEntry) {
  {
    Server server({"--invite-after", "1"});
    ASSERT_TRUE(server.Up());
    Client a(server.Game());
    ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
    const auto users = a.Enter(4);
    const auto invitation = a.WaitFor<net::TableInvitationToClient>();
    const auto it = users.find(invitation.account.Str());
    ASSERT_NE(it, users.end()) << "the inviter is one of the room: " << invitation.account.Str();
    const net::UserInfo& inviter = it->second;
    EXPECT_TRUE(inviter.state == 1 || inviter.state == 5) << inviter.state;
    const uint8_t free = inviter.seat == 0 ? 1 : 0;  // two seats a table
    EXPECT_EQ(a.Seat(net::SeatOperation::kSitDown, inviter.tableNumber, free), 0);
    // The log is UTF-8, the account GBK.
    EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "invitation from the generated user " +
                                                           devserver::GbkToUtf8(invitation.account.View()) +
                                                           " at table " + std::to_string(inviter.tableNumber) +
                                                           " (--invite-after)"));
  }
  Server server({"--invite-after", "1"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  a.Enter(1);  // crowd=0
  EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "no generated user can invite (--invite-after)"));
}

// --invite-on-conditions: the conditions of the entry invite nobody; each later change of
// them brings an invitation from a generated user of the room.
TEST(GameRole, ChangedConditionsBringAnInvitation) {
  Server server({"--invite-on-conditions"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  const auto users = a.Enter(4);
  net::SeatingConditions conditions;
  a.Send(conditions);  // the entry's
  conditions.sameAddressRule = 0;
  a.Send(conditions);  // a change
  const auto invitation = a.WaitFor<net::TableInvitationToClient>();
  EXPECT_EQ(users.count(invitation.account.Str()), 1u) << invitation.account.Str();
  EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "(--invite-on-conditions)"));
  a.Send(conditions);
  EXPECT_EQ(a.WaitFor<net::TableInvitationToClient>().account, invitation.account);
  const std::string log = server.Log();
  size_t sent = 0;
  for (size_t at = log.find("s->c 11115"); at != std::string::npos; at = log.find("s->c 11115", at + 1)) ++sent;
  EXPECT_EQ(sent, 2u) << log;
}

TEST(GameRole, DropInRoomOnceAndTheReconnectEntersAgain) {
  Server server({"--drop-in-room", "1"});
  ASSERT_TRUE(server.Up());
  const net::Block<16> ticket = server.Ticket("alice", "a1");
  {
    Client first(server.Game());
    ASSERT_EQ(first.Present(ticket), 0);
    first.Enter(1);
    EXPECT_TRUE(first.Closed()) << "the connection stayed up";
  }
  // The lobby reconnects with the ticket it kept and finds the room without its old self.
  Client again(server.Game());
  ASSERT_EQ(again.Present(ticket), 0);
  const auto users = again.Enter(1);
  EXPECT_EQ(users.size(), 1u);
  EXPECT_EQ(users.count("alice"), 1u);
  EXPECT_NE(server.Log().find("s after the room entry (--drop-in-room)"), std::string::npos);
}

net::ChatMessageToServer Said(uint8_t kind, const std::string& first, const std::string& second,
                              const std::string& text, uint8_t subKind = 0) {
  net::ChatMessageToServer m;
  m.kind = kind;
  m.subKind = subKind;
  m.firstName.Set(first);
  m.secondName.Set(second);
  m.text.Set(text);
  return m;
}

// Alice and Bob in a room with three generated users. What Alice says reaches each of them
// as the server rewrites it, or not at all; each list ends with a line that is delivered,
// so a line that should have been dropped shows up in the sequence.
TEST(GameRole, ChatInTheRoom) {
  Server server({"--crowd", "3"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game()), b(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  ASSERT_EQ(b.Present(server.Ticket("bob", "b1")), 0);
  std::vector<std::string> order;
  a.Enter(4, &order);
  b.Enter(4);
  ASSERT_EQ(order.size(), 4u);
  const std::string g = order[0];  // a generated user: Alice came last
  const std::string quoted = std::string(39, 'q') + "中文";  // the 40th byte is a lead byte
  const std::string longLine = std::string(499, 'x') + "中";  // the field keeps only its lead byte

  const std::string none;
  const struct {
    const char* name;
    net::ChatMessageToServer said;
    std::string toAlice, toBob;
  } cases[] = {
      {"room chat under a forged sender", Said(2, "bob", "bob", "大家好 :)"),
       Show(2, 0, "alice", "爱丽丝", "大家好 :)"), Show(2, 0, "alice", "爱丽丝", "大家好 :)")},
      {"empty room chat", Said(2, "alice", "", ""), none, none},
      {"a loudspeaker line, which a client cannot send", Said(2, "alice", "", "喇叭", 3), none, none},
      {"a call to a member written in capitals", Said(6, "x", "BOB", "hi"), Show(6, 0, "alice", "bob", ""),
       Show(6, 0, "alice", "bob", "")},
      {"a call to nobody in the room", Said(6, "alice", "carol", ""), none, none},
      {"a private message to nobody in the room", Said(1, "alice", "carol", "hi"), none, none},
      {"an empty private message", Said(1, "alice", "bob", ""), none, none},
      {"a kind the server does not relay", Said(9, "alice", "bob", "hi"), none, none},
      {"a private message to the other client", Said(1, "bob", "Bob", "悄悄话"),
       Show(1, 0, "alice", "bob", "悄悄话"), Show(1, 0, "alice", "bob", "悄悄话")},
      {"room chat cut between characters", Said(2, "", "", longLine),
       Show(2, 0, "alice", "爱丽丝", longLine.substr(0, 499)), Show(2, 0, "alice", "爱丽丝", longLine.substr(0, 499))},
      {"a private message to a generated user", Said(1, "bob", g, quoted), Show(1, 0, "alice", g, quoted), none},
      {"another one while his answer is on its way", Said(1, "", g, "再说一句"), Show(1, 0, "alice", g, "再说一句"),
       none},
      {"an item use keeps its target", Said(2, "", "bob", "/use 3"), Show(2, 0, "alice", "bob", "/use 3"),
       Show(2, 0, "alice", "bob", "/use 3")},
      {"the last piece of the item", Said(2, "", "", "/USE  3"), Show(2, 0, "alice", "", "/USE  3"),
       Show(2, 0, "alice", "", "/USE  3")},
      {"an item use when none is left", Said(2, "", "", "/use 3"), none, none},
      {"an item use of an item never owned", Said(2, "", "bob", "/use 9"), none, none},
  };
  std::vector<std::string> toAlice, toBob;
  for (const auto& c : cases) {
    a.Send(c.said);
    if (!c.toAlice.empty()) toAlice.push_back(c.toAlice);
    if (!c.toBob.empty()) toBob.push_back(c.toBob);
  }
  // The generated user answers the first of the two, quoting up to a character boundary.
  toAlice.push_back(Show(1, 0, g, "alice", "收到:" + std::string(39, 'q')));
  EXPECT_EQ(a.Chats(toAlice.size()), toAlice);
  EXPECT_EQ(b.Chats(toBob.size()), toBob);
  // A second answer would have come with the first: the next line is this one's echo.
  a.Send(Said(1, "", g, "第三句"));
  EXPECT_EQ(a.Chats(2), (std::vector<std::string>{Show(1, 0, "alice", g, "第三句"), Show(1, 0, g, "alice", "收到:第三句")}));
}

// A script plays to each client that enters a room, only to it, in order, with $me and the
// room's generated users filled in; a line naming a generated user the room lacks is
// skipped with a log line.
TEST(GameRole, ChatScriptPlaysToTheClientInTheRoom) {
  const std::string script = u8"# greeting\n"
                             u8"0 2 0 $u1 - 大家好 :)\n"
                             u8"\n"
                             u8"20 1 0 $u3 $me 你好!一起玩一局吧 :)\n"
                             u8"0 6 0 $u2 $me\n"
                             u8"10 2 2 - - 系统消息:欢迎\n";
  Server server({"--crowd", "3"}, script);
  ASSERT_TRUE(server.Up());
  Client a(server.Game()), b(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  ASSERT_EQ(b.Present(server.Ticket("bob", "b1")), 0);
  std::vector<std::string> order;
  a.Enter(4, &order);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(a.Chats(4), (std::vector<std::string>{Show(2, 0, order[0], "", "大家好 :)"),
                                                  Show(1, 0, order[2], "alice", "你好!一起玩一局吧 :)"),
                                                  Show(6, 0, order[1], "alice", ""), Show(2, 2, "", "", "系统消息:欢迎")}));
  b.Enter(1);  // crowd=0
  EXPECT_EQ(b.Chats(1), (std::vector<std::string>{Show(2, 2, "", "", "系统消息:欢迎")}));
  for (const char* line : {"chat script line 2 skipped", "chat script line 4 skipped", "chat script line 5 skipped"}) {
    EXPECT_TRUE(testkit::WaitForText(server.LogPath(), line)) << line;
  }
}

}  // namespace

namespace {

// Enters the matching room 3 (11127), reading up to the online counts.
void EnterMatchingRoom(Client& c) {
  c.Send(net::EnterRoom{3});
  const auto entered = c.WaitFor<net::EnterRoomModeResult>();
  EXPECT_EQ(entered.result, 0);
  EXPECT_EQ(entered.roomMode, 2);
  c.WaitFor<net::OnlineCounts>();
}

net::AutoMatchToServer MatchRequest(uint8_t action, uint16_t game, int32_t minimum, int32_t maximum) {
  net::AutoMatchToServer m;
  m.action = action;
  m.gameId = game;
  m.account.Set("ignored");
  m.minSilver = minimum;
  m.maxSilver = maximum;
  return m;
}

// The next state change of account, passing over other packets; fails on a launch.
net::UserStateChange NextStateOf(Client& c, const char* account) {
  for (;;) {
    const std::optional<net::Packet> p = c.Next();
    if (!p) {
      ADD_FAILURE() << "no state of " << account;
      return {};
    }
    EXPECT_NE(p->Code(), net::LaunchMatchedGame::kCode) << "a launch while waiting for " << account;
    if (p->Code() != net::UserStateChange::kCode) continue;
    const auto s = net::DecodeBody<net::UserStateChange>(p->Body(), p->BodyLength());
    if (s.account.View() == account) return s;
  }
}

}  // namespace

// Automatic matching in room 3 (mode 2, offering game 1): a game not offered ends at once;
// a request stopped before the pairing never pairs; two clients waiting for the same game
// within each other's ranges are seated at a free table and launched (11125), their
// waiting ends (11126 action 0), they play, and after the game they stand in the room.
TEST(GameRole, AutomaticMatchingPairsTwoClients) {
  Server server({"--match-ms", "100", "--game-seconds", "1"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game()), b(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);  // 5000 silver
  ASSERT_EQ(b.Present(server.Ticket("bob", "b1")), 0);    // 3000 silver
  EnterMatchingRoom(a);
  EnterMatchingRoom(b);

  a.Send(MatchRequest(1, 7, 0, 10000));
  const auto refused = a.WaitFor<net::AutoMatchToClient>();
  EXPECT_EQ(refused.action, 0);
  EXPECT_EQ(refused.gameId, 7);

  // Started and stopped before any pairing: waiting (6), then back in the room (0).
  a.Send(MatchRequest(1, 1, 0, 10000));
  EXPECT_EQ(NextStateOf(a, "alice").state, 6);
  a.Send(MatchRequest(0, 1, 0, 0));
  EXPECT_EQ(NextStateOf(a, "alice").state, 0);
  b.Send(MatchRequest(1, 1, 1000, 10000));
  EXPECT_EQ(NextStateOf(b, "bob").state, 6);
  // The pairing ran and found nobody: alice stopped.
  EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "automatic matching: no partner yet for bob in game 1"));
  EXPECT_EQ(NextStateOf(a, "bob").state, 6) << "alice sees bob wait, and nothing else";

  // Within each other's ranges: paired.
  a.Send(MatchRequest(1, 1, 2000, 4000));
  for (Client* c : {&a, &b}) {
    const auto launch = c->WaitFor<net::LaunchMatchedGame>();
    EXPECT_EQ(launch.gameId, 1);
    const auto ended = c->Expect<net::AutoMatchToClient>();
    EXPECT_EQ(ended.action, 0);
    EXPECT_EQ(ended.gameId, 1);
    const auto first = c->Expect<net::UserStateChange>();
    const auto second = c->Expect<net::UserStateChange>();
    EXPECT_EQ(first.state, 2);
    EXPECT_EQ(second.state, 2);
    EXPECT_EQ(first.tableNumber, 1);
    EXPECT_EQ(second.tableNumber, 1);
    EXPECT_NE(first.account.Str(), second.account.Str());
  }
  // After the game both stand in the room again.
  EXPECT_EQ(NextStateOf(a, "alice").state, 1);
  EXPECT_EQ(NextStateOf(a, "alice").state, 0);
  EXPECT_TRUE(testkit::WaitForText(server.LogPath(), "automatic matching seats"));
}

// A single client in a room with generated users: one standing about with silver in the
// range becomes the partner; the client is launched and plays.
TEST(GameRole, AutomaticMatchingWithAGeneratedPartner) {
  Server server({"--match-ms", "100", "--game-seconds", "600"});
  ASSERT_TRUE(server.Up());
  Client a(server.Game());
  ASSERT_EQ(a.Present(server.Ticket("alice", "a1")), 0);
  a.Send(net::EnterRoom{5});
  EXPECT_EQ(a.WaitFor<net::EnterRoomModeResult>().result, 0);
  a.WaitFor<net::OnlineCounts>();
  a.Send(MatchRequest(1, 1, 0, 2000000000));
  EXPECT_EQ(NextStateOf(a, "alice").state, 6);
  EXPECT_EQ(a.WaitFor<net::LaunchMatchedGame>().gameId, 1);
  EXPECT_EQ(a.Expect<net::AutoMatchToClient>().gameId, 1);
  const auto first = a.Expect<net::UserStateChange>();
  const auto second = a.Expect<net::UserStateChange>();
  EXPECT_EQ(first.account.Str(), "alice");
  EXPECT_EQ(first.state, 2);
  EXPECT_EQ(second.state, 2);
  EXPECT_EQ(second.tableNumber, first.tableNumber);
}
