/*
 * Implements the WSAAsyncSelect socket: a hidden message-only window receives Winsock
 * notifications and self-posted write events and feeds them to OnSocketEvent. A connection goes
 * directly or to a proxy. With a proxy, a ProxyHandshake consumes the first received bytes until
 * it ends, and only then is the connection reported. Outgoing frames wait in a send queue written
 * on write events; incoming bytes become packets in one queue that DeliverQueued hands out one at
 * a time, with a pending close last. Destruction is deferred while events are being handled and
 * completes through the window's WM_NCDESTROY.
 */
#include "ClientSocket.h"

#include "ProxyRegistry.h"

namespace net {

namespace {

const char kWindowClass[] = "QorvixAsyncSocket";

// Registers the class once per process and caches the atom. If registration failed, the atom stays
// 0 and the next call tries again.
ATOM RegisterSocketClass(WNDPROC proc) {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    atom = RegisterClassA(&wc);
  }
  return atom;
}

// A dotted address, else the first address of a name lookup. False when neither works.
bool Resolve(const char* host, in_addr* out) {
  uint32_t address;
  if (ParseDottedIPv4(host, &address)) {
    out->s_addr = htonl(address);
    return true;
  }
  hostent* entry = gethostbyname(host);
  // Only an IPv4 entry with at least one address is usable.
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) return false;
  memcpy(&out->s_addr, entry->h_addr_list[0], sizeof out->s_addr);
  return true;
}

// Counts event handling in progress, so that a Destroy() called from an owner's handler
// waits until the handler has returned to us.
class DispatchScope {
 public:
  // Nested events, such as those of a modal loop inside a handler, raise the depth further; it
  // falls back to 0 only when the outermost handling ends.
  explicit DispatchScope(int* depth) : depth_(depth) { ++*depth_; }
  ~DispatchScope() { --*depth_; }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;

 private:
  int* depth_;
};

}  // namespace

AsyncSocketWindow::AsyncSocketWindow() {
  WSADATA data;
  // The destructor cleans up only if this startup succeeded, which keeps Winsock starts and
  // cleanups paired.
  winsockStarted_ = WSAStartup(MAKEWORD(1, 1), &data) == 0;
  // The class must exist before the window is made. The window gets this object as its creation
  // parameter, which WindowProc stores at WM_NCCREATE.
  RegisterSocketClass(WindowProc);
  // Message-only: it only receives socket notifications and our posted write events.
  window_ = CreateWindowExA(0, kWindowClass, "AtlSocketWnd", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), this);
}

AsyncSocketWindow::~AsyncSocketWindow() {
  // Closing first stops the socket's notifications before Winsock is released.
  Close();
  if (winsockStarted_) WSACleanup();
}

