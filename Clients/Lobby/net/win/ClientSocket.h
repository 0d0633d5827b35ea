// One non-blocking TCP connection driven by window messages (WSAAsyncSelect), directly or
// through a SOCKS4/SOCKS5 proxy, delivering whole deciphered packets to its owner.
//
// Lifetime: owners allocate one object per connection attempt and end it with Close(),
// SetSink(nullptr), Destroy(); the object deletes itself when its window goes. All calls
// happen on the GUI thread.
//
// Order: every packet read goes into the socket's one queue of received packets, and
// only the outermost event delivers from it, one packet at a time, the close after the
// last packet. A handler that runs a message loop of its own (a modal box) lets reads
// happen meanwhile, but those only add to the queue: nothing newer overtakes the packets
// still waiting behind the one being handled.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkCipher.h"
#include "Proxy.h"

namespace net {

class ClientSocket;

class ClientSocketSink {
 public:
  // result 0: connected (including the proxy handshake); a Winsock error, or 1 for every
  // proxy failure.
  virtual void OnConnect(ClientSocket* socket, int result) = 0;
  // The peer closed the connection or it broke; the Winsock error of the close, or 0.
  virtual void OnClose(ClientSocket* socket, int error) = 0;
  // One packet: its 16-bit code then the body, deciphered.
  virtual void OnReceive(ClientSocket* socket, const uint8_t* data, size_t length) = 0;

 protected:
  ~ClientSocketSink() = default;
};

// The socket notification message of the invisible window: the first user message + 1000.
constexpr UINT kSocketMessage = WM_USER + 1000;

// The window and Winsock half: events, the send queue, the receive buffer, the proxy.
class AsyncSocketWindow {
 public:
  AsyncSocketWindow(const AsyncSocketWindow&) = delete;
  AsyncSocketWindow& operator=(const AsyncSocketWindow&) = delete;

  bool Create();
  // Connects with the proxy settings of the registry, read now.
  bool Connect(const char* host, uint16_t port);
  // The same with settings given by the caller (the connection test tries settings that
  // are not saved yet).
  bool Connect(const char* host, uint16_t port, const ProxySettings& proxy);
  // Queues one framed packet; 0, or SOCKET_ERROR when the socket is gone or has failed.
  int Send(size_t length, const uint8_t* bytes);
  void Close();
  void Destroy();
  int LastError() const { return lastError_; }
  bool HasFailed() const { return errorFlag_; }
  // Packets read but not yet delivered, and whether a close waits behind them.
  size_t QueuedPackets() const { return received_.size(); }
  bool ClosePending() const { return closePending_; }
  int32_t ProxyErrorCode() const { return proxyError_; }
  // The proxy accepted the connection and the handshake has begun (it may have ended).
  bool ProxyReached() const { return handshake_ != nullptr; }
  // Where a failed handshake stopped (ProxyHandshake::FailedStep and FailedReply); 0
  // and -1 when none failed.
  int ProxyFailedStep() const { return handshake_ ? handshake_->FailedStep() : 0; }
  int ProxyFailedReply() const { return handshake_ ? handshake_->FailedReply() : -1; }
  HWND Window() const { return window_; }

 protected:
  AsyncSocketWindow();
  virtual ~AsyncSocketWindow();

  virtual void ReportConnect(int result) = 0;
  virtual void ReportClose(int error) = 0;
  virtual void Deliver(Packet& packet) = 0;  // returns after the owner's handler

  bool Usable() const { return socket_ != INVALID_SOCKET && !errorFlag_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnSocketEvent(SOCKET s, WORD event, WORD error);
  void OnConnectEvent(int error);
  void OnWriteEvent();
  void OnReadEvent(int error);
  void OnCloseEvent(int error);
  // One recv into the receive buffer: bytes read, 0 for the peer's close, -1 for an error.
  int ReadOnce();
  // After bytes arrived: the proxy handshake, or the whole packets into the queue.
  void TakeReceived();
  // Delivers the queue (and then a pending close) unless an outer call already does.
  void DeliverQueued();
  void RunHandshake(ProxyHandshake::State state, const std::vector<uint8_t>& out);
  void Queue(std::vector<uint8_t> bytes);
  void PostWrite();
  void Fail(int error);

  HWND window_ = nullptr;
  SOCKET socket_ = INVALID_SOCKET;
  bool winsockStarted_ = false;
  bool immediateConnect_ = false;
  int lastError_ = 0;
  bool errorFlag_ = false;
  ProxySettings proxy_;
  int32_t proxyError_ = kProxyNone;
  bool handshaking_ = false;
  std::unique_ptr<ProxyHandshake> handshake_;
  std::string destinationHost_;
  uint16_t destinationPort_ = 0;

  struct SendBuffer {
    std::vector<uint8_t> bytes;
    size_t position = 0;
  };
  std::deque<SendBuffer> sendQueue_;  // the front one is being written
  ReceiveBuffer receive_;
  std::deque<Packet> received_;  // read, not yet delivered, in arrival order
  bool delivering_ = false;      // DeliverQueued runs further up the stack
  bool closePending_ = false;    // the peer closed: reported once the queue is delivered
  int closeError_ = 0;
  bool closeReported_ = false;

  int dispatching_ = 0;        // depth of event handling: destruction waits for it
  bool destroyPending_ = false;
};

class ClientSocket final : public AsyncSocketWindow {
 public:
  ClientSocket() = default;

  void SetSink(ClientSocketSink* sink) { sink_ = sink; }
  void SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) { cipher_.SetSeeds(a, b, c); }
  void EnableCipher() { cipherOn_ = true; }
  // The cipher that outgoing frames use, or null while it is off.
  LinkCipher* Cipher() { return cipherOn_ ? &cipher_ : nullptr; }

 private:
  ~ClientSocket() override = default;
  void ReportConnect(int result) override;
  void ReportClose(int error) override;
  void Deliver(Packet& packet) override;

  ClientSocketSink* sink_ = nullptr;
  LinkCipher cipher_;
  bool cipherOn_ = false;
};

// Frames a record (enciphered when the connection's cipher is on) and queues it. Returns
// false when the socket refused it; a record too large for its frame is a program error
// that surfaces as a protocol exception.
template <typename T>
bool SendRecord(ClientSocket* socket, const T& record) {
  uint8_t buffer[kSendBufferSize<T>];
  const size_t n = EncodeFrame(record, buffer, socket->Cipher());
  return socket->Send(n, buffer) == 0;
}

}  // namespace net
