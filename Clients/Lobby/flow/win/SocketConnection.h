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

#include <functional>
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

// The wrapper of the socket a process-wide slot holds (the main connection's, the
// service connection's): the slot owns and ends the socket, and the wrapper is dropped
// when the slot no longer holds its socket. Leaves the slot as it is when it goes.
class SlotConnection {
 public:
  struct Slot {
    std::function<void(net::ClientSocket*)> take;  // the slot takes the socket
    std::function<net::ClientSocket*()> held;      // the socket the slot holds
    std::function<void()> close;                   // the slot ends its socket
  };
  explicit SlotConnection(Slot slot) : slot_(std::move(slot)) {}
  ~SlotConnection();
  SlotConnection(const SlotConnection&) = delete;
  SlotConnection& operator=(const SlotConnection&) = delete;

  // Takes a SocketConnection into the slot, which first ends the socket it still held.
  void Take(std::unique_ptr<Connection> connection);
  // The wrapper of the slot's socket, or null.
  SocketConnection* Get();
  void Close();

 private:
  // Drops the wrapper when the slot no longer holds its socket.
  void Reconcile();

  Slot slot_;
  std::unique_ptr<SocketConnection> held_;
};

class SocketConnectionPort final : public ConnectionPort {
 public:
  // Sockets made by the port deliver their events to sink. The slot is registry, or the
  // process's own slot (RegisterMainConnection and its siblings) when it is null. Both
  // must outlive the port.
  explicit SocketConnectionPort(net::ClientSocketSink& sink, MainConnectionRegistry* registry = nullptr);
  SocketConnectionPort(const SocketConnectionPort&) = delete;
  SocketConnectionPort& operator=(const SocketConnectionPort&) = delete;

  // A SocketConnection with the port's sink.
  std::unique_ptr<Connection> NewConnection() override;
  // Takes a connection made by NewConnection into the slot.
  void RegisterMainConnection(std::unique_ptr<Connection> connection) override;
  Connection* MainConnection() override;
  void CloseMainConnection() override;

 private:
  net::ClientSocketSink& sink_;
  SlotConnection slot_;
};

}  // namespace flow
