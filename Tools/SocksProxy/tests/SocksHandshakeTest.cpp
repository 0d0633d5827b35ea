// The proxy's handshake without sockets: each case fed at once and one byte at a time.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "SocksHandshake.h"

namespace socks {
namespace {

using Bytes = std::vector<uint8_t>;
using Next = SocksHandshake::Next;

// What one feeding produced: every answer byte, the last result and how many input bytes were
// handed over.
struct FeedResult {
  Bytes out;
  Next next = Next::kMore;
  size_t fed = 0;
};

// Feeds input whole or byte by byte, until the handshake stops asking for more.
FeedResult Feed(SocksHandshake& h, const Bytes& input, bool byteByByte) {
  FeedResult r;
  Bytes in;
  if (!byteByByte) {
    in = input;
    r.fed = input.size();
    r.next = h.Feed(&in, &r.out);
    return r;
  }
  // Hands over one more byte per call and stops at the first result other than kMore. A step that
  // decided before its message was complete would therefore leave fed short of the input size.
  while (r.fed < input.size() && r.next == Next::kMore) {
    in.push_back(input[r.fed++]);
    r.next = h.Feed(&in, &r.out);
  }
  return r;
}

// Reserved first: appending to a vector without room makes GCC 12 at -O3 see a memcpy
// out of bounds that cannot happen (-Warray-bounds).
Bytes Concat(std::initializer_list<Bytes> parts) {
  size_t size = 0;
  for (const Bytes& p : parts) size += p.size();
  Bytes all;
  all.reserve(size);
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Bytes kOffer = {5, 2, 0, 2};  // what the lobby always offers: none and user/password
// Builds a SOCKS5 request with port 0x1F90, and by default address type 1 and command 1 (CONNECT).
Bytes Connect5(const Bytes& address, uint8_t type = 1, uint8_t command = 1) {
  return Concat({{5, command, 0, type}, address, {0x1F, 0x90}});  // port 8080
}
// Length-prefixed field as used for SOCKS5 names and RFC 1929 credentials; the cast keeps only the
// low byte of the length.
Bytes Name(const std::string& s) { return Concat({{static_cast<uint8_t>(s.size())}, Bytes(s.begin(), s.end())}); }
Bytes Auth(const std::string& user, const std::string& password) {
  return Concat({{1}, Name(user), Name(password)});
}
// The ten-byte SOCKS5 refusal Refuse5 writes: version 5, the code, reserved 0, type 1, then a zero
// address and port.
Bytes Refusal5(uint8_t code) { return {5, code, 0, 1, 0, 0, 0, 0, 0, 0}; }
const Bytes kLoopback = {127, 0, 0, 1};

TEST(SocksHandshake, Cases) {
  struct Case {
    const char* name;
    std::function<void(ProxyOptions&)> configure;
    Bytes input;
    Bytes reply;
    Next next;
  } cases[] = {
      {"socks5 without authentication", [](ProxyOptions&) {}, Concat({kOffer, Connect5(kLoopback)}), {5, 0},
       Next::kConnect},
      {"socks5 user and password",
       [](ProxyOptions& o) { o.auth = Auth::kUserPass, o.user = "u", o.password = "pw"; },
       Concat({kOffer, Auth("u", "pw"), Connect5({127, 1, 2, 3})}), {5, 2, 1, 0}, Next::kConnect},
      {"socks5 wrong password",
       [](ProxyOptions& o) { o.auth = Auth::kUserPass, o.user = "u", o.password = "pw"; },
       Concat({kOffer, Auth("u", "px")}), {5, 2, 1, 1}, Next::kClose},
      {"socks5 credentials rejected",
       [](ProxyOptions& o) { o.auth = Auth::kUserPass, o.user = "u", o.password = "pw", o.rejectCredentials = true; },
       Concat({kOffer, Auth("u", "pw")}), {5, 2, 1, 1}, Next::kClose},
      {"socks5 user/password not offered", [](ProxyOptions& o) { o.auth = Auth::kUserPass; }, {5, 1, 0}, {5, 0xFF},
       Next::kClose},
      {"socks5 forced method 0xFF", [](ProxyOptions& o) { o.methodReply = 0xFF; }, kOffer, {5, 0xFF}, Next::kClose},
      {"socks5 wrong reply version", [](ProxyOptions& o) { o.replyVersion = 4; }, kOffer, {4, 0}, Next::kMore},
      {"socks5 destination not loopback", [](ProxyOptions&) {}, Concat({kOffer, Connect5({10, 0, 0, 1})}),
       Concat({{5, 0}, Refusal5(2)}), Next::kClose},
      {"socks5 localhost by name", [](ProxyOptions&) {}, Concat({kOffer, Connect5(Name("LocalHost"), 3)}), {5, 0},
       Next::kConnect},
      {"socks5 other names are refused", [](ProxyOptions&) {}, Concat({kOffer, Connect5(Name("example.com"), 3)}),
       Concat({{5, 0}, Refusal5(2)}), Next::kClose},
      {"socks5 IPv6", [](ProxyOptions&) {}, Concat({kOffer, Connect5(Bytes(16, 0), 4)}), Concat({{5, 0}, Refusal5(8)}),
       Next::kClose},
      {"socks5 bind command", [](ProxyOptions&) {}, Concat({kOffer, Connect5(kLoopback, 1, 2)}),
       Concat({{5, 0}, Refusal5(7)}), Next::kClose},
      {"socks5 told to refuse", [](ProxyOptions& o) { o.connectReply = 3; }, Concat({kOffer, Connect5(kLoopback)}),
       Concat({{5, 0}, Refusal5(3)}), Next::kClose},
      {"socks4", [](ProxyOptions&) {}, {4, 1, 0x1F, 0x90, 127, 0, 0, 1, 'i', 'd', 0}, {}, Next::kConnect},
      {"socks4 told to refuse", [](ProxyOptions& o) { o.refuse = true; }, {4, 1, 0x1F, 0x90, 127, 0, 0, 1, 0},
       {0, 91, 0x1F, 0x90, 127, 0, 0, 1}, Next::kClose},
      {"socks4 destination not loopback", [](ProxyOptions&) {}, {4, 1, 0, 80, 192, 168, 1, 1, 0},
       {0, 91, 0, 80, 192, 168, 1, 1}, Next::kClose},
            // Decided at the first byte: closed without an answer.
      {"socks4 on a socks5-only proxy", [](ProxyOptions& o) { o.version = 5; }, {4}, {}, Next::kClose},
      {"socks5 on a socks4-only proxy", [](ProxyOptions& o) { o.version = 4; }, {5}, {}, Next::kClose},
  };
  for (const Case& c : cases) {
    // Each case runs twice, once whole and once byte by byte, so the result may not depend on how
    // the client's writes are split.
    for (bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
      ProxyOptions options;
      c.configure(options);
      SocksHandshake h(options);
      // A fresh handshake per run, because SocksHandshake keeps its state and notes between Feed
      // calls.
      const FeedResult r = Feed(h, c.input, byteByByte);
      EXPECT_EQ(r.out, c.reply);
      EXPECT_EQ(r.next, c.next);
      // Every step waits for its whole message, so nothing stops early.
      EXPECT_EQ(r.fed, c.input.size());
    }
  }
}

TEST(SocksHandshake, FinalRepliesAfterTheConnect) {
  ProxyOptions options;
  // The greeting must show up only after a successful final reply, never after a refusal.
  options.greeting = {0xAA, 0xBB};
  struct Case {
    const char* name;
    Bytes request;
    int error;
    Bytes reply;
    Next next;
  } cases[] = {
      {"socks5 success, greeting behind the reply", Concat({kOffer, Connect5(kLoopback)}), 0,
       {5, 0, 5, 0, 0, 1, 127, 0, 0, 9, 0x15, 0xB3, 0xAA, 0xBB}, Next::kRelay},
      {"socks5 refused", Concat({kOffer, Connect5(kLoopback)}), ECONNREFUSED, Concat({{5, 0}, Refusal5(5)}),
       Next::kClose},
      {"socks5 other failure", Concat({kOffer, Connect5(kLoopback)}), EIO, Concat({{5, 0}, Refusal5(1)}), Next::kClose},
      {"socks4 success", {4, 1, 0x1F, 0x90, 127, 0, 0, 1, 0}, 0, {0, 90, 0x1F, 0x90, 127, 0, 0, 1, 0xAA, 0xBB},
       Next::kRelay},
      {"socks4 refused", {4, 1, 0x1F, 0x90, 127, 0, 0, 1, 0}, ECONNREFUSED, {0, 91, 0x1F, 0x90, 127, 0, 0, 1},
       Next::kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocksHandshake h(options);
    FeedResult r = Feed(h, c.request, false);
    ASSERT_EQ(r.next, Next::kConnect);
    EXPECT_EQ(h.DestinationPort(), 8080);
    // The bound address 0x7F000009 and port 5555 appear in the success reply as 127 0 0 9 0x15
    // 0xB3. The SOCKS4 cases instead echo the requested 8080 and 127.0.0.1.
    EXPECT_EQ(h.ConnectDone(c.error, 0x7F000009u, 5555, &r.out), c.next);
    EXPECT_EQ(r.out, c.reply);
  }
}

TEST(SocksHandshake, BytesSentAheadStayForTheDestination) {
  ProxyOptions options;
  SocksHandshake h(options);
  // Three extra bytes follow the CONNECT request and must stay in in, since Request consumes only
  // its own message.
  Bytes in = Concat({kOffer, Connect5(kLoopback), {1, 2, 3}});
  Bytes out;
  ASSERT_EQ(h.Feed(&in, &out), Next::kConnect);
  EXPECT_EQ(in, (Bytes{1, 2, 3}));
  // The password never reaches the notes.
  ProxyOptions secret;
  secret.auth = Auth::kUserPass;
  secret.user = "u";
  secret.password = "hush";
  SocksHandshake s(secret);
  Bytes auth = Concat({kOffer, Auth("u", "hush")});
  s.Feed(&auth, &out);
  // Every note is searched for the password text, which Auth never passes to Note.
  for (const std::string& note : s.TakeNotes()) EXPECT_EQ(note.find("hush"), std::string::npos) << note;
}

}  // namespace
}  // namespace socks
