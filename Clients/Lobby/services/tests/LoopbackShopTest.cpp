// The bank and the rankings against the dev server (a native child process) over POSIX
// sockets: a login on its lobby role gives the ticket, then every bank operation goes to
// its shop role, each refusal switch gives its box, a close mid-request ends the
// operation, and in a room of a game with the bank flag the bank takes the room
// connection instead.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <filesystem>

#include "Bank.h"
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "ItemBagFlow.h"
#include "LoopbackNetwork.h"
#include "Rankings.h"
#include "RoomFakes.h"
#include "ServiceFakes.h"
#include "Tournaments.h"

namespace {

using services::BankFlow;
using services::BankOperation;
using testkit::ChildProcess;

struct Ports {
  uint16_t lobby = 0, shop = 0, game = 0;
};

// The dev server with its lobby, shop and the game server of 斗地主 (game 1, bank flag
// on) on free ports; the bank's file in the child's folder.
Ports Start(ChildProcess& server, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--lobby", "0",         "--shop", "0",       "--game",
                                   "0:1",     "--data",    DEMO_DATA, "--crowd", "3",
                                   "--max-seconds", "120", "--log",  server.PathFor("log")};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("--bank-file");
  args.push_back(server.PathFor("bank.txt"));
  Ports p;
  if (!server.Start(DEVSERVER_BIN, args)) return p;
  auto ports = server.WaitListening(3);
  p.lobby = ports.count("lobby") ? ports["lobby"] : 0;
  p.shop = ports.count("shop") ? ports["shop"] : 0;
  p.game = ports.count("game") ? ports["game"] : 0;
  return p;
}

std::string Log(ChildProcess& server) { return testkit::ReadFile(server.PathFor("log")); }

size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A logged-in lobby with a bank dialog's machine and the room, over one loopback network.
class Lobby {
 public:
  explicit Lobby(const Ports& p) : network(p.lobby) {
    network.MapPort(7021, p.shop);
    network.MapPort(7101, p.game);
    network.SetMessageLoop([this] {
      while (loginPorts.boxesPosted || roomPorts.boxesPosted || ui.boxesPosted) {
        loginPorts.boxesPosted = roomPorts.boxesPosted = ui.boxesPosted = false;
        login.ShowQueuedBoxes();
        room.ShowQueuedBoxes();
        bank.Service().ShowQueuedBoxes();
        rankings.Service().ShowQueuedBoxes();
        tournaments.Service().ShowQueuedBoxes();
      }
    });
  }
  bool LogIn() {
    network.Attach(&login);
    login.SetCredentials("demo", "demo123", false);
    login.StartLogin("127.0.0.1", 1);
    network.RunUntil([&] { return login.MyUser().has_value() && login.Mode() == 0; }, testkit::kGuardMs);
    if (!login.MyUser()) return false;
    ui.ticket = login.MyUser()->ticket;
    roomPorts.own = *login.MyUser();
    network.Attach(&room);
    network.AttachService(&bank.Service());
    return true;
  }
  bool Run(const std::function<bool()>& done) { return network.RunUntil(done, testkit::kGuardMs); }
  // Runs an operation and waits for its end.
  bool Do(BankOperation operation, int64_t amount, const std::string& password = "", const std::string& target = "") {
    if (!bank.Run(operation, amount, password, target)) return false;
    return Run([&] { return !bank.Busy(); });
  }
  bool Shown(const std::string& box) const { return ui.Has(box); }

