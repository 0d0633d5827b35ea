// The login against the real dev server, as a separate process on 127.0.0.1: the link
// cipher, the demo accounts, the catalogue download into a temporary program folder, the
// reload of what was written, the server's deliberate faults, and the misbehaviour matrix
// (LoginMatrix.h) with one dev server per case.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "FakePorts.h"
#include "GameCatalogue.h"
#include "LinkSequence.h"
#include "LoginMatrix.h"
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
    network.SetMessageLoop([this] {
      while (ports.boxesPosted) {
        ports.boxesPosted = false;
        flow.ShowQueuedBoxes();
      }
    });
    ports.flow = &flow;
  }
  // The main window's second timer, after ms on the test's clock.
  void Tick(int64_t ms) {
    ports.now += ms;
    flow.OnTick();
    network.RunMessageLoop();
  }
  bool Ended() const {
    for (const std::string& t : ports.trace) {
      if (t.rfind("post:1527:", 0) == 0 || t == "post:1528:0:0" || t.rfind("updater:", 0) == 0) return true;
    }
    return false;
  }
  // Runs until the login ends one way or another: the catalogue reload or the login dialog
  // is asked for, the updater starts, or nothing is left to wait for.
  bool Run() {
    return network.RunUntil([&] { return Ended(); }, testkit::kGuardMs);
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
    bool loggedIn;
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
      {"unsafe name: that entry is skipped", {"--download-fault", "unsafe-name"}, "demo", "demo123", "post:1527:3:1",
       true},
      {"overflowing chunks", {"--download-fault", "overflow"}, "demo", "demo123",
       "box:提示:网络出现严重错误，请重新登陆:0x40", false},
      {"closed in the middle of a file", {"--download-fault", "close-mid-file", "--chunk-size", "500"}, "demo",
       "demo123", "post:1528:0:0", false},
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
    EXPECT_EQ(s.ports.Has("post:1527:3:1"), c.loggedIn);
    EXPECT_TRUE(s.ports.boxesOverWaitBox.empty()) << testing::PrintToString(s.ports.boxesOverWaitBox);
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
  EXPECT_LT(s.ports.Count("box:系统消息:今晚十点维护:0x24"), 2u);
  EXPECT_FALSE(s.flow.RememberedRoom().has_value()) << "guest has no last room";
  ASSERT_TRUE(testkit::WaitForText(server.PathFor("log"), "message box 1 answered with button 6"));
  EXPECT_EQ(server.Stop(), 0);
}

// A data folder of its own for the matrix: the demo account, counts of two games and
// three small catalogue files of one chunk each, so that a case costs little more than
// the server's start.
class MatrixData {
 public:
  MatrixData() {
    Write("accounts.txt", "demo demo123 id=10001 nickname=matrix\n");
    Write("counts.txt", "1 1 120\n2 1 35\n");
    Write("catalogue/ad/ad.xml", "<ad><location name=\"login\"/></ad>\n");
    Write("catalogue/gamelist.dat", "<gamelist><game id=\"1\"/></gamelist>\n");
    Write("catalogue/mavogame.dat", "<mavogame><game id=\"1\" name=\"ddz\"/></mavogame>\n");
  }
  const std::string& Path() const { return root_.Path(); }
  std::vector<std::string> Files() const { return {"ad/ad.xml", "gamelist.dat", "mavogame.dat"}; }

 private:
  void Write(const std::string& name, const std::string& text) {
    const fs::path path = fs::path(root_.Path()) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  ProgramDir root_;
};

// Every case of the matrix against the dev server told to misbehave so (--misbehave): the
// same ends as the scripted run, through real sockets, the real cipher and real files. A
// case that must time out waits until the server has misbehaved and the lobby has
// connected, then moves the lobby's clock past the time-out.
TEST(LoopbackLogin, TheMisbehaviourMatrix) {
  MatrixData data;
  for (const flowtest::MatrixCase& c : flowtest::LoginMatrix()) {
    SCOPED_TRACE(c.Name() + ": " + flowtest::EndingName(c.ending) + (c.timesOut ? " after the time-out" : ""));
    ChildProcess server;
    const uint16_t port = StartLobby(server, {"--data", data.Path(), "--misbehave", c.Name()});
    ASSERT_NE(port, 0) << server.Stderr();
    ProgramDir dir;
    const std::string program = dir.Path() + "program/";
    fs::create_directory(program);
    Session s(port, program);
    s.flow.SetCredentials("demo", "demo123", true);
    s.flow.StartLogin("127.0.0.1", 1);
    const std::string note = "(--misbehave " + c.Name() + ")";
    if (c.timesOut) {
      ASSERT_TRUE(s.network.RunUntil(
          [&] {
            return s.ports.Logged("connected to 127.0.0.1") &&
                   testkit::ReadFile(server.PathFor("log")).find(note) != std::string::npos;
          },
          testkit::kGuardMs))
          << testing::PrintToString(s.ports.trace);
      ASSERT_EQ(s.flow.Mode(), 1) << testing::PrintToString(s.ports.trace);
      s.Tick(net::LinkSequence::kStepTimeoutMs);
    }
    EXPECT_TRUE(s.Run()) << testing::PrintToString(s.ports.trace);
    EXPECT_TRUE(testkit::WaitForText(server.PathFor("log"), note)) << "the server did misbehave";
    EXPECT_EQ(s.flow.Mode(), 0);
    EXPECT_TRUE(s.ports.boxesOverWaitBox.empty()) << testing::PrintToString(s.ports.boxesOverWaitBox);
    std::vector<std::string> boxes;
    for (const std::string& t : s.ports.trace) {
      if (t.rfind("box:", 0) == 0) boxes.push_back(t);
    }
    if (c.ending == flowtest::Ending::kLoggedIn) {
      EXPECT_EQ(s.ports.trace.back(), "post:1527:3:1") << testing::PrintToString(s.ports.trace);
      EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
      for (const std::string& name : data.Files()) {
        EXPECT_EQ(flow::FileCrc32AtPath(program + name), flow::FileCrc32AtPath(data.Path() + "catalogue/" + name))
            << name;
      }
    } else {
      EXPECT_EQ(boxes, std::vector<std::string>{"box:提示:连接被中断!:0x40"});
      EXPECT_EQ(s.ports.trace.back(), "post:1528:0:0");
      EXPECT_FALSE(s.ports.waitOpen);
    }
    // Only catalogue files, and nothing outside the program folder.
    for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), program).generic_string();
      const std::vector<std::string> files = data.Files();
      EXPECT_NE(std::find(files.begin(), files.end(), rel), files.end()) << e.path();
    }
    EXPECT_EQ(server.Stop(), 0);
  }
}

}  // namespace
