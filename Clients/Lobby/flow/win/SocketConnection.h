// The login's connection port on Win32: flow::Connection over one net::ClientSocket, and
// flow::ConnectionPort over the process's main-connection slot (MainConnectionRegistry).
//
// Ownership: a SocketConnection owns its socket until the port registers it; from then on
// the registry owns the socket (it alone closes it: Close(), SetSink(nullptr), Destroy())
// and the port keeps the wrapper only to hand it out as MainConnection(). Whoever closes
// the slot (the port, CloseMainConnection() at shutdown, a later room connection taking
// the slot) ends the socket; the port notices and drops its wrapper without touching it.
#pragma once

#include "MainConnection.h"  // first: it brings winsock2.h before windows.h

#include <memory>

#include "LoginPorts.h"

namespace flow {

class SocketConnection final : public Connection {
 public:
  // A new socket whose events go to sink.
  explicit SocketConnection(net::ClientSocketSink* sink);
  // Ends the socket when it still owns it (Close(), SetSink(nullptr), Destroy()).
  ~SocketConnection() override;
  SocketConnection(const SocketConnection&) = delete;
  SocketConnection& operator=(const SocketConnection&) = delete;

  bool Create() override;
  bool Connect(const std::string& host, uint16_t port) override;
  bool Send(const uint8_t* frame, size_t length) override;
  net::LinkCipher* Cipher() override;
  void EnableCipher() override;
  void SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) override;
  int LastError() const override;

  net::ClientSocket* Socket() const { return socket_; }
  // Whether the wrapper ends the socket when it goes.
  bool OwnsSocket() const { return owns_; }
  // The registry owns the socket from now on; the wrapper still forwards to it.
  void HandOver() { owns_ = false; }
  // The socket has been ended by its owner: the wrapper refuses everything from now on.
  void Detach() {
    socket_ = nullptr;
    owns_ = false;
  }

 private:
  net::ClientSocket* socket_;
  bool owns_ = true;
};

class SocketConnectionPort final : public ConnectionPort {
 public:
  // Sockets made by the port deliver their events to sink. The slot is registry, or the
  // process's own slot (RegisterMainConnection and its siblings) when it is null. Both
  // must outlive the port.
  explicit SocketConnectionPort(net::ClientSocketSink& sink, MainConnectionRegistry* registry = nullptr);
  // Leaves the slot as it is: the program closes it at shutdown.
  ~SocketConnectionPort();
  SocketConnectionPort(const SocketConnectionPort&) = delete;
  SocketConnectionPort& operator=(const SocketConnectionPort&) = delete;

  // A SocketConnection with the port's sink.
  std::unique_ptr<Connection> NewConnection() override;
  // Takes a connection made by NewConnection into the slot.
  void RegisterMainConnection(std::unique_ptr<Connection> connection) override;
  Connection* MainConnection() override;
  void CloseMainConnection() override;

 private:
  net::ClientSocket* SlotSocket() const;
  // Drops the wrapper when the slot no longer holds its socket.
  void Reconcile();

  net::ClientSocketSink& sink_;
  MainConnectionRegistry* registry_;
  std::unique_ptr<SocketConnection> held_;
};

}  // namespace flow
