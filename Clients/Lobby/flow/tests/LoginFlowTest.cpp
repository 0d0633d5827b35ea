// The login driven by scripted server packets through recording ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FakePorts.h"
#include "LinkMessages.h"
#include "Lzari.h"

namespace {

using flowtest::BodyOf;
using flowtest::FakePorts;

const char kNotice[] = "提示";

// Copies each character of s as one byte with no terminator, so Bytes("owned") gives five bytes.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A file as the server offers it: its entry and its bytes on the wire.
struct ServedFile {
  // The catalogue entry the flow receives in the file list; its crc and value describe plain,
  // while its size describes wire.
  net::CatalogueFile entry;
  // The content the flow must end up writing to disk.
  std::vector<uint8_t> plain;
  // The bytes the chunks carry: LzariEncode output when compressed, otherwise a copy of plain.
  std::vector<uint8_t> wire;
};

// Builds one served file whose entry agrees with its bytes: the CRC is taken over the plain bytes,
// size is the wire length and value the plain length. For Serve(3, "ad+ad.xml", 3, 200 bytes,
// false) the entry has flags 3, and size and value are both 200. Tests that want a broken download
// change the returned entry or its chunks afterwards.
ServedFile Serve(int16_t id, const std::string& name, int kind, const std::vector<uint8_t>& plain, bool compress) {
  ServedFile f;
  f.plain = plain;
  f.wire = compress ? codec::LzariEncode(plain.data(), plain.size()) : plain;
  f.entry.id = id;
  f.entry.name.Set(name);
  // The flags byte carries the kind ORed with the compressed bit. The tests use kinds 1, 2 and 3
  // for files that are fetched, and 0 or 5 for entries the flow skips.
  f.entry.flags = static_cast<uint8_t>(kind | (compress ? net::CatalogueFile::kCompressed : 0));
  f.entry.crc = codec::Crc32(plain.data(), plain.size());
  f.entry.size = static_cast<uint32_t>(f.wire.size());
  f.entry.value = static_cast<uint32_t>(plain.size());
  return f;
}

// Copies the entries in order. An empty vector gives count 0, which the flow treats as a server
// fault.
net::CatalogueFileList ListOf(const std::vector<ServedFile>& files) {
  net::CatalogueFileList list;
  list.count = static_cast<uint16_t>(files.size());
  for (size_t i = 0; i < files.size(); ++i) list.files[i] = files[i].entry;
  return list;
}

// The chunks of bytes in pieces of at most size bytes (one empty chunk for no bytes).
std::vector<net::CatalogueFileChunk> Chunks(const std::string& name, const std::vector<uint8_t>& bytes, size_t size) {
  // Rounds up: 9000 bytes in pieces of 4000 give (9000 + 3999) / 4000 = 3 chunks. size must not be
  // zero.
  const size_t count = bytes.empty() ? 1 : (bytes.size() + size - 1) / size;
  std::vector<net::CatalogueFileChunk> out(count);
  for (size_t i = 0; i < count; ++i) {
    net::CatalogueFileChunk& c = out[i];
    c.name.Set(name);
    c.chunkCount = static_cast<uint32_t>(count);
    // Chunk numbers run from 1 to chunkCount, and each chunk repeats the total.
    c.chunkNumber = static_cast<uint32_t>(i + 1);
    const size_t from = i * size;
    // Only the last chunk is short. For 9000 bytes and size 4000, the third chunk starts at 8000
    // and carries 1000. With no bytes, the single chunk carries 0.
    const size_t n = std::min(size, bytes.size() - from);
    c.length = static_cast<uint16_t>(n);
    // The payload goes to the start of data; length tells the reader how much of it counts.
    std::copy(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + n), c.data.begin());
  }
  return out;
}

// Cycles through the 25 bytes of the literal, its terminating zero included, and adds seed to
// every seventh byte. The result stays repetitive enough to compress well, while different seeds
// give different contents and CRCs. Text(8, 1) starts with '<' + 1, and its byte 7 is the
// literal's byte 7 plus 1.
std::vector<uint8_t> Text(size_t n, char seed) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>("<game id=\"1\" name=\"x\"/>\n"[i % 25] + (i % 7 == 0 ? seed : 0)));
  return out;
}

// Bytes that hardly compress, so that a compressed file still spans several chunks.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    // A linear congruential step: uint32_t arithmetic wraps modulo 2^32, and only the top byte of
    // the state becomes output.
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

// The reply the tests treat as a successful login: result 0 with the 16-byte ticket 0xA0 to 0xAF.
// Later tests expect memberFlags 2 to give memberLevel 1. They also expect lastServer 1 with
// lastGame 2 to give a remembered room on server 1, game 2.
net::LoginReply Success() {
  net::LoginReply r;
  r.result = 0;
  for (uint8_t i = 0; i < 16; ++i) r.ticket.bytes[i] = static_cast<uint8_t>(0xA0 + i);
  r.account.Set("demo");
  r.userId = 10001;
  r.nickname.Set("演示玩家");
  r.memberFlags = 2;
  r.money = 1250000;
  r.lastServer = 1;
  r.lastGame = 2;
  return r;
}

// The link handshake as the server answers it: lobby version accepted, version check
// accepted, cipher parameters.
void Handshake(flowtest::Rig& r) {
  // A default LobbyVersionResult carries result 0, the only result in the tests that leads the
  // flow to send its version check.
  r.Feed(net::LobbyVersionResult{});
  net::VersionResult accepted;
  // Result 1 accepts. Result 0 would show the too-old box and start the updater instead.
  accepted.result = 1;
  r.Feed(accepted);
  net::CipherParameters params;
  // << binds tighter than |, so selector is 1 + 128 + 196608 = 196737. With this table,
  // HandshakeThenLoginRequest expects the seeds 0x22, 0x33 and 0x44, which are table entries 1 to
  // 3.
  params.selector = 1 | 2 << 6 | 3 << 16;
  params.count = 4;
  params.table = {0x11, 0x22, 0x33, 0x44};
  r.Feed(params);
}

// Connected to 127.0.0.1 (entry 1), handshaken and answered with reply.
void LogIn(flowtest::Rig& r, const net::LoginReply& reply = Success()) {
  // Server id 1 names the first entry of the server list; Connect(0) reports the pending
  // connection as made without error.
  r.Start("127.0.0.1", 1);
  r.Connect(0);
  Handshake(r);
  r.Feed(reply);
}

// Offers files to r, then sends each requested file in chunks of chunkSize, answering
// the requests as they come, until the end of requests.
void Download(flowtest::Rig& r, const std::vector<ServedFile>& files, size_t chunkSize = 8194) {
  // Counts the packets sent before the list, so a list that leads to no request at all stops the
  // loop at once.
  const size_t before = r.ports.sent.size();
  r.Feed(ListOf(files));
  // Bounds the exchange at 60 rounds so that a flow which keeps asking cannot hang the test.
  for (size_t guard = 0; guard < 60; ++guard) {
    // Only the newest file request is answered; earlier ones were served in previous rounds.
    const flowtest::SentPacket* request = r.ports.Last(net::CatalogueFileRequest::kCode);
    if (!request || r.ports.sent.size() <= before) return;
    const auto q = request->As<net::CatalogueFileRequest>();
    // Stops at the end-of-requests marker, and also once the flow has left mode 1, as it does
    // after a broken download or a failed write.
    if (q.id == net::CatalogueFileRequest::kEnd || r.flow.Mode() != 1) return;
    const size_t sentBefore = r.ports.sent.size();
    for (const ServedFile& f : files) {
      if (f.entry.id != q.id) continue;
      // Chunks are named from the entry, so a served name such as "ad+pic.bmp" arrives exactly as
      // listed.
      for (const auto& chunk : Chunks(f.entry.name.Str(), f.wire, chunkSize)) r.Feed(chunk);
    }
    if (r.ports.sent.size() == sentBefore) return;  // nothing new was asked for
  }
}

