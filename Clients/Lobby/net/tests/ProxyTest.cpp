/*
 * Tests the proxy helpers: the fixed connect-failure texts, strict parsing of dotted IPv4
 * addresses, and ProxyHandshake's SOCKS4 and SOCKS5 exchanges. Each handshake test calls Start for
 * the first request, then feeds the proxy's replies through a ReceiveBuffer into OnData. It checks
 * every request the handshake writes and the state it reaches, and on failure the error code, the
 * step and the reply byte it keeps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Proxy.h"

namespace net {
namespace {

using Bytes = std::vector<uint8_t>;
using State = ProxyHandshake::State;

TEST(ConnectFailureText, ProxyOrServer) {
  // GBK: "代理服务错误,无法建立连接!" and "连接服务器失败!".
  EXPECT_STREQ(ConnectFailureText(1),
               "\xb4\xfa\xc0\xed\xb7\xfe\xce\xf1\xb4\xed\xce\xf3,\xce\xde\xb7\xa8\xbd\xa8\xc1\xa2"
               "\xc1\xac\xbd\xd3!");
  // Result 1, which the socket uses for every proxy failure, gets the proxy text; a Winsock error
  // such as 10061 gets the server's.
  EXPECT_STREQ(ConnectFailureText(10061), "\xc1\xac\xbd\xd3\xb7\xfe\xce\xf1\xc6\xf7\xca\xa7\xb0\xdc!");
  EXPECT_STREQ(kConnectCaption, "\xcc\xe1\xca\xbe");
}

TEST(ParseDottedIPv4, Table) {
  const struct {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"127.0.0.1", true, 0x7F000001}, {"0.0.0.0", true, 0},        {"255.255.255.255", true, 0xFFFFFFFF},
      {"256.0.0.1", false, 0},         {"1.2.3", false, 0},         {"1.2.3.4.5", false, 0},
      {"localhost", false, 0},         {"1.2.3.4 ", false, 0},      {"01.2.3.4", true, 0x01020304},
      {"1..2.3", false, 0},            {"", false, 0},              {"1234.1.1.1", false, 0},
  };
  for (const auto& c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(ParseDottedIPv4(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// Feeds the proxy's reply one byte at a time, as a dripping proxy sends it; returns what
// the handshake wrote and its final state.
State Drip(ProxyHandshake& h, ReceiveBuffer& rb, const Bytes& reply, Bytes* sent) {
  // Each byte is committed before OnData runs, so every parse step is tried on every prefix of the
  // reply. The first non-pending state stops the loop and leaves the remaining bytes unfed.
  State s = State::kPending;
  for (uint8_t b : reply) {
    size_t room;
    *rb.Room(&room) = b;
    rb.Commit(1);
    s = h.OnData(&rb, sent);
    if (s != State::kPending) break;
  }
  return s;
}

ProxySettings Socks(int type, const char* user = "", const char* password = "") {
  ProxySettings p;
  p.enabled = 1;
  p.address = "127.0.0.1";
  p.socksType = type;
  p.user = user;
  p.password = password;
  return p;
}

TEST(ProxyHandshake, Socks4GrantedKeepsTheDataAfterTheReply) {
  ProxyHandshake h(Socks(4), "10.1.2.3", 7020);
  Bytes sent;
  ASSERT_EQ(h.Start(&sent), State::kPending);
  EXPECT_EQ(sent, (Bytes{4, 1, 0x1B, 0x6C, 10, 1, 2, 3, 0}));
  ReceiveBuffer rb;
  sent.clear();
  // An 8-byte reply with status 90 finishes the handshake without another request.
  EXPECT_EQ(Drip(h, rb, {0, 90, 0, 0, 0, 0, 0, 0}, &sent), State::kDone);
  EXPECT_TRUE(sent.empty());
  // A reply and the server's first packet in one read: the packet stays buffered.
  ProxyHandshake again(Socks(4), "10.1.2.3", 7020);
  again.Start(&sent);
  size_t room;
  // The first 8 bytes are the grant. The remaining 7 form one framed packet whose code is 1, and
  // OnData must leave them in the buffer for Extract.
  const Bytes both = {0, 90, 1, 2, 3, 4, 5, 6, 6, 1, 0, 1, 0, 0, 0};
  std::copy(both.begin(), both.end(), rb.Room(&room));
  rb.Commit(both.size());
  EXPECT_EQ(again.OnData(&rb, &sent), State::kDone);
  std::vector<Packet> packets;
  rb.Extract(&packets);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].Code(), 1);
}

TEST(ProxyHandshake, Socks4Failures) {
  Bytes sent;
  ProxyHandshake named(Socks(4), "lobby.example", 7020);
  // SOCKS4 carries only a numeric IPv4 address, so a host name fails in Start before anything is
  // written.
  EXPECT_EQ(named.Start(&sent), State::kFailed);
  EXPECT_EQ(named.Error(), kProxyNotDotted);
  EXPECT_TRUE(sent.empty());
  ProxyHandshake refused(Socks(4), "127.0.0.1", 1);
  refused.Start(&sent);
  ReceiveBuffer rb;
  // Status 91 is a refusal, kept as step 1 with the reply byte 91.
  EXPECT_EQ(Drip(refused, rb, {0, 91, 0, 0, 0, 0, 0, 0}, &sent), State::kFailed);
  EXPECT_EQ(refused.Error(), kProxySocks4Refused);
  EXPECT_EQ(refused.FailedStep(), 1);
  EXPECT_EQ(refused.FailedReply(), 91);
}

TEST(ProxyHandshake, Socks5WithCredentialsByteByByte) {
  ProxyHandshake h(Socks(5, "user", "p,w d"), "127.0.0.1", 7021);
  Bytes sent;
  h.Start(&sent);
  // The greeting is version 5 offering two methods, 0 (none) and 2 (user name and password),
  // because credentials are set.
  EXPECT_EQ(sent, (Bytes{5, 2, 0, 2}));
  ReceiveBuffer rb;
  sent.clear();
  // A method reply choosing 2 makes the handshake send the credentials: version 1, then the user
  // and the password, each as a length byte and its characters. The comma and space pass through
  // unchanged.
  EXPECT_EQ(Drip(h, rb, {5, 2}, &sent), State::kPending);
  EXPECT_EQ(sent, (Bytes{1, 4, 'u', 's', 'e', 'r', 5, 'p', ',', 'w', ' ', 'd'}));
  EXPECT_EQ(h.Step(), 2);
  sent.clear();
  EXPECT_EQ(Drip(h, rb, {1, 0}, &sent), State::kPending);
  EXPECT_EQ(sent, (Bytes{5, 1, 0, 1, 127, 0, 0, 1, 0x1B, 0x6D}));
  EXPECT_EQ(h.Step(), 3);
  sent.clear();
  EXPECT_EQ(Drip(h, rb, {5, 0, 0, 1, 0, 0, 0, 0, 0, 0}, &sent), State::kDone);
  // The 10-byte reply for an IPv4 binding is consumed whole, leaving nothing behind for the packet
  // parser.
  EXPECT_EQ(rb.PendingLength(), 0u);
}

TEST(ProxyHandshake, Socks5NoAuthWithHostName) {
  ProxyHandshake h(Socks(5), "localhost", 80);
  Bytes sent;
  h.Start(&sent);
  ReceiveBuffer rb;
  sent.clear();
  Drip(h, rb, {5, 0}, &sent);
  // A name that does not parse as dotted IPv4 goes as address type 3 with a length byte, 9 for
  // localhost, then port 80 in two bytes.
  EXPECT_EQ(sent, (Bytes{5, 1, 0, 3, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0, 80}));
}

TEST(ProxyHandshake, Socks5FailureCodes) {
  // The error code the lobby keeps, and for the connection test the step and the byte.
  const struct {
    Bytes method, auth, connect;
    int32_t error;
    int step, reply;
  } cases[] = {
      {{4, 0}, {}, {}, kProxyBadVersion, 1, 4},
      {{5, 0xFF}, {}, {}, kProxyNoMethod, 1, 0xFF},
      {{5, 2}, {1, 1}, {}, kProxyNoMethod, 2, 1},
      {{5, 0}, {}, {5, 1, 0, 1, 0, 0, 0, 0, 0, 0}, 30, 3, 1},
      {{5, 0}, {}, {5, 8, 0, 1, 0, 0, 0, 0, 0, 0}, 37, 3, 8},
      {{5, 0}, {}, {5, 9, 0, 1, 0, 0, 0, 0, 0, 0}, kProxyOtherReply, 3, 9},
  };
  // The reply parts are joined into one stream, and dripping stops at the first failure, so bytes
  // meant for later steps are never fed. Reply bytes 1 and 8 map to errors 30 and 37, the same
  // distance apart as the bytes, while 9 falls to kProxyOtherReply. A credentials refusal shares
  // kProxyNoMethod with a refused method and is told apart only by step 2.
  for (const auto& c : cases) {
    ProxyHandshake h(Socks(5, "u", "p"), "127.0.0.1", 7020);
    Bytes sent;
    h.Start(&sent);
    ReceiveBuffer rb;
    Bytes reply = c.method;
    reply.insert(reply.end(), c.auth.begin(), c.auth.end());
    reply.insert(reply.end(), c.connect.begin(), c.connect.end());
    EXPECT_EQ(Drip(h, rb, reply, &sent), State::kFailed) << c.error;
    EXPECT_EQ(h.Error(), c.error);
    EXPECT_EQ(h.FailedStep(), c.step) << c.error;
    EXPECT_EQ(h.FailedReply(), c.reply) << c.error;
  }
}

}  // namespace
}  // namespace net