  flowtest::LoopbackNetwork network;
  flowtest::FakePorts loginPorts;
  flow::LoginFlow login{{network, loginPorts, loginPorts}};
  flowtest::RoomFakePorts roomPorts;
  flow::RoomFlow room{{network, roomPorts, roomPorts, roomPorts, roomPorts, roomPorts.rooms, roomPorts.onlineCounts}};
  // The dialogs' ports; the service slot is the network's.
  servicetest::ServiceFakePorts ui;
  BankFlow bank{{network, ui}, ui};
  services::RankingCache cache;
  std::vector<services::RankingRow> ranked;
  int fills = 0;
  services::RankingFlow rankings{{network, ui}, cache, [this](const std::vector<services::RankingRow>& rows) {
                                   ranked = rows;
                                   ++fills;
                                 }};
  struct TournamentRows final : services::TournamentPort {
    void TournamentAdded(size_t, const services::TournamentRow& row) override { rows.push_back(row); }
    std::string SignUpAccount() override { return "demo"; }
    std::vector<services::TournamentRow> rows;
  } tournamentRows;
  services::TournamentFlow tournaments{{network, ui}, tournamentRows};
  // Signs up for row index and waits for the result.
  bool SignUp(size_t index, services::PostalDetails details = {}) {
    if (tournaments.SignUp(index, std::move(details)) != services::TournamentFlow::SignUpStart::kSent) return false;
    return Run([&] { return !tournaments.Service().Busy(); });
  }
};

TEST(LoopbackShop, EveryBankOperationAndTheRankings) {
  ChildProcess server;
  const Ports ports = Start(server, {});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.LogIn());

  lobby.bank.Open();
  ASSERT_TRUE(lobby.Run([&] { return lobby.bank.Deposit().has_value(); })) << Log(server);
  EXPECT_EQ(lobby.bank.Silver(), 1250000);
  EXPECT_EQ(lobby.bank.Deposit(), 500000);
  EXPECT_FALSE(lobby.bank.PasswordSet());

  ASSERT_TRUE(lobby.Do(BankOperation::kDeposit, 250000));
  EXPECT_TRUE(lobby.Shown("box:存款:存款成功!:0x40"));
  EXPECT_EQ(lobby.bank.Silver(), 1000000);
  EXPECT_EQ(lobby.bank.Deposit(), 750000);

  ASSERT_TRUE(lobby.Do(BankOperation::kSetPassword, 0, "pw1"));
  EXPECT_TRUE(lobby.bank.PasswordSet());
  ASSERT_TRUE(lobby.Do(BankOperation::kWithdraw, 100, "wrong"));
  EXPECT_TRUE(lobby.Shown("box:取款:对不起,取款密码错误!:0x40"));
  EXPECT_EQ(lobby.bank.Deposit(), 750000);
  ASSERT_TRUE(lobby.Do(BankOperation::kWithdraw, 100, "pw1"));
  EXPECT_EQ(lobby.bank.Deposit(), 749900);
  // 1000 and its fee of 10 leave the deposit; the silver carried stays.
  ASSERT_TRUE(lobby.Do(BankOperation::kTransfer, 1000, "pw1", "guest"));
  EXPECT_TRUE(lobby.Shown("box:转帐:转帐成功!:0x40"));
  EXPECT_EQ(lobby.bank.Deposit(), 748890);
  EXPECT_EQ(lobby.bank.Silver(), 1000100);
  ASSERT_TRUE(lobby.Do(BankOperation::kTransfer, 1000, "pw1", "nobody"));
  EXPECT_TRUE(lobby.Shown("box:转帐:对方帐号不存在!:0x40"));

  ASSERT_TRUE(lobby.Do(BankOperation::kStatement, 0));
  lobby.network.RunMessageLoop();
  ASSERT_EQ(lobby.ui.statements.size(), 1u);
  const auto& rows = lobby.ui.statements[0];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, "转出");
  EXPECT_EQ(rows[0].otherAccount, "guest");
  EXPECT_EQ(rows[0].amount, "1000");
  EXPECT_EQ(rows[1].kind, "系统存入");
  EXPECT_EQ(rows[1].amount, "500000(50万)");

  ASSERT_TRUE(lobby.Do(BankOperation::kDeletePassword, 0, "pw1"));
  EXPECT_TRUE(lobby.Shown("box:银行:删除银行密码成功!:0x40"));
  EXPECT_FALSE(lobby.bank.PasswordSet());

  // Rankings: one request per game for the life of the cache.
  lobby.network.AttachService(&lobby.rankings.Service());
  lobby.rankings.Show(1);
  ASSERT_TRUE(lobby.Run([&] { return lobby.fills == 1; })) << Log(server);
  ASSERT_EQ(lobby.ranked.size(), 10u);
  EXPECT_EQ(lobby.ranked[0].place, "第1名");
  EXPECT_EQ(lobby.ranked[0].account, "g1p1");
  lobby.rankings.Show(1);
  EXPECT_EQ(lobby.fills, 2);

  const std::string log = Log(server);
  EXPECT_EQ(Occurrences(log, "c->s 13038"), 1u);
  // The bank password's digest never reaches the server's log.
  EXPECT_EQ(log.find(services::PasswordDigest("pw1")), std::string::npos);
  EXPECT_NE(log.find("passwordDigest=***"), std::string::npos);
}

