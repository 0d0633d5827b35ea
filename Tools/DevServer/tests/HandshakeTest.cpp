// The dev server against the lobby's side of the link (LinkClient), as separate
// processes on loopback: directly and through the test proxy, and in every misbehaviour
// mode a client test needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ChildProcess.h"
#include "Harness.h"
#include "LinkClient.h"

namespace {

using devclient::HandshakeResult;
using devclient::LinkClient;
using devclient::ProxySettings;
using devclient::ReadStatus;
using testkit::ChildProcess;
using testkit::EchoProbe;
using Outcome = HandshakeResult::Outcome;

// Every client read in these tests waits at most the test kit's guard time.
constexpr int kTimeoutMs = testkit::kGuardMs;

// A probe depends only on n, so an echo can be compared to a freshly built probe with the same
// number. The negative amount and the non-ASCII text give the cipher more than small ASCII bytes
// to carry.
EchoProbe Probe(uint32_t n) {
  EchoProbe p;
  p.number = n;
  p.amount = -1234567890123LL * n;
  p.text.Set("麦沃 probe " + std::to_string(n));
  return p;
}

// Sends a probe and expects it back unchanged: both directions of the cipher agree.
void ExpectEcho(LinkClient& client, uint32_t n) {
  ASSERT_TRUE(client.Send(Probe(n)));
  net::Packet p;
  // Any status other than a whole packet, such as a close or a timeout, fails the echo.
  ASSERT_EQ(client.Next(&p), ReadStatus::kPacket) << "no echo of probe " << n;
  ASSERT_EQ(p.Code(), EchoProbe::kCode);
  EXPECT_EQ(net::DecodeBody<EchoProbe>(p.Body(), p.BodyLength()), Probe(n));
}

// Each case starts its own server, and a proxy when proxyVersion is non-zero. It then runs the
// full handshake and two echoes over the link.
TEST(DevServerLink, HandshakeAndEchoDirectAndThroughProxies) {
  struct Case {
    const char* name;
    std::vector<std::string> serverArgs;
    int proxyVersion;
    std::vector<std::string> proxyArgs;
    ProxySettings credentials;
    const char* host;
    // Dripped bytes the client must see as separate TCP segments: those that the
    // proxy or, on a direct link, the server writes one by one. (A relaying proxy may
    // gather the server's dripped bytes again.)
    uint32_t drippedBytes;
  } cases[] = {
      {"direct", {}, 0, {}, {}, "127.0.0.1", 0},
      {"direct, server drips", {"--drip"}, 0, {}, {}, "127.0.0.1", 7 + 24},  // messages 1 and 12
      {"socks4", {}, 4, {"--version", "4"}, {}, "127.0.0.1", 0},
      {"socks4, proxy drips", {}, 4, {"--version", "4", "--drip"}, {}, "127.0.0.1", 8},
      {"socks4, proxy and server drip", {"--drip"}, 4, {"--version", "4", "--drip"}, {}, "127.0.0.1", 0},
      {"socks5 without authentication", {}, 5, {"--version", "5"}, {}, "127.0.0.1", 0},
      {"socks5, server drips", {"--drip"}, 5, {}, {}, "127.0.0.1", 0},
      {"socks5 with user and password",
       {},
       5,
       {"--version", "5", "--auth", "userpass", "--user", "qorvix", "--password", "pa ss"},
       {0, 0, "qorvix", "pa ss"},
       "127.0.0.1",
       0},
      {"socks5 with user and password to localhost by name, proxy drips",
       {},
       5,
       {"--auth", "userpass", "--user", "u", "--password", "p", "--drip"},
       {0, 0, "u", "p"},
       "localhost",
       2 + 2 + 10},
  };
  // Entries 1, 3 and 2 for A, B and C.
  const std::vector<std::string> seedArgs = {"--seeds", "0x11,0x22,0x33,0x44", "--selector",
                                             std::to_string(1 | 3 << 6 | 2 << 16)};
  // Each case sets proxyArgs, the server arguments and the credentials independently. A proxy that
  // needs a password therefore only lets the client through if ProxySettings carries the same user
  // and password.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess server, proxy;
    // The seed arguments come first, so every case checks the same seed table and selection.
    std::vector<std::string> args = seedArgs;
    args.insert(args.end(), c.serverArgs.begin(), c.serverArgs.end());
    // StartDevServer returns the listening port of each role by name, and the test needs the echo
    // role.
    auto ports = testkit::StartDevServer(server, args);
    ASSERT_EQ(ports.count("echo"), 1u);
    ProxySettings settings = c.credentials;
    if (c.proxyVersion) {
      settings.version = c.proxyVersion;
      settings.port = testkit::StartProxy(proxy, c.proxyArgs);
      // A port of 0 means the proxy did not start.
      ASSERT_NE(settings.port, 0);
    }

    LinkClient client(kTimeoutMs);
    ASSERT_TRUE(client.Connect(c.host, ports["echo"], settings))
        << "proxy error " << client.ProxyError() << ", errno " << client.SocketError();
    const HandshakeResult r = devclient::RunHandshake(client);
    ASSERT_EQ(r.outcome, Outcome::kDone) << devclient::OutcomeName(r.outcome) << " at " << r.step;
    EXPECT_EQ(r.versionResult, 1u);
    // Message 12 deciphered with the default seeds gives exactly the configured table.
    EXPECT_EQ(r.parameters.selector, uint32_t(1 | 3 << 6 | 2 << 16));
    // The table holds the four seeds given on the command line, in order.
    ASSERT_EQ(r.parameters.count, 4);
    EXPECT_EQ(r.parameters.table[0], 0x11u);
    EXPECT_EQ(r.parameters.table[3], 0x44u);
    // Selector entries 1, 3 and 2 pick 0x22, 0x44 and 0x33 from the table {0x11, 0x22, 0x33,
    // 0x44}.
    EXPECT_EQ(r.parameters.Seeds(), (std::array<uint32_t, 3>{0x22, 0x44, 0x33}));
    // drippedBytes is a lower bound on segments, because other writes add segments of their own.
    EXPECT_GE(client.DataSegmentsReceived(), c.drippedBytes);
    // Two probes: the keystream restarts for each packet.
    ExpectEcho(client, 1);
    ExpectEcho(client, 2);
    client.Close();
    // A server stopped on request exits with 0.
    EXPECT_EQ(server.Stop(), 0);
    if (c.proxyVersion) {
      EXPECT_EQ(proxy.Stop(), 0);
    }
  }
}

