// The login's connection port under wine64 against the dev server's lobby role on
// 127.0.0.1 (port from QORVIX_DEV_LOBBY): a login driven through flow::Connection with
// its cipher, the hand-over of the socket to a main-connection slot, and a slot closed
// behind the port's back.
#include "SocketConnection.h"  // first: it brings winsock2.h before windows.h

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Dispatch.h"
#include "LinkMessages.h"
#include "LoginMessages.h"
#include "ProxyRegistry.h"
#include "MessagePump.h"

namespace flow {
namespace {

uint16_t LobbyPort() {
  const char* v = std::getenv("QORVIX_DEV_LOBBY");
  return v ? static_cast<uint16_t>(std::atoi(v)) : 0;
}

using winutil::PumpUntil;

struct Packet {
  uint16_t code;
  std::vector<uint8_t> body;
};

// The main window's part: records the events of the port's sockets.
struct Sink : net::ClientSocketSink {
  std::vector<int> connects;
  std::vector<int> closes;
  std::vector<Packet> packets;

  void OnConnect(net::ClientSocket*, int result) override { connects.push_back(result); }
  void OnClose(net::ClientSocket*, int error) override { closes.push_back(error); }
  void OnReceive(net::ClientSocket*, const uint8_t* data, size_t length) override {
    packets.push_back({static_cast<uint16_t>(data[0] | data[1] << 8), std::vector<uint8_t>(data + 2, data + length)});
  }

  // Waits for the next packet and decodes it as T.
  template <typename T>
  T Next() {
    const size_t seen = packets.size();
    EXPECT_TRUE(PumpUntil([&] { return packets.size() > seen || !closes.empty(); }));
    if (packets.size() <= seen) return T{};
    EXPECT_EQ(packets[seen].code, T::kCode);
    return net::DecodeBody<T>(packets[seen].body.data(), packets[seen].body.size());
  }
};

class SocketConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::ProxySettings direct;
    ASSERT_TRUE(net::WriteProxySettings(direct));
    ASSERT_NE(LobbyPort(), 0) << "QORVIX_DEV_LOBBY is not set";
  }

  // A connection of the port, connected and registered in the test's slot.
  Connection* Register() {
    std::unique_ptr<Connection> connection = port.NewConnection();
    EXPECT_TRUE(connection->Create());
    EXPECT_TRUE(connection->Connect("127.0.0.1", LobbyPort()));
    port.RegisterMainConnection(std::move(connection));
    EXPECT_TRUE(PumpUntil([&] { return !sink.connects.empty(); }));
    EXPECT_EQ(sink.connects, std::vector<int>{0});
    return port.MainConnection();
  }

  Sink sink;
  // A slot on a block of this test process alone, so that running lobbies are not touched.
  MainConnectionRegistry registry{L"QorvixTest_S_Limit_port_" + std::to_wstring(GetCurrentProcessId()), nullptr};
  SocketConnectionPort port{sink, &registry};
};

TEST_F(SocketConnectionTest, LogsInThroughTheConnectionAndClosesTheSlot) {
  Connection* link = Register();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(registry.Connection(), static_cast<SocketConnection*>(link)->Socket());
  EXPECT_GE(registry.ClaimedSlot(), 0);

  // The login's first steps, as LoginFlow sends them: version report, version check,
  // cipher, then the enciphered login that the server must read back correctly.
  ASSERT_TRUE(SendRecord(*link, net::LobbyVersionReport{}));
  EXPECT_EQ(sink.Next<net::LobbyVersionResult>().result, net::LobbyVersionResult::kAccepted);
  ASSERT_TRUE(SendRecord(*link, net::VersionCheck{}));
  EXPECT_EQ(sink.Next<net::VersionResult>().result, 1u);
  EXPECT_EQ(link->Cipher(), nullptr);
  link->EnableCipher();
  ASSERT_NE(link->Cipher(), nullptr);
  ASSERT_TRUE(SendRecord(*link, net::CipherStart{}));
  const auto seeds = sink.Next<net::CipherParameters>().Seeds();
  link->SetCipherSeeds(seeds[0], seeds[1], seeds[2]);
  net::LoginRequest login;
  login.account.Set("demo");
  login.password.Set("demo123");
  ASSERT_TRUE(SendRecord(*link, login));
  const net::LoginReply reply = sink.Next<net::LoginReply>();
  EXPECT_EQ(reply.result, 0);
  EXPECT_EQ(reply.account.Str(), "demo");

  port.CloseMainConnection();
  EXPECT_EQ(port.MainConnection(), nullptr);
  EXPECT_EQ(registry.Connection(), nullptr);
  EXPECT_EQ(registry.ClaimedSlot(), -1);
  // A closed connection reports nothing any more.
  const size_t packets = sink.packets.size();
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(sink.closes.empty());
  EXPECT_EQ(sink.packets.size(), packets);
}

TEST_F(SocketConnectionTest, ASlotClosedElsewhereIsNoLongerTheMainConnection) {
  ASSERT_NE(Register(), nullptr);
  // Shutdown, or another connection taking the slot, ends the socket without the port.
  registry.Close();
  EXPECT_EQ(port.MainConnection(), nullptr);
  port.CloseMainConnection();  // nothing left to end, and nothing ended twice

  // The port keeps working: a new connection takes the slot.
  sink.connects.clear();
  Connection* again = Register();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(registry.Connection(), static_cast<SocketConnection*>(again)->Socket());
  port.CloseMainConnection();
  EXPECT_EQ(registry.Connection(), nullptr);
}

TEST_F(SocketConnectionTest, AConnectionNeverRegisteredEndsWithItsWrapper) {
  std::unique_ptr<Connection> connection = port.NewConnection();
  ASSERT_TRUE(connection->Create());
  ASSERT_TRUE(connection->Connect("127.0.0.1", LobbyPort()));
  connection.reset();  // as the login does with an attempt that failed at once
  PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(sink.connects.empty());
  EXPECT_EQ(registry.Connection(), nullptr);
}

}  // namespace
}  // namespace flow
