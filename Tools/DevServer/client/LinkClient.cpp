/*
 * A client for the lobby link. Connect opens a non-blocking TCP socket on loopback, either
 * straight to the lobby or to a SOCKS4/SOCKS5 proxy that it then negotiates with. Received bytes
 * collect in in_, which cuts them into packets; each packet is queued with the index of the read
 * that brought it, and Next hands them out one at a time. Sending wraps a code and body in a 1- or
 * 3-byte length header, and everything after that header is enciphered once the cipher is on.
 * RunHandshake sends the version check and the cipher start in order, and every wait is bounded by
 * timeoutMs_ through poll.
 */
#include "LinkClient.h"

#include <linux/tcp.h>  // tcp_info with the data segment count
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "PosixNet.h"

namespace devclient {

LinkClient::LinkClient(int timeoutMs) : timeoutMs_(timeoutMs) {}

LinkClient::~LinkClient() { Close(); }

// Setting fd_ to -1 lets Close run again, for example from the destructor after a failure, without
// closing the descriptor twice.
void LinkClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// Records the proxy error, drops the socket and returns false, so the proxy steps can end with
// `return Fail(...)`.
bool LinkClient::Fail(int proxyError) {
  proxyError_ = proxyError;
  Close();
  return false;
}

// With no proxy, only "localhost" or a dotted loopback address is accepted; anything else fails
// with EADDRNOTAVAIL before any socket exists. With a proxy, the socket always goes to loopback at
// proxy.port, and host and port travel inside the proxy request.
bool LinkClient::Connect(const std::string& host, uint16_t port, const ProxySettings& proxy) {
  uint32_t address = 0;
  uint16_t to = port;
  if (proxy.version == 0) {
    // Loopback only, whatever the caller asks.
    if (host == "localhost") {
      address = INADDR_LOOPBACK;
    } else if (!posixnet::ParseDotted(host, &address) || !posixnet::IsLoopback(address)) {
      socketError_ = EADDRNOTAVAIL;
      return false;
    }
  } else {
    address = INADDR_LOOPBACK;
    to = proxy.port;
  }
  fd_ = posixnet::ConnectNonBlocking(address, to);
  if (fd_ < 0) {
    socketError_ = errno;
    return proxy.version ? Fail(kProxyUnreachable) : false;
  }
  pollfd p{fd_, POLLOUT, 0};
  // Writability within the timeout means the connect has finished, and ConnectResult then gives
  // its outcome. A poll that times out leaves socketError_ at 0, which the next line turns into
  // ETIMEDOUT.
  if (poll(&p, 1, timeoutMs_) != 1 || (socketError_ = posixnet::ConnectResult(fd_)) != 0) {
    if (socketError_ == 0) socketError_ = ETIMEDOUT;
    // Only proxy mode records a proxy error; direct mode just closes, using the comma operator.
    return proxy.version ? Fail(kProxyUnreachable) : (Close(), false);
  }
  if (proxy.version == 0) return true;

  const int readsBefore = reads_;
  const bool ok = proxy.version == 4 ? Socks4(host, port) : Socks5(host, port, proxy);
  if (!ok) return false;
  // Bytes that came with the final reply are packets: cut them now, as the lobby does in
  // the read event that completes the handshake.
  const size_t before = queue_.size();
  ExtractQueued();
  // Counts the packets cut from bytes that arrived while the proxy handshake was reading; this
  // stays zero when the handshake did no read of its own.
  packetsWithProxyReply_ = reads_ > readsBefore ? queue_.size() - before : 0;
  return true;
}

// Reads the Linux tcp_info segment counter; it gives 0 when there is no socket or getsockopt
// fails.
uint32_t LinkClient::DataSegmentsReceived() const {
  tcp_info info{};
  socklen_t n = sizeof info;
  if (fd_ < 0 || getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &n) != 0) return 0;
  return info.tcpi_data_segs_in;
}

// Returns the byte count, 0 for no socket or a closed peer, or -1 for a timeout or error. closed_
// makes the 0 sticky. A timeout leaves socketError_ untouched, and Next relies on that to tell it
// apart from an error.
int LinkClient::ReadSome() {
  if (fd_ < 0 || closed_) return 0;
  pollfd p{fd_, POLLIN, 0};
  const int r = poll(&p, 1, timeoutMs_);
  if (r <= 0) return -1;
  size_t room;
  // Room exposes the free space at the end of in_; Commit then makes the n received bytes pending.
  uint8_t* dst = in_.Room(&room);
  const ssize_t n = recv(fd_, dst, room, 0);
  if (n == 0) {
    closed_ = true;
    return 0;
  }
  if (n < 0) {
    socketError_ = errno;
    return -1;
  }
  in_.Commit(static_cast<size_t>(n));
  ++reads_;
  return static_cast<int>(n);
}