// Judging by the expectations, the selector holds three four-bit fields at bits 0, 6 and 16. For
// example, 0x000E0380 gives entries 0, 14 and 14, so seeds 1, 15 and 15 from fifteen entries. With
// one entry, 0x000F03C0 gives entries 0, 15 and 15, so 5, 0 and 0.
TEST(DevServerLink, SeedSelection) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::array<uint32_t, 3> seeds;  // {} when any three different non-zero seeds will do
  } cases[] = {
      {"defaults", {}, {}},
      {"entries beyond the table select the default seeds", {"--seeds", "5", "--selector", "0x000F03C0"}, {5, 0, 0}},
      {"the bits between the selector's fields are ignored",
       {"--seeds", "7,8,9", "--selector", "0xFFF0F030"},
       {7, 7, 7}},
      {"fifteen entries", {"--seeds", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "--selector", "0x000E0380"},
       {1, 15, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess server;
    auto ports = testkit::StartDevServer(server, c.args);
    ASSERT_EQ(ports.count("echo"), 1u);
    LinkClient client(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"]));
    const HandshakeResult r = devclient::RunHandshake(client);
    ASSERT_EQ(r.outcome, Outcome::kDone) << devclient::OutcomeName(r.outcome);
    const auto seeds = r.parameters.Seeds();
    // An all-zero expectation marks the defaults case, where only distinctness and non-zero values
    // are checked.
    if (c.seeds == std::array<uint32_t, 3>{}) {
      EXPECT_TRUE(seeds[0] && seeds[1] && seeds[2]);
      EXPECT_TRUE(seeds[0] != seeds[1] && seeds[1] != seeds[2] && seeds[0] != seeds[2]);
    } else {
      EXPECT_EQ(seeds, c.seeds);
    }
    ExpectEcho(client, 3);
    EXPECT_EQ(server.Stop(), 0);
  }
}

// The server answers the version check with a result other than 1, either 0 or the configured 7.
// The client reports this as refused and stops before the cipher.
TEST(DevServerLink, RefusedVersionLeavesTheLinkPlain) {
  struct Case {
    std::vector<std::string> args;
    uint32_t result;
  } cases[] = {{{"--refuse-version"}, 0}, {{"--version-result", "7"}, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ChildProcess server;
    auto ports = testkit::StartDevServer(server, c.args);
    LinkClient client(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"]));
    const HandshakeResult r = devclient::RunHandshake(client);
    // The refusal's result value is passed through as the server sent it.
    EXPECT_EQ(r.outcome, Outcome::kVersionRefused);
    EXPECT_EQ(r.versionResult, c.result);
    // The server did not turn its cipher on: a plain probe comes back plain.
    ASSERT_FALSE(client.CipherOn());
    // After a refusal, an echo still works in plain form on both sides.
    ExpectEcho(client, 4);
    EXPECT_EQ(server.Stop(), 0);
  }
}

// Packets sent before the handshake are answered by the role itself. The handshake can still run
// afterwards on the same connection.
TEST(DevServerLink, PacketsBeforeTheHandshakeReachTheRolePlain) {
  ChildProcess server;
  auto ports = testkit::StartDevServer(server);
  // The echo role answers a packet sent before the version check, unenciphered.
  LinkClient echo(kTimeoutMs);
  ASSERT_TRUE(echo.Connect("127.0.0.1", ports["echo"]));
  ExpectEcho(echo, 5);
  ASSERT_EQ(devclient::RunHandshake(echo).outcome, Outcome::kDone);
  ExpectEcho(echo, 6);

  // The lobby's version report (10013) precedes message 1: the lobby role gets it plain
  // and answers it plain (10002, result 0).
  LinkClient lobby(kTimeoutMs);
  ASSERT_TRUE(lobby.Connect("127.0.0.1", ports["lobby"]));
  // A raw 12-byte body is sent under code 10013 without encoding through a message type.
  ASSERT_TRUE(lobby.SendRaw(10013, {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0}));
  net::Packet versionAnswer;
  ASSERT_EQ(lobby.Next(&versionAnswer), ReadStatus::kPacket);
  ASSERT_EQ(versionAnswer.Code(), 10002);
  // The first body byte of the 10002 answer is the result, and here it is 0.
  EXPECT_EQ(versionAnswer.Body()[0], 0);
  ASSERT_EQ(devclient::RunHandshake(lobby).outcome, Outcome::kDone);
  lobby.Close();
  echo.Close();
  ASSERT_EQ(server.Stop(), 0);
  // The server log is read only after Stop, so every line has been written by then.
  const std::string log = testkit::ReadFile(server.PathFor("log"));
  EXPECT_NE(log.find(" lobby c->s 10013 "), std::string::npos) << log;
  EXPECT_NE(log.find(" echo s->c 777 "), std::string::npos) << log;
}

// With --close-after, the server drops the connection right after the named handshake step. Each
// case gives the client outcome, the step where the client stopped, and whether the log shows the
// server received CipherStart.
TEST(DevServerLink, CloseAfterEachStep) {
  struct Case {
    const char* step;
    int proxyVersion;
    Outcome outcome;
    const char* stoppedAt;
    bool serverSawCipherStart;
  } cases[] = {
      {"accept", 0, Outcome::kClosed, "version", false},
      {"accept", 5, Outcome::kClosed, "version", false},
      {"version", 0, Outcome::kClosed, "cipher parameters", false},
      {"cipher-start", 0, Outcome::kClosed, "cipher parameters", true},
      {"cipher-params", 0, Outcome::kDone, "done", true},
      {"cipher-params", 4, Outcome::kDone, "done", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.proxyVersion ? " through a proxy" : ""));
    ChildProcess server, proxy;
    // The test kit passes the arguments to StartDevServer.
    auto ports = testkit::StartDevServer(server, {"--close-after", c.step});
    ProxySettings settings;
    if (c.proxyVersion) {
      settings.version = c.proxyVersion;
      settings.port = testkit::StartProxy(proxy, {});
      ASSERT_NE(settings.port, 0);
    }
    LinkClient client(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"], settings));
    const HandshakeResult r = devclient::RunHandshake(client);
    // Closing after the version answer or after CipherStart leaves the client waiting for the
    // parameters. Closing after the parameters still lets the handshake finish.
    EXPECT_EQ(r.outcome, c.outcome) << devclient::OutcomeName(r.outcome);
    EXPECT_EQ(r.step, c.stoppedAt);
    if (r.outcome == Outcome::kDone) {
      // The parameters arrived whole, then the end of the connection.
      net::Packet p;
      // The send result is not checked, because the server may already be gone. The next read must
      // then report the close.
      client.Send(Probe(7));
      EXPECT_EQ(client.Next(&p), ReadStatus::kClosed);
    }
    client.Close();
    ASSERT_EQ(server.Stop(), 0);
    const std::string log = testkit::ReadFile(server.PathFor("log"));
    // The server logs the step at which it closed.
    EXPECT_NE(log.find(std::string("(--close-after ") + c.step + ")"), std::string::npos) << log;
    EXPECT_EQ(log.find("c->s 11 CipherStart") != std::string::npos, c.serverSawCipherStart) << log;
  }
}

// The server sends a malformed cipher-parameters message. The client reports the decode error code
// from its own reader instead of a close or timeout.
TEST(DevServerLink, MalformedCipherParametersAreDecodeErrors) {
  struct Case {
    const char* kind;
    int error;  // 3: count too large, 1: read past the end
  } cases[] = {{"count16", 3}, {"truncated", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ChildProcess server;
    auto ports = testkit::StartDevServer(server, {"--malformed", c.kind});
    LinkClient client(kTimeoutMs);
    ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"]));
    const HandshakeResult r = devclient::RunHandshake(client);
    EXPECT_EQ(r.outcome, Outcome::kUndecodable);
    EXPECT_EQ(r.step, "cipher parameters");
    EXPECT_EQ(r.decodeError, c.error);
    EXPECT_EQ(server.Stop(), 0);
  }
}

TEST(DevServerLink, CoalescedParametersAndServerTimeArriveInOneRead) {
  ChildProcess server;
  // With --coalesce, the server sends message 12 and the following server-time packet together.
  auto ports = testkit::StartDevServer(server, {"--coalesce"});
  LinkClient client(kTimeoutMs);
  ASSERT_TRUE(client.Connect("127.0.0.1", ports["echo"]));
  const HandshakeResult r = devclient::RunHandshake(client);
  ASSERT_EQ(r.outcome, Outcome::kDone);
  // The server time behind message 12 is under the selected seeds, though it came in the
  // same read: it deciphers to code 105 only if the seeds were switched between the two.
  net::Packet p;
  int read = 0;
  // Next also reports which socket read supplied the packet. It is compared with the read that
  // delivered the parameters.
  ASSERT_EQ(client.Next(&p, &read), ReadStatus::kPacket);
  EXPECT_EQ(p.Code(), 105);
  EXPECT_EQ(p.BodyLength(), 5u);
  // Equal read numbers show that the two packets came in one read and were still split and
  // deciphered with different seeds.
  EXPECT_EQ(read, r.parametersRead);
  ExpectEcho(client, 8);
  EXPECT_EQ(server.Stop(), 0);
}

// Eight clients step through the handshake by hand, each step on all of them before the next step
// on any. The server must therefore keep cipher state per connection.
TEST(DevServer, ServesManyClientsAtOnce) {
  ChildProcess server;
  auto ports = testkit::StartDevServer(server);
  constexpr uint32_t kClients = 8;
  std::vector<std::unique_ptr<LinkClient>> clients;
  for (uint32_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<LinkClient>(kTimeoutMs));
    ASSERT_TRUE(clients.back()->Connect("127.0.0.1", ports["echo"]));
  }
  // Every step on every connection before the next step on any.
  for (auto& c : clients) ASSERT_TRUE(c->Send(net::VersionCheck{}));
  // The cipher is turned on after the version result arrives and before CipherStart is sent, so
  // CipherStart already goes out enciphered.
  for (auto& c : clients) {
    net::Packet p;
    ASSERT_EQ(c->Next(&p), ReadStatus::kPacket);
    ASSERT_EQ(p.Code(), 1);
    c->EnableCipher();
    ASSERT_TRUE(c->Send(net::CipherStart{}));
  }
  for (auto& c : clients) {
    net::Packet p;
    ASSERT_EQ(c->Next(&p), ReadStatus::kPacket);
    ASSERT_EQ(p.Code(), 12);
    // The seeds taken from each client's own message 12 are used from then on.
    c->SetSeeds(net::DecodeBody<net::CipherParameters>(p.Body(), p.BodyLength()).Seeds());
  }
  // All probes are sent before any echo is read, so the answers are outstanding at the same time.
  for (uint32_t i = 0; i < kClients; ++i) ASSERT_TRUE(clients[i]->Send(Probe(100 + i)));
  for (uint32_t i = 0; i < kClients; ++i) {
    net::Packet p;
    ASSERT_EQ(clients[i]->Next(&p), ReadStatus::kPacket);
    EXPECT_EQ(net::DecodeBody<EchoProbe>(p.Body(), p.BodyLength()), Probe(100 + i));
  }
  // Destroying the clients closes their connections before the server is stopped.
  clients.clear();
  ASSERT_EQ(server.Stop(), 0);
  const std::string log = testkit::ReadFile(server.PathFor("log"));
  // Connections are numbered from #1 in order of acceptance.
  for (uint32_t id = 1; id <= kClients; ++id) {
    EXPECT_NE(log.find("#" + std::to_string(id) + " echo -- accepted"), std::string::npos) << id;
  }
}

// A version check whose body cannot be decoded is logged and dropped. The later correct handshake
// and an unknown message on the lobby port must each appear in the log.
TEST(DevServer, LogsEveryPacketAndSurvivesUndecodableBodies) {
  ChildProcess server;
  auto ports = testkit::StartDevServer(server);
  LinkClient client(kTimeoutMs);
  ASSERT_TRUE(client.Connect("127.0.0.1", ports["lobby"]));
  // A version check with a 1-byte body: logged, dropped, the connection stays up.
  ASSERT_TRUE(client.SendRaw(1, {9}));
  // The dropped check does not end the connection, and a full handshake follows on it.
  ASSERT_EQ(devclient::RunHandshake(client).outcome, Outcome::kDone);
  ASSERT_TRUE(client.Send(Probe(9)));
  client.Close();
  // The server has read everything once it has seen the close.
  ASSERT_TRUE(testkit::WaitForText(server.PathFor("log"), "#1 lobby -- closed by the client\n"));
  // The wait for the close line before Stop keeps the logged lines that come earlier from being
  // cut off.
  ASSERT_EQ(server.Stop(), 0);
  const std::string log = testkit::ReadFile(server.PathFor("log"));
  // Each text is searched as a substring. Entries ending in a newline must match a whole log
  // line's end, while the others only check the start of a line.
  for (const char* line : {
           "#1 lobby -- accepted from 127.0.0.1:",
           "#1 lobby c->s 1 VersionCheck (undecodable: read error 1)\n",
           "#1 lobby -- version check dropped",
           "#1 lobby c->s 1 VersionCheck value=1\n",
           "#1 lobby s->c 1 VersionResult result=1\n",
           "#1 lobby c->s 11 CipherStart value=0\n",
           "#1 lobby s->c 12 CipherParameters selector=",
           "#1 lobby -- cipher seeds A=",
           "#1 lobby c->s 777 unknown message 777 (",
           "#1 lobby -- closed by the client\n",
           "-- stopping: a stop signal\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << log;
  }
  // The same lines go to stdout.
  EXPECT_NE(server.Stdout().find("#1 lobby c->s 11 CipherStart value=0"), std::string::npos);
}

// Ports of 0 let the system choose. A one-second limit makes the server stop by itself with exit
// code 0.
TEST(DevServer, ExitsByItselfAtTheTimeLimit) {
  ChildProcess server;
  ASSERT_TRUE(server.Start(DEVSERVER_BIN, {"--lobby", "0", "--shop", "0", "--game", "0:1", "--max-seconds", "1"}));
  // The test waits until three listeners are up: lobby, shop and game, with the game role listed
  // third.
  server.WaitListening(3);
  ASSERT_EQ(server.Ports().size(), 3u);
  EXPECT_EQ(server.Ports()[2].first, "game");
  EXPECT_EQ(server.WaitExit(), 0);
  EXPECT_NE(server.Stdout().find("stopping: the time limit"), std::string::npos);
}

// A data path that is not a folder makes the server exit with code 2 and explain on stderr.
TEST(DevServer, RefusesABadCommandLine) {
  ChildProcess server;
  ASSERT_TRUE(server.Start(DEVSERVER_BIN, {"--lobby", "0", "--data", "/nonexistent/qorvix-data"}));
  EXPECT_EQ(server.WaitExit(), 2);
  EXPECT_NE(server.Stderr().find("not a folder"), std::string::npos);
}

}  // namespace
