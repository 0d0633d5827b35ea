/*
 * Each connection owns a non-blocking TCP socket and an outgoing byte queue: Send appends and
 * flushes unless a connect is pending, and OnEvents finishes that connect, flushes, reads into a
 * receive buffer and hands each extracted packet to the network's target. RunUntil polls the main
 * and service slots together and runs the message loop after every pass. Any handler may close and
 * destroy a connection, so the code asks Holds before touching it again.
 */
#include "LoopbackNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace flowtest {

namespace {

// 10049 (address not available), as the lobby reports a host it cannot resolve.
constexpr int kNoAddress = 10049;

bool LoopbackAddress(const std::string& host, in_addr* address) {
  const std::string dotted = host == "localhost" ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, dotted.c_str(), address) != 1) return false;
  return (ntohl(address->s_addr) >> 24) == 127;  // tests never leave the machine
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// fd_ stays -1 when Create failed or was never called, so only a real socket is closed.
LoopbackConnection::~LoopbackConnection() {
  if (fd_ >= 0) close(fd_);
}

bool LoopbackConnection::Create() {
  // Non-blocking, so connect answers EINPROGRESS and send or recv answer EAGAIN instead of
  // stalling the poll loop; TCP_NODELAY sends small frames at once, and its failure is ignored.
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    lastError_ = errno;
    return false;
  }
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

bool LoopbackConnection::Connect(const std::string& host, uint16_t port) {
  // The host is recorded before it is checked, so Hosts() also lists refused hosts.
  network_.NoteHost(host);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(network_.PortFor(port));
  if (!LoopbackAddress(host, &to.sin_addr)) {
    lastError_ = kNoAddress;
    return false;
  }
  // On an immediate success connecting_ stays false, so the next Send flushes straight away.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    // Made at once: reported from inside Connect, as ClientSocket does.
    if (service_) {
      network_.ServiceEvents().connect(this, 0);
    } else {
      network_.Events().connect(0);
    }
    return true;
  }
  // The result arrives later as POLLOUT, read through SO_ERROR in OnEvents.
  if (errno == EINPROGRESS) {
    connecting_ = true;
    return true;
  }
  lastError_ = errno;
  return false;
}

// Returns true even when nothing has been written yet; the bytes wait in out_ until the connect
// completes or the socket can take them.
bool LoopbackConnection::Send(const uint8_t* frame, size_t length) {
  if (fd_ < 0) return false;
  out_.insert(out_.end(), frame, frame + length);
  if (!connecting_) Flush();
  return true;
}

// POLLOUT is asked for only while connecting or while bytes wait, so an idle writable socket does
// not wake poll on every pass.
short LoopbackConnection::PollEvents() const {
  if (connecting_) return POLLOUT;
  return static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT));
}

// Only the bytes the kernel took are erased: with 100 queued and 60 sent, 40 remain for the next
// POLLOUT.
void LoopbackConnection::Flush() {
  while (!out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (n < 0) return;  // EAGAIN: the next POLLOUT; a broken link shows as a read error
    out_.erase(out_.begin(), out_.begin() + n);
  }
}

void LoopbackConnection::OnEvents(short revents) {
  LoopbackNetwork& network = network_;
  // A copy: a handler may attach the network elsewhere. A service connection's events
  // carry the connection.
  LoopbackNetwork::Target events = network.Events();
  if (service_) {
    const LoopbackNetwork::ServiceTarget s = network.ServiceEvents();
    events = {[s, this](int r) { s.connect(this, r); }, [s, this](int e) { s.close(this, e); },
              [s, this](uint16_t c, const uint8_t* b, size_t n) { s.packet(this, c, b, n); }};
  }
  // The handler may destroy this connection, so Flush runs only after a successful connect and
  // only if the slot still holds it.
  if (connecting_) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    connecting_ = false;
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
    events.connect(error);
    if (error || !network.Holds(this)) return;
    Flush();
    return;
  }
  if (revents & POLLOUT) Flush();
  // POLLHUP and POLLERR also lead to a recv, so a broken link surfaces as a close event.
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  size_t room;
  uint8_t* p = in_.Room(&room);
  const ssize_t n = recv(fd_, p, room, 0);
  // A zero read reports close(0), and a hard error reports close(errno); EAGAIN and EINTR leave
  // the connection as it is.
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    events.close(n == 0 ? 0 : errno);
    return;
  }
  if (n < 0) return;
  in_.Commit(static_cast<size_t>(n));
  // One recv may complete several packets, or none.
  std::vector<net::Packet> packets;
  in_.Extract(&packets);
  for (net::Packet& packet : packets) {
    // Deciphered one at a time: message 12 changes the seeds of the packets behind it.
    if (cipherOn_) cipher_.Apply(packet.bytes.data(), packet.bytes.size());
    events.packet(packet.Code(), packet.Body(), packet.BodyLength());
    if (!network.Holds(this)) return;  // the flow closed (and destroyed) this connection
  }
}

std::unique_ptr<flow::Connection> LoopbackNetwork::NewConnection() {
  return std::make_unique<LoopbackConnection>(*this, false);
}

std::unique_ptr<flow::Connection> LoopbackNetwork::NewServiceConnection() {
  return std::make_unique<LoopbackConnection>(*this, true);
}

// The downcast needs a connection made by this network's NewConnection or NewServiceConnection;
// replacing the slot destroys the previous occupant.
void LoopbackNetwork::SetServiceConnection(std::unique_ptr<flow::Connection> connection) {
  service_.reset(static_cast<LoopbackConnection*>(connection.release()));
}

void LoopbackNetwork::RegisterMainConnection(std::unique_ptr<flow::Connection> connection) {
  main_.reset(static_cast<LoopbackConnection*>(connection.release()));
}

// The message loop runs once before the first poll. The loop stops when done() holds, when both
// slots are empty, when the deadline passes, or when poll fails with anything but EINTR.
bool LoopbackNetwork::RunUntil(const std::function<bool()>& done, int guardMs) {
  const int64_t deadline = NowMs() + guardMs;
  RunMessageLoop();
  while (!done() && (main_ || service_) && NowMs() < deadline) {
    pollfd p[2];
    LoopbackConnection* owners[2];
    nfds_t n = 0;
    for (LoopbackConnection* c : {main_.get(), service_.get()}) {
      if (!c) continue;
      p[n] = {c->Fd(), c->PollEvents(), 0};
      owners[n++] = c;
    }
    // The 100 ms timeout means done() and the deadline are checked at least that often.
    if (poll(p, n, 100) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      // An earlier event may have closed (and destroyed) this one.
      if (p[i].revents && Holds(owners[i])) owners[i]->OnEvents(p[i].revents);
    }
    RunMessageLoop();
  }
  return done();
}

}  // namespace flowtest
