// The login against the real dev server, as a separate process on 127.0.0.1: the link
// cipher, the demo accounts, the catalogue download into a temporary program folder, the
// reload of what was written, and the server's deliberate faults.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "FakePorts.h"
#include "GameCatalogue.h"
#include "LoopbackNetwork.h"
#include "ProgramFiles.h"

namespace {

namespace fs = std::filesystem;
using testkit::ChildProcess;

// A program folder of its own, removed afterwards.
class ProgramDir {
 public:
  ProgramDir() {
    char pattern[] = "/tmp/qorvix-login-XXXXXX";
    path_ = mkdtemp(pattern);
    path_ += "/";
  }
  ~ProgramDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The recording ports with the program files on disk.
class DiskPorts : public flowtest::FakePorts {
 public:
  explicit DiskPorts(std::string dir) : dir_(std::move(dir)) {}
  std::string ProgramDir() override { return dir_; }
  uint32_t FileCrc32(const std::string& name) override { return flow::FileCrc32AtPath(dir_ + name); }
  flow::WriteResult WriteProgramFile(const std::string& name, const uint8_t* data, size_t size) override {
    ++writes[name];
    Note("write:" + name);
    return flow::WriteFileReplacing(dir_, name, data, size);
  }

 private:
  std::string dir_;
};

// The dev server with only its lobby listener, on a free port.
uint16_t StartLobby(ChildProcess& server, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--lobby", "0", "--shop", "off", "--data", DEMO_DATA,
                                   "--max-seconds", "120", "--log", server.PathFor("log")};
  args.insert(args.end(), extra.begin(), extra.end());
  if (!server.Start(DEVSERVER_BIN, args)) return 0;
  auto ports = server.WaitListening(1);
  return ports.count("lobby") ? ports["lobby"] : 0;
}

// The demo catalogue files, as the server reads them.
std::vector<std::string> DemoFiles() {
  std::vector<std::string> out;
  const fs::path root = fs::path(DEMO_DATA) / "catalogue";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).generic_string());
  }
  return out;
}

struct Session {
  explicit Session(uint16_t port, const std::string& dir) : network(port), ports(dir), flow({network, ports, ports}) {
    network.Attach(&flow);
    ports.flow = &flow;
  }
  // Runs until the login ends one way or another: the catalogue reload or the login dialog
  // is asked for, the updater starts, or nothing is left to wait for.
  bool Run() {
    return network.RunUntil(
        [&] {
          for (const std::string& t : ports.trace) {
            if (t.rfind("post:1527:", 0) == 0 || t == "post:1528:0:0" || t.rfind("updater:", 0) == 0) return true;
          }
          return false;
        },
        testkit::kGuardMs);
  }
  flowtest::LoopbackNetwork network;
  DiskPorts ports;
  flow::LoginFlow flow;
};

TEST(LoopbackLogin, DemoLoginDownloadsTheCatalogueAndAReloadReadsIt) {
  ChildProcess server;
  // Small chunks and everything compressed: files arrive in several compressed chunks.
  const uint16_t port = StartLobby(server, {"--chunk-size", "1000", "--compress-above", "0"});
  ASSERT_NE(port, 0) << server.Stderr();
  ProgramDir dir;

  Session first(port, dir.Path());
  first.flow.SetCredentials("demo", "demo123", false);
  first.flow.StartLogin("127.0.0.1", 1);
  ASSERT_TRUE(first.Run()) << testing::PrintToString(first.ports.trace);
  EXPECT_TRUE(first.ports.Has("post:1527:3:1")) << testing::PrintToString(first.ports.trace);
  EXPECT_TRUE(first.ports.Has("save:demo::default"));
  EXPECT_TRUE(first.ports.Has("last-server:127.0.0.1"));
  EXPECT_EQ(first.flow.Mode(), 0);
  EXPECT_EQ(first.network.MainConnection(), nullptr);
  ASSERT_TRUE(first.flow.MyUser().has_value());
  EXPECT_EQ(first.flow.MyUser()->reply.nickname.Str(), "演示玩家");
  EXPECT_EQ(first.flow.MyUser()->reply.userId, 10001u);
  EXPECT_EQ(first.flow.MyUser()->memberLevel, 1);
  ASSERT_TRUE(first.flow.RememberedRoom().has_value());
  EXPECT_EQ(first.flow.RememberedRoom()->gameId, 1);
  EXPECT_EQ(first.ports.counts.size(), 5u) << "one 104 per demo game";
  bool timed = false;
  for (const std::string& t : first.ports.trace) timed |= t.rfind("time:", 0) == 0;
  EXPECT_TRUE(timed);

  // Every catalogue file was written once and equals the server's.
  const std::vector<std::string> files = DemoFiles();
  ASSERT_GE(files.size(), 6u);
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(first.ports.writes[name], 1);
    EXPECT_EQ(flow::FileCrc32AtPath(dir.Path() + name),
              flow::FileCrc32AtPath(std::string(DEMO_DATA) + "/catalogue/" + name));
  }

  // The catalogue reload of message 1527 reads what was written.
  catalogue::GameCatalogue loaded;
  ASSERT_TRUE(loaded.LoadCatalogue(dir.Path() + "mavogame.dat", false));
  ASSERT_TRUE(loaded.LoadGameListLayout(dir.Path() + "gamelist.dat"));
  ASSERT_TRUE(loaded.LoadAdvertisements(dir.Path() + "ad/ad.xml"));
  EXPECT_EQ(loaded.GridName(), "麦沃游戏(演示)");
  ASSERT_EQ(loaded.LoginServers().size(), 3u);
  EXPECT_EQ(loaded.LoginServers()[2].ip, "127.0.0.2");
  ASSERT_NE(loaded.FindGame(4), nullptr);
  EXPECT_EQ(loaded.FindGame(4)->sitnumber, -1);
  ASSERT_NE(loaded.AdImages("login"), nullptr);
  for (const auto& image : *loaded.AdImages("login")) EXPECT_TRUE(fs::exists(dir.Path() + "ad/" + image.img));

  // A second login with the list from the catalogue, starting at the entry that refuses:
  // the next entry answers, and nothing needs downloading.
  Session second(port, dir.Path());
  for (const auto& s : loaded.LoginServers()) second.ports.servers.push_back({s.id, s.name, s.ip});
  second.flow.SetCredentials("demo", "demo123", true);
  second.flow.StartLogin("127.0.0.2", 3);
  ASSERT_TRUE(second.Run()) << testing::PrintToString(second.ports.trace);
  EXPECT_EQ(second.network.Hosts(), (std::vector<std::string>{"127.0.0.2", "127.0.0.1"}));
  EXPECT_TRUE(second.ports.Has("post:1527:0:1"));
  EXPECT_TRUE(second.ports.writes.empty());
  EXPECT_TRUE(second.ports.Has("save:demo:demo123:default"));
  EXPECT_EQ(second.flow.CurrentArea(), 1);

  EXPECT_EQ(server.Stop(), 0);
  const std::string log = testkit::ReadFile(server.PathFor("log"));
  EXPECT_NE(log.find("c->s 10012 LoginRequest"), std::string::npos);
  EXPECT_EQ(log.find("demo123"), std::string::npos) << "the password never reaches the log";
}

