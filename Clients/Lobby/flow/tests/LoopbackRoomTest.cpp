// The room against the dev server (a native child process) over POSIX sockets: a login
// on its lobby role gives the ticket, then the room machine enters a room of its game
// role, sits down, gets ready and starts the game client when the table's game begins;
// a dropped connection is answered with the reconnect question and Yes enters again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "LoopbackNetwork.h"
#include "RoomFakes.h"

namespace {

using testkit::ChildProcess;

struct Servers {
  uint16_t lobby = 0;
  uint16_t game = 0;
};

// The dev server with its lobby listener and the game server of 斗地主 (game 1, which
// the lobby dials on 7101), both on free ports.
Servers Start(ChildProcess& server, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--lobby", "0",        "--shop", "off",          "--game",
                                   "0:1",     "--data",   DEMO_DATA, "--max-seconds", "120",
                                   "--log",   server.PathFor("log")};
  args.insert(args.end(), extra.begin(), extra.end());
  Servers s;
  if (!server.Start(DEVSERVER_BIN, args)) return s;
  auto ports = server.WaitListening(2);
  s.lobby = ports.count("lobby") ? ports["lobby"] : 0;
  s.game = ports.count("game") ? ports["game"] : 0;
  return s;
}

std::string Log(ChildProcess& server) {
  std::ifstream in(server.PathFor("log"));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A lobby: the login and the room over one loopback network, as the main window routes
// the main connection to the flow that holds it.
class Lobby {
 public:
  explicit Lobby(const Servers& servers) : network(servers.lobby) {
    network.MapPort(7101, servers.game);
    network.SetMessageLoop([this] {
      while (loginPorts.boxesPosted || roomPorts.boxesPosted) {
        loginPorts.boxesPosted = roomPorts.boxesPosted = false;
        login.ShowQueuedBoxes();
        room.ShowQueuedBoxes();
      }
    });
  }

  bool LogIn() {
    network.Attach(&login);
    login.SetCredentials("demo", "demo123", false);
    login.StartLogin("127.0.0.1", 1);
    network.RunUntil([&] { return login.MyUser().has_value() && login.Mode() == 0; }, testkit::kGuardMs);
    if (!login.MyUser()) return false;
    roomPorts.own = *login.MyUser();
    network.Attach(&room);
    return true;
  }
  bool Run(const std::function<bool()>& done) { return network.RunUntil(done, testkit::kGuardMs); }
  // A table of generated players waiting for one more, else any free seat.
  void SitWhereAGameCanStart() {
    const flow::RoomState& state = room.State();
    uint16_t best = 0;
    size_t bestTaken = 0;
    for (uint16_t n = 1; n <= state.TableCount(); ++n) {
      const flow::TableRecord* t = state.Table(n);
      size_t taken = 0;
      for (uint32_t id : t->seats) taken += id != 0;
      if (t->locked || t->playing || taken == t->seats.size()) continue;
      if (!best || taken > bestTaken) {
        best = n;
        bestTaken = taken;
      }
    }
    const flow::TableRecord* t = state.Table(best);
    ASSERT_NE(t, nullptr);
    for (uint16_t seat = 0; seat < t->seats.size(); ++seat) {
      if (t->seats[seat] == 0) {
        room.SeatAction(flow::SeatKind::kSitDown, best, seat, "");
        return;
      }
    }
  }
  const flow::RoomUser* Own() const { return room.State().Find(flow::RoomState::kOwnLocalId); }

  flowtest::LoopbackNetwork network;
  flowtest::FakePorts loginPorts;
  flow::LoginFlow login{{network, loginPorts, loginPorts}};
  flowtest::RoomFakePorts roomPorts;
  flow::RoomFlow room{{network, roomPorts, roomPorts, roomPorts, roomPorts, roomPorts.rooms, roomPorts.onlineCounts}};
};

TEST(LoopbackRoom, EnterSitGetReadyAndTheGameClientStarts) {
  ChildProcess server;
  const Servers servers = Start(server, {"--crowd", "20", "--game-seconds", "2"});
  ASSERT_NE(servers.game, 0) << server.Stderr();
  Lobby lobby(servers);
  ASSERT_TRUE(lobby.LogIn());
  // No limits on the partners: any waiting table will do.
  lobby.roomPorts.seatRules = {};
  lobby.roomPorts.partnerLimits = {};

  lobby.room.RequestRoom(1, 1, 1);
  ASSERT_TRUE(lobby.Run([&] { return lobby.room.InRoom(); })) << Log(server);
  EXPECT_EQ(lobby.room.State().UserCount(), 21u);  // the crowd and the own user
  ASSERT_NE(lobby.Own(), nullptr);
  EXPECT_EQ(lobby.Own()->info.account.Str(), "demo");
  EXPECT_EQ(lobby.roomPorts.rooms.Find(1, 1, 1)->playerCount, 21);
  EXPECT_TRUE(lobby.roomPorts.Has("box:房间提示消息:欢迎来到斗地主新手房!请文明游戏,祝您好运!:0x30"));

  lobby.SitWhereAGameCanStart();
  ASSERT_TRUE(lobby.Run([&] { return lobby.Own()->info.state == flow::kStateSeated; })) << Log(server);
  lobby.room.SeatAction(flow::SeatKind::kReady, lobby.Own()->seatedTable, lobby.Own()->seatedSeat, "");
  ASSERT_TRUE(lobby.Run([&] { return !lobby.roomPorts.starts.empty(); })) << Log(server);
  const auto& start = lobby.roomPorts.starts[0];
  EXPECT_EQ(start.program, "C:\\Qorvix\\ddz\\ddz.exe");
  EXPECT_EQ(start.commandLine, "  127.0.0.1/7101/" + flow::TicketText(lobby.roomPorts.own.ticket));
  // The game is played and ends: the own user is seated again.
  ASSERT_TRUE(lobby.Run([&] { return lobby.Own()->info.state == flow::kStatePlaying; }));
  ASSERT_TRUE(lobby.Run([&] { return lobby.Own()->info.state == flow::kStateSeated; }));
  EXPECT_NE(Log(server).find("c->s 11117"), std::string::npos);
}

TEST(LoopbackRoom, ADroppedConnectionAsksAndYesEntersTheSameRoomAgain) {
  ChildProcess server;
  const Servers servers = Start(server, {"--crowd", "3", "--drop-in-room", "1"});
  ASSERT_NE(servers.game, 0) << server.Stderr();
  Lobby lobby(servers);
  ASSERT_TRUE(lobby.LogIn());
  lobby.roomPorts.answer = flow::box::kAnswerYes;
  lobby.room.RequestRoom(1, 1, 2);
  ASSERT_TRUE(lobby.Run([&] { return lobby.room.InRoom(); })) << Log(server);
  ASSERT_TRUE(lobby.Run([&] { return lobby.roomPorts.Has("box:提示:连接被服务器断开,是否现在重连?:0x24"); }));
  ASSERT_TRUE(lobby.Run([&] { return lobby.room.InRoom(); })) << Log(server);
  EXPECT_EQ(lobby.room.Current().roomNumber, 2);
  const std::string log = Log(server);
  size_t entries = 0;
  for (size_t at = log.find("c->s 11107"); at != std::string::npos; at = log.find("c->s 11107", at + 1)) ++entries;
  EXPECT_EQ(entries, 2u);
}

}  // namespace
