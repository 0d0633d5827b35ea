/*
 * Tests ConnectionProbe, which opens one link through a ProbeLink, sends the version check once
 * connected, and turns what follows into a ProbeOutcome and a status text. A FakeLink stands in
 * for the socket: it records the open and the last frame sent, and it can fail the open or the
 * send, claim the proxy was reached, or report the connection while still opening. Timed event
 * scripts are played into the probe's OnConnect, OnPacket, OnClose and OnTick handlers. Each test
 * then checks the outcome, the text and what the probe asked of the link.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkMessages.h"
#include "ProxyProbe.h"

namespace net {
namespace {

using Bytes = std::vector<uint8_t>;

// Records what the probe asks of its link; the test plays the socket's events.
class FakeLink final : public ProbeLink {
 public:
  // Counts opens and keeps the destination host and port. The proxy is read only for whether it is
  // on, so the tests can check that the probe passes the server, not the proxy, as the host.
  bool Open(const ProxySettings& proxy, const std::string& host, uint16_t port) override {
    ++opens;
    viaProxy = proxy.enabled != 0;
    openedHost = host;
    openedPort = port;
    // Reports the connection from inside Open, before it returns, as a socket that connects at
    // once does. The probe must then send the version check during Start, and probe must be set
    // beforehand.
    if (connectWhileOpening) probe->OnConnect({}, 0);
    return openError == 0;
  }
  bool Send(const uint8_t* frame, size_t length) override {
    sent.assign(frame, frame + length);
    return sendError == 0;
  }
  // An open error, when set, is reported in place of a send error.
  int LastError() const override { return openError ? openError : sendError; }
  // Fed by the table's reached column; it separates a handshake timeout from a connect timeout,
  // and a proxy that hung up from one never reached.
  bool ProxyReached() const override { return reached; }

  ConnectionProbe* probe = nullptr;
  bool connectWhileOpening = false;
  int openError = 0, sendError = 0;
  bool reached = false;
  int opens = 0;
  bool viaProxy = false;
  std::string openedHost;
  uint16_t openedPort = 0;
  Bytes sent;
};

ProxySettings Proxy(int enabled, int type = 5) {
  ProxySettings p;
  p.enabled = enabled;
  p.address = "127.0.0.1";
  p.port = 1080;
  p.socksType = type;
  return p;
}

// One event of a script, at a time in milliseconds after the start.
struct Event {
  enum Kind { kConnect, kAnswer, kOtherPacket, kClose, kTick } kind;
  uint64_t at = 0;
  ConnectEvent connect = {};
  uint32_t value = 0;  // the version check's result, or the close's error
};
Event Connected(uint64_t at) { return {Event::kConnect, at, {}, 0}; }
// The defaults, step 0 and reply -1, match what the socket reports when no handshake step failed.
// Result 1 with kProxyNone is a proxy that closed during the handshake.
Event ConnectFailed(uint64_t at, int result, int32_t proxyError = kProxyNone, int step = 0, int reply = -1) {
  return {Event::kConnect, at, {result, proxyError, step, reply}, 0};
}
Event Answer(uint64_t at, uint32_t result) { return {Event::kAnswer, at, {}, result}; }
Event Other(uint64_t at) { return {Event::kOtherPacket, at, {}, 0}; }
Event Closed(uint64_t at) { return {Event::kClose, at, {}, 0}; }
Event Tick(uint64_t at) { return {Event::kTick, at, {}, 0}; }

// Turns one scripted event into the probe call it stands for, passing the event's time as the
// probe's clock.
void Play(ConnectionProbe& probe, const Event& e) {
  switch (e.kind) {
    case Event::kConnect:
      probe.OnConnect(e.connect, e.at);
      break;
    case Event::kAnswer: {
      VersionResult answer;
      answer.result = e.value;
      // The real encoder builds the answer, so the body handed over has the layout VersionResult
      // has on the wire.
      const Bytes frame = EncodeMessage(answer);
      probe.OnPacket(VersionResult::kCode, frame.data() + 3, frame.size() - 3, e.at);  // after length and code
      break;
    }
    case Event::kOtherPacket: {
      const uint8_t body[5] = {0, 1, 2, 3, 4};
      // A packet with another code and a made-up body; the probe must ignore it and keep waiting
      // for the answer.
      probe.OnPacket(105, body, sizeof body, e.at);
      break;
    }
    case Event::kClose:
      probe.OnClose(0, e.at);
      break;
    case Event::kTick:
      probe.OnTick(e.at);
      break;
  }
}

TEST(ConnectionProbe, SaysWhatHappenedAtWhichStep) {
  using O = ProbeOutcome;
  // Deadlines come from the probe's own constants, so the timeout rows stay on their edges if the
  // limits change.
  const uint64_t kConnect = ConnectionProbe::kConnectMs, kAnswer = ConnectionProbe::kAnswerMs;
  // Each row is one scenario: proxy settings, destination host, an error for Open to return,
  // whether the handshake counts as begun, the events after Start(0), and the expected outcome and
  // text. Times in the text count from Start, not from the connection: in the first row the answer
  // at 42 ms gives 用时42毫秒, although the connection came at 30.
  const struct {
    const char* what;
    ProxySettings proxy;
    const char* host;
    // With an open error the script is empty and the outcome depends only on the error and on
    // whether the proxy is on: the same kErrorAddressNotAvailable becomes kProxyNotFound with a
    // proxy and kServerNotFound without.
    int openError;
    // Both timeout rows end at the tick at kConnect. Reached true makes that a handshake timeout
    // and reached false a connect timeout, and a tick one millisecond earlier leaves the probe
    // waiting.
    bool reached;
    // Events after the outcome is fixed change nothing: the close at 8 ms after a success, an
    // answer after the server hung up or after the answer deadline, and a connection after the
    // connect deadline.
    std::vector<Event> events;
    O outcome;
    const char* text;
  } cases[] = {
      {"through the proxy", Proxy(1), "127.0.0.1", 0, true, {Connected(30), Answer(42, 1)}, O::kSuccess,
       "连接成功：经代理服务器 127.0.0.1:1080 到达 127.0.0.1:7020，版本检查通过，用时42毫秒。"},
      {"straight, other packets first", Proxy(0), "lobby.example", 0, false,
       {Connected(3), Other(4), Answer(7, 1), Closed(8)}, O::kSuccess,
       "连接成功：直接到达 lobby.example:7020，版本检查通过，用时7毫秒。"},
      {"too old a lobby", Proxy(1), "127.0.0.1", 0, true, {Connected(1), Answer(9, 0)}, O::kOutdated,
       "已经连通 127.0.0.1:7020(用时9毫秒)，但服务器认为大厅的版本过旧(版本检查结果 0)，登录时会提示升级。"},
      {"proxy name unknown", Proxy(1), "127.0.0.1", kErrorAddressNotAvailable, false, {}, O::kProxyNotFound,
       "找不到代理服务器 127.0.0.1：这个名字无法解析成地址。"},
      {"server name unknown", Proxy(0), "nowhere.example", kErrorAddressNotAvailable, false, {}, O::kServerNotFound,
       "找不到服务器 nowhere.example：这个名字无法解析成地址。"},
      {"server refuses at once", Proxy(0), "127.0.0.1", kErrorRefused, false, {}, O::kServerUnreachable,
       "连不上服务器 127.0.0.1:7020：对方拒绝连接(这个端口上没有服务在运行)。"},
      {"no proxy on that port", Proxy(1), "127.0.0.1", 0, false, {ConnectFailed(2, kErrorRefused, kProxyConnectFailed)},
       O::kProxyUnreachable, "连不上代理服务器 127.0.0.1:1080：对方拒绝连接(这个端口上没有服务在运行)。"},
      {"proxy host unreachable", Proxy(1), "127.0.0.1", 0, false,
       {ConnectFailed(2, kErrorHostUnreachable, kProxyConnectFailed)}, O::kProxyUnreachable,
       "连不上代理服务器 127.0.0.1:1080：主机不可达。"},
      {"proxy hangs up", Proxy(1), "127.0.0.1", 0, true, {ConnectFailed(2, 1)}, O::kProxyClosed,
       "代理服务器在握手中断开了连接：请确认代理类型和端口。"},
      {"SOCKS4 and a named server", Proxy(1, 4), "lobby.example", 0, true, {ConnectFailed(2, 1, kProxyNotDotted)},
       O::kSocks4NeedsAddress,
       "SOCKS4 代理只能连接数字地址，而服务器 lobby.example 是名字：请改用 SOCKS5，或选择以数字地址登记的服务器。"},
      {"SOCKS4 refusal", Proxy(1, 4), "127.0.0.1", 0, true, {ConnectFailed(2, 1, kProxySocks4Refused, 1, 91)},
       O::kSocks4Refused, "SOCKS4 代理拒绝了连接请求(回应码 91：请求被拒绝或失败)。"},
      {"not a SOCKS5 proxy", Proxy(1), "127.0.0.1", 0, true, {ConnectFailed(2, 1, kProxyBadVersion, 1, 4)},
       O::kNotSocks5, "代理服务器的回答不是 SOCKS5(版本号 4)：请确认代理类型和端口。"},
      {"no acceptable method", Proxy(1), "127.0.0.1", 0, true, {ConnectFailed(2, 1, kProxyNoMethod, 1, 255)},
       O::kMethodRefused, "代理服务器不接受大厅提供的验证方式(无验证、用户名/密码)，它的回应是方式 255。"},
      {"wrong credentials", Proxy(1), "127.0.0.1", 0, true, {ConnectFailed(2, 1, kProxyNoMethod, 2, 1)},
       O::kCredentialsRefused, "代理服务器拒绝了用户名或密码(状态 1)：请检查用户名和密码。"},
      {"connect reply 5", Proxy(1), "127.0.0.1", 0, true, {ConnectFailed(2, 1, kProxyReplyBase + 5, 3, 5)},
       O::kConnectReply, "代理服务器连不上 127.0.0.1:7020：回应码 5，服务器拒绝连接。"},
      {"connect reply 200", Proxy(1), "127.0.0.1", 0, true, {ConnectFailed(2, 1, kProxyOtherReply, 3, 200)},
       O::kConnectReply, "代理服务器连不上 127.0.0.1:7020：回应码 200，未知的回应码。"},
      {"server hangs up", Proxy(1), "127.0.0.1", 0, true, {Connected(2), Closed(3), Answer(4, 1)}, O::kServerClosed,
       "已经连到 127.0.0.1:7020，但服务器在版本检查前断开了连接。"},
      {"server silent", Proxy(1), "127.0.0.1", 0, true,
       {Connected(100), Tick(100 + kAnswer - 1), Tick(100 + kAnswer), Answer(100 + kAnswer + 1, 1)}, O::kServerSilent,
       "已经连到 127.0.0.1:7020，但服务器在10秒内没有回应版本检查。"},
      {"proxy never answers the handshake", Proxy(1), "127.0.0.1", 0, true, {Tick(kConnect - 1), Tick(kConnect)},
       O::kHandshakeTimeout, "代理服务器在15秒内没有完成握手：请确认代理类型和端口。"},
      {"proxy never accepts", Proxy(1), "127.0.0.1", 0, false, {Tick(kConnect), Connected(kConnect + 1)},
       O::kConnectTimeout, "连不上代理服务器 127.0.0.1:1080：15秒内没有连通。"},
      {"server never accepts", Proxy(0), "127.0.0.1", 0, false, {Tick(kConnect)}, O::kConnectTimeout,
       "连不上服务器 127.0.0.1:7020：15秒内没有连通。"},
  };
  // Each row gets a fresh link and probe, started at time 0.
  for (const auto& c : cases) {
    FakeLink link;
    link.openError = c.openError;
    link.reached = c.reached;
    ConnectionProbe probe(link, c.proxy, c.host, 7020);
    // The link needs the probe before Start, since Open may call back into it.
    link.probe = &probe;
    probe.Start(0);
    for (const Event& e : c.events) Play(probe, e);
    // Every row, failed or not, opens exactly once and always toward the server at port 7020. With
    // a proxy, the proxy's address travels in the settings, not in the host.
    EXPECT_EQ(link.opens, 1) << c.what;
    EXPECT_EQ(link.openedHost, c.host) << c.what;
    EXPECT_EQ(link.openedPort, 7020) << c.what;
    EXPECT_EQ(link.viaProxy, c.proxy.enabled != 0) << c.what;
    EXPECT_EQ(probe.Outcome(), c.outcome) << c.what;
    EXPECT_EQ(probe.Text(), c.text) << c.what;
    // Reached() holds only when the server answered the version check, whether or not it accepted
    // the version.
    EXPECT_EQ(probe.Reached(), c.outcome == O::kSuccess || c.outcome == O::kOutdated) << c.what;
  }
}

TEST(ConnectionProbe, SendsTheVersionCheckOnceConnectedAndTellsTheStep) {
  FakeLink link;
  ConnectionProbe probe(link, Proxy(1), "127.0.0.1", 7020);
  probe.Start(1000);
  EXPECT_EQ(probe.Text(), "正在经代理服务器 127.0.0.1:1080 连接 127.0.0.1:7020...");
  // Nothing goes out before the connection; the check is sent from OnConnect.
  EXPECT_TRUE(link.sent.empty());
  probe.OnConnect({}, 1010);
  EXPECT_EQ(link.sent, EncodeMessage(VersionCheck{}));
  EXPECT_EQ(probe.Text(), "已经连通，正在进行版本检查...");
  EXPECT_FALSE(probe.Finished());
  // The answer's deadline counts from the connection, not from the start.
  probe.OnTick(1000 + ConnectionProbe::kAnswerMs + 5);
  // The tick falls kAnswerMs - 5 ms after the connection at 1010, so the answer deadline has not
  // passed yet.
  EXPECT_FALSE(probe.Finished());
  // An answer that does not decode is no answer.
  const uint8_t shortBody[2] = {1, 0};
  probe.OnPacket(VersionResult::kCode, shortBody, sizeof shortBody, 1020);
  EXPECT_FALSE(probe.Finished());
  // A second probe on the same link, without a proxy, shows the waiting text that leaves out the
  // proxy.
  ConnectionProbe straight(link, Proxy(0), "127.0.0.1", 7020);
  straight.Start(0);
  EXPECT_EQ(straight.Text(), "正在连接 127.0.0.1:7020...");
}

TEST(ConnectionProbe, AConnectionMadeWhileOpeningAndARefusedSend) {
  FakeLink link;
  link.connectWhileOpening = true;
  ConnectionProbe probe(link, Proxy(0), "127.0.0.1", 7020);
  link.probe = &probe;
  probe.Start(0);
  EXPECT_EQ(link.sent, EncodeMessage(VersionCheck{}));
  // Only the body goes in: the 4 bytes after the 3-byte prefix, carrying result 1.
  probe.OnPacket(VersionResult::kCode, EncodeMessage(VersionResult{1}).data() + 3, 4, 5);
  EXPECT_EQ(probe.Outcome(), ProbeOutcome::kSuccess);

  FakeLink refusing;
  // A send refused after connecting ends the probe with kSendFailed, and the link's error number
  // appears in the text.
  refusing.sendError = 10038;
  ConnectionProbe failed(refusing, Proxy(1), "127.0.0.1", 7020);
  failed.Start(0);
  failed.OnConnect({}, 1);
  EXPECT_EQ(failed.Outcome(), ProbeOutcome::kSendFailed);
  EXPECT_EQ(failed.Text(), "已经连到 127.0.0.1:7020，但无法发送版本检查(错误 10038)。");
}

TEST(ConnectionProbe, EverySocks5ReplyCodeHasItsOwnMeaning) {
  std::set<std::string> meanings;
  // Codes 1 to 8 and 9 must yield nine distinct texts, while 0 and 255 share one.
  for (int code = 1; code <= 8; ++code) meanings.insert(Socks5ReplyMeaning(code));
  meanings.insert(Socks5ReplyMeaning(9));
  EXPECT_EQ(meanings.size(), 9u);
  EXPECT_EQ(Socks5ReplyMeaning(0), Socks5ReplyMeaning(255));
}

}  // namespace
}  // namespace net
