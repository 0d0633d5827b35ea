// The lobby's side of a connection, for tests and for trying the dev server by hand: it
// connects directly or through a SOCKS4 or SOCKS5 proxy with exactly the lobby's
// handshake bytes and error codes, cuts packets with the lobby's receive buffer, and
// runs the link handshake. Calls block, each wait bounded by a time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkCipher.h"
#include "LinkMessages.h"

namespace devclient {

struct ProxySettings {
  int version = 0;  // 0 direct, 4 SOCKS4, 5 SOCKS5
  uint16_t port = 0;  // the proxy listens on 127.0.0.1
  std::string user;
  std::string password;
};

// Proxy failures as the lobby numbers them.
enum ProxyError {
  kProxyOk = 0,
  kProxyNotDotted = 1,       // SOCKS4 needs a dotted destination address
  kProxySocks4Refused = 2,   // SOCKS4 reply other than 90
  kProxyUnreachable = 5,     // connecting to the proxy failed
  kProxyWrongVersion = 20,   // SOCKS5 method reply of another version
  kProxyNoMethod = 21,       // no acceptable method, or user name/password refused
  kProxyReplyBase = 29,      // + SOCKS5 connect reply 1 to 8
  kProxyOtherReply = 1000,   // any other SOCKS5 connect reply
  kProxyClosed = -1          // the proxy closed during its handshake
};

enum class ReadStatus { kPacket, kClosed, kTimeout, kError };

class LinkClient {
 public:
  explicit LinkClient(int timeoutMs = 20000);
  ~LinkClient();
  LinkClient(const LinkClient&) = delete;
  LinkClient& operator=(const LinkClient&) = delete;

  // Connects to host:port, directly (host must name a loopback address: dotted or
  // "localhost") or through the proxy, which is given host as it is. False on failure:
  // ProxyError() tells a proxy failure, SocketError() an errno.
  bool Connect(const std::string& host, uint16_t port, const ProxySettings& proxy = {});
  int ProxyError() const { return proxyError_; }
  int SocketError() const { return socketError_; }
  // Whole packets that arrived in the same read as the proxy's final reply.
  size_t PacketsWithProxyReply() const { return packetsWithProxyReply_; }
  // TCP segments with data received so far, as the kernel counts them: shows that a peer
  // really wrote byte by byte, whatever the reads made of it.
  uint32_t DataSegmentsReceived() const;

  // The cipher, as the lobby turns it on: default seeds first, then those of message 12.
  void EnableCipher() { cipherOn_ = true; }
  void SetSeeds(const std::array<uint32_t, 3>& seeds) { cipher_.SetSeeds(seeds[0], seeds[1], seeds[2]); }
  bool CipherOn() const { return cipherOn_; }

  template <typename T>
  bool Send(const T& record) {
    std::vector<uint8_t> frame = net::EncodeMessage(record);
    return SendFrame(&frame);
  }
  // Any body under a code, framed and enciphered like a record.
  bool SendRaw(uint16_t code, const std::vector<uint8_t>& body);
  // Bytes as they are, no frame, no cipher.
  bool SendBytes(const uint8_t* data, size_t length);

  // The next packet, deciphered when the cipher is on. readIndex: the number of the read
  // that brought its last byte (reads count from 1).
  ReadStatus Next(net::Packet* packet, int* readIndex = nullptr);

  void Close();

 private:
  struct Pending {
    net::Packet packet;
    int read;
  };

  bool SendFrame(std::vector<uint8_t>* frame);
  // One read into the receive buffer: >0 bytes, 0 end of stream, -1 time-out or error.
  int ReadSome();
  bool WaitFor(size_t bytes);
  bool Socks4(const std::string& host, uint16_t port);
  bool Socks5(const std::string& host, uint16_t port, const ProxySettings& proxy);
  bool Socks5Connect(const std::string& host, uint16_t port);
  bool Fail(int proxyError);
  void ExtractQueued();

  int timeoutMs_;
  int fd_ = -1;
  net::ReceiveBuffer in_;
  std::deque<Pending> queue_;
  int reads_ = 0;
  bool closed_ = false;
  net::LinkCipher cipher_;
  bool cipherOn_ = false;
  int proxyError_ = 0;
  int socketError_ = 0;
  size_t packetsWithProxyReply_ = 0;
};

// How the link handshake went.
struct HandshakeResult {
  enum class Outcome {
    kDone,            // version accepted, cipher parameters installed
    kVersionRefused,  // a version result other than 1
    kUndecodable,     // message 1 or 12 does not decode (decodeError holds the code)
    kClosed,          // the server closed first
    kTimeout,
    kUnexpected       // a packet of another code came instead
  };
  Outcome outcome = Outcome::kTimeout;
  std::string step;  // "version" or "cipher parameters": where it stopped
  uint32_t versionResult = 0;
  net::CipherParameters parameters;
  int decodeError = 0;
  uint16_t unexpectedCode = 0;
  int parametersRead = 0;  // the read that brought message 12
};

// Runs 1 → 11 → 12 as the lobby does: sends the version check, turns the cipher on when
// the result is 1, sends the cipher start enciphered with the default seeds, deciphers
// message 12 with them and installs the selected seeds.
HandshakeResult RunHandshake(LinkClient& client);

const char* OutcomeName(HandshakeResult::Outcome outcome);

}  // namespace devclient
