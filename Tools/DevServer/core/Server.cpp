/*
 * Runs the dev server in one thread. Open creates a role and a loopback listener for each
 * configured listener. Run then loops around poll() until a stop descriptor, the time limit or
 * Stop() ends it. Each pass lays out the poll set as stop descriptor, then listeners, then
 * connections. It sleeps until the earliest wake, accepts clients, hands readiness to connections,
 * runs due timers and finally drops finished connections.
 */
#include "Server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "PosixNet.h"
#include "Roles.h"

namespace devserver {

// context_ binds references to tickets_ and items_, which are declared before it and so are
// already built.
Server::Server(const ServerOptions& options, PacketLog& log)
    : options_(options), log_(log), items_(ItemsFile(options)), context_{options, log, tickets_, items_} {}

Server::~Server() {
  // Connections go first, while the roles they reference still exist.
  connections_.clear();
  for (Listener& l : listeners_) {
    if (l.fd >= 0) close(l.fd);
  }
}

bool Server::Open(std::string* error) {
  for (const ListenerOption& wanted : options_.listeners) {
    Listener l;
    l.role = MakeRole(wanted, context_);
    if (!l.role) {
      *error = "unknown role " + wanted.role;
      return false;
    }
    std::string why;
    l.fd = posixnet::ListenLoopback(wanted.port, &why);
    if (l.fd < 0) {
      *error = wanted.role + " listener: " + why;
      return false;
    }
    // For port 0 this reads back the port the system chose.
    l.port = posixnet::LocalPort(l.fd);
    l.gameId = wanted.gameId;
    listeners_.push_back(std::move(l));
  }
  return true;
}

std::vector<Server::Bound> Server::Listening() const {
  std::vector<Bound> out;
  for (const Listener& l : listeners_) out.push_back({l.role->Name(), l.port, l.gameId});
  return out;
}

void Server::AcceptAll(Listener& listener) {
  // Accepts until none is waiting, so one readiness report drains the whole backlog.
  for (;;) {
    std::string peer;
    const int fd = posixnet::AcceptNonBlocking(listener.fd, &peer);
    if (fd < 0) return;
    connections_.push_back(
        std::make_unique<Connection>(nextId_++, fd, peer, *listener.role, options_.link, log_));
    connections_.back()->Start();
  }
}

std::string Server::Run(int stopFd) {
  const int64_t deadline = options_.maxSeconds > 0 ? posixnet::NowMs() + int64_t(options_.maxSeconds) * 1000 : -1;
  std::vector<pollfd> fds;
  while (!stop_) {
    int64_t now = posixnet::NowMs();
    if (deadline >= 0 && now >= deadline) return "the time limit (--max-seconds) is reached";

    fds.clear();
    if (stopFd >= 0) fds.push_back({stopFd, POLLIN, 0});
    const size_t firstListener = fds.size();
    for (const Listener& l : listeners_) fds.push_back({l.fd, POLLIN, 0});
    const size_t firstConnection = fds.size();
    int64_t wake = deadline;
    for (const Listener& l : listeners_) {
      const int64_t w = l.role->NextWake();
      if (w >= 0 && (wake < 0 || w < wake)) wake = w;
    }
    for (const auto& c : connections_) {
      fds.push_back({c->Fd(), c->PollEvents(), 0});
      const int64_t w = c->NextWake();
      if (w >= 0 && (wake < 0 || w < wake)) wake = w;
    }
    // Example: wake 1500 at now 1200 gives 300 ms. A wake already past gives 0, and no wake at all
    // blocks until an event.
    const int timeout = wake < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, wake - now));
    // After an interrupted poll every revents is still 0, so only the timers and the cleanup run.
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return "poll failed";

    if (stopFd >= 0 && (fds[0].revents & POLLIN)) return "a stop signal";
    for (size_t i = 0; i < listeners_.size(); ++i) {
      if (fds[firstListener + i].revents & POLLIN) AcceptAll(listeners_[i]);
    }
    // Connections accepted just now are not in fds; they are polled next time round.
    const size_t polled = fds.size() - firstConnection;
    // Index i still matches fds: new connections were appended after the polled ones, and nothing
    // is erased before the pass ends.
    for (size_t i = 0; i < polled; ++i) {
      Connection& c = *connections_[i];
      const short revents = fds[firstConnection + i].revents;
      if (revents & (POLLIN | POLLHUP | POLLERR)) c.OnReadable();
      if (revents & POLLOUT) c.OnWritable();
    }
    now = posixnet::NowMs();
    for (const auto& c : connections_) {
      const int64_t w = c->NextWake();
      if (w >= 0 && w <= now) c->OnTimer(now);
    }
    for (const Listener& l : listeners_) {
      const int64_t w = l.role->NextWake();
      if (w >= 0 && w <= now) l.role->OnTimer(now);
    }
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                       [](const std::unique_ptr<Connection>& c) { return c->Finished(); }),
                       connections_.end());
  }
  return "stopped";
}

}  // namespace devserver
