/*
 * Runs one connection test as three steps: idle, connecting and waiting for the answer. Every
 * handler returns early once Finished() is true or the step does not fit, so late or repeated
 * events change nothing. Start opens the link under the connect deadline. A successful OnConnect
 * sends the version check and starts the answer deadline, and OnPacket reads the reply. OnClose
 * and OnTick turn hang-ups and missed deadlines into outcomes. Finish records the outcome, its
 * detail and the elapsed time, and Text renders either the step in progress or that verdict.
 */
#include "ProxyProbe.h"

#include <cstdio>
#include <utility>

#include "Frame.h"
#include "LinkMessages.h"
#include "TextFormat.h"

namespace net {

namespace {

// Why a TCP connection failed, for the common Winsock errors.
std::string ConnectError(int error) {
  // Any code not listed is shown as its number.
  switch (error) {
    case kErrorRefused:
      return "对方拒绝连接(这个端口上没有服务在运行)";
    case kErrorTimedOut:
      return "连接超时";
    case kErrorHostUnreachable:
      return "主机不可达";
    case kErrorNetworkUnreachable:
      return "网络不可达";
    default:
      return net::FormatText("错误 %d", error);
  }
}

// SOCKS4 rejection codes 91 to 93; other values read as unknown.
const char* Socks4ReplyMeaning(int code) {
  switch (code) {
    case 91:
      return "请求被拒绝或失败";
    case 92:
      return "代理连不上本机的 identd 服务";
    case 93:
      return "identd 报告的用户与请求不符";
    default:
      return "未知的回应码";
  }
}

// Rounds down: 15000 ms shows as 15 seconds.
unsigned long long Seconds(uint64_t ms) { return static_cast<unsigned long long>(ms / 1000); }

}  // namespace

std::string Socks5ReplyMeaning(int code) {
  switch (code) {
    case 1:
      return "代理服务器内部故障";
    case 2:
      return "代理的规则不允许这个连接";
    case 3:
      return "网络不可达";
    case 4:
      return "主机不可达";
    case 5:
      return "服务器拒绝连接";
    case 6:
      return "连接超时(TTL 过期)";
    case 7:
      return "代理不支持连接命令";
    case 8:
      return "代理不支持这种地址类型";
    default:
      return "未知的回应码";
  }
}

ConnectionProbe::ConnectionProbe(ProbeLink& link, ProxySettings proxy, std::string host, uint16_t port)
    : link_(link), proxy_(std::move(proxy)), host_(std::move(host)), port_(port) {}

// The step and deadline are set before Open because OnConnect may arrive inside Open. If Open
// fails after such a callback already finished the probe, that earlier verdict is kept.
void ConnectionProbe::Start(uint64_t nowMs) {
  startMs_ = nowMs;
  deadlineMs_ = nowMs + kConnectMs;
  step_ = Step::kConnecting;
  if (link_.Open(proxy_, host_, port_) || Finished()) return;
  const int error = link_.LastError();
  // An unresolved name is reported against the proxy when one is used, otherwise against the
  // server.
  if (error == kErrorAddressNotAvailable) {
    Finish(ViaProxy() ? ProbeOutcome::kProxyNotFound : ProbeOutcome::kServerNotFound, nowMs);
  } else {
    Finish(ViaProxy() ? ProbeOutcome::kProxyUnreachable : ProbeOutcome::kServerUnreachable, nowMs, error);
  }
}

void ConnectionProbe::OnConnect(const ConnectEvent& event, uint64_t nowMs) {
  if (Finished() || step_ != Step::kConnecting) return;
  // Result 0 means the link is through, proxy handshake included. The deadline restarts from now:
  // a connection made at 3000 ms must be answered by 13000 ms.
  if (event.result == 0) {
    step_ = Step::kAnswer;
    deadlineMs_ = nowMs + kAnswerMs;
    uint8_t frame[kSendBufferSize<VersionCheck>];
    const size_t n = EncodeFrame(VersionCheck{}, frame, nullptr);
    if (!link_.Send(frame, n)) Finish(ProbeOutcome::kSendFailed, nowMs, link_.LastError());
    return;
  }
  // Result 1 is treated as a proxy failure only when a proxy is in use. Straight to the server, it
  // falls through as an unreachable server with detail 1.
  if (event.result == 1 && ViaProxy()) {
    ProxyFailed(event, nowMs);
    return;
  }
  Finish(ViaProxy() ? ProbeOutcome::kProxyUnreachable : ProbeOutcome::kServerUnreachable, nowMs, event.result);
}

// Maps the handshake's error code to an outcome, with the reply byte that failed it as the detail.
void ConnectionProbe::ProxyFailed(const ConnectEvent& event, uint64_t nowMs) {
  const int reply = event.failedReply;
  switch (event.proxyError) {
    case kProxyNone:
      // The proxy closed the connection before its reply was complete.
      Finish(ProbeOutcome::kProxyClosed, nowMs);
      return;
    case kProxyNotDotted:
      Finish(ProbeOutcome::kSocks4NeedsAddress, nowMs);
      return;
    case kProxySocks4Refused:
      Finish(ProbeOutcome::kSocks4Refused, nowMs, reply);
      return;
    case kProxyBadVersion:
      Finish(ProbeOutcome::kNotSocks5, nowMs, reply);
      return;
    case kProxyNoMethod:
      // The same code for both refusals; the step tells them apart.
      Finish(event.failedStep == 2 ? ProbeOutcome::kCredentialsRefused : ProbeOutcome::kMethodRefused, nowMs, reply);
      return;
    default:
      // Codes 30 to 37 are SOCKS5 connect replies 1 to 8; reply 5 arrives as 34 and is shown with
      // detail 5. Any other unlisted code is reported as the proxy closing the connection.
      if ((event.proxyError > kProxyReplyBase && event.proxyError <= kProxyReplyBase + 8) ||
          event.proxyError == kProxyOtherReply) {
        Finish(ProbeOutcome::kConnectReply, nowMs, reply);
      } else {
        Finish(ProbeOutcome::kProxyClosed, nowMs);
      }
      return;
  }
}

void ConnectionProbe::OnPacket(uint16_t code, const uint8_t* body, size_t length, uint64_t nowMs) {
  // Only a VersionResult received while waiting for the answer counts; other packets are dropped.
  if (Finished() || step_ != Step::kAnswer || code != VersionResult::kCode) return;
  VersionResult answer;
  try {
    answer = DecodeBody<VersionResult>(body, length);
  } catch (...) {
    return;  // not an answer the lobby understands: the deadline decides
  }
  // 1 is acceptance. Any other result means the server was reached and rejected this version, and
  // that result becomes the detail.
  if (answer.result == 1) {
    Finish(ProbeOutcome::kSuccess, nowMs);
  } else {
    Finish(ProbeOutcome::kOutdated, nowMs, static_cast<int>(answer.result));
  }
}

void ConnectionProbe::OnClose(int error, uint64_t nowMs) {
  if (Finished() || step_ == Step::kIdle) return;
  // Once connected, a close is blamed on the server. Before that, it is blamed on the proxy when
  // one is used.
  if (step_ == Step::kAnswer) {
    Finish(ProbeOutcome::kServerClosed, nowMs, error);
  } else {
    Finish(ViaProxy() ? ProbeOutcome::kProxyClosed : ProbeOutcome::kServerClosed, nowMs, error);
  }
}

void ConnectionProbe::OnTick(uint64_t nowMs) {
  // Both connecting and the handshake share the kConnectMs deadline. ProxyReached tells whether
  // time ran out during the TCP connect or during the handshake.
  if (Finished() || step_ == Step::kIdle || nowMs < deadlineMs_) return;
  if (step_ == Step::kAnswer) {
    Finish(ProbeOutcome::kServerSilent, nowMs);
  } else if (ViaProxy() && link_.ProxyReached()) {
    Finish(ProbeOutcome::kHandshakeTimeout, nowMs);
  } else {
    Finish(ProbeOutcome::kConnectTimeout, nowMs);
  }
}

// Setting the step to idle also stops OnClose and OnTick from acting. Elapsed time is measured
// from Start.
void ConnectionProbe::Finish(ProbeOutcome outcome, uint64_t nowMs, int detail) {
  outcome_ = outcome;
  detail_ = detail;
  elapsedMs_ = nowMs - startMs_;
  step_ = Step::kIdle;
}

std::string ConnectionProbe::Text() const {
  const char* host = host_.c_str();
  const char* proxy = proxy_.address.c_str();
  const unsigned port = port_;
  const unsigned proxyPort = static_cast<unsigned>(proxy_.port & 0xFFFF);
  const auto ms = static_cast<unsigned long long>(elapsedMs_);
  switch (outcome_) {
    case ProbeOutcome::kRunning:
      // While running, the answer step has its own text; otherwise the connecting text names the
      // proxy when one is used.
      if (step_ == Step::kAnswer) return "已经连通，正在进行版本检查...";
      return ViaProxy() ? net::FormatText("正在经代理服务器 %s:%u 连接 %s:%u...", proxy, proxyPort, host, port)
                        : net::FormatText("正在连接 %s:%u...", host, port);
    case ProbeOutcome::kSuccess:
      return ViaProxy() ? net::FormatText("连接成功：经代理服务器 %s:%u 到达 %s:%u，版本检查通过，用时%llu毫秒。", proxy,
                                 proxyPort, host, port, ms)
                        : net::FormatText("连接成功：直接到达 %s:%u，版本检查通过，用时%llu毫秒。", host, port, ms);
    case ProbeOutcome::kOutdated:
      return net::FormatText("已经连通 %s:%u(用时%llu毫秒)，但服务器认为大厅的版本过旧(版本检查结果 %d)，登录时会提示升级。",
                    host, port, ms, detail_);
    case ProbeOutcome::kProxyNotFound:
      return net::FormatText("找不到代理服务器 %s：这个名字无法解析成地址。", proxy);
    case ProbeOutcome::kServerNotFound:
      return net::FormatText("找不到服务器 %s：这个名字无法解析成地址。", host);
    case ProbeOutcome::kProxyUnreachable:
      return net::FormatText("连不上代理服务器 %s:%u：%s。", proxy, proxyPort, ConnectError(detail_).c_str());
    case ProbeOutcome::kServerUnreachable:
      return net::FormatText("连不上服务器 %s:%u：%s。", host, port, ConnectError(detail_).c_str());
    case ProbeOutcome::kConnectTimeout:
      return ViaProxy() ? net::FormatText("连不上代理服务器 %s:%u：%llu秒内没有连通。", proxy, proxyPort, Seconds(kConnectMs))
                        : net::FormatText("连不上服务器 %s:%u：%llu秒内没有连通。", host, port, Seconds(kConnectMs));
    case ProbeOutcome::kSocks4NeedsAddress:
      return net::FormatText("SOCKS4 代理只能连接数字地址，而服务器 %s 是名字：请改用 SOCKS5，或选择以数字地址登记的服务器。",
                    host);
    case ProbeOutcome::kSocks4Refused:
      return net::FormatText("SOCKS4 代理拒绝了连接请求(回应码 %d：%s)。", detail_, Socks4ReplyMeaning(detail_));
    case ProbeOutcome::kNotSocks5:
      return net::FormatText("代理服务器的回答不是 SOCKS5(版本号 %d)：请确认代理类型和端口。", detail_);
    case ProbeOutcome::kMethodRefused:
      return net::FormatText("代理服务器不接受大厅提供的验证方式(无验证、用户名/密码)，它的回应是方式 %d。", detail_);
    case ProbeOutcome::kCredentialsRefused:
      return net::FormatText("代理服务器拒绝了用户名或密码(状态 %d)：请检查用户名和密码。", detail_);
    case ProbeOutcome::kConnectReply:
      // The detail here is the SOCKS5 reply byte itself, 1 to 8, not the offset error code.
      return net::FormatText("代理服务器连不上 %s:%u：回应码 %d，%s。", host, port, detail_, Socks5ReplyMeaning(detail_).c_str());
    case ProbeOutcome::kProxyClosed:
      return "代理服务器在握手中断开了连接：请确认代理类型和端口。";
    case ProbeOutcome::kHandshakeTimeout:
      return net::FormatText("代理服务器在%llu秒内没有完成握手：请确认代理类型和端口。", Seconds(kConnectMs));
    case ProbeOutcome::kServerClosed:
      return net::FormatText("已经连到 %s:%u，但服务器在版本检查前断开了连接。", host, port);
    case ProbeOutcome::kServerSilent:
      return net::FormatText("已经连到 %s:%u，但服务器在%llu秒内没有回应版本检查。", host, port, Seconds(kAnswerMs));
    case ProbeOutcome::kSendFailed:
      return net::FormatText("已经连到 %s:%u，但无法发送版本检查(错误 %d)。", host, port, detail_);
  }
  // Reached only for an outcome value the switch does not list.
  return {};
}

}  // namespace net