TEST(LoopbackShop, EachRefusalSwitchGivesItsBox) {
  struct Case {
    std::vector<std::string> args;
    BankOperation operation;  // after the first query (kQuery: the first query itself)
    const char* box;
    bool closesBank;
  };
  const Case cases[] = {
      {{"--bank-query-result", "2"}, BankOperation::kQuery, "box:银行:对不起,您正在游戏中,获取银行信息失败!:0x40", true},
      {{"--bank-result", "3"}, BankOperation::kDeposit, "box:存款:对不起,后台网络忙,存款失败!:0x40", false},
      {{"--bank-password-result", "2"}, BankOperation::kSetPassword, "box:银行:对不起,后台网络忙,操作失败!:0x40", false},
      // A close mid-request: the first query ends silently, the next operation with a box.
      {{"--shop-fault", "close"}, BankOperation::kDeposit, "box:提示:连接被中断!:0x40", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ChildProcess server;
    const Ports ports = Start(server, c.args);
    ASSERT_NE(ports.shop, 0) << server.Stderr();
    Lobby lobby(ports);
    ASSERT_TRUE(lobby.LogIn());
    lobby.bank.Open();
    ASSERT_TRUE(lobby.Run([&] { return !lobby.bank.Busy(); })) << Log(server);
    if (c.operation != BankOperation::kQuery) {
      ASSERT_TRUE(lobby.Do(c.operation, 10, "pw"));
    }
    lobby.network.RunMessageLoop();
    EXPECT_TRUE(lobby.Shown(c.box)) << Log(server);
    EXPECT_EQ(lobby.ui.Has("close-bank"), c.closesBank);
    EXPECT_EQ(lobby.network.ServiceConnection(), nullptr);
  }
}

TEST(LoopbackShop, InAGameRoomTheBankTakesTheRoomConnection) {
  ChildProcess server;
  const Ports ports = Start(server, {});
  ASSERT_NE(ports.game, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.LogIn());
  lobby.room.RequestRoom(1, 1, 1);
  ASSERT_TRUE(lobby.Run([&] { return lobby.room.InRoom(); })) << Log(server);
  // The main window hands the bank its 11123 and the rest to the room.
  lobby.network.SetTarget({[&](int r) { lobby.room.OnConnect(r); }, [&](int e) { lobby.room.OnClose(e); },
                           [&](uint16_t code, const uint8_t* b, size_t n) {
                             if (code == net::RoomBankReply::kCode) {
                               lobby.bank.OnRoomReply(b, n);
                             } else {
                               lobby.room.OnPacket(code, b, n);
                             }
                           }});
  lobby.ui.inGame = true;
  lobby.ui.room.reset();
  struct MainConnection : flow::Connection {
    explicit MainConnection(flowtest::LoopbackNetwork& n) : network(n) {}
    flowtest::LoopbackNetwork& network;
    flow::Connection& Main() { return *network.MainConnection(); }
    bool Create() override { return true; }
    bool Connect(const std::string&, uint16_t) override { return false; }
    bool Send(const uint8_t* f, size_t n) override { return Main().Send(f, n); }
    net::LinkCipher* Cipher() override { return Main().Cipher(); }
    void EnableCipher() override {}
    void SetCipherSeeds(uint32_t, uint32_t, uint32_t) override {}
    int LastError() const override { return 0; }
  };
  // The room connection as the main window gives it: the main connection in mode 2.
  lobby.ui.room = std::make_unique<MainConnection>(lobby.network);
  lobby.bank.Open();
  ASSERT_TRUE(lobby.Run([&] { return lobby.bank.Deposit().has_value(); })) << Log(server);
  EXPECT_EQ(lobby.bank.Deposit(), 500000);
  ASSERT_TRUE(lobby.Do(BankOperation::kDeposit, 1000));
  lobby.network.RunMessageLoop();
  EXPECT_TRUE(lobby.Shown("box:存款:存款成功!:0x40"));
  EXPECT_EQ(lobby.bank.Deposit(), 501000);
  EXPECT_EQ(lobby.bank.Silver(), 1249000);
  const std::string log = Log(server);
  EXPECT_EQ(Occurrences(log, "c->s 11122"), 2u);
  EXPECT_EQ(log.find("c->s 13031"), std::string::npos) << "no shop request on the in-game route";
}

// The item bag: "刷新" asks the shop for the account's items (13123), stores them in a copy
// of the delivered mvcc.db and lists them with their names; an item used in the room
// comes back as the room's item-use line only while the shop says it is owned, and the
// next list has one piece fewer.
TEST(LoopbackShop, TheItemBagAndItsUseInTheRoom) {
  ChildProcess server;
  const Ports ports = Start(server, {});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.LogIn());
  const std::string path = server.PathFor("mvcc.db");
  std::filesystem::copy_file(BUILT_ITEM_DB, path);
  services::ItemDatabase database(path);
  services::ItemBag bag(database);
  int refills = 0;
  services::ItemBagFlow items({lobby.network, lobby.ui}, bag, "demo", [&] { ++refills; });
  lobby.network.AttachService(&items.Service());
  items.Open();
  EXPECT_EQ(refills, 1);
  EXPECT_TRUE(bag.Entries().empty());

  auto rows = [&] {
    std::string s;
    for (const services::ItemBagRow& r : services::ItemBagRows(bag)) s += std::to_string(r.itemId) + ":" + r.name + "x" + r.count + " ";
    return s;
  };
  ASSERT_TRUE(items.Refresh());
  ASSERT_TRUE(lobby.Run([&] { return refills == 2; })) << Log(server);
  EXPECT_EQ(rows(), "1:小喇叭x5 3:鲜花x3 4:鸡蛋x2 6:护身符x1 7:双倍积分卡x2 12:会员卡x1 13:礼花x4 ");
  EXPECT_EQ(bag.Entries()[5].durability, 30);
  EXPECT_EQ(bag.Entries()[5].lockState, 1);
  EXPECT_EQ(lobby.network.ServiceConnection(), nullptr);
  EXPECT_EQ(items.UseText(3), std::optional<std::string>("/use 3"));
  EXPECT_FALSE(items.UseText(2).has_value());

  // In the room: item 3 is used once; item 2, which demo does not own, is dropped.
  lobby.room.RequestRoom(1, 1, 1);
  ASSERT_TRUE(lobby.Run([&] { return lobby.room.InRoom(); })) << Log(server);
  ASSERT_TRUE(lobby.room.SendChat(net::ChatMessage::kRoom, "", "/use 2"));
  ASSERT_TRUE(lobby.room.SendChat(net::ChatMessage::kRoom, "", "/use 3"));
  ASSERT_TRUE(lobby.Run([&] { return lobby.roomPorts.Has("chat-record:2:0:demo::/use 3"); })) << Log(server);
  EXPECT_FALSE(lobby.roomPorts.Has("chat-record:2:0:demo::/use 2"));
  ASSERT_TRUE(bag.UseOne("demo", 3).has_value());

  ASSERT_TRUE(items.Refresh());
  ASSERT_TRUE(lobby.Run([&] { return refills == 3; })) << Log(server);
  EXPECT_EQ(rows(), "1:小喇叭x5 3:鲜花x2 4:鸡蛋x2 6:护身符x1 7:双倍积分卡x2 12:会员卡x1 13:礼花x4 ");
  EXPECT_NE(Log(server).find("which the sender does not own: dropped"), std::string::npos);
}