// A fixture whose test bodies drive the rig directly: inheriting Rig makes ports, flow, Start,
// Connect, Feed and the rest into members.
class LoginTest : public ::testing::Test, protected flowtest::Rig {
 protected:
  void SetUp() override {
    // Entries are id, name and host. Entries 1 and 3 use different loopback addresses and entry 2
    // uses localhost, which the fallback and last-server tests rely on.
    ports.servers = {{1, "电信一区", "127.0.0.1"}, {2, "网通一区", "localhost"}, {3, "备用大厅", "127.0.0.2"}};
    // remember is true, so a successful login saves the password.
    flow.SetCredentials("demo", "demo123", true);
  }

  void Connected(const std::string& host = "127.0.0.1", uint16_t serverId = 1) {
    Start(host, serverId);
    Connect(0);
  }
  void Handshaken() {
    Connected();
    Handshake(*this);
  }
  void LoggedIn(const net::LoginReply& reply = Success()) {
    Handshaken();
    Feed(reply);
  }
  // The qualified call reaches the free Download; unqualified, the name would resolve to this
  // member.
  void Download(const std::vector<ServedFile>& files, size_t chunkSize = 8194) {
    ::Download(*this, files, chunkSize);
  }
  // The state after any failure that returns to the login dialog: 1528 posted, mode 0 and no main
  // connection left.
  void ExpectBackToLogin() {
    EXPECT_TRUE(ports.Has("post:1528:0:0"));
    EXPECT_EQ(flow.Mode(), 0);
    EXPECT_EQ(ports.MainConnection(), nullptr);
  }
};

// ---------------------------------------------------------------- connecting

TEST_F(LoginTest, StartShowsTheWaitingBoxAndReportsTheVersionOnConnect) {
  // The trace shows drop-room and home before the waiting box appears. The connection is
  // registered only after connect is asked for, and port 7020 is appended to the host. Mode 1
  // marks the login as running.
  Connected();
  const std::vector<std::string> expected = {"drop-room", "home", "wait-show:正在获取更新信息,请稍候...",
                                             "cancel-mode:3", "connect:127.0.0.1:7020", "register"};
  EXPECT_EQ(ports.trace, expected);
  EXPECT_EQ(flow.Mode(), 1);
  // After the connect, the lobby version report (code 10013) is the only packet sent, and it
  // carries the version the ports supply.
  ASSERT_EQ(ports.Codes(), std::vector<uint16_t>{10013});
  EXPECT_EQ(ports.sent[0].As<net::LobbyVersionReport>().version, ports.lobbyVersion);
}

TEST_F(LoginTest, AConnectionMadeAtOnceReportsTheVersionBeforeItIsRegistered) {
  // connectAtOnce makes the connection succeed inside Start itself. The version report still goes
  // out and the connection is still registered.
  ports.connectAtOnce = true;
  Start("127.0.0.1", 1);
  EXPECT_EQ(ports.Codes(), std::vector<uint16_t>{10013});
  EXPECT_TRUE(ports.Has("register"));
  EXPECT_EQ(flow.Mode(), 1);
}