// Keeps reading until at least `bytes` are pending; it stops with false on a closed peer, a
// timeout or an error.
bool LinkClient::WaitFor(size_t bytes) {
  while (in_.PendingLength() < bytes) {
    if (ReadSome() <= 0) return false;
  }
  return true;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. On
// this non-blocking socket, EAGAIN waits up to the timeout for writability and then retries the
// rest.
bool LinkClient::SendBytes(const uint8_t* data, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = send(fd_, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, timeoutMs_) != 1) return false;
        continue;
      }
      socketError_ = errno;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool LinkClient::SendFrame(std::vector<uint8_t>* frame) {
  // A first byte of 255 marks the 3-byte header (255, low, high); only the bytes after the header
  // are enciphered, in place.
  const size_t header = (*frame)[0] == 255 ? 3 : 1;
  if (cipherOn_) cipher_.Apply(frame->data() + header, frame->size() - header);
  return SendBytes(frame->data(), frame->size());
}

bool LinkClient::SendRaw(uint16_t code, const std::vector<uint8_t>& body) {
  // n counts the 2-byte code plus the body. A 10-byte body gives n = 12 and the header {12}; a
  // 300-byte body gives n = 302 = 0x12E and the header {255, 0x2E, 0x01}. The code follows, low
  // byte first.
  const size_t n = body.size() + 2;
  std::vector<uint8_t> frame;
  if (n <= 254) {
    frame.push_back(static_cast<uint8_t>(n));
  } else {
    frame = {255, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  }
  frame.push_back(static_cast<uint8_t>(code));
  frame.push_back(static_cast<uint8_t>(code >> 8));
  frame.insert(frame.end(), body.begin(), body.end());
  return SendFrame(&frame);
}

// Each packet is tagged with the current reads_, which is how Next reports the read that delivered
// it.
void LinkClient::ExtractQueued() {
  std::vector<net::Packet> packets;
  in_.Extract(&packets);
  for (net::Packet& p : packets) queue_.push_back({std::move(p), reads_});
}

// Reads only while the queue is empty, so packets already cut from an earlier read are returned
// without touching the socket.
ReadStatus LinkClient::Next(net::Packet* packet, int* readIndex) {
  while (queue_.empty()) {
    const int n = ReadSome();
    if (n == 0) return ReadStatus::kClosed;
    if (n < 0) return socketError_ ? ReadStatus::kError : ReadStatus::kTimeout;
    ExtractQueued();
  }
  *packet = std::move(queue_.front().packet);
  if (readIndex) *readIndex = queue_.front().read;
  queue_.pop_front();
  // Deciphered on delivery, not on arrival: a handler between two packets of one read
  // may have changed the seeds.
  if (cipherOn_) cipher_.Apply(packet->bytes.data(), packet->bytes.size());
  return ReadStatus::kPacket;
}

// SOCKS4 works only with a dotted host. The request is version 4, command 1, then the port and
// address high byte first, then an empty user id ended by 0. The 8-byte reply grants the
// connection when its second byte is 90.
bool LinkClient::Socks4(const std::string& host, uint16_t port) {
  uint32_t address;
  if (!posixnet::ParseDotted(host, &address)) return Fail(kProxyNotDotted);
  const uint8_t request[9] = {4,
                              1,
                              static_cast<uint8_t>(port >> 8),
                              static_cast<uint8_t>(port),
                              static_cast<uint8_t>(address >> 24),
                              static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address),
                              0};
  if (!SendBytes(request, sizeof request)) return Fail(kProxyClosed);
  if (!WaitFor(8)) return Fail(kProxyClosed);
  const bool granted = in_.Pending()[1] == 90;
  in_.Consume(8);
  return granted ? true : Fail(kProxySocks4Refused);
}

bool LinkClient::Socks5(const std::string& host, uint16_t port, const ProxySettings& proxy) {
  // The lobby always offers both methods: none, and user name/password.
  const uint8_t greeting[4] = {5, 2, 0, 2};
  if (!SendBytes(greeting, sizeof greeting) || !WaitFor(2)) return Fail(kProxyClosed);
  const uint8_t version = in_.Pending()[0], method = in_.Pending()[1];
  in_.Consume(2);
  if (version != 5) return Fail(kProxyWrongVersion);
  // Method 2 sends version 1, then the user and password, each after a one-byte length taken from
  // the size cast to a byte. A second reply byte of 0 means success.
  if (method == 2) {
    std::vector<uint8_t> auth = {1, static_cast<uint8_t>(proxy.user.size())};
    auth.insert(auth.end(), proxy.user.begin(), proxy.user.end());
    auth.push_back(static_cast<uint8_t>(proxy.password.size()));
    auth.insert(auth.end(), proxy.password.begin(), proxy.password.end());
    if (!SendBytes(auth.data(), auth.size()) || !WaitFor(2)) return Fail(kProxyClosed);
    const uint8_t status = in_.Pending()[1];
    in_.Consume(2);
    if (status != 0) return Fail(kProxyNoMethod);
  } else if (method != 0) {
    return Fail(kProxyNoMethod);
  }
  return Socks5Connect(host, port);
}