// A forced item list: what the lobby keeps of it.
TEST(LoopbackShop, TheItemListAsTheShopWritesIt) {
  struct Case {
    const char* list;
    const char* rows;
  };
  const Case cases[] = {
      {"12,a,b,3,100,0;5,x,y,1;x,a,b,1,0,0;3,a,b,-2,0,0", "12:会员卡x3 "},
      // Blanks before a record go; one inside a record ends it (4 is skipped).
      {" 3,,,2,0,0;3,,,1,0,0; 99,,,1,0,0;4 ,,,1,0,0", "3:鲜花x3 99:x1 "},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ChildProcess server;
    const Ports ports = Start(server, {"--item-list", c.list});
    ASSERT_NE(ports.shop, 0) << server.Stderr();
    Lobby lobby(ports);
    ASSERT_TRUE(lobby.LogIn());
    const std::string path = server.PathFor("mvcc.db");
    std::filesystem::copy_file(BUILT_ITEM_DB, path);
    services::ItemDatabase database(path);
    services::ItemBag bag(database);
    bag.Add(services::BagEntry{});  // a refresh starts from an empty bag
    int refills = 0;
    services::ItemBagFlow items({lobby.network, lobby.ui}, bag, "demo", [&] { ++refills; });
    lobby.network.AttachService(&items.Service());
    ASSERT_TRUE(items.Refresh());
    ASSERT_TRUE(lobby.Run([&] { return refills == 1; })) << Log(server);
    std::string got;
    for (const services::ItemBagRow& r : services::ItemBagRows(bag)) got += std::to_string(r.itemId) + ":" + r.name + "x" + r.count + " ";
    EXPECT_EQ(got, c.rows);
  }
}

