// The dev server: loopback listeners, each with a role, and their connections, all in
// one thread around poll().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "PacketLog.h"
#include "Role.h"
#include "ServerOptions.h"

namespace devserver {

class Server {
 public:
  struct Bound {
    std::string role;
    uint16_t port;
    uint16_t gameId;  // a game server's game; 0 for other roles
  };

  Server(const ServerOptions& options, PacketLog& log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens every listener. False with *error when one cannot listen.
  bool Open(std::string* error);
  // The roles and ports, in the order of the options.
  std::vector<Bound> Listening() const;

  // Serves until stopFd becomes readable (-1: never), the --max-seconds deadline passes,
  // or Stop() is called from a role. Returns why it stopped.
  std::string Run(int stopFd);
  void Stop() { stop_ = true; }

 private:
  struct Listener {
    int fd = -1;
    uint16_t port = 0;
    uint16_t gameId = 0;
    std::unique_ptr<Role> role;
  };

  void AcceptAll(Listener& listener);

  const ServerOptions& options_;
  PacketLog& log_;
  TicketBook tickets_;
  ItemStore items_;
  RoleContext context_;
  std::vector<Listener> listeners_;
  std::vector<std::unique_ptr<Connection>> connections_;
  uint64_t nextId_ = 1;
  bool stop_ = false;
};

}  // namespace devserver