TEST(LoopbackLogin, RefusalsAndFaultsOfTheServer) {
  struct Case {
    const char* name;
    std::vector<std::string> serverArgs;
    const char* account;
    const char* password;
    const char* expected;  // a trace line
    bool anyFileOutside;
  } cases[] = {
      {"wrong password", {}, "demo", "nope", "box:登陆失败:您所输入密码不正确!:0x40", false},
      {"unknown account", {}, "nobody", "x", "box:登陆失败:帐号不存在,请注册!:0x40", false},
      {"account with a text", {}, "expired", "x", "box:登陆失败:您的帐号已过期,请联系客服!:0x40", false},
      {"locked account", {}, "locked", "x", "box:登陆失败:该帐号被保护密码锁定,是否现在解除锁定?:0x24", false},
      {"every login refused", {"--login-result", "8"}, "demo", "demo123", "box:登陆失败:后台服务器忙,请稍候再试!:0x40",
       false},
      {"lobby too old", {"--lobby-version-result", "1"}, "demo", "demo123", "updater:-i SetupQorvix.exe", false},
      {"version check refused", {"--refuse-version"}, "demo", "demo123", "box:提示:对不起,大厅版本过低,请升级:0x40",
       false},
      {"empty file list", {"--download-fault", "empty-list"}, "demo", "demo123",
       "box:提示:你当前连接的服务器存在故障,请选择其他服务器登陆:0x40", false},
      {"unsafe name", {"--download-fault", "unsafe-name"}, "demo", "demo123",
       "box:提示:网络出现严重错误，请重新登陆:0x40", false},
      {"overflowing chunks", {"--download-fault", "overflow"}, "demo", "demo123",
       "box:提示:网络出现严重错误，请重新登陆:0x40", false},
      {"closed in the middle of a file", {"--download-fault", "close-mid-file", "--chunk-size", "500"}, "demo",
       "demo123", "box:提示:连接被中断!:0x40", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess server;
    const uint16_t port = StartLobby(server, c.serverArgs);
    ASSERT_NE(port, 0) << server.Stderr();
    ProgramDir dir;
    Session s(port, dir.Path() + "program/");
    fs::create_directory(dir.Path() + "program");
    s.flow.SetCredentials(c.account, c.password, true);
    s.flow.StartLogin("127.0.0.1", 1);
    s.network.RunUntil([&] { return s.ports.Has(c.expected); }, testkit::kGuardMs);
    EXPECT_TRUE(s.ports.Has(c.expected)) << testing::PrintToString(s.ports.trace);
    // The updater quits the program, connection and all; every other end closes it.
    if (std::string(c.expected).rfind("updater:", 0) != 0) {
      EXPECT_EQ(s.flow.Mode(), 0);
    }
    EXPECT_FALSE(s.ports.Has("post:1527:3:1"));
    // Nothing was written outside the program folder.
    for (const auto& e : fs::directory_iterator(dir.Path())) EXPECT_EQ(e.path().filename(), "program");
    EXPECT_EQ(server.Stop(), 0);
  }
}

TEST(LoopbackLogin, AServerMessageBoxIsAnswered) {
  ChildProcess server;
  const uint16_t port = StartLobby(server, {"--message-box", u8"今晚十点维护", "--message-box-answer"});
  ASSERT_NE(port, 0) << server.Stderr();
  ProgramDir dir;
  Session s(port, dir.Path());
  s.ports.answer = flow::box::kAnswerYes;
  s.flow.SetCredentials("guest", "guest123", true);
  s.flow.StartLogin("localhost", 2);
  ASSERT_TRUE(s.Run()) << testing::PrintToString(s.ports.trace);
  EXPECT_TRUE(s.ports.Has("box:系统消息:今晚十点维护:0x24"));
  EXPECT_TRUE(s.ports.Has("post:1527:3:1"));
  EXPECT_FALSE(s.flow.RememberedRoom().has_value()) << "guest has no last room";
  ASSERT_TRUE(testkit::WaitForText(server.PathFor("log"), "message box 1 answered with button 6"));
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
