/*
 * Runs the test SOCKS proxy as a single-threaded poll loop over a loopback listener and one
 * Session per accepted client. A session feeds client bytes to SocksHandshake, which writes its
 * replies into toClient, then makes a non-blocking connect to a loopback destination. From there
 * it relays with a buffer for each direction, or, when refused, sends its reply, half-closes and
 * drains the client. Handlers never delete a session; End only marks it done, and Run removes
 * marked sessions at the end of each round, so indices stay valid while events are handled. Open
 * must succeed before Run.
 */
#include "ProxyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "PosixNet.h"

namespace socks {

namespace {

// Bytes buffered per direction before reading from that side pauses.
constexpr size_t kRelayCap = 64 * 1024;
// How long a closing session waits for the client's own close.
constexpr int64_t kLingerMs = 5000;

}  // namespace

// Owns both sockets; the destructor closes whichever is still open, so removing a session from
// sessions_ releases its connections.
struct ProxyServer::Session {
  Session(uint64_t i, int fd, const ProxyOptions& o) : id(i), client(fd), handshake(o) {}
  ~Session() {
    if (client >= 0) close(client);
    if (destination >= 0) close(destination);
  }

  enum class State { kHandshake, kConnecting, kRelay, kClosing };

  uint64_t id;
  int client;
  int destination = -1;
  State state = State::kHandshake;
  SocksHandshake handshake;

  std::vector<uint8_t> fromClient;  // handshake bytes, then relay bytes for the destination
  std::vector<uint8_t> toClient;
  size_t toClientSent = 0;
  size_t dripLeft = 0;  // reply bytes at the front of toClient still to drip
  // The time in milliseconds before which the next dripped byte may not be sent.
  int64_t nextDrip = 0;
  size_t toDestinationSent = 0;

  bool clientEof = false;
  bool destinationEof = false;
  bool clientShut = false;
  bool destinationShut = false;
  bool lingering = false;
  int64_t lingerUntil = 0;
  bool done = false;

  bool ClientPending() const { return toClientSent < toClient.size(); }
  bool DestinationPending() const { return toDestinationSent < fromClient.size(); }
};

ProxyServer::ProxyServer(const ProxyOptions& options) : options_(options) {}

// Sessions are destroyed first, closing their sockets before the listener.
ProxyServer::~ProxyServer() {
  sessions_.clear();
  if (listener_ >= 0) close(listener_);
}

// Reads the bound port back, so --port 0 reports the free port actually picked.
bool ProxyServer::Open(std::string* error) {
  listener_ = posixnet::ListenLoopback(options_.port, error);
  if (listener_ < 0) return false;
  port_ = posixnet::LocalPort(listener_);
  return true;
}

// Prefixes each line with local time as HH:MM:SS.mmm and the session number, and flushes so
// another process reading the output sees it at once.
void ProxyServer::Log(uint64_t id, const std::string& text) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm t{};
  localtime_r(&tv.tv_sec, &t);
  std::printf("%02d:%02d:%02d.%03d #%llu %s\n", t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000),
              static_cast<unsigned long long>(id), text.c_str());
  std::fflush(stdout);
}

// Accepts until AcceptNonBlocking returns a negative descriptor; session ids keep increasing
// across the run.
void ProxyServer::Accept() {
  for (;;) {
    std::string peer;
    const int fd = posixnet::AcceptNonBlocking(listener_, &peer);
    if (fd < 0) return;
    sessions_.push_back(std::make_unique<Session>(nextId_++, fd, options_));
    Log(sessions_.back()->id, "accepted from " + peer);
  }
}

// Counts only the bytes appended since before, e.g. a 10-byte reply added to an empty buffer sets
// dripLeft to 10, to be sent one byte per write.
void ProxyServer::MarkReply(Session& s, size_t before) const {
  // Handshake answers are dripped under --drip; relayed bytes never are.
  if (options_.drip) s.dripLeft += s.toClient.size() - before;
}