TEST_F(LoginTest, FallbackThroughTheLoginServerList) {
  // Each row gives the server list, the host typed and the hosts whose creation fails at once. It
  // also gives how many pending connections then fail, the hosts connect is asked for in order,
  // and whether every one of them fails.
  struct Case {
    const char* name;
    std::vector<flow::LoginServer> servers;
    std::string host;
    std::set<std::string> failAtOnce;
    int asyncFailures;  // how many pending connections then fail with OnConnect(10061)
    std::vector<std::string> connects;
    bool allFail;
  } cases[] = {
      {"first refuses, next has another host",
       {{1, "a", "127.0.0.1"}, {2, "b", "localhost"}, {3, "c", "127.0.0.2"}},
       "127.0.0.1", {}, 1, {"127.0.0.1", "localhost"}, false},
      {"typed host fails at once, list from the start",
       {{1, "a", "127.0.0.1"}, {2, "b", "localhost"}},
       "10.0.0.9", {"10.0.0.9"}, 0, {"10.0.0.9", "127.0.0.1"}, false},
      {"immediate failures move on inside the walk",
       {{1, "a", "127.0.0.1"}, {2, "b", "localhost"}, {3, "c", "127.0.0.2"}},
       "127.0.0.1", {"localhost"}, 1, {"127.0.0.1", "localhost", "127.0.0.2"}, false},
      {"every host fails",
       {{1, "a", "127.0.0.1"}, {2, "b", "localhost"}, {3, "c", "127.0.0.2"}},
       "127.0.0.1", {}, 3, {"127.0.0.1", "localhost", "127.0.0.2"}, true},
      {"repeated hosts are tried once per entry, never twice in a row",
       {{1, "a", "127.0.0.1"}, {2, "b", "localhost"}, {3, "c", "localhost"}, {4, "d", "127.0.0.1"}},
       "127.0.0.1", {}, 3, {"127.0.0.1", "localhost", "127.0.0.1"}, true},
      {"an empty list",
       {}, "127.0.0.1", {}, 1, {"127.0.0.1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig per case keeps the trace, connections and state from leaking between cases.
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    p.servers = c.servers;
    p.failAtOnce = c.failAtOnce;
    // Server id 0 starts from a host that is no list entry, as for a typed address.
    r.Start(c.host, 0);
    for (int i = 0; i < c.asyncFailures; ++i) r.Connect(10061);
    std::vector<std::string> connects;
    for (const std::string& t : p.trace) {
      // Strips "connect:" and the trailing port: "connect:localhost:7020" gives "localhost".
      if (t.rfind("connect:", 0) == 0) connects.push_back(t.substr(8, t.rfind(':') - 8));
    }
    EXPECT_EQ(connects, c.connects);
    EXPECT_EQ(p.Has("box:提示:对不起,连接服务器失败!:0x40"), c.allFail);
    EXPECT_EQ(p.Has("post:1528:0:0"), c.allFail);
    EXPECT_EQ(f.Mode(), c.allFail ? 0 : 1);
    // Each failed connection is destroyed, so only the pending connection of a surviving walk
    // stays alive.
    EXPECT_EQ(p.liveConnections, c.allFail ? 0 : 1) << "failed connections are destroyed";
    if (!c.allFail) {
      // The surviving connection then behaves like any other: its connect sends the version report
      // first.
      r.Connect(0);
      EXPECT_EQ(p.Codes(), std::vector<uint16_t>{10013});
    }
  }
}

TEST_F(LoginTest, TheServerEntryOfTheConnectedHostIsRememberedOnTheReply) {
  // Entry 1 is refused and the walk moves on to entry 2. The refused reply (result 6) still
  // records "localhost", the host actually connected, as last server.
  Start("127.0.0.1", 1);
  Connect(10061);  // falls back to "localhost", entry 2
  Connect(0);
  Handshake(*this);
  net::LoginReply refused;
  refused.result = 6;
  Feed(refused);
  EXPECT_TRUE(ports.Has("last-server:localhost"));
}

TEST_F(LoginTest, ATypedHostIsNotRememberedAsLastServer) {
  // A host given with server id 0 matches no entry, so no last-server line is traced even after
  // the refusal.
  Connected("192.168.1.20", 0);
  Handshake(*this);
  net::LoginReply refused;
  refused.result = 2;
  Feed(refused);
  for (const std::string& t : ports.trace) EXPECT_NE(t.rfind("last-server:", 0), 0u) << t;
}

TEST_F(LoginTest, ASocketThatCannotBeCreatedShowsTheConnectionFailure) {
  // Two creation errors map to two boxes: 10055 to the plain connection failure, and 1 to the
  // proxy error text.
  struct Case {
    int error;
    const char* box;
  } cases[] = {{10055, "box:提示:连接服务器失败!:0x40"}, {1, "box:提示:代理服务错误,无法建立连接!:0x40"}};
  for (const Case& c : cases) {
    flowtest::Rig r;
    FakePorts& p = r.ports;
    // createOk false makes creating the socket fail with createError before any connect is tried.
    p.createOk = false;
    p.createError = c.error;
    r.Start("127.0.0.1", 1);
    EXPECT_TRUE(p.Has(c.box));
    EXPECT_TRUE(p.Has("post:1528:0:0"));
    EXPECT_EQ(p.liveConnections, 0);
    EXPECT_EQ(r.flow.Mode(), 0);
  }
}

// ---------------------------------------------------------------- versions and handshake

TEST_F(LoginTest, LobbyVersionResults) {
  // One row per result: only 0 sends the version check, and 3 shows the box saying the server is
  // older than the lobby. Results 1, 2 and 255 start the updater.
  struct Case {
    uint8_t result;
    bool check;    // message 1 sent
    bool updater;  // "-i SetupQorvix.exe"
    bool serverOlderBox;
  } cases[] = {{0, true, false, false}, {3, false, false, true}, {1, false, true, false},
               {2, false, true, false}, {255, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.result));
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    r.Start("127.0.0.1", 1);
    r.Connect(0);
    net::LobbyVersionResult m;
    m.result = c.result;
    // The text is set only to show that it does not change the outcome.
    m.text.Set("ignored");
    r.Feed(m);
    EXPECT_EQ(p.Last(net::VersionCheck::kCode) != nullptr, c.check);
    if (c.check) {
      EXPECT_EQ(p.Last(net::VersionCheck::kCode)->As<net::VersionCheck>().value, 1u);
    }
    EXPECT_EQ(p.Has("updater:-i SetupQorvix.exe"), c.updater);
    // Every result but 0 changes the waiting box to the updating text, result 3 included.
    EXPECT_EQ(p.Has("wait-text:正在更新程序,请稍候..."), !c.check);
    EXPECT_EQ(p.Has("box:提示:服务器的版本低于大厅版本,请选择其他服务器登录!:0x40"), c.serverOlderBox);
    // Result 3 ends the login with mode 0 and the cancel mode reset to 0.
    if (c.serverOlderBox) {
      EXPECT_TRUE(p.Has("cancel-mode:0"));
      EXPECT_EQ(f.Mode(), 0);
      EXPECT_FALSE(p.Has("post:1528:0:0")) << "the lobby stays as it is";
    }
  }
}

TEST_F(LoginTest, AVersionCheckThatIsNotAcceptedStartsTheUpdater) {
  // A version result of 0 closes the main connection and then the waiting box, shows the too-old
  // box and starts the updater, in that order; the cipher stays off.
  Connected();
  Feed(net::LobbyVersionResult{});
  net::VersionResult refused;
  refused.result = 0;
  Feed(refused);
  // Only the last four trace entries are compared, so the earlier steps of the handshake do not
  // matter.
  const std::vector<std::string> tail(ports.trace.end() - 4, ports.trace.end());
  const std::vector<std::string> expected = {"close-main", "wait-close", "box:提示:对不起,大厅版本过低,请升级:0x40",
                                             "updater:-i SetupQorvix.exe"};
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(flow.Mode(), 0);
  EXPECT_FALSE(ports.cipherOn);
}

TEST_F(LoginTest, HandshakeThenLoginRequest) {
  Handshaken();
  // These four packets go out in this order: the version report 10013 first and the version check
  // 1 second, and no others before the login is asked for.
  EXPECT_EQ(ports.Codes(), (std::vector<uint16_t>{10013, 1, 11, 10012}));
  EXPECT_TRUE(ports.cipherOn);
  // The seeds come from the handshake's cipher table, entries 1 to 3.
  EXPECT_EQ(ports.seeds, (std::array<uint32_t, 3>{0x22, 0x33, 0x44}));
  // The request carries the credentials set in SetUp and the machine details the ports report.
  const auto request = ports.Last(net::LoginRequest::kCode)->As<net::LoginRequest>();
  EXPECT_EQ(request.account.Str(), "demo");
  EXPECT_EQ(request.password.Str(), "demo123");
  EXPECT_EQ(request.machineCode.Str(), ports.identity.machineCode);
  EXPECT_EQ(request.windowsVersion, ports.identity.windowsVersion);
  EXPECT_EQ(request.localAddress, ports.identity.address);
  EXPECT_TRUE(ports.Has("wait-text:正在验证帐号和密码,请稍候..."));
}

// ---------------------------------------------------------------- login results

TEST_F(LoginTest, EveryLoginFailureResult) {
  // One row per reply result. The server's message is shown only for result 1 and only when
  // non-empty; result 6 ignores it. Results 7 and 9 use their own box styles, and 11 and -1 fall
  // back to the unknown-reason text.
  struct Case {
    int16_t result;
    const char* message;
    const char* text;
    uint32_t style;
  } cases[] = {
      {1, "帐号已过期", "帐号已过期", 0x40},
      {1, "", "登陆失败,未知的原因!", 0x40},
      {2, "", "帐号不存在,请注册!", 0x40},
      {3, "", "该帐号禁止进入麦沃游戏!", 0x40},
      {4, "", "您所在机器的IP禁止进入麦沃游戏!", 0x40},
      {5, "", "您所用的电脑禁止进入麦沃游戏!", 0x40},
      {6, "ignored", "您所输入密码不正确!", 0x40},
      {7, "", "该帐号被绑定在其他电脑上使用,不能从该电脑进入麦沃游戏！", 0x20},
      {8, "", "后台服务器忙,请稍候再试!", 0x40},
      {9, "", "该帐号被保护密码锁定,是否现在解除锁定?", 0x24},
      {10, "", "你输入的密码错误次数过多，请稍候再登录!", 0x40},
      {11, "", "登陆失败,未知的原因!", 0x40},
      {-1, "", "登陆失败,未知的原因!", 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Each result is tried with both answers to its box and must leave the same trace, so here the
    // answer does not change the outcome.
    for (int answer : {flow::box::kAnswerYes, flow::box::kAnswerNo}) {
      flowtest::Rig r;
      FakePorts& p = r.ports;
      flow::LoginFlow& f = r.flow;
      p.answer = answer;
      p.servers = ports.servers;
      f.SetCredentials("demo", "demo123", true);
      net::LoginReply reply;
      reply.result = c.result;
      reply.message.Set(c.message);
      LogIn(r, reply);
      char style[16];
      // The style is printed in lowercase hex without padding, as the trace prints it: 0x40, 0x20,
      // 0x24.
      std::snprintf(style, sizeof style, "0x%x", c.style);
      // Each failure ends with these five entries: last server, main connection closed, waiting
      // box closed, the box, and the post of 1528.
      const std::vector<std::string> tail(p.trace.end() - 5, p.trace.end());
      const std::vector<std::string> expected = {"last-server:127.0.0.1", "close-main", "wait-close",
                                                 std::string("box:登陆失败:") + c.text + ":" + style,
                                                 "post:1528:0:0"};
      EXPECT_EQ(tail, expected);
      EXPECT_EQ(f.Mode(), 0);
      EXPECT_FALSE(f.MyUser().has_value());
      // A refused login never asks for the file list.
      EXPECT_EQ(p.Last(net::CatalogueListRequest::kCode), nullptr);
    }
  }
}

TEST_F(LoginTest, SuccessSavesTheAccountAndAsksForTheFileList) {
  struct Case {
    // remember decides whether the saved record holds the password. With false, the password field
    // stays empty.
    bool remember;
    const char* save;
  } cases[] = {{true, "save:demo:demo123:default"}, {false, "save:demo::default"}};
  for (const Case& c : cases) {
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    f.SetCredentials("demo", "demo123", c.remember);
    LogIn(r);
    EXPECT_TRUE(p.Has(c.save));
    EXPECT_TRUE(p.Has("wait-text:正在加载游戏数据,请稍候..."));
    ASSERT_NE(p.Last(net::CatalogueListRequest::kCode), nullptr);
    EXPECT_EQ(p.Last(net::CatalogueListRequest::kCode)->As<net::CatalogueListRequest>().text.Str(), "");
    // Mode stays 1 while the catalogue download is still ahead.
    EXPECT_EQ(f.Mode(), 1);
  }
}

TEST_F(LoginTest, ThePasswordNeverReachesTheLog) {
  // Runs a login through to its empty file list so that every step up to the end gets logged.
  LoggedIn();
  Download({});
  for (const std::string& line : ports.logLines) EXPECT_EQ(line.find("demo123"), std::string::npos) << line;
  // Without this check the loop above would pass with nothing logged.
  EXPECT_FALSE(ports.logLines.empty());
}

// ---------------------------------------------------------------- the file list

TEST_F(LoginTest, AnEmptyFileListIsAServerFault) {
  // Count 0 in the file list is treated as a server fault: the login ends and no file is
  // requested.
  LoggedIn();
  Feed(net::CatalogueFileList{});
  EXPECT_TRUE(ports.Has("box:提示:你当前连接的服务器存在故障,请选择其他服务器登陆:0x40"));
  ExpectBackToLogin();
  EXPECT_EQ(ports.Last(net::CatalogueFileRequest::kCode), nullptr);
}

TEST_F(LoginTest, FilesThatMatchLocallyEndTheRequestsAtOnce) {
  // Kinds 1, 2 and 3 are fetched, while kinds 0 and 5 are skipped. A '+' in a served name stands
  // for a folder, so "ad+ad.xml" is compared with "ad/ad.xml" on disk.
  const ServedFile mavogame = Serve(1, "mavogame.dat", 1, Text(3000, 1), true);
  const ServedFile gamelist = Serve(2, "gamelist.dat", 2, Text(500, 2), true);
  const ServedFile ad = Serve(3, "ad+ad.xml", 3, Text(200, 3), false);
  ServedFile skipped0 = Serve(4, "skip0.dat", 0, Text(10, 4), false);
  ServedFile skipped5 = Serve(5, "skip5.dat", 5, Text(10, 5), false);
  // Local copies equal to the served content make every CRC match, so nothing needs fetching.
  ports.files["mavogame.dat"] = mavogame.plain;
  ports.files["gamelist.dat"] = gamelist.plain;
  ports.files["ad/ad.xml"] = ad.plain;
  LoggedIn();
  Feed(ListOf({mavogame, skipped0, gamelist, skipped5, ad}));
  const std::vector<uint16_t> codes = ports.Codes();
  // The last two packets are the file request with the end marker (id -1 and an empty name), then
  // 103 with its zero field.
  EXPECT_EQ(std::vector<uint16_t>(codes.end() - 2, codes.end()), (std::vector<uint16_t>{10007, 103}));
  const auto end = ports.Last(net::CatalogueFileRequest::kCode)->As<net::CatalogueFileRequest>();
  EXPECT_EQ(end.id, -1);
  EXPECT_EQ(end.name.Str(), "");
  EXPECT_EQ(ports.Last(net::CatalogueDownloadDone::kCode)->As<net::CatalogueDownloadDone>().zero, 0);
  EXPECT_TRUE(ports.Has("forget-counts"));
  EXPECT_TRUE(ports.writes.empty());

  // OnlineCounts with gameId -1 ends the login; wParam 0 says neither catalogue file was fetched.
  net::OnlineCounts end104;
  end104.gameId = -1;
  Feed(end104);
  EXPECT_EQ(ports.trace.back(), "post:1527:0:1");
}

TEST_F(LoginTest, ACompressedFileOfThreeChunksIsWrittenOnceAfterTheThird) {
  // Text of 60000 bytes compresses, so the wire is shorter than the plain bytes.
  const ServedFile big = Serve(7, "mavogame.dat", 1, Text(60000, 9), true);
  ASSERT_LT(big.wire.size(), big.plain.size());
  // Rounds up so that the pieces cover the wire. For a wire of 3001 bytes, third is 1001 and the
  // chunks hold 1001, 1001 and 999. The assert below guards the count of three.
  const size_t third = (big.wire.size() + 2) / 3;
  LoggedIn();
  Feed(ListOf({big}));
  const auto request = ports.Last(net::CatalogueFileRequest::kCode)->As<net::CatalogueFileRequest>();
  EXPECT_EQ(request.id, 7);
  EXPECT_EQ(request.name.Str(), "mavogame.dat");
  const auto chunks = Chunks("MavoGame.DAT", big.wire, third);  // names compare without case
  ASSERT_EQ(chunks.size(), 3u);
  // Nothing is written before the last chunk, and the flow reports Downloading in between.
  Feed(chunks[0]);
  Feed(chunks[1]);
  EXPECT_TRUE(ports.writes.empty());
  EXPECT_TRUE(flow.Downloading());
  Feed(chunks[2]);
  // The file is written exactly once, as the decoded plain bytes.
  EXPECT_EQ(ports.writes["mavogame.dat"], 1);
  EXPECT_EQ(ports.files["mavogame.dat"], big.plain);
  EXPECT_FALSE(flow.Downloading());
  // After its only file, the flow sends the end marker and then 103.
  EXPECT_EQ(ports.Last(net::CatalogueFileRequest::kCode)->As<net::CatalogueFileRequest>().id, -1);
  EXPECT_EQ(ports.sent.back().code, 103);
}

TEST_F(LoginTest, FoldersInNamesAndFilesOfEveryKind) {
  // Chunks of 1000 bytes make several of these files span more than one chunk.
  const ServedFile mavogame = Serve(1, "mavogame.dat", 1, Text(5000, 1), true);
  const ServedFile gamelist = Serve(2, "gamelist.dat", 2, Text(900, 2), true);
  const ServedFile ad = Serve(3, "ad+ad.xml", 3, Bytes("<lobby/>"), false);
  const ServedFile picture = Serve(4, "ad+login.bmp", 3, Text(20000, 4), true);
  // An empty file's CRC is 0, as a missing file's: there is nothing to fetch.
  const ServedFile empty = Serve(5, "ad+empty.txt", 3, {}, false);
  LoggedIn();
  Download({mavogame, gamelist, ad, picture, empty}, 1000);
  EXPECT_EQ(ports.files["mavogame.dat"], mavogame.plain);
  EXPECT_EQ(ports.files["gamelist.dat"], gamelist.plain);
  EXPECT_EQ(ports.files["ad/ad.xml"], ad.plain);
  EXPECT_EQ(ports.files["ad/login.bmp"], picture.plain);
  // The empty entry is never requested, so no file is created for it.
  EXPECT_EQ(ports.files.count("ad/empty.txt"), 0u);
  EXPECT_EQ(ports.sent.back().code, 103);
  EXPECT_EQ(flow.Mode(), 1);
}

TEST_F(LoginTest, CompletionPostsWhichCatalogueFilesChanged) {
  // wParam of the final post tells which catalogue files were fetched: mavogame.dat adds 2 and
  // gamelist.dat adds 1. Fetching both gives 3, and fetching neither gives 0.
  struct Case {
    bool mavogameLocal, gamelistLocal;  // already up to date on disk
    uintptr_t wParam;
  } cases[] = {{false, false, 3}, {true, false, 1}, {false, true, 2}, {true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    p.servers = ports.servers;
    f.SetCredentials("demo", "demo123", false);
    const ServedFile mavogame = Serve(1, "mavogame.dat", 1, Text(700, 1), true);
    const ServedFile gamelist = Serve(2, "gamelist.dat", 2, Text(300, 2), true);
    if (c.mavogameLocal) p.files["mavogame.dat"] = mavogame.plain;
    if (c.gamelistLocal) p.files["gamelist.dat"] = gamelist.plain;
    // Sends a raw code and body; each numeric code below is paired with the struct that BodyOf
    // encodes for it.
    auto feed = [&](uint16_t code, const std::vector<uint8_t>& body) { r.Packet(code, body); };
    // Starting from entry 2 (localhost) makes CurrentArea 2 at the end.
    r.Start("localhost", 2);
    r.Connect(0);
    Handshake(r);
    feed(10004, BodyOf(Success()));
    feed(10006, BodyOf(ListOf({mavogame, gamelist})));
    // A file is served only while the newest request names its id, so a file already up to date is
    // never sent.
    for (const ServedFile* file : {&mavogame, &gamelist}) {
      const auto request = p.Last(10007)->As<net::CatalogueFileRequest>();
      if (request.id != file->entry.id) continue;
      for (const auto& chunk : Chunks(file->entry.name.Str(), file->wire, 8194)) feed(10008, BodyOf(chunk));
    }
    ASSERT_EQ(p.sent.back().code, 103);
    net::OnlineCounts counts;
    counts.gameId = 1;
    counts.count = 2;
    // Each pair is a server id and its player count.
    counts.servers[0] = {1, 120};
    counts.servers[1] = {2, 35};
    feed(104, BodyOf(counts));
    // Counts for a real game are passed to the ports and keep the login running; only gameId -1
    // ends it.
    ASSERT_EQ(p.counts.size(), 1u);
    EXPECT_EQ(p.counts[0].servers[1].players, 35);
    EXPECT_EQ(f.Mode(), 1);
    net::OnlineCounts end;
    end.gameId = -1;
    feed(104, BodyOf(end));
    // Completing closes the main connection and resets the cancel mode. It then posts 1527 with
    // the changed-files mask and 1.
    const std::vector<std::string> tail(p.trace.end() - 3, p.trace.end());
    const std::vector<std::string> expected = {"close-main", "cancel-mode:0",
                                               "post:1527:" + std::to_string(c.wParam) + ":1"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(f.Mode(), 0);
    // The kept user holds the password, ticket and reply even though remember was false.
    // memberFlags 2 gives memberLevel 1.
    ASSERT_TRUE(f.MyUser().has_value());
    EXPECT_EQ(f.MyUser()->password, "demo123");
    EXPECT_EQ(f.MyUser()->ticket, Success().ticket);
    EXPECT_EQ(f.MyUser()->reply.nickname.Str(), "演示玩家");
    EXPECT_EQ(f.MyUser()->memberLevel, 1);
    // The typed account and password are cleared once the login completes.
    EXPECT_EQ(f.Account(), "");
    EXPECT_EQ(f.Password(), "");
    EXPECT_EQ(f.CurrentArea(), 2);
    // lastServer 1 and lastGame 2 from the reply become the remembered room, with room number 1.
    ASSERT_TRUE(f.RememberedRoom().has_value());
    EXPECT_EQ(f.RememberedRoom()->serverId, 1);
    EXPECT_EQ(f.RememberedRoom()->gameId, 2);
    EXPECT_EQ(f.RememberedRoom()->roomNumber, 1);
  }
}

TEST_F(LoginTest, TheRoomIsRememberedOnlyWhenLastServerAndGameAreBothSet) {
  // Of these rows, only the one with both values positive remembers a room; 0 or -1 in either
  // gives none.
  struct Case {
    int16_t server, game;
    bool remembered;
  } cases[] = {{1, 2, true}, {0, 2, false}, {1, 0, false}, {-1, 3, false}};
  for (const Case& c : cases) {
    flowtest::Rig r;
    flow::LoginFlow& f = r.flow;
    auto feed = [&](uint16_t code, const std::vector<uint8_t>& body) { r.Packet(code, body); };
    // Server id 0 leaves CurrentArea at 0.
    r.Start("127.0.0.1", 0);
    r.Connect(0);
    Handshake(r);
    net::LoginReply reply = Success();
    reply.lastServer = c.server;
    reply.lastGame = c.game;
    // memberFlags 3 gives memberLevel 2, one above what Success's flags 2 give.
    reply.memberFlags = 3;
    feed(10004, BodyOf(reply));
    feed(10006, BodyOf(ListOf({Serve(1, "x.dat", 0, {}, false)})));  // skipped: nothing to fetch
    net::OnlineCounts end;
    end.gameId = -1;
    feed(104, BodyOf(end));
    EXPECT_EQ(f.RememberedRoom().has_value(), c.remembered);
    EXPECT_EQ(f.MyUser()->memberLevel, 2);
    EXPECT_EQ(f.CurrentArea(), 0);
  }
}

TEST_F(LoginTest, TheEndOfLoginBeforeASuccessfulReplyIsIgnored) {
  // The end-of-login counts arrive before any login reply: the flow keeps running and posts
  // nothing.
  Handshaken();
  net::OnlineCounts end;
  end.gameId = -1;
  Feed(end);
  EXPECT_EQ(flow.Mode(), 1);
  EXPECT_FALSE(ports.Has("post:1527:0:1"));
}

// ---------------------------------------------------------------- broken downloads

// Names that must never become a path: the entry is skipped with a log line before
// anything is requested or written, and the other files still come.
TEST_F(LoginTest, HostileFileNamesAreSkippedAndTheLoginGoesOn) {
  // Each name would climb out of the folder, be absolute, or contain a backslash, an empty part, a
  // device name, a trailing dot or a colon. In served names, '+' is the folder separator.
  const char* names[] = {"..+evil.dat", "ad+..+..+evil.dat", "C:+evil.dat", "+etc+passwd", "ad\\evil.dat",
                         "ad++evil.dat", "con.dat", "ad+evil.dat.", "evil:stream", "..+..+evil.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    // A fresh rig per name, so each skip is checked on its own.
    LogIn(r);
    const ServedFile good = Serve(1, "mavogame.dat", 1, Text(100, 1), false);
    const ServedFile evil = Serve(2, name, 3, Bytes("owned"), false);
    const ServedFile after = Serve(3, "gamelist.dat", 2, Text(50, 2), false);
    r.Feed(ListOf({good, evil, after}));
    for (const auto& chunk : Chunks("mavogame.dat", good.wire, 8194)) r.Feed(chunk);
    // A chunk for the skipped name, in case a server sends it unasked.
    for (const auto& chunk : Chunks(name, evil.wire, 8194)) r.Feed(chunk);
    for (const auto& chunk : Chunks("gamelist.dat", after.wire, 8194)) r.Feed(chunk);
    // Only the two other files are written, once each.
    EXPECT_EQ(p.writes, (std::map<std::string, int>{{"gamelist.dat", 1}, {"mavogame.dat", 1}}));
    // The skip is logged with the name in quotes.
    EXPECT_TRUE(p.Logged(std::string("\"") + name + "\" skipped")) << testing::PrintToString(p.logLines);
    EXPECT_EQ(p.sent.back().code, 103);
    for (const auto& s : p.sent) {
      if (s.code == 10007) {
        // The skipped id 2 is never requested.
        EXPECT_NE(s.As<net::CatalogueFileRequest>().id, 2);
      }
    }
    net::OnlineCounts end;
    end.gameId = -1;
    r.Feed(end);
    // Both catalogue files were fetched, so the completion posts mask 3.
    EXPECT_EQ(p.trace.back(), "post:1527:3:1");
    EXPECT_EQ(p.Count("wait-close"), 0u) << "the reload closes the box";
  }
}

TEST_F(LoginTest, ANameTooLongToRequestIsSkipped) {
  LoggedIn();
  // A name of 260 characters is skipped without the network error box, and the requests end at
  // once.
  const ServedFile longName = Serve(1, std::string(260, 'a'), 3, Bytes("x"), false);
  Feed(ListOf({longName}));
  EXPECT_FALSE(ports.Has("box:提示:网络出现严重错误，请重新登陆:0x40"));
  EXPECT_EQ(ports.Last(net::CatalogueFileRequest::kCode)->As<net::CatalogueFileRequest>().id, -1);
  EXPECT_EQ(ports.sent.back().code, 103);
}

TEST_F(LoginTest, BrokenDownloadsAreNetworkErrors) {
  // Noise hardly compresses, so the wire stays near 9000 bytes. Chunks of 4000 then give the three
  // pieces that several spoilers need.
  const ServedFile file = Serve(1, "ad+pic.bmp", 3, Noise(9000, 3), true);
  auto chunks = [&](size_t size) { return Chunks("ad+pic.bmp", file.wire, size); };
  struct Case {
    const char* name;
    std::function<void(ServedFile*, std::vector<net::CatalogueFileChunk>*)> spoil;
  } cases[] = {
      {"announced size above the cap",
       [](ServedFile* f, std::vector<net::CatalogueFileChunk>*) { f->entry.size = flow::LoginFlow::kMaxFileSize + 1; }},
      {"more bytes than announced",
       [](ServedFile* f, std::vector<net::CatalogueFileChunk>*) { f->entry.size -= 1; }},
      {"fewer bytes than announced",
       [](ServedFile* f, std::vector<net::CatalogueFileChunk>*) { f->entry.size += 1; }},
      {"a chunk for another file",
       [](ServedFile*, std::vector<net::CatalogueFileChunk>* c) { (*c)[1].name.Set("ad+other.bmp"); }},
      {"a later chunk without the first",
       [](ServedFile*, std::vector<net::CatalogueFileChunk>* c) { c->erase(c->begin()); }},
      {"compressed data shorter than its length field",
       [](ServedFile* f, std::vector<net::CatalogueFileChunk>* c) {
         // An entry of 3 bytes, sent as a single chunk of 3, is too short for the length field the
         // compressed data starts with.
         f->entry.size = 3;
         c->resize(1);
         (*c)[0].chunkCount = 1;
         (*c)[0].length = 3;
       }},
      {"an uncompressed length above the cap",
       [](ServedFile*, std::vector<net::CatalogueFileChunk>* c) {
         (*c)[0].data[3] = 0x7F;  // the length field's top byte
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    auto feed = [&](uint16_t code, const std::vector<uint8_t>& body) { r.Packet(code, body); };
    LogIn(r);
    // Each case spoils its own copy of the entry and of the chunks.
    ServedFile spoiled = file;
    std::vector<net::CatalogueFileChunk> pieces = chunks(4000);
    c.spoil(&spoiled, &pieces);
    feed(10006, BodyOf(ListOf({spoiled})));
    for (const auto& chunk : pieces) feed(10008, BodyOf(chunk));
    EXPECT_TRUE(p.writes.empty());
    // Every spoiled download ends the same way. Nothing is written, exactly one network error box
    // shows, the login dialog is posted, the waiting box closes and the download state is cleared.
    EXPECT_EQ(p.Count("box:提示:网络出现严重错误，请重新登陆:0x40"), 1u);
    EXPECT_TRUE(p.Has("post:1528:0:0"));
    EXPECT_TRUE(p.Has("wait-close"));
    EXPECT_EQ(f.Mode(), 0);
    EXPECT_FALSE(f.Downloading());
  }
}

TEST_F(LoginTest, AChunkNumberAboveTheCountIsIgnored) {
  // 1500 bytes in pieces of 1000 give two chunks.
  const ServedFile file = Serve(1, "gamelist.dat", 2, Noise(1500, 1), false);
  LoggedIn();
  Feed(ListOf({file}));
  auto chunks = Chunks("gamelist.dat", file.wire, 1000);
  ASSERT_EQ(chunks.size(), 2u);
  net::CatalogueFileChunk stray = chunks[1];
  // A chunk number above chunkCount 2 is ignored, with no error, and the real second chunk that
  // follows completes the file.
  stray.chunkNumber = 5;
  Feed(chunks[0]);
  Feed(stray);
  Feed(chunks[1]);
  EXPECT_EQ(ports.writes["gamelist.dat"], 1);
  EXPECT_EQ(ports.files["gamelist.dat"], file.plain);
  EXPECT_FALSE(ports.Has("box:提示:网络出现严重错误，请重新登陆:0x40"));
  EXPECT_EQ(ports.sent.back().code, 103);
}

TEST_F(LoginTest, FilesThatCannotBeWritten) {
  // failure names how the ports' write fails: "create" when the file is created, "short" when its
  // data is written. Each has its own box naming the full path.
  struct Case {
    const char* failure;
    const char* box;
  } cases[] = {
      {"create",
       "box:提示:创建文件 C:\\Qorvix\\ad\\login.bmp 失败,程序不能继续运行!\n失败的可能原因有:\n1.你的硬盘空间是否已满\n2."
       "硬盘是否写有保护\n3.你删除了该文件的上级目录:0x40"},
      {"short",
       "box:提示:写文件 C:\\Qorvix\\ad\\login.bmp 数据失败,程序不能继续运行!\n失败的可能原因有:\n1.你的硬盘空间是否已满\n2."
       "该文件是否正在被使用:0x40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    // The failure is keyed by the on-disk path, with '/' for the served '+'.
    p.failWrites["ad/login.bmp"] = c.failure;
    auto feed = [&](uint16_t code, const std::vector<uint8_t>& body) { r.Packet(code, body); };
    LogIn(r);
    const ServedFile file = Serve(1, "ad+login.bmp", 3, Text(3000, 1), true);
    feed(10006, BodyOf(ListOf({file})));
    for (const auto& chunk : Chunks("ad+login.bmp", file.wire, 8194)) feed(10008, BodyOf(chunk));
    const std::vector<std::string> tail(p.trace.end() - 4, p.trace.end());
    // A failed write closes the main connection and the waiting box, shows its box, then posts
    // 1528.
    const std::vector<std::string> expected = {"close-main", "wait-close", c.box, "post:1528:0:0"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(f.Mode(), 0);
  }
}

// A reply in step that does not decode is dropped with a log line and leaves its step
// open: the next one that decodes is the answer.
TEST_F(LoginTest, UndecodableBodiesAreDroppedAndLogged) {
  // A body of one byte is shorter than the fields of LobbyVersionResult.
  Connected();
  Packet(net::LobbyVersionResult::kCode, {0});
  EXPECT_EQ(flow.Mode(), 1);
  ASSERT_FALSE(ports.logLines.empty());
  // The log line names the code, the message type and the reason.
  EXPECT_EQ(ports.logLines.back(), "3 login: message 10002 (LobbyVersionResult) dropped: body shorter than its fields");
  EXPECT_EQ(ports.Codes(), std::vector<uint16_t>{10013});
  Feed(net::LobbyVersionResult{});
  // The next body that decodes answers the still-open step, so the version check goes out now.
  EXPECT_EQ(ports.Codes(), (std::vector<uint16_t>{10013, 1}));
}

// ---------------------------------------------------------------- server boxes, closing, cancelling

TEST_F(LoginTest, ServerMessageBoxes) {
  // quit makes the box end the lobby, and answer makes the flow send the pressed button back with
  // the request id. mode says whether a login connection exists when the box arrives.
  struct Case {
    const char* name;
    uint8_t quit, answer;
    int mode;  // flow mode when it arrives
    std::vector<std::string> trace;
    bool answered;
  } cases[] = {
      {"quit", 1, 1, 1,
       {"wait-close", "close-main", "home", "box:系统消息:服务器维护:0x24", "quit:18"}, false},
      {"answer", 0, 1, 1, {"box:系统消息:服务器维护:0x24"}, true},
      {"neither", 0, 0, 1, {"box:系统消息:服务器维护:0x24"}, false},
      {"quit without a login connection", 1, 0, 0,
       {"wait-close", "home", "box:系统消息:服务器维护:0x24", "quit:18"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    // The user presses No in every case.
    p.answer = flow::box::kAnswerNo;
    if (c.mode == 1) {
      r.Start("127.0.0.1", 1);
      r.Connect(0);
    }
    // Cleared so that only what the box causes is compared.
    p.trace.clear();
    p.sent.clear();
    net::ServerMessageBox m;
    m.caption.Set("系统消息");
    m.text.Set("服务器维护");
    // kYesNo with kIconQuestion shows as 0x24 in the trace.
    m.style = flow::box::kYesNo | flow::box::kIconQuestion;
    m.requestId = 4711;
    m.quit = c.quit;
    m.answer = c.answer;
    r.Feed(m);
    // With quit, the waiting box closes, the main connection closes when there is one, and the
    // home page shows. Then come the box and quit with 18.
    EXPECT_EQ(p.trace, c.trace);
    ASSERT_EQ(p.Last(net::ServerMessageBoxAnswer::kCode) != nullptr, c.answered);
    if (c.answered) {
      const auto a = p.Last(net::ServerMessageBoxAnswer::kCode)->As<net::ServerMessageBoxAnswer>();
      EXPECT_EQ(a.requestId, 4711u);
      EXPECT_EQ(a.button, uint32_t(flow::box::kAnswerNo));
    }
  }
}

TEST_F(LoginTest, ServerTimeInAnyMode) {
  // Server time is handled before any login has started and again while one runs.
  net::ServerTime t;
  t.time = 1700000000;
  Feed(t);
  Connected();
  t.time = 1700000001;
  Feed(t);
  EXPECT_TRUE(ports.Has("time:1700000000"));
  EXPECT_TRUE(ports.Has("time:1700000001"));
}

TEST_F(LoginTest, MessagesOutsideTheLoginAreIgnored) {
  // Without a running login, these replies leave no trace and send nothing.
  Feed(Success());
  Feed(ListOf({Serve(1, "mavogame.dat", 1, Text(10, 1), false)}));
  EXPECT_TRUE(ports.trace.empty());
  EXPECT_TRUE(ports.sent.empty());
}

TEST_F(LoginTest, LosingTheConnection) {
  LoggedIn();
  // Noise stays near 3000 bytes when compressed, so chunks of 1000 leave the file unfinished after
  // the first.
  const ServedFile file = Serve(1, "mavogame.dat", 1, Noise(3000, 1), true);
  Feed(ListOf({file}));
  Feed(Chunks("mavogame.dat", file.wire, 1000)[0]);
  EXPECT_TRUE(flow.Downloading());
  const size_t before = ports.trace.size();
  // Closes with an error while the login's connection is live and a file is half received.
  Close(10054);
  // The waiting box goes before the box; the login dialog comes back after it.
  const std::vector<std::string> tail(ports.trace.begin() + static_cast<long>(before), ports.trace.end());
  const std::vector<std::string> expected = {"close-main", "cancel-mode:0", "wait-close", "box:提示:连接被中断!:0x40",
                                             "post:1528:0:0"};
  EXPECT_EQ(tail, expected);
  EXPECT_FALSE(flow.Downloading());
  EXPECT_EQ(flow.Mode(), 0);
  const size_t traced = ports.trace.size();
  Close(0);  // no longer the login's connection
  // The second close changes nothing.
  EXPECT_EQ(ports.trace.size(), traced);
}

TEST_F(LoginTest, CancellingTheWaitingBox) {
  // Each cancel mode is applied to a running login. None ignores the cancel and close-box only
  // closes the waiting box. Home-page and relogin both end the login, in different orders.
  struct Case {
    flow::CancelMode mode;
    std::vector<std::string> trace;
    int flowMode;
  } cases[] = {
      {flow::kCancelNone, {}, 1},
      {flow::kCancelCloseBox, {"wait-close"}, 1},
      {flow::kCancelHomePage, {"close-main", "home", "wait-close"}, 0},
      {flow::kCancelRelogin, {"close-main", "post:1528:0:0", "wait-close"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    flow::LoginFlow& f = r.flow;
    r.Start("127.0.0.1", 1);
    r.Connect(0);
    p.trace.clear();
    r.Cancel(c.mode);
    EXPECT_EQ(p.trace, c.trace);
    EXPECT_EQ(f.Mode(), c.flowMode);
  }
}

TEST_F(LoginTest, ANewLoginReplacesOneStillRunning) {
  // A second Start closes the first connection before making its own, so one stays alive and the
  // login keeps running.
  Connected();
  Start("localhost", 2);
  EXPECT_EQ(ports.liveConnections, 1);
  EXPECT_EQ(ports.Count("close-main"), 1u);
  EXPECT_EQ(flow.Mode(), 1);
}

// ---------------------------------------------------------------- order, boxes, time-outs

// Messages the lobby did not ask for, at the moments a misbehaving server sent them:
// logged and ignored, and the login goes on as if they had never come.
TEST_F(LoginTest, MessagesOutOfStepAreIgnored) {
  // Each message is valid in itself but arrives at a step that is not waiting for it.
  net::VersionResult tooOld;  // "the lobby is too old"
  tooOld.result = 0;
  net::CipherParameters otherSeeds;
  otherSeeds.selector = 0;
  otherSeeds.count = 1;
  otherSeeds.table = {0xDEADBEEF};
  net::LoginReply refused;
  refused.result = 6;
  net::OnlineCounts end;
  end.gameId = -1;
  const ServedFile file = Serve(1, "mavogame.dat", 1, Noise(3000, 5), false);
  struct Case {
    const char* name;
    int after;  // 0 login reply, 1 file list, 2 first chunk
    uint16_t code;
    std::vector<uint8_t> body;
  } cases[] = {
      {"version refused after the login reply", 0, 1, BodyOf(tooOld)},
      {"other seeds during the download", 2, 12, BodyOf(otherSeeds)},
      {"other seeds before the file list", 0, 12, BodyOf(otherSeeds)},
      {"a refusal after the success", 1, 10004, BodyOf(refused)},
      {"the end of the login before the requests end", 2, 104, BodyOf(end)},
      {"the lobby version answer again", 0, 10002, BodyOf(net::LobbyVersionResult{})},
      {"a second file list", 2, 10006, BodyOf(ListOf({Serve(9, "other.dat", 3, Text(10, 1), false)}))},
      {"a code the lobby does not know", 1, 8370, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flowtest::Rig r;
    FakePorts& p = r.ports;
    LogIn(r);
    // Captured after the handshake, to compare once the stray message has come.
    const std::array<uint32_t, 3> seeds = p.seeds;
    if (c.after == 0) r.Packet(c.code, c.body);
    r.Feed(ListOf({file}));
    if (c.after == 1) r.Packet(c.code, c.body);
    const auto chunks = Chunks("mavogame.dat", file.wire, 1000);
    r.Feed(chunks[0]);
    if (c.after == 2) r.Packet(c.code, c.body);
    for (size_t i = 1; i < chunks.size(); ++i) r.Feed(chunks[i]);
    // Each stray message is logged with its code as out of step.
    EXPECT_TRUE(p.Logged("message " + std::to_string(c.code) + " out of step")) << testing::PrintToString(p.logLines);
    EXPECT_EQ(p.seeds, seeds) << "the seeds of the first 12 stay";
    EXPECT_EQ(p.files["mavogame.dat"], file.plain);
    EXPECT_EQ(p.sent.back().code, 103);
    r.Feed(end);
    // Only mavogame.dat was fetched, so the completion posts mask 2.
    EXPECT_EQ(p.trace.back(), "post:1527:2:1");
    // No stray message may raise a box or start the updater.
    for (const std::string& t : p.trace) EXPECT_EQ(t.rfind("box:", 0), std::string::npos) << t;
    EXPECT_FALSE(p.Has("updater:-i SetupQorvix.exe"));
  }
}

// Chunks of the file in flight that are not the next one: a repeat is ignored, a gap is
// a broken download, a chunk of another file is no answer.
TEST_F(LoginTest, ChunksComeInTheirOrder) {
  // 2500 bytes in pieces of 1000 give chunks of 1000, 1000 and 500.
  const ServedFile file = Serve(1, "gamelist.dat", 2, Noise(2500, 7), false);
  auto chunks = Chunks("gamelist.dat", file.wire, 1000);
  ASSERT_EQ(chunks.size(), 3u);
  // The second chunk under another file's name.
  net::CatalogueFileChunk foreign = chunks[1];
  foreign.name.Set("mavogame.dat");
  struct Case {
    const char* name;
    std::vector<net::CatalogueFileChunk> sent;
    bool written;
  } cases[] = {
      {"in order", {chunks[0], chunks[1], chunks[2]}, true},
      {"every chunk twice", {chunks[0], chunks[0], chunks[1], chunks[1], chunks[2], chunks[2]}, true},
      {"an earlier chunk again", {chunks[0], chunks[1], chunks[0], chunks[2]}, true},
      {"a chunk of another file between", {chunks[0], foreign, chunks[1], chunks[2]}, true},
      {"a chunk left out", {chunks[0], chunks[2]}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flowtest::Rig r;
    LogIn(r);
    r.Feed(ListOf({file}));
    for (const auto& chunk : c.sent) r.Feed(chunk);
    // Repeats and foreign chunks leave the file intact. A chunk left out writes nothing and ends
    // in the network error box.
    EXPECT_EQ(r.ports.files.count("gamelist.dat"), c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_EQ(r.ports.files["gamelist.dat"], file.plain);
      EXPECT_EQ(r.ports.sent.back().code, 103);
    } else {
      EXPECT_TRUE(r.ports.Has("box:提示:网络出现严重错误，请重新登陆:0x40"));
      EXPECT_TRUE(r.ports.Has("post:1528:0:0"));
    }
  }
}

// No box inside a socket event: the event queues it and returns, the posted message shows
// it, and only then comes what follows it.
TEST_F(LoginTest, BoxesWaitUntilTheEventHasReturned) {
  Handshaken();
  net::LoginReply refused;
  refused.result = 2;
  const auto body = BodyOf(refused);
  // EventOnly runs the call as a socket event, where the box must not be shown.
  EventOnly([&] { flow.OnPacket(refused.kCode, body.data(), body.size()); });
  // The flow queues the box and posts a message to show it later, yet it has already left mode 1.
  EXPECT_TRUE(ports.boxesPosted);
  EXPECT_EQ(flow.QueuedBoxes(), 1u);
  EXPECT_FALSE(ports.Has("post:1528:0:0")) << "the login dialog waits for the box";
  EXPECT_EQ(flow.Mode(), 0);
  // Pumping delivers the posted message: the box shows, and only then is 1528 posted.
  Pump();
  const std::vector<std::string> tail(ports.trace.end() - 2, ports.trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"box:登陆失败:帐号不存在,请注册!:0x40", "post:1528:0:0"}));
  EXPECT_EQ(flow.QueuedBoxes(), 0u);
}

// A box queued while another box is up (its message loop delivers the posted message)
// waits for the first one to close.
TEST(LoginBoxes, ABoxQueuedWhileOneIsUpComesAfterIt) {
  // Ports that record how deeply boxes nest, and that run a one-time hook while the first box is
  // up.
  struct NestingPorts : FakePorts {
    int depth = 0, deepest = 0;
    std::function<void()> whileFirstIsUp;
    int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) override {
      ++depth;
      deepest = std::max(deepest, depth);
      if (whileFirstIsUp) {
        // The hook is moved out and cleared before it runs, so the nested ShowQueuedBoxes inside
        // it cannot run it again.
        auto once = std::move(whileFirstIsUp);
        whileFirstIsUp = nullptr;
        once();
      }
      // The base ports record the box and return the button.
      const int button = FakePorts::ShowMessageBox(caption, text, style);
      --depth;
      return button;
    }
  };
  NestingPorts p;
  flow::LoginFlow f(p.Ports());
  f.StartLogin("127.0.0.1", 1);
  f.OnConnect(0);
  net::ServerMessageBox notice;
  notice.caption.Set("系统消息");
  notice.text.Set("一");
  notice.style = 0x40;
  const auto body = BodyOf(notice);
  // The notice is queued, not shown yet.
  f.OnPacket(notice.kCode, body.data(), body.size());
  // While the first box is up: the connection breaks, and the message loop delivers the
  // posted message again.
  p.whileFirstIsUp = [&] {
    f.OnClose(10054);
    f.ShowQueuedBoxes();
  };
  f.ShowQueuedBoxes();
  // A deepest value of 1 means the nested call opened no second box while the first was up. The
  // interruption box and 1528 came only after the first box closed.
  EXPECT_EQ(p.deepest, 1);
  std::vector<std::string> boxes;
  for (const std::string& t : p.trace) {
    if (t.rfind("box:", 0) == 0 || t.rfind("post:", 0) == 0) boxes.push_back(t);
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"box:系统消息:一:0x40", "box:提示:连接被中断!:0x40", "post:1528:0:0"}));
}

// The answer to a server's box goes to the connection that asked, if it is still there
// once the user has answered.
TEST_F(LoginTest, AnAnswerForAConnectionThatHasEndedIsNotSent) {
  Connected();
  net::ServerMessageBox question;
  question.caption.Set("系统消息");
  question.text.Set("继续吗?");
  question.style = flow::box::kYesNo;
  question.requestId = 7;
  question.answer = 1;
  const auto body = BodyOf(question);
  // The question is queued inside an event, and its connection closes before the box is shown.
  EventOnly([&] { flow.OnPacket(question.kCode, body.data(), body.size()); });
  EventOnly([&] { flow.OnClose(0); });
  Start("127.0.0.1", 1);  // and a new login has a new connection by the time of the answer
  Connect(0);
  // The box shows now, but its answer is not sent on the new connection; a log line names the
  // answer and the request id instead.
  Pump();
  // kYesNo alone shows as 0x4.
  EXPECT_TRUE(ports.Has("box:系统消息:继续吗?:0x4"));
  EXPECT_EQ(ports.Last(net::ServerMessageBoxAnswer::kCode), nullptr);
  EXPECT_TRUE(ports.Logged("answer 1 to message box 7 not sent: its connection has ended"));
}

// A step without its answer ends after the time-out: a connect as a failed connect (the
// next login server), anything later as a lost connection. Replies in step keep a step
// alive, others do not.
TEST_F(LoginTest, AStepWithoutAnswerTimesOut) {
  // T is the step time-out in milliseconds.
  constexpr int64_t T = net::LinkSequence::kStepTimeoutMs;
  const ServedFile file = Serve(1, "mavogame.dat", 1, Noise(3000, 5), false);
  const auto chunks = Chunks("mavogame.dat", file.wire, 1000);
  struct Case {
    const char* name;
    // reach brings a rig that has already started to the step that then gets no answer.
    std::function<void(flowtest::Rig&)> reach;
  } cases[] = {
      {"no lobby version answer", [](flowtest::Rig& r) { r.Connect(0); }},
      {"no version result", [](flowtest::Rig& r) {
         r.Connect(0);
         r.Feed(net::LobbyVersionResult{});
       }},
      {"no login reply", [](flowtest::Rig& r) {
         r.Connect(0);
         Handshake(r);
       }},
      {"no file list", [&](flowtest::Rig& r) {
         r.Connect(0);
         Handshake(r);
         r.Feed(Success());
       }},
      {"a file that stops after its first chunk", [&](flowtest::Rig& r) {
         r.Connect(0);
         Handshake(r);
         r.Feed(Success());
         r.Feed(ListOf({file}));
         r.Feed(chunks[0]);
       }},
      {"counts without the end", [&](flowtest::Rig& r) {
         r.Connect(0);
         Handshake(r);
         r.Feed(Success());
         r.Feed(ListOf({Serve(1, "x.dat", 0, {}, false)}));
         net::OnlineCounts c;
         c.gameId = 1;
         // Counts for game 1 keep the login waiting for the end.
         r.Feed(c);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flowtest::Rig r;
    r.Start("127.0.0.1", 1);
    c.reach(r);
    // One millisecond short of the time-out nothing happens; the next millisecond ends the login.
    r.Tick(T - 1);
    EXPECT_EQ(r.flow.Mode(), 1) << "still waiting";
    EXPECT_FALSE(r.ports.Has("box:提示:连接被中断!:0x40"));
    r.Tick(1);
    EXPECT_EQ(r.flow.Mode(), 0);
    // The time-out ends the login the same way a lost connection does.
    const std::vector<std::string> tail(r.ports.trace.end() - 5, r.ports.trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"close-main", "cancel-mode:0", "wait-close", "box:提示:连接被中断!:0x40",
                                              "post:1528:0:0"}));
    EXPECT_TRUE(r.ports.Logged("no answer from the lobby server in 60 s")) << testing::PrintToString(r.ports.logLines);
    EXPECT_FALSE(r.flow.Downloading());
    // More time after the end shows no second box.
    r.Tick(10 * T);
    EXPECT_EQ(r.ports.Count("box:提示:连接被中断!:0x40"), 1u) << "once";
  }

  // Chunks that keep coming keep the download alive.
  flowtest::Rig r;
  LogIn(r);
  r.Feed(ListOf({file}));
  for (const auto& chunk : chunks) {
    // Each chunk comes 1 ms before the time-out and restarts the wait, so the whole file arrives.
    r.Tick(T - 1);
    r.Feed(chunk);
  }
  EXPECT_EQ(r.ports.files["mavogame.dat"], file.plain);
  EXPECT_EQ(r.flow.Mode(), 1);
}

TEST_F(LoginTest, AConnectWithoutAnswerMovesOnToTheNextServer) {
  Start("127.0.0.1", 1);
  // A connect with no answer within T counts as a failed connect. A new connection is registered
  // for the next entry, localhost.
  Tick(net::LinkSequence::kStepTimeoutMs);
  EXPECT_EQ(ports.Count("register"), 2u);
  EXPECT_TRUE(ports.Has("connect:localhost:7020"));
  EXPECT_EQ(flow.Mode(), 1);
  EXPECT_TRUE(ports.Logged("connecting to 127.0.0.1 gave no answer in 60 s"));
  // Entries 2 and 3 time out the same way, ending the walk with the connection failure box.
  Tick(net::LinkSequence::kStepTimeoutMs);
  Tick(net::LinkSequence::kStepTimeoutMs);
  EXPECT_TRUE(ports.Has("box:提示:对不起,连接服务器失败!:0x40"));
  ExpectBackToLogin();
}

}  // namespace