// A shop server that closes on the request: "连接被中断!", and the bag and its rows stay.
TEST(LoopbackShop, AFailedRefreshKeepsTheBag) {
  ChildProcess server;
  const Ports ports = Start(server, {"--shop-fault", "close"});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.LogIn());
  const std::string path = server.PathFor("mvcc.db");
  std::filesystem::copy_file(BUILT_ITEM_DB, path);
  services::ItemDatabase database(path);
  services::ItemBag bag(database);
  services::BagEntry flowers;
  flowers.itemId = 3;
  flowers.count = 2;
  bag.Add(flowers);
  ASSERT_TRUE(bag.Save("demo"));
  int refills = 0;
  services::ItemBagFlow items({lobby.network, lobby.ui}, bag, "demo", [&] { ++refills; });
  lobby.network.AttachService(&items.Service());
  items.Open();
  ASSERT_TRUE(items.Refresh());
  ASSERT_TRUE(lobby.Run([&] { return !items.Service().Busy(); })) << Log(server);
  items.Service().ShowQueuedBoxes();
  EXPECT_TRUE(lobby.Shown("box:提示:连接被中断!:0x40"));
  EXPECT_EQ(refills, 1);
  ASSERT_EQ(bag.Entries().size(), 1u);
  EXPECT_EQ(bag.Entries()[0].name, "鲜花");
  EXPECT_EQ(bag.Entries()[0].count, 2);
  services::ItemBag stored(database);
  ASSERT_TRUE(stored.Load("demo"));
  ASSERT_EQ(stored.Entries().size(), 1u);
  EXPECT_EQ(stored.Entries()[0].count, 2);
}

}  // namespace