// Only the first reason is logged; later calls for the same session do nothing.
void ProxyServer::End(Session& s, const std::string& why) {
  if (s.done) return;
  Log(s.id, why);
  s.done = true;
}

// Drops the destination but keeps the client open, so the pending reply still goes out before
// FlushClient half-closes.
void ProxyServer::CloseAfterReply(Session& s) {
  s.state = Session::State::kClosing;
  if (s.destination >= 0) {
    close(s.destination);
    s.destination = -1;
  }
}

// Logs the handshake's notes before acting on next. When a connect cannot even start, the failure
// goes straight back to the handshake with errno, and its answer is handled by calling Advance
// again.
void ProxyServer::Advance(Session& s, SocksHandshake::Next next) {
  for (const std::string& note : s.handshake.TakeNotes()) Log(s.id, note);
  switch (next) {
    case SocksHandshake::Next::kMore:
      break;
    case SocksHandshake::Next::kClose:
      CloseAfterReply(s);
      break;
    case SocksHandshake::Next::kConnect: {
      // The handshake admits loopback destinations only; checked again here, where the
      // socket is made.
      if (!posixnet::IsLoopback(s.handshake.DestinationAddress())) {
        End(s, "refusing a destination that is not a loopback address");
        return;
      }
      s.state = Session::State::kConnecting;
      s.destination = posixnet::ConnectNonBlocking(s.handshake.DestinationAddress(), s.handshake.DestinationPort());
      if (s.destination < 0) {
        const size_t before = s.toClient.size();
        Advance(s, s.handshake.ConnectDone(errno, 0, 0, &s.toClient));
        MarkReply(s, before);
      }
      break;
    }
    case SocksHandshake::Next::kRelay:
      s.state = Session::State::kRelay;
      break;
  }
}

// On success the locally bound address and port, in host byte order, go into the reply; if the
// connect failed or getsockname fails, zeros are passed.
void ProxyServer::OnConnectDone(Session& s) {
  const int error = posixnet::ConnectResult(s.destination);
  uint32_t bound = 0;
  uint16_t boundPort = 0;
  if (error == 0) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(s.destination, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
      bound = ntohl(a.sin_addr.s_addr);
      boundPort = ntohs(a.sin_port);
    }
  }
  const size_t before = s.toClient.size();
  const SocksHandshake::Next next = s.handshake.ConnectDone(error, bound, boundPort, &s.toClient);
  // The final reply and a greeting leave in one write, unless dripping.
  MarkReply(s, before);
  Advance(s, next);
  if (next == SocksHandshake::Next::kRelay) {
    // Bytes the client sent ahead of the reply go to the destination now.
    s.toDestinationSent = 0;
  }
}

// Reading from the client stops while 64 KiB or more wait unsent for the destination, so a slow
// destination limits the client.
void ProxyServer::OnClientReadable(Session& s) {
  if (s.state == Session::State::kClosing) {
    // Only waiting for the client's close: whatever it sends is dropped.
    uint8_t sink[4096];
    const ssize_t n = recv(s.client, sink, sizeof sink, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) End(s, "closed");
    return;
  }
  if (s.fromClient.size() - s.toDestinationSent >= kRelayCap) return;
  uint8_t buf[16384];
  const ssize_t n = recv(s.client, buf, sizeof buf, 0);
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) End(s, std::string("client error: ") + std::strerror(errno));
    return;
  }
  // End of stream before relay ends the session; during relay it is recorded and passed on as a
  // half close once the buffered bytes are out.
  if (n == 0) {
    if (s.state != Session::State::kRelay) {
      End(s, "closed by the client during the handshake");
      return;
    }
    s.clientEof = true;
    FlushDestination(s);
    CheckRelayEnd(s);
    return;
  }
  s.fromClient.insert(s.fromClient.end(), buf, buf + n);
  // The handshake gets the whole buffer each time bytes arrive, so a message split across reads is
  // completed on a later call.
  if (s.state == Session::State::kHandshake) {
    const size_t before = s.toClient.size();
    const SocksHandshake::Next next = s.handshake.Feed(&s.fromClient, &s.toClient);
    MarkReply(s, before);
    Advance(s, next);
  } else if (s.state == Session::State::kRelay) {
    FlushDestination(s);
  }
}

