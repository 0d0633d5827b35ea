#include "SocketConnection.h"

#include <utility>

namespace flow {

SocketConnection::SocketConnection(net::ClientSocketSink* sink) : socket_(new net::ClientSocket()) {
  socket_->SetSink(sink);
}

SocketConnection::~SocketConnection() {
  if (!owns_ || !socket_) return;
  socket_->Close();
  socket_->SetSink(nullptr);
  socket_->Destroy();  // the object deletes itself when its window goes
}

bool SocketConnection::Create() { return socket_ && socket_->Create(); }

bool SocketConnection::Connect(const std::string& host, uint16_t port) {
  return socket_ && socket_->Connect(host.c_str(), port);
}

bool SocketConnection::Send(const uint8_t* frame, size_t length) {
  return socket_ && socket_->Send(length, frame) == 0;
}

net::LinkCipher* SocketConnection::Cipher() { return socket_ ? socket_->Cipher() : nullptr; }

void SocketConnection::EnableCipher() {
  if (socket_) socket_->EnableCipher();
}

void SocketConnection::SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) {
  if (socket_) socket_->SetCipherSeeds(a, b, c);
}

int SocketConnection::LastError() const {
  if (!socket_) return WSAENOTSOCK;
  // A refusing proxy counts as error 1, as OnConnect reports it.
  return socket_->ProxyErrorCode() != net::kProxyNone ? 1 : socket_->LastError();
}

// ---------------------------------------------------------------- a slot's socket

SlotConnection::~SlotConnection() {
  // The slot keeps (and later ends) its socket; the wrapper must not.
  if (held_) held_->HandOver();
}

void SlotConnection::Take(std::unique_ptr<Connection> connection) {
  // Only SocketConnections come here (their ports make them).
  std::unique_ptr<SocketConnection> socket(static_cast<SocketConnection*>(connection.release()));
  if (!socket || !socket->Socket()) return;
  Reconcile();
  if (held_) {
    // The slot closes the socket it still holds when another one comes.
    held_->Detach();
    held_.reset();
  }
  slot_.take(socket->Socket());
  socket->HandOver();
  held_ = std::move(socket);
}

SocketConnection* SlotConnection::Get() {
  Reconcile();
  return held_.get();
}

void SlotConnection::Close() {
  if (held_) {
    held_->Detach();
    held_.reset();
  }
  slot_.close();
}

void SlotConnection::Reconcile() {
  if (held_ && slot_.held() != held_->Socket()) {
    // Someone else ended it (shutdown, or a connection that took the slot over).
    held_->Detach();
    held_.reset();
  }
}

// ---------------------------------------------------------------- the port

namespace {

SlotConnection::Slot MainSlot(MainConnectionRegistry* registry) {
  if (registry) {
    return {[registry](net::ClientSocket* socket) { registry->Register(socket); },
            [registry] { return registry->Connection(); }, [registry] { registry->Close(); }};
  }
  return {RegisterMainConnection, [] { return flow::MainConnection(); }, CloseMainConnection};
}

}  // namespace

SocketConnectionPort::SocketConnectionPort(net::ClientSocketSink& sink, MainConnectionRegistry* registry)
    : sink_(sink), slot_(MainSlot(registry)) {}

std::unique_ptr<Connection> SocketConnectionPort::NewConnection() { return std::make_unique<SocketConnection>(&sink_); }

// Only connections of this port come here (the login asks NewConnection for them).
void SocketConnectionPort::RegisterMainConnection(std::unique_ptr<Connection> connection) {
  slot_.Take(std::move(connection));
}

Connection* SocketConnectionPort::MainConnection() { return slot_.Get(); }

void SocketConnectionPort::CloseMainConnection() { slot_.Close(); }

}  // namespace flow
