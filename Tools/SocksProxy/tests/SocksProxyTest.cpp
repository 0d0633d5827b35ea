// The test proxy as a separate process, seen from the lobby's side of the link
// (LinkClient): every refusal the lobby must report, data that arrives with the final
// reply, and relaying a large packet.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "Harness.h"
#include "LinkClient.h"
#include "PosixNet.h"

namespace {

using devclient::LinkClient;
using devclient::ProxySettings;
using devclient::ReadStatus;
using testkit::ChildProcess;

// Each client here uses the shared guard timeout from testkit.
constexpr int kTimeoutMs = testkit::kGuardMs;

// A loopback port with nothing listening: a listener's port, closed again.
uint16_t ClosedPort() {
  // A listener on port 0 gets some free port, which is closed again. A connect to it through the
  // proxy then meets a closed port, as the "destination port closed" case expects.
  std::string error;
  const int fd = posixnet::ListenLoopback(0, &error);
  const uint16_t port = posixnet::LocalPort(fd);
  close(fd);
  return port;
}

TEST(SocksProxy, RefusalsAsTheLobbyReportsThem) {
  struct Case {
    std::string name;
    std::vector<std::string> proxyArgs;
    int version;
    std::string host;
    std::string user, password;
    // The value client.ProxyError() must report for the case.
    int proxyError;
  };
  std::vector<Case> cases = {
      {"socks4 refused", {"--version", "4", "--refuse"}, 4, "127.0.0.1", "", "", 2},
      {"socks4 refused, dripped", {"--version", "4", "--refuse", "--drip"}, 4, "127.0.0.1", "", "", 2},
      {"socks4 destination not loopback", {"--version", "4"}, 4, "10.1.2.3", "", "", 2},
      {"socks4 destination by name (the lobby needs a dotted address)", {}, 4, "localhost", "", "", 1},
      {"socks5 no acceptable method", {"--method-reply", "255"}, 5, "127.0.0.1", "", "", 21},
      {"socks5 method reply of another version", {"--reply-version", "4"}, 5, "127.0.0.1", "", "", 20},
      {"socks5 wrong password",
       {"--auth", "userpass", "--user", "u", "--password", "p"}, 5, "127.0.0.1", "u", "q", 21},
      {"socks5 credentials rejected, dripped",
       {"--auth", "userpass", "--user", "u", "--password", "p", "--reject-credentials", "--drip"},
       5, "127.0.0.1", "u", "p", 21},
      {"socks5 destination not loopback", {}, 5, "10.1.2.3", "", "", 29 + 2},
      {"socks5 destination name other than localhost", {}, 5, "example.com", "", "", 29 + 2},
      {"socks5 destination port closed", {}, 5, "127.0.0.1", "", "", 29 + 5},
      {"socks5 reply 9", {"--connect-reply", "9"}, 5, "127.0.0.1", "", "", 1000},
  };
  // Each forced reply code from 1 to 8 is expected as 29 plus the code, as for the other SOCKS5
  // refusals above. Reply 9 is listed separately with 1000.
  for (int code = 1; code <= 8; ++code) {
    cases.push_back({"socks5 reply " + std::to_string(code), {"--connect-reply", std::to_string(code)}, 5,
                     "127.0.0.1", "", "", 29 + code});
  }
  cases.push_back({"socks5 reply 5, dripped", {"--connect-reply", "5", "--drip"}, 5, "127.0.0.1", "", "", 34});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess proxy;
    ProxySettings settings;
    settings.version = c.version;
    settings.user = c.user;
    settings.password = c.password;
    // A fresh proxy per case with that case's flags; port 0 means it did not start.
    settings.port = testkit::StartProxy(proxy, c.proxyArgs);
    ASSERT_NE(settings.port, 0);
    LinkClient client(kTimeoutMs);
    // Every case must fail. The destination is always a closed port, so even a request the proxy
    // accepted could not reach a listener.
    EXPECT_FALSE(client.Connect(c.host, ClosedPort(), settings));
    EXPECT_EQ(client.ProxyError(), c.proxyError);
    client.Close();
    // The proxy has to stop with status 0 after each refusal.
    EXPECT_EQ(proxy.Stop(), 0);
  }
}

TEST(SocksProxy, DataRightBehindTheFinalReplyIsDelivered) {
  // A whole packet (code 777, body "hi") sent in the same write as the final reply.
  const std::string greeting = "0409036869";
  struct Case {
    const char* name;
    int version;
  } cases[] = {{"socks4", 4}, {"socks5", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess server, proxy;
    auto ports = testkit::StartDevServer(server);
    ProxySettings settings;
    settings.version = c.version;
    // The greeting bytes are appended right after the final reply, so they reach the client in the
    // same write.
    settings.port = testkit::StartProxy(proxy, {"--greeting", greeting});
    ASSERT_NE(settings.port, 0);
    LinkClient client(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"], settings)) << client.ProxyError();
    // Checks that exactly one packet was already buffered with the proxy's reply before Next reads
    // it.
    EXPECT_EQ(client.PacketsWithProxyReply(), 1u);
    net::Packet p;
    ASSERT_EQ(client.Next(&p), ReadStatus::kPacket);
    EXPECT_EQ(p.Code(), 777);
    EXPECT_EQ(std::string(p.Body(), p.Body() + p.BodyLength()), "hi");
    // Then the link runs through the relay as usual.
    ASSERT_EQ(devclient::RunHandshake(client).outcome, devclient::HandshakeResult::Outcome::kDone);
    client.Close();
    EXPECT_EQ(proxy.Stop(), 0);
    EXPECT_EQ(server.Stop(), 0);
  }
}

TEST(SocksProxy, RelaysALongPacketBothWays) {
  ChildProcess server, proxy;
  auto ports = testkit::StartDevServer(server);
  ProxySettings settings;
  settings.version = 5;
  settings.port = testkit::StartProxy(proxy, {});
  LinkClient client(kTimeoutMs);
  ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"], settings));
  ASSERT_EQ(devclient::RunHandshake(client).outcome, devclient::HandshakeResult::Outcome::kDone);
  // Near the largest frame: more than one relay read and partial writes on the way.
  std::vector<uint8_t> body(65000);
  // A varying byte pattern, so lost, doubled or reordered bytes in the relay show up in the
  // comparison below.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 31 + 7);
  ASSERT_TRUE(client.SendRaw(778, body));
  net::Packet p;
  ASSERT_EQ(client.Next(&p), ReadStatus::kPacket);
  EXPECT_EQ(p.Code(), 778);
  EXPECT_TRUE(std::vector<uint8_t>(p.Body(), p.Body() + p.BodyLength()) == body);
  client.Close();
  EXPECT_EQ(proxy.Stop(), 0);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