LRESULT CALLBACK AsyncSocketWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE comes before any other message, so the object pointer is in place for everything
  // after it. Messages that arrive without a pointer go to DefWindowProcA.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<AsyncSocketWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && message == kSocketMessage) {
    self->OnSocketEvent(static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
    // A Destroy() requested by a handler is carried out here once no event handling remains on the
    // stack. When this event ran inside an outer event's modal loop, the outer event finishes the
    // destruction.
    if (self->destroyPending_ && self->dispatching_ == 0) DestroyWindow(hwnd);
    return 0;
  }
  // WM_NCDESTROY is the last message. The pointer is unhooked and window_ cleared before the
  // delete, so the destructor no longer refers to the dying window.
  if (self && message == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    delete self;
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool AsyncSocketWindow::Create() {
  // Each Create makes a new socket. WSAAsyncSelect also makes it non-blocking, so connect and send
  // return WSAEWOULDBLOCK instead of waiting.
  immediateConnect_ = false;
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  if (socket_ == INVALID_SOCKET) {
    lastError_ = WSAGetLastError();
    return false;
  }
  if (WSAAsyncSelect(socket_, window_, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0) {
    lastError_ = WSAGetLastError();
    // A socket without notifications would never report anything, so it is closed and socket_ is
    // left invalid.
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
    return false;
  }
  return true;
}

bool AsyncSocketWindow::Connect(const char* host, uint16_t port) {
  return Connect(host, port, ReadProxySettings());
}

bool AsyncSocketWindow::Connect(const char* host, uint16_t port, const ProxySettings& proxy) {
  // State from a previous attempt is dropped. Create must have made socket_ first.
  proxy_ = proxy;
  handshake_.reset();
  handshaking_ = false;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  if (proxy_.enabled) {
    // With a proxy, only the proxy's address is resolved here. The destination goes to the
    // handshake, capped at 255 characters, the most a SOCKS5 name's single length byte can hold,
    // and a null host becomes an empty one.
    destinationHost_ = std::string(host ? host : "").substr(0, 255);
    destinationPort_ = port;
    if (!Resolve(proxy_.address.c_str(), &to.sin_addr)) {
      // A name that does not resolve fails at once with WSAEADDRNOTAVAIL. A name lookup blocks the
      // calling thread while it runs.
      lastError_ = WSAEADDRNOTAVAIL;
      return false;
    }
    to.sin_port = htons(static_cast<uint16_t>(proxy_.port));
    handshaking_ = true;
  } else {
    if (!host || !Resolve(host, &to.sin_addr)) {
      lastError_ = WSAEADDRNOTAVAIL;
      return false;
    }
    to.sin_port = htons(port);
  }
  // When connect succeeds at once, the connect report reaches the sink before Connect returns.
  if (connect(socket_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    // Connected at once: no proxy handshake is begun in this case.
    immediateConnect_ = true;
    handshaking_ = false;
    ReportConnect(0);
    return true;
  }
  const int error = WSAGetLastError();
  // This is the usual non-blocking case: the result comes later as FD_CONNECT.
  if (error == WSAEWOULDBLOCK) return true;
  lastError_ = error;
  handshaking_ = false;
  return false;
}

// The bytes are copied and written later on a write event, so 0 means queued, not sent.
int AsyncSocketWindow::Send(size_t length, const uint8_t* bytes) {
  if (socket_ == INVALID_SOCKET) {
    lastError_ = WSAENOTSOCK;
    return SOCKET_ERROR;
  }
  if (errorFlag_) return SOCKET_ERROR;
  Queue(std::vector<uint8_t>(bytes, bytes + length));
  return 0;
}

void AsyncSocketWindow::Queue(std::vector<uint8_t> bytes) {
  sendQueue_.push_back(SendBuffer{std::move(bytes), 0});
  PostWrite();
}

// Winsock gives FD_WRITE only after connecting or after a blocked send, so a synthetic one is
// posted to start writing newly queued bytes. It carries the current socket, so a post that
// outlives this socket is dropped by OnSocketEvent.
void AsyncSocketWindow::PostWrite() {
  if (window_ && socket_ != INVALID_SOCKET) {
    PostMessageA(window_, kSocketMessage, static_cast<WPARAM>(socket_), WSAMAKESELECTREPLY(FD_WRITE, 0));
  }
}

void AsyncSocketWindow::Close() {
  if (socket_ != INVALID_SOCKET) {
    // Notifications are switched off before closing. Messages already posted for this socket are
    // dropped by the socket check in OnSocketEvent.
    WSAAsyncSelect(socket_, window_, 0, 0);
    closesocket(socket_);
    socket_ = INVALID_SOCKET;
  }
  // Unsent frames, undelivered packets and a waiting close are discarded; errorFlag_ and
  // closeReported_ keep their values.
  sendQueue_.clear();
  received_.clear();
  closePending_ = false;
  handshake_.reset();
  handshaking_ = false;
}

void AsyncSocketWindow::Destroy() {
  if (dispatching_ > 0) {
    destroyPending_ = true;  // finished once the event in progress returns
    return;
  }
  if (window_) {
    DestroyWindow(window_);  // the window's last message deletes the object
  } else {
    delete this;  // no window was ever made: nothing else will
  }
}

void AsyncSocketWindow::Fail(int error) {
  // The flag stays set: from then on Send refuses, OnWriteEvent stops and DeliverQueued drops
  // whatever is still queued.
  errorFlag_ = true;
  lastError_ = error;
}

void AsyncSocketWindow::OnSocketEvent(SOCKET s, WORD event, WORD error) {
  if (s != socket_ || socket_ == INVALID_SOCKET) return;  // late events of a closed socket
  // Counting starts before any handler runs, so a Destroy() from inside one is deferred.
  DispatchScope scope(&dispatching_);
  if (event & FD_CONNECT) OnConnectEvent(error);
  // Each later step checks socket_ again, because a handler reached through an earlier step may
  // have closed the socket.
  if ((event & FD_WRITE) && socket_ != INVALID_SOCKET) OnWriteEvent();
  if ((event & FD_READ) && socket_ != INVALID_SOCKET) OnReadEvent(error);
  if ((event & FD_CLOSE) && socket_ != INVALID_SOCKET) OnCloseEvent(error);
}

void AsyncSocketWindow::OnConnectEvent(int error) {
  if (error) {
    // A failure to reach the proxy is marked kProxyConnectFailed, which tells it apart from a
    // refusal by the server itself.
    if (handshaking_) proxyError_ = kProxyConnectFailed;
    Fail(error);
    ReportConnect(error);
    return;
  }
  if (!handshaking_) {
    ReportConnect(0);
    return;
  }
  // The handshake object exists only from the proxy's acceptance on, which is what ProxyReached
  // reports.
  handshake_ = std::make_unique<ProxyHandshake>(proxy_, destinationHost_, destinationPort_);
  std::vector<uint8_t> out;
  RunHandshake(handshake_->Start(&out), out);
}

// Sends what the handshake asked for and reports its end.
void AsyncSocketWindow::RunHandshake(ProxyHandshake::State state, const std::vector<uint8_t>& out) {
  if (!out.empty()) Queue(out);
  // Still pending: wait for the proxy's next bytes.
  if (state == ProxyHandshake::State::kPending) return;
  handshaking_ = false;
  if (state == ProxyHandshake::State::kFailed) {
    // Every proxy failure is reported as result 1; the specific reason stays in proxyError_ for
    // ProxyErrorCode.
    proxyError_ = handshake_->Error();
    errorFlag_ = true;
    ReportConnect(1);
  } else {
    ReportConnect(0);
    PostWrite();  // packets queued meanwhile start to flow
  }
}

void AsyncSocketWindow::OnWriteEvent() {
  if (errorFlag_) return;
  while (!sendQueue_.empty()) {
    SendBuffer& b = sendQueue_.front();
    // send may take only part of a buffer, and position keeps the rest for the next call. A buffer
    // leaves the queue only when fully written, which keeps frames in order.
    while (b.position < b.bytes.size()) {
      const int n = send(socket_, reinterpret_cast<const char*>(b.bytes.data() + b.position),
                         static_cast<int>(b.bytes.size() - b.position), 0);
      if (n == SOCKET_ERROR) {
        lastError_ = WSAGetLastError();  // WSAEWOULDBLOCK: the next write event resumes
        return;
      }
      b.position += static_cast<size_t>(n);
    }
    sendQueue_.pop_front();
  }
}

void AsyncSocketWindow::OnReadEvent(int error) {
  if (error) {
    Fail(error);
    return;
  }
  // One recv per notification; Winsock posts FD_READ again while unread data remains.
  const int n = ReadOnce();
  // A 0-byte read is the peer's orderly close, with error 0. It is reported only after the packets
  // already queued.
  if (n == 0) {
    closePending_ = true;
    closeError_ = 0;
  } else if (n > 0) {
    TakeReceived();
  }
  DeliverQueued();
}

int AsyncSocketWindow::ReadOnce() {
  size_t room;
  uint8_t* at = receive_.Room(&room);
  const int n = recv(socket_, reinterpret_cast<char*>(at), static_cast<int>(room), 0);
  if (n == SOCKET_ERROR) {
    lastError_ = WSAGetLastError();
    // WSAEWOULDBLOCK just means there is nothing to read now and is not a failure.
    if (lastError_ != WSAEWOULDBLOCK) errorFlag_ = true;
    return -1;
  }
  if (n > 0) receive_.Commit(static_cast<size_t>(n));
  return n;
}

void AsyncSocketWindow::TakeReceived() {
  // While handshaking, the handshake takes its reply bytes from receive_ first. If it ends here,
  // any bytes after the reply stay in receive_ and are extracted below in the same call.
  if (handshaking_ && handshake_) {
    std::vector<uint8_t> out;
    RunHandshake(handshake_->OnData(&receive_, &out), out);
  }
  if (handshaking_ || errorFlag_ || socket_ == INVALID_SOCKET) return;
  std::vector<Packet> packets;
  // Extract takes only whole packets; a partial one waits in receive_ for more bytes.
  receive_.Extract(&packets);
  for (Packet& packet : packets) received_.push_back(std::move(packet));
}

void AsyncSocketWindow::DeliverQueued() {
  if (delivering_) return;  // a read inside a handler's message loop: the outer call goes on
  delivering_ = true;
  while (!received_.empty()) {
    // A handler may close or replace the connection: the rest is then dropped.
    if (errorFlag_ || socket_ == INVALID_SOCKET || destroyPending_) {
      received_.clear();
      break;
    }
    Packet packet = std::move(received_.front());
    received_.pop_front();
    Deliver(packet);
  }
  // The close is reported once, and only after the queue is empty. It is not reported if the
  // socket was closed or destruction was requested meanwhile.
  if (closePending_ && !closeReported_ && socket_ != INVALID_SOCKET && !destroyPending_) {
    closePending_ = false;
    closeReported_ = true;
    ReportClose(closeError_);
  }
  delivering_ = false;
}

void AsyncSocketWindow::OnCloseEvent(int error) {
  if (handshaking_) {
    // A close during the handshake is a proxy that hung up. It is reported as 1 unless a proxy
    // error was already recorded, whose failure has then been reported already.
    if (proxyError_ == kProxyNone) ReportConnect(1);
    return;
  }
  // What the peer sent before it closed may still wait in the socket: it comes first.
  if (!errorFlag_) {
    // At most 4096 reads, stopping at the first that yields no bytes.
    for (int reads = 0; reads < 4096 && ReadOnce() > 0; ++reads) TakeReceived();
  }
  // A close already seen through a 0-byte read keeps its error of 0.
  if (!closePending_) {
    closePending_ = true;
    closeError_ = error;
  }
  DeliverQueued();
}

void ClientSocket::ReportConnect(int result) {
  // After SetSink(nullptr), reports are dropped.
  if (sink_) sink_->OnConnect(this, result);
}

void ClientSocket::ReportClose(int error) {
  if (sink_) sink_->OnClose(this, error);
}

void ClientSocket::Deliver(Packet& packet) {
  // The cipher is applied in place to the whole packet, code included, in delivery order, before
  // the sink sees it.
  if (cipherOn_) cipher_.Apply(packet.bytes.data(), packet.bytes.size());
  if (sink_) sink_->OnReceive(this, packet.bytes.data(), packet.bytes.size());
}

}  // namespace net