// The request is version 5, command 1, reserved 0. A dotted host goes as type 1 with four address
// bytes; any other host goes as type 3 with a length byte and the name. The port follows, high
// byte first.
bool LinkClient::Socks5Connect(const std::string& host, uint16_t port) {
  std::vector<uint8_t> request = {5, 1, 0};
  uint32_t address;
  if (posixnet::ParseDotted(host, &address)) {
    request.insert(request.end(), {1, static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                                   static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
  } else {
    request.push_back(3);
    request.push_back(static_cast<uint8_t>(host.size()));
    request.insert(request.end(), host.begin(), host.end());
  }
  request.push_back(static_cast<uint8_t>(port >> 8));
  request.push_back(static_cast<uint8_t>(port));
  if (!SendBytes(request.data(), request.size()) || !WaitFor(10)) return Fail(kProxyClosed);
  // The reply is taken as 10 bytes (an IPv4 bound address), as the lobby does.
  const uint8_t reply = in_.Pending()[1];
  in_.Consume(10);
  if (reply == 0) return true;
  // Reply codes 1..8 map to kProxyReplyBase plus the code, so 5 becomes kProxyReplyBase + 5;
  // larger codes become kProxyOtherReply.
  return Fail(reply <= 8 ? kProxyReplyBase + reply : kProxyOtherReply);
}

// r.step names the stage in progress, so a failed result shows where the handshake stopped.
HandshakeResult RunHandshake(LinkClient& client) {
  HandshakeResult r;
  // Accepts only a packet with the wanted code. Any read status other than a packet or a close,
  // such as a socket error, is reported as a timeout.
  auto receive = [&](uint16_t code, net::Packet* p, int* read) {
    switch (client.Next(p, read)) {
      case ReadStatus::kPacket:
        if (p->Code() == code) return true;
        r.outcome = HandshakeResult::Outcome::kUnexpected;
        r.unexpectedCode = p->Code();
        return false;
      case ReadStatus::kClosed:
        r.outcome = HandshakeResult::Outcome::kClosed;
        return false;
      default:
        r.outcome = HandshakeResult::Outcome::kTimeout;
        return false;
    }
  };

  r.step = "version";
  net::Packet p;
  int read = 0;
  if (!client.Send(net::VersionCheck{}) || !receive(net::VersionResult::kCode, &p, &read)) return r;
  try {
    // DecodeBody throws biosexception on a body it cannot read; the exception's code is kept in
    // decodeError.
    r.versionResult = net::DecodeBody<net::VersionResult>(p.Body(), p.BodyLength()).result;
  } catch (const Win32Tools::biosexception& e) {
    r.outcome = HandshakeResult::Outcome::kUndecodable;
    r.decodeError = e.code();
    return r;
  }
  if (r.versionResult != 1) {
    r.outcome = HandshakeResult::Outcome::kVersionRefused;
    return r;
  }

  r.step = "cipher parameters";
  // The cipher is switched on before CipherStart is sent, so that frame goes out enciphered and
  // its reply is deciphered when delivered.
  client.EnableCipher();
  if (!client.Send(net::CipherStart{}) || !receive(net::CipherParameters::kCode, &p, &r.parametersRead)) return r;
  try {
    r.parameters = net::DecodeBody<net::CipherParameters>(p.Body(), p.BodyLength());
  } catch (const Win32Tools::biosexception& e) {
    r.outcome = HandshakeResult::Outcome::kUndecodable;
    r.decodeError = e.code();
    return r;
  }
  // Packets are deciphered only when Next delivers them. Anything already queued behind this reply
  // is therefore deciphered with these seeds.
  client.SetSeeds(r.parameters.Seeds());
  r.step = "done";
  r.outcome = HandshakeResult::Outcome::kDone;
  return r;
}

// The final "?" covers values outside the listed outcomes.
const char* OutcomeName(HandshakeResult::Outcome outcome) {
  switch (outcome) {
    case HandshakeResult::Outcome::kDone: return "done";
    case HandshakeResult::Outcome::kVersionRefused: return "version refused";
    case HandshakeResult::Outcome::kUndecodable: return "undecodable reply";
    case HandshakeResult::Outcome::kClosed: return "closed by the server";
    case HandshakeResult::Outcome::kTimeout: return "time-out";
    case HandshakeResult::Outcome::kUnexpected: return "unexpected packet";
  }
  return "?";
}

}  // namespace devclient