namespace {

TEST(LoopbackShop, ATooOldLobbyStartsTheUpdaterAndASilentServerTimesOut) {
  {
    ChildProcess server;
    const Ports ports = Start(server, {"--refuse-version"});
    ASSERT_NE(ports.shop, 0) << server.Stderr();
    Lobby lobby(ports);
    lobby.network.AttachService(&lobby.bank.Service());
    // The version check comes before any ticket is looked at: no login needed.
    lobby.bank.Open();
    ASSERT_TRUE(lobby.Run([&] { return !lobby.bank.Busy(); })) << Log(server);
    lobby.network.RunMessageLoop();
    EXPECT_TRUE(lobby.Shown("box:提示:对不起,大厅版本过低,请升级:0x10"));
    EXPECT_TRUE(lobby.Shown("updater:-i SetupQorvix.exe"));
    EXPECT_EQ(lobby.network.ServiceConnection(), nullptr);
  }
  ChildProcess server;
  const Ports ports = Start(server, {"--shop-fault", "silent"});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.LogIn());
  lobby.bank.Open();
  // The query is in and will never be answered; the injected clock runs out its wait.
  ASSERT_TRUE(lobby.Run([&] { return Log(server).find("not answering") != std::string::npos; })) << Log(server);
  EXPECT_TRUE(lobby.bank.Busy());
  lobby.ui.now += flow::ServiceFlow::kQuietTimeoutMs;
  lobby.bank.OnTick();
  EXPECT_FALSE(lobby.bank.Busy());
  EXPECT_EQ(lobby.network.ServiceConnection(), nullptr);
  EXPECT_FALSE(lobby.bank.Deposit().has_value()) << "balances stay unknown";
  lobby.network.RunMessageLoop();
  EXPECT_FALSE(lobby.Shown("box:提示:连接被中断!:0x40")) << "the first query is quiet";
}

}  // namespace

namespace {

// The tournaments on one connection that stays: the demo calendar's five rows, sign-ups
// by the default rules (a postal one without details refused, the first sign-up taken, a
// second one refused), then every sign-up forced to one result.
TEST(LoopbackShop, TournamentListAndSignUps) {
  ChildProcess server;
  const Ports ports = Start(server, {});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.LogIn());
  lobby.network.AttachService(&lobby.tournaments.Service());
  ASSERT_EQ(lobby.tournaments.Open(), flow::ServiceFlow::OpenResult::kStarted);
  ASSERT_TRUE(lobby.Run([&] { return lobby.tournamentRows.rows.size() == 5; })) << Log(server);
  EXPECT_EQ(lobby.tournamentRows.rows[0].name, "麦沃象棋年度公开赛");
  EXPECT_EQ(lobby.tournamentRows.rows[0].fee, "免费");
  EXPECT_EQ(lobby.tournamentRows.rows[1].matchTime, "每天23:59");
  EXPECT_EQ(lobby.tournamentRows.rows[2].signUpStart, "每周六");
  EXPECT_EQ(lobby.tournamentRows.rows[2].fee, "银子5000两");
  EXPECT_EQ(lobby.tournaments.Records()[4].prizeCount, 5);
  EXPECT_EQ(lobby.tournaments.Records()[3].page.Str(), "");

  ASSERT_TRUE(lobby.SignUp(0));
  EXPECT_TRUE(lobby.Shown("box:报名:不满足报名条件!:0x10"));
  ASSERT_TRUE(lobby.SignUp(0, {"13800000000", "北京市海淀区"}));
  EXPECT_TRUE(lobby.Shown("box:报名:报名成功!:0x40"));
  ASSERT_TRUE(lobby.SignUp(0, {"13800000000", "北京市海淀区"}));
  EXPECT_TRUE(lobby.Shown("box:报名:已经报名了!:0x40"));
  ASSERT_TRUE(lobby.SignUp(1));
  EXPECT_EQ(lobby.ui.Count("box:报名:报名成功!:0x40"), 2u);
  const std::string log = Log(server);
  EXPECT_EQ(Occurrences(log, "c->s 13040"), 1u);
  EXPECT_EQ(Occurrences(log, "c->s 13042"), 4u);
  // The details never reach the server's log.
  EXPECT_EQ(log.find("13800000000"), std::string::npos);
  lobby.tournaments.Service().OnDialogDestroyed();

  ChildProcess forced;
  const Ports other = Start(forced, {"--signup-result", "-20"});
  ASSERT_NE(other.shop, 0) << forced.Stderr();
  Lobby second(other);
  ASSERT_TRUE(second.LogIn());
  second.network.AttachService(&second.tournaments.Service());
  second.tournaments.Open();
  ASSERT_TRUE(second.Run([&] { return second.tournamentRows.rows.size() == 5; })) << Log(forced);
  ASSERT_TRUE(second.SignUp(1));
  EXPECT_TRUE(second.Shown("box:报名:没有这个比赛!:0x10"));
}

}  // namespace