void ProxyServer::OnDestinationReadable(Session& s) {
  // Reading from the destination pauses while 64 KiB or more wait unsent for the client.
  if (s.ClientPending() && s.toClient.size() - s.toClientSent >= kRelayCap) return;
  uint8_t buf[16384];
  const ssize_t n = recv(s.destination, buf, sizeof buf, 0);
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) End(s, std::string("destination error: ") + std::strerror(errno));
    return;
  }
  if (n == 0) {
    s.destinationEof = true;
    Log(s.id, "the destination closed");
    CheckRelayEnd(s);
    return;
  }
  s.toClient.insert(s.toClient.end(), buf, buf + n);
}

// Sends everything pending while not dripping. While dripping, one call sends one byte and sets
// nextDrip dripPauseMs ahead, e.g. with the default 2 ms a 10-byte reply needs ten rounds at least
// 2 ms apart. Once every byte is out, the buffer is emptied so offsets restart at zero.
void ProxyServer::FlushClient(Session& s, int64_t now) {
  while (s.ClientPending()) {
    size_t n = s.toClient.size() - s.toClientSent;
    if (s.dripLeft > 0) {
      if (now < s.nextDrip) return;
      n = 1;
    }
    const ssize_t w = send(s.client, s.toClient.data() + s.toClientSent, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno != EAGAIN && errno != EINTR) End(s, std::string("client error: ") + std::strerror(errno));
      return;
    }
    s.toClientSent += static_cast<size_t>(w);
    if (s.dripLeft > 0) {
      s.dripLeft -= static_cast<size_t>(w);
      s.nextDrip = now + options_.dripPauseMs;
      return;
    }
  }
  s.toClient.clear();
  s.toClientSent = 0;
  if (s.state == Session::State::kClosing && !s.lingering) {
    // Half close, then read until the client closes: a plain close with unread bytes
    // would reset the connection and could destroy the reply before it is read.
    shutdown(s.client, SHUT_WR);
    s.lingering = true;
    s.lingerUntil = now + kLingerMs;
  }
  CheckRelayEnd(s);
}

// Runs only during relay with an open destination; sends until all bytes are out or the socket
// would block, and clears the buffer once fully sent.
void ProxyServer::FlushDestination(Session& s) {
  if (s.state != Session::State::kRelay || s.destination < 0) return;
  while (s.DestinationPending()) {
    const ssize_t w = send(s.destination, s.fromClient.data() + s.toDestinationSent,
                           s.fromClient.size() - s.toDestinationSent, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno != EAGAIN && errno != EINTR) End(s, std::string("destination error: ") + std::strerror(errno));
      return;
    }
    s.toDestinationSent += static_cast<size_t>(w);
  }
  s.fromClient.clear();
  s.toDestinationSent = 0;
  CheckRelayEnd(s);
}

// The session ends only when both directions have been half-closed.
void ProxyServer::CheckRelayEnd(Session& s) {
  if (s.state != Session::State::kRelay || s.done) return;
  // A side that has finished sending is passed on as a half close once its bytes are out.
  if (s.clientEof && !s.DestinationPending() && !s.destinationShut) {
    shutdown(s.destination, SHUT_WR);
    s.destinationShut = true;
  }
  if (s.destinationEof && !s.ClientPending() && !s.clientShut) {
    shutdown(s.client, SHUT_WR);
    s.clientShut = true;
  }
  if (s.clientShut && s.destinationShut) End(s, "closed");
}

