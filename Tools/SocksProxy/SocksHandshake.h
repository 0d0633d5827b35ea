// The proxy's side of one client's SOCKS4 (the SOCKS4 protocol note) or SOCKS5 (RFC 1928,
// with user name/password authentication of RFC 1929) handshake, without sockets: it
// takes the client's bytes and says what to answer and what to do next, so it can be
// tested byte by byte.
//
// Only CONNECT is served, and only to loopback destinations: an IPv4 address in
// 127.0.0.0/8, or (SOCKS5 address type 3) the name "localhost". Every final reply carries
// an IPv4 address, so a SOCKS5 reply is always 10 bytes and a SOCKS4 reply 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ProxyOptions.h"

namespace socks {

class SocksHandshake {
 public:
  enum class Next {
    kMore,     // needs more bytes from the client
    kConnect,  // connect to the destination, then call ConnectDone
    kRelay,    // the final reply is out: relay both ways
    kClose     // send what was answered, then close
  };

  explicit SocksHandshake(const ProxyOptions& options) : options_(options) {}

  // Consumes what it can from the front of in and appends answers to out. Call again
  // with more bytes after kMore; stop after any other result.
  Next Feed(std::vector<uint8_t>* in, std::vector<uint8_t>* out);

  // After kConnect: where to.
  uint32_t DestinationAddress() const { return address_; }
  uint16_t DestinationPort() const { return port_; }
  int Version() const { return version_; }

  // The outcome of the connect: error 0 (then bound is the proxy's own end of the new
  // connection) or an errno value. Appends the final reply (and on success the
  // greeting); returns kRelay or kClose.
  Next ConnectDone(int error, uint32_t boundAddress, uint16_t boundPort, std::vector<uint8_t>* out);

  // What was decided, one line per step, for the log; taken and cleared.
  std::vector<std::string> TakeNotes();

 private:
  enum class State { kStart, kAuth, kRequest, kUserId, kConnecting, kDone };

  Next Start(std::vector<uint8_t>* in, std::vector<uint8_t>* out);
  Next Auth(std::vector<uint8_t>* in, std::vector<uint8_t>* out);
  Next Request(std::vector<uint8_t>* in, std::vector<uint8_t>* out);
  Next UserId(std::vector<uint8_t>* in, std::vector<uint8_t>* out);
  Next Refuse5(uint8_t code, const std::string& why, std::vector<uint8_t>* out);
  Next Refuse4(const std::string& why, std::vector<uint8_t>* out);
  void Reply5(uint8_t code, uint32_t address, uint16_t port, std::vector<uint8_t>* out) const;
  void Reply4(uint8_t code, std::vector<uint8_t>* out) const;
  void Note(std::string text) { notes_.push_back(std::move(text)); }

  const ProxyOptions& options_;
  State state_ = State::kStart;
  int version_ = 0;
  uint8_t command_ = 0;
  uint32_t address_ = 0;
  uint16_t port_ = 0;
  std::vector<std::string> notes_;
};

}  // namespace socks
