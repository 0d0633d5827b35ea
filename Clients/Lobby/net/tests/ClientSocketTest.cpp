// ClientSocket under wine64 against the dev server and the test SOCKS proxies on
// 127.0.0.1. The ports come from the environment (see run-socket-test).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ClientSocket.h"
#include "LinkMessages.h"
#include "LoginMessages.h"
#include "ProxyRegistry.h"
#include "MessagePump.h"

namespace net {
namespace {

uint16_t PortOf(const char* name) {
  const char* v = std::getenv(name);
  return v ? static_cast<uint16_t>(std::atoi(v)) : 0;
}

using winutil::PumpUntil;

void SetProxy(int enabled, int type = 5, uint16_t port = 0, const char* user = "", const char* password = "") {
  ProxySettings p;
  p.enabled = enabled;
  p.address = "127.0.0.1";
  p.port = port;
  p.socksType = type;
  p.user = user;
  p.password = password;
  ASSERT_TRUE(WriteProxySettings(p));
}

// An owner that runs the link handshake and records what happens.
struct Owner : ClientSocketSink {
  ClientSocket* socket = new ClientSocket;
  std::vector<int> connects;
  std::vector<int> closes;
  std::vector<uint16_t> codes;
  std::vector<uint8_t> lastPacket;
  bool handshakeDone = false;
  bool closeAfterParameters = false;
  int decodeErrors = 0;
  std::vector<std::string> events;  // "receive 12", "close 0", in order
  // Runs at the end of every OnReceive, after the packet has been taken in.
  std::function<void(ClientSocket*, uint16_t)> afterReceive;

  Owner() { socket->SetSink(this); }
  ~Owner() { Dispose(); }
  void Dispose() {
    if (!socket) return;
    socket->Close();
    socket->SetSink(nullptr);
    socket->Destroy();
    socket = nullptr;
  }

  bool Start(const char* host, uint16_t port) { return socket->Create() && socket->Connect(host, port); }

