// The test proxy's event loop: accepts clients on 127.0.0.1, runs each one's SOCKS
// handshake, connects to the (loopback) destination and relays bytes both ways. One
// thread, poll(), non-blocking sockets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ProxyOptions.h"
#include "SocksHandshake.h"

namespace socks {

class ProxyServer {
 public:
  explicit ProxyServer(const ProxyOptions& options);
  ~ProxyServer();
  ProxyServer(const ProxyServer&) = delete;
  ProxyServer& operator=(const ProxyServer&) = delete;

  bool Open(std::string* error);
  uint16_t Port() const { return port_; }
  // Serves until stopFd is readable, the --max-seconds deadline passes. Returns why.
  std::string Run(int stopFd);

 private:
  struct Session;

  void Accept();
  void Log(uint64_t id, const std::string& text);
  void OnClientReadable(Session& s);
  void OnDestinationReadable(Session& s);
  void OnConnectDone(Session& s);
  void Advance(Session& s, SocksHandshake::Next next);
  void FlushClient(Session& s, int64_t now);
  void FlushDestination(Session& s);
  void CheckRelayEnd(Session& s);
  void CloseAfterReply(Session& s);
  void MarkReply(Session& s, size_t before) const;
  void End(Session& s, const std::string& why);

  const ProxyOptions& options_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<Session>> sessions_;
  uint64_t nextId_ = 1;
};

}  // namespace socks
