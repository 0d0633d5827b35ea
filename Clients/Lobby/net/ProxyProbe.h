// The connection test of the connection settings dialog: one connection through the proxy
// as entered (or straight to the server when it is switched off) to a lobby server, the
// proxy handshake, then the link's version check; and in plain words what happened at
// which step, or how long the whole took.
//
// The probe decides; a link port (a ClientSocket in the program) connects and sends, the
// owner feeds its events and a clock tick in and reads the verdict. Nothing here waits:
// every step has a deadline that OnTick enforces. Texts are GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Proxy.h"

namespace net {

// Winsock error codes the probe tells apart (it runs on any system, so by value).
constexpr int kErrorAddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL: a name that did not resolve
constexpr int kErrorNetworkUnreachable = 10051;   // WSAENETUNREACH
constexpr int kErrorTimedOut = 10060;             // WSAETIMEDOUT
constexpr int kErrorRefused = 10061;              // WSAECONNREFUSED
constexpr int kErrorHostUnreachable = 10065;      // WSAEHOSTUNREACH

class ProbeLink {
 public:
  // Creates the socket and starts connecting to host:port through proxy (straight to the
  // server when proxy.enabled is 0). True: pending or connected; the outcome arrives as
  // ConnectionProbe::OnConnect, possibly before Open returns. False: failed at once, and
  // LastError says why.
  virtual bool Open(const ProxySettings& proxy, const std::string& host, uint16_t port) = 0;
  // Queues one framed packet; false when the link refuses it.
  virtual bool Send(const uint8_t* frame, size_t length) = 0;
  virtual int LastError() const = 0;
  // The proxy accepted the TCP connection and the handshake has begun.
  virtual bool ProxyReached() const = 0;

 protected:
  ~ProbeLink() = default;
};

// What a connection event says, as the socket reports it.
struct ConnectEvent {
  int result = 0;              // 0, a Winsock error, or 1 for a proxy failure
  int32_t proxyError = kProxyNone;
  int failedStep = 0;          // ProxyHandshake::FailedStep
  int failedReply = -1;        // ProxyHandshake::FailedReply
};

enum class ProbeOutcome {
  kRunning,
  kSuccess,             // the server accepted the version check
  kOutdated,            // the server answered: this lobby is too old (the way works)
  kProxyNotFound,       // the proxy's name did not resolve
  kServerNotFound,      // straight: the server's name did not resolve
  kProxyUnreachable,    // connecting to the proxy failed
  kServerUnreachable,   // straight: connecting to the server failed
  kConnectTimeout,      // no TCP connection in time
  kSocks4NeedsAddress,  // SOCKS4 with a server given by name
  kSocks4Refused,
  kNotSocks5,           // the method reply was not version 5
  kMethodRefused,       // none of the offered methods was accepted
  kCredentialsRefused,
  kConnectReply,        // the SOCKS5 proxy could not reach the server: its reply code
  kProxyClosed,         // the proxy hung up during the handshake
  kHandshakeTimeout,
  kServerClosed,        // through to the server, which closed before it answered
  kServerSilent,        // through to the server, which did not answer in time
  kSendFailed,
};

class ConnectionProbe {
 public:
  static constexpr uint64_t kConnectMs = 15000;  // TCP connection and proxy handshake
  static constexpr uint64_t kAnswerMs = 10000;   // the version check's answer

  // The link must outlive the probe.
  ConnectionProbe(ProbeLink& link, ProxySettings proxy, std::string host, uint16_t port);

  // Opens the link; the probe may be finished when this returns.
  void Start(uint64_t nowMs);
  void OnConnect(const ConnectEvent& event, uint64_t nowMs);
  // One packet from the server: its code and body (already deciphered; the probe never
  // turns the cipher on).
  void OnPacket(uint16_t code, const uint8_t* body, size_t length, uint64_t nowMs);
  void OnClose(int error, uint64_t nowMs);
  // Called now and then (a few times a second): ends a step past its deadline.
  void OnTick(uint64_t nowMs);

  bool Finished() const { return outcome_ != ProbeOutcome::kRunning; }
  ProbeOutcome Outcome() const { return outcome_; }
  // Whether the way to the server works (success, or the server's own answer).
  bool Reached() const { return outcome_ == ProbeOutcome::kSuccess || outcome_ == ProbeOutcome::kOutdated; }
  uint64_t ElapsedMs() const { return elapsedMs_; }
  // While running, the step under way; then the verdict.
  std::string Text() const;

 private:
  bool ViaProxy() const { return proxy_.enabled != 0; }
  void Finish(ProbeOutcome outcome, uint64_t nowMs, int detail = 0);
  void ProxyFailed(const ConnectEvent& event, uint64_t nowMs);

  ProbeLink& link_;
  ProxySettings proxy_;
  std::string host_;
  uint16_t port_;
  enum class Step { kIdle, kConnecting, kAnswer } step_ = Step::kIdle;
  uint64_t startMs_ = 0;
  uint64_t deadlineMs_ = 0;
  uint64_t elapsedMs_ = 0;
  ProbeOutcome outcome_ = ProbeOutcome::kRunning;
  int detail_ = 0;  // the error code, reply byte or version result the verdict names
};

// What a SOCKS5 connect reply code means (RFC 1928), GBK; codes 1 to 8.
std::string Socks5ReplyMeaning(int code);

}  // namespace net
