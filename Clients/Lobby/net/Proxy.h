// The proxy side of a connection: the settings read at every connect, and the SOCKS4 and
// SOCKS5 handshakes as a machine that turns the proxy's replies into bytes to send and an
// outcome. The socket layer feeds it and reports the outcome to its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Frame.h"

namespace net {

struct ProxySettings {
  int32_t enabled = 0;        // ProxyEnabled
  std::string address;        // ProxyAddr, up to 255 characters
  int32_t port = 1080;        // ProxyPort, low 16 bits used
  std::string user;           // ProxyUser, up to 49 characters
  std::string password;       // ProxyPWD, up to 49 characters
  int32_t socksType = 5;      // 4 selects SOCKS4, anything else SOCKS5
};

// Parses "a.b.c.d" (four decimal parts of 0..255, nothing else); the address in host
// order (a in the top byte).
bool ParseDottedIPv4(const std::string& text, uint32_t* address);

// Proxy error codes.
enum ProxyError : int32_t {
  kProxyNone = 0,
  kProxyNotDotted = 1,        // SOCKS4 needs a dotted destination
  kProxySocks4Refused = 2,
  kProxyConnectFailed = 5,    // connecting to the proxy itself failed
  kProxyBadVersion = 20,
  kProxyNoMethod = 21,        // no acceptable method, or credentials refused
  kProxyReplyBase = 29,       // + SOCKS5 connect reply 1..8
  kProxyOtherReply = 1000,
};

// The message box every owner shows for a failed connection (caption kConnectCaption):
// result 1 is a proxy failure, anything else a failure to reach the server.
extern const char kConnectCaption[];
const char* ConnectFailureText(int result);

class ProxyHandshake {
 public:
  enum class State { kPending, kDone, kFailed };

  ProxyHandshake(const ProxySettings& settings, std::string host, uint16_t port)
      : settings_(settings), host_(std::move(host)), port_(port) {}

  // Begins once the connection to the proxy is up; appends the first request to out.
  State Start(std::vector<uint8_t>* out);
  // Runs the current step on the buffered reply bytes: consumes a whole reply when it has
  // arrived and appends the next request to out. Bytes after the final reply stay.
  State OnData(ReceiveBuffer* buffer, std::vector<uint8_t>* out);

  int32_t Error() const { return error_; }
  int Step() const { return step_; }
  // Where a failed handshake stopped, for telling the user: the step whose reply failed it
  // (1 the SOCKS4 reply or the SOCKS5 method choice, 2 the credentials, 3 the connect
  // reply; 0 before anything was sent) and the reply byte that did (-1 when none did).
  int FailedStep() const { return failedStep_; }
  int FailedReply() const { return failedReply_; }

 private:
  bool Socks4() const { return settings_.socksType == 4; }
  State Fail(int32_t error, int reply = -1) {
    error_ = error;
    failedStep_ = step_ == 5 ? 3 : step_;
    failedReply_ = reply;
    step_ = 0;
    return State::kFailed;
  }
  void ConnectRequest(std::vector<uint8_t>* out);

  ProxySettings settings_;
  std::string host_;
  uint16_t port_;
  int step_ = 0;
  int32_t error_ = kProxyNone;
  int failedStep_ = 0;
  int failedReply_ = -1;
};

}  // namespace net