  void OnConnect(ClientSocket* s, int result) override {
    connects.push_back(result);
    if (result == 0) SendRecord(s, VersionCheck{});
  }
  void OnClose(ClientSocket*, int error) override {
    closes.push_back(error);
    events.push_back("close " + std::to_string(error));
  }
  void OnReceive(ClientSocket* s, const uint8_t* data, size_t length) override {
    const uint16_t code = static_cast<uint16_t>(data[0] | data[1] << 8);
    codes.push_back(code);
    events.push_back("receive " + std::to_string(code));
    TakeIn(s, code, data, length);
    if (afterReceive) afterReceive(s, code);
  }
  void TakeIn(ClientSocket* s, uint16_t code, const uint8_t* data, size_t length) {
    lastPacket.assign(data, data + length);
    try {
      if (code == VersionResult::kCode) {
        if (DecodeBody<VersionResult>(data + 2, length - 2).result != 1) return;
        s->EnableCipher();
        SendRecord(s, CipherStart{});
      } else if (code == CipherParameters::kCode) {
        const auto seeds = DecodeBody<CipherParameters>(data + 2, length - 2).Seeds();
        s->SetCipherSeeds(seeds[0], seeds[1], seeds[2]);
        handshakeDone = true;
        if (closeAfterParameters) s->Close();
      }
    } catch (const Win32Tools::biosexception&) {
      ++decodeErrors;
    } catch (const Win32Tools::agproexception&) {
      ++decodeErrors;
    }
  }
};

class ClientSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { SetProxy(0); }
  void TearDown() override { SetProxy(0); }
};

TEST_F(ClientSocketTest, HandshakeDirectly) {
  Owner o;
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_LOBBY")));
  ASSERT_TRUE(PumpUntil([&] { return o.handshakeDone || !o.closes.empty(); }));
  EXPECT_EQ(o.connects, std::vector<int>{0});
  EXPECT_TRUE(o.handshakeDone);
  EXPECT_EQ(o.codes, (std::vector<uint16_t>{1, 12}));
}

TEST_F(ClientSocketTest, HandshakeWithOneByteDrips) {
  Owner o;
  ASSERT_TRUE(o.Start("localhost", PortOf("QORVIX_DEV_DRIP")));  // a name is resolved too
  ASSERT_TRUE(PumpUntil([&] { return o.handshakeDone || !o.closes.empty(); }));
  EXPECT_TRUE(o.handshakeDone);
}

// Through both proxies: SOCKS4, SOCKS5 without and with user name and password, each
// answering one byte at a time.
TEST_F(ClientSocketTest, HandshakeThroughProxies) {
  const struct {
    const char* name;
    int type;
    const char* user;
    const char* password;
  } cases[] = {
      {"QORVIX_SOCKS4", 4, "", ""},
      {"QORVIX_SOCKS5", 5, "", ""},
      {"QORVIX_SOCKS5_AUTH", 5, "tester", "p,w d"},
      {"QORVIX_SOCKS5_DRIP", 5, "", ""},
  };
  for (const auto& c : cases) {
    SetProxy(1, c.type, PortOf(c.name), c.user, c.password);
    Owner o;
    ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_LOBBY"))) << c.name;
    EXPECT_TRUE(PumpUntil([&] { return o.handshakeDone || !o.closes.empty() || (!o.connects.empty() && o.connects[0]); }))
        << c.name;
    EXPECT_EQ(o.connects, std::vector<int>{0}) << c.name;
    EXPECT_TRUE(o.handshakeDone) << c.name;
  }
}

// The proxy's final reply and the server's first packet arrive in one read.
TEST_F(ClientSocketTest, DataRightAfterTheProxyReply) {
  SetProxy(1, 5, PortOf("QORVIX_SOCKS5_GREETING"));
  Owner o;
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_LOBBY")));
  ASSERT_TRUE(PumpUntil([&] { return !o.codes.empty(); }));
  EXPECT_EQ(o.connects, std::vector<int>{0});
  EXPECT_EQ(o.codes.front(), 1);  // the greeting, a VersionResult frame, delivered at once
}

TEST_F(ClientSocketTest, ProxyRefusals) {
  const struct {
    const char* name;
    int type;
    const char* host;
    int32_t error;
  } cases[] = {
      {"QORVIX_SOCKS4", 4, "localhost", kProxyNotDotted},
      {"QORVIX_SOCKS4_REFUSE", 4, "127.0.0.1", kProxySocks4Refused},
      {"QORVIX_SOCKS5_NOMETHOD", 5, "127.0.0.1", kProxyNoMethod},
      {"QORVIX_SOCKS5_REPLY5", 5, "127.0.0.1", 34},
  };
  for (const auto& c : cases) {
    SetProxy(1, c.type, PortOf(c.name));
    Owner o;
    ASSERT_TRUE(o.Start(c.host, PortOf("QORVIX_DEV_LOBBY"))) << c.name;
    ASSERT_TRUE(PumpUntil([&] { return !o.connects.empty(); })) << c.name;
    EXPECT_EQ(o.connects, std::vector<int>{1}) << c.name;
    EXPECT_EQ(o.socket->ProxyErrorCode(), c.error) << c.name;
    EXPECT_TRUE(o.socket->HasFailed());
    // After the error nothing more is sent.
    const uint8_t frame[] = {6, 1, 0, 1, 0, 0, 0};
    EXPECT_EQ(o.socket->Send(sizeof frame, frame), SOCKET_ERROR) << c.name;
  }
}

TEST_F(ClientSocketTest, FailedConnectAndSendAfterError) {
  Owner o;
  // The dev server's closed port: a free port it printed and then closed is not needed;
  // port 1 on loopback has no listener.
  ASSERT_TRUE(o.Start("127.0.0.1", 1));
  ASSERT_TRUE(PumpUntil([&] { return !o.connects.empty(); }));
  EXPECT_NE(o.connects[0], 0);
  EXPECT_EQ(o.socket->LastError(), o.connects[0]);
  const uint8_t frame[] = {6, 1, 0, 1, 0, 0, 0};
  EXPECT_EQ(o.socket->Send(sizeof frame, frame), SOCKET_ERROR);
  Owner unresolved;
  EXPECT_TRUE(unresolved.socket->Create());
  EXPECT_FALSE(unresolved.socket->Connect("no-such-host.invalid", 7020));
  EXPECT_EQ(unresolved.socket->LastError(), WSAEADDRNOTAVAIL);
  ClientSocket* fresh = new ClientSocket;
  EXPECT_EQ(fresh->Send(sizeof frame, frame), SOCKET_ERROR);
  EXPECT_EQ(fresh->LastError(), WSAENOTSOCK);
  fresh->Destroy();
}

// After the handshake both directions use the selected seeds: a packet sent to the echo
// server comes back as it was sent.
TEST_F(ClientSocketTest, PacketsAfterTheHandshakeUseTheSelectedSeeds) {
  Owner o;
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_ECHO")));
  ASSERT_TRUE(PumpUntil([&] { return o.handshakeDone; }));
  EXPECT_EQ(o.socket->Cipher()->Seeds(), (std::array<uint32_t, 3>{22, 33, 44}));
  CipherStart probe;
  probe.value = 0x5EED5EED;
  ASSERT_TRUE(SendRecord(o.socket, probe));
  ASSERT_TRUE(PumpUntil([&] { return o.codes.size() >= 3; }));
  EXPECT_EQ(o.lastPacket, (std::vector<uint8_t>{11, 0, 0xED, 0x5E, 0xED, 0x5E}));
}

// The server sends its cipher parameters and a server time in one write; the owner
// closes inside OnReceive of the first: the second is never delivered.
TEST_F(ClientSocketTest, CloseInsideOnReceiveStopsDelivery) {
  Owner o;
  o.closeAfterParameters = true;
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_COALESCE")));
  ASSERT_TRUE(PumpUntil([&] { return o.handshakeDone; }));
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(o.codes, (std::vector<uint16_t>{1, 12}));
  EXPECT_TRUE(o.closes.empty());
}

// Without closing, the same server's two packets both arrive.
TEST_F(ClientSocketTest, TwoPacketsInOneWriteBothArrive) {
  Owner o;
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_COALESCE")));
  ASSERT_TRUE(PumpUntil([&] { return o.codes.size() >= 3; }));
  EXPECT_EQ(o.codes, (std::vector<uint16_t>{1, 12, 105}));
}

TEST(ProxyRegistry, PasswordIsStoredProtectedAndPlainIsStillRead) {
  SetProxy(1, 5, 1234, "user", "secret-\xc3\xdc\xc2\xeb");  // 密码
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProxyKey, 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "ProxyPWD", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  std::vector<char> stored(size);
  RegQueryValueExA(key, "ProxyPWD", nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size);
  EXPECT_EQ(std::string(stored.begin(), stored.end()).find("secret"), std::string::npos);
  EXPECT_EQ(ReadProxySettings().password, "secret-\xc3\xdc\xc2\xeb");
  RegSetValueExA(key, "ProxyPWD", 0, REG_SZ, reinterpret_cast<const BYTE*>("plain"), 6);
  EXPECT_EQ(ReadProxySettings().password, "plain");
  const std::string tooLong(300, 'a');  // more than the 256 bytes the field holds
  RegSetValueExA(key, "ProxyAddr", 0, REG_SZ, reinterpret_cast<const BYTE*>(tooLong.c_str()),
                 static_cast<DWORD>(tooLong.size() + 1));
  RegSetValueExA(key, "ProxyPort", 0, REG_SZ, reinterpret_cast<const BYTE*>("9"), 2);  // wrong type
  RegCloseKey(key);
  const ProxySettings s = ReadProxySettings();
  EXPECT_EQ(s.address, "");  // unreadable values keep their defaults
  EXPECT_EQ(s.port, 1080);
  SetProxy(0);
}

// A handler that runs a message loop of its own, as a modal box does, while newer
// packets arrive (the server's box followed at once by a server time, and a count the
// handler asks for meanwhile): they wait in the socket's queue and come after the
// handler has returned, in the order they were sent.
TEST_F(ClientSocketTest, ANestedMessageLoopLetsNoNewerPacketOvertake) {
  Owner o;
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_ECHO")));
  ASSERT_TRUE(PumpUntil([&] { return o.handshakeDone; }));
  bool inside = false;
  size_t deliveredInside = 0;
  size_t queuedInside = 0;
  o.afterReceive = [&](ClientSocket* s, uint16_t code) {
    if (inside) {
      ++deliveredInside;
      return;
    }
    if (code != ServerMessageBox::kCode) return;
    OnlineCounts counts;
    counts.gameId = 3;
    SendRecord(s, counts);
    inside = true;
    PumpUntil([&] { return s->QueuedPackets() >= 2; });
    queuedInside = s->QueuedPackets();
    inside = false;
  };
  ServerMessageBox box;
  box.caption.Set("系统消息");
  box.text.Set("维护");
  ServerTime time;
  time.time = 1700000000;
  ASSERT_TRUE(SendRecord(o.socket, box));
  ASSERT_TRUE(SendRecord(o.socket, time));
  ASSERT_TRUE(PumpUntil([&] { return o.codes.size() >= 5; }));
  EXPECT_EQ(deliveredInside, 0u);
  EXPECT_EQ(queuedInside, 2u);
  EXPECT_EQ(o.codes, (std::vector<uint16_t>{1, 12, 101, 105, 104}));
}

// The server sends its cipher parameters and a server time in one write and closes. The
// handler of the parameters runs a message loop until the close has been read: the time
// still comes before the close, and the close comes once.
TEST_F(ClientSocketTest, ACloseComesAfterThePacketsSentBeforeIt) {
  Owner o;
  o.afterReceive = [&](ClientSocket* s, uint16_t code) {
    if (code == CipherParameters::kCode) PumpUntil([&] { return s->ClosePending(); });
  };
  ASSERT_TRUE(o.Start("127.0.0.1", PortOf("QORVIX_DEV_COALESCE_CLOSE")));
  ASSERT_TRUE(PumpUntil([&] { return !o.closes.empty(); }));
  PumpUntil([] { return false; }, 300);
  EXPECT_EQ(o.events, (std::vector<std::string>{"receive 1", "receive 12", "receive 105", "close 0"}));
}

}  // namespace
}  // namespace net