// Returns the reason it stopped: the time limit, a failed poll, or stopFd becoming readable. Each
// round rebuilds the poll list from session state, with stopFd at index 0, the listener at 1, then
// each session's client and, when open, its destination.
std::string ProxyServer::Run(int stopFd) {
  const int64_t deadline = options_.maxSeconds > 0 ? posixnet::NowMs() + int64_t(options_.maxSeconds) * 1000 : -1;
  std::vector<pollfd> fds;
  // For each session: its index in fds for the client and the destination (or -1).
  std::vector<std::pair<int, int>> slots;
  for (;;) {
    int64_t now = posixnet::NowMs();
    if (deadline >= 0 && now >= deadline) return "the time limit (--max-seconds) is reached";
    fds.clear();
    slots.clear();
    fds.push_back({stopFd, POLLIN, 0});
    fds.push_back({listener_, POLLIN, 0});
    // Starts from the deadline, -1 when there is none; drip and linger times can only bring the
    // wake time earlier.
    int64_t wake = deadline;
    auto wakeAt = [&](int64_t t) {
      if (wake < 0 || t < wake) wake = t;
    };
    for (const auto& sp : sessions_) {
      Session& s = *sp;
      short clientEvents = 0;
      if (!s.clientEof) clientEvents |= POLLIN;
      if (s.ClientPending()) {
        // While dripping, the client is not polled for writing; a timer paces the bytes, so the
        // pause holds even when the socket is writable.
        if (s.dripLeft > 0) {
          wakeAt(s.nextDrip);
        } else {
          clientEvents |= POLLOUT;
        }
      }
      if (s.lingering) wakeAt(s.lingerUntil);
      const int c = static_cast<int>(fds.size());
      fds.push_back({s.client, clientEvents, 0});
      int d = -1;
      if (s.destination >= 0) {
        short destEvents = 0;
        if (s.state == Session::State::kConnecting) destEvents |= POLLOUT;
        if (s.state == Session::State::kRelay) {
          if (!s.destinationEof) destEvents |= POLLIN;
          if (s.DestinationPending()) destEvents |= POLLOUT;
        }
        d = static_cast<int>(fds.size());
        fds.push_back({s.destination, destEvents, 0});
      }
      slots.push_back({c, d});
    }
    // For example, with wake at 1500 and now at 1497 the timeout is 3 ms; an overdue wake gives 0,
    // and no wake at all blocks.
    const int timeout = wake < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, wake - now));
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return "poll failed";
    // A stop request is honoured before any session events are handled.
    if (fds[0].revents & POLLIN) return "a stop signal";

    now = posixnet::NowMs();
    // Only sessions present when the list was built have slots; those accepted later in this round
    // are first polled in the next round.
    const size_t polled = slots.size();
    for (size_t i = 0; i < polled; ++i) {
      Session& s = *sessions_[i];
      const short cr = fds[static_cast<size_t>(slots[i].first)].revents;
      const short dr = slots[i].second >= 0 ? fds[static_cast<size_t>(slots[i].second)].revents : 0;
      if (!s.done && s.state == Session::State::kConnecting && (dr & (POLLOUT | POLLERR | POLLHUP))) {
        OnConnectDone(s);
      } else if (!s.done && s.state == Session::State::kRelay) {
        if (!s.destinationEof && (dr & (POLLIN | POLLHUP | POLLERR))) OnDestinationReadable(s);
        if (!s.done && (dr & POLLOUT)) FlushDestination(s);
      }
      // After the client's end of stream only a closing session still reads (to see the close).
      const bool clientReads = !s.clientEof || s.state == Session::State::kClosing;
      if (!s.done && clientReads && (cr & (POLLIN | POLLHUP | POLLERR))) OnClientReadable(s);
      // Called whenever bytes are pending, not only on POLLOUT, so due drip bytes and freshly
      // queued replies are tried at once; a would-block write just returns.
      if (!s.done && s.ClientPending()) FlushClient(s, now);
      if (!s.done && s.lingering && now >= s.lingerUntil) End(s, "closed (the client did not close in time)");
    }
    // Accepting after the dispatch loop keeps sessions_ aligned with slots while events are
    // handled.
    if (fds[1].revents & POLLIN) Accept();
    // Removes finished sessions; their destructors close both sockets.
    sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(),
                                   [](const std::unique_ptr<Session>& s) { return s->done; }),
                    sessions_.end());
  }
}

}  // namespace socks
