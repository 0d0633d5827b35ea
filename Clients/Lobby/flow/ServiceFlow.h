// One service connection to the shop server: the address from the catalogue's "shopsvr"
// entry, port 7021, the link handshake (1 answered by 1, 11 by 12), then the request of
// the dialog that holds the flow and its reply. See docs/services.md.
//
// Each service dialog (bank, rankings, ...) owns one ServiceFlow and forwards to it the
// events of the service connection (with the connection they come from), the waiting
// box's cancel, a second timer, its own destruction and the posted message that shows
// the queued boxes. The dialog registers a handler per reply code; a reply reaches it
// only when it answers the request in flight, after the handshake, from the connection
// the slot holds now, and only once it decodes.
//
// Variants:
//  - kOneRequest: connect, one request, one reply, close (bank, rankings, item bag). The
//    waiting box is shown, except for a quiet request (the bank's first query), which
//    shows neither the box nor any connection message.
//  - kStaysOpen: the connection stays after the handshake and carries one request per
//    user action until the dialog goes (tournaments). A request of several replies (a
//    list without an end marker) ends its operation once sent; its replies are taken
//    until the next request.
//  - kSilent: no waiting box and no boxes for connect errors or a close; the dialog hears
//    of them through its failure handler (the lobby's account services).
//  - kRegistration: one request like kOneRequest, with the registration dialogs' texts: a
//    connect error shows the connection-failure box with its code (1 the proxy's text), a
//    close "连接被中断!" titled "错误", a failure at once keeps the dialog open, and a
//    cancel closes the connection (no reply is handled after it).
//
// Safety rules that go beyond the plain sequence: opening closes whatever the slot holds
// first; a cancel removes only the waiting box and the operation stays in flight (a late
// reply is still handled, and nothing new starts before it or a close); a request in
// flight without a waiting box ends after kQuietTimeoutMs as a close does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BoxQueue.h"
#include "Dispatch.h"
#include "Frame.h"
#include "LinkMessages.h"
#include "LinkSequence.h"
#include "ServicePorts.h"

namespace flow {

// The host of the catalogue's "shopsvr" url: a bare host, or an "http://" address whose
// host is taken (any port or path after it is dropped). None when what remains is not a
// plain host (dotted IPv4 address or a name of letters, digits, "." and "-").
std::optional<std::string> ShopHost(const std::string& url);

// Overwrites bytes that held a secret so that the compiler cannot drop the writes.
void WipeBytes(void* data, size_t length);
// Overwrites a text that held a secret, then empties it.
void WipeText(std::string& secret);

// Sends a plain frame over connection, enciphered with its cipher when that is on, and
// wipes the frame and the enciphered copy (a frame may hold a password digest).
bool SendWipingFrame(Connection& connection, std::vector<uint8_t>& frame);

class ServiceFlow {
 public:
  static constexpr uint16_t kShopPort = 7021;
  // A request without a waiting box waits this long for its reply (or its connect).
  static constexpr int64_t kQuietTimeoutMs = 30000;

  enum class Variant { kOneRequest, kStaysOpen, kSilent, kRegistration };
  // What ended a request without a reply; the dialog's failure handler hears it after the
  // flow's own box (if any) is queued.
  enum class Failure { kConnectFailed, kClosed, kTimedOut, kLobbyTooOld };
  enum class OpenResult {
    kStarted,  // the connect is under way
    kNoShop,   // the catalogue has no "shopsvr" entry: nothing happens
    kBusy,     // an operation of this flow is still in flight
    kFailed    // no connection could be started (boxes queued as the variant says)
  };

  // A request: its plain frame (built with Frame), the replies that answer it, and
  // whether several of them come (until the next request). The frame is wiped once sent
  // or dropped: it may hold a password digest.
  struct Request {
    uint16_t code = 0;
    std::vector<uint16_t> replies;
    bool several = false;
    std::vector<uint8_t> frame;
  };
  template <typename T>
  static Request Make(const T& record, std::vector<uint16_t> replies, bool several = false) {
    Request r;
    r.code = T::kCode;
    r.replies = std::move(replies);
    r.several = several;
    uint8_t buffer[net::kSendBufferSize<T>];
    const size_t n = net::EncodeFrame(record, buffer, nullptr);
    r.frame.assign(buffer, buffer + n);
    WipeBytes(buffer, sizeof buffer);
    return r;
  }

  // name: for log lines ("bank", "rankings").
  ServiceFlow(ServicePorts ports, Variant variant, std::string name);
  ~ServiceFlow();
  ServiceFlow(const ServiceFlow&) = delete;
  ServiceFlow& operator=(const ServiceFlow&) = delete;

  // The handler of reply T. It runs after the flow has ended its own share of the exchange: in
  // kOneRequest and kSilent the connection is closed and the waiting box gone; in
  // kStaysOpen the waiting box is gone.
  template <typename T>
  void OnReply(std::function<void(const T&)> act) {
    replies_[T::kCode] = [this, act](const uint8_t* body, size_t length) {
      return net::HandleBody<T>(body, length, &drops_, [&](const T& m) {
        Accepted(T::kCode);
        act(m);
      });
    };
  }
  void OnFailure(std::function<void(Failure)> handler) { onFailure_ = std::move(handler); }

  // Opens the connection and sends request after the handshake (kStaysOpen: request may
  // have no code, then the connection only opens). quiet: no waiting box and no boxes.
  OpenResult Open(Request request, bool quiet = false);
  // kStaysOpen: sends request over the open connection with the waiting box text. False
  // while the handshake runs, while a single reply is awaited, or without a connection.
  bool Send(Request request, const std::string& waitText);

  // The service connection's events.
  void OnConnect(const Connection* from, int result);
  void OnClose(const Connection* from, int error);
  void OnPacket(const Connection* from, uint16_t code, const uint8_t* body, size_t length);
  // "取消" in the waiting box: the box goes, the operation stays in flight.
  void OnWaitBoxCancel();
  // About every second: the quiet time-out, and a connection the slot no longer holds.
  void OnTick();
  // The dialog's window is being destroyed: the connection and the box go, nothing queued
  // is shown any more.
  void OnDialogDestroyed();

  // Boxes of the dialog, shown after the current event like the flow's own.
  void Queue(std::string caption, std::string text, uint32_t style, std::function<void(int)> then = {}) {
    boxes_.Queue(std::move(caption), std::move(text), style, std::move(then));
  }
  void QueueStep(std::function<void()> step) { boxes_.QueueStep(std::move(step)); }
  void ShowQueuedBoxes() { boxes_.ShowAll(); }
  size_t QueuedBoxes() const { return boxes_.Size(); }

  // An operation is in flight (from Open until its reply, a failure or the dialog's end;
  // a cancel does not end it): a new one must wait.
  bool Busy() const;
  // kStaysOpen: the handshake is done and the connection open.
  bool Ready() const { return phase_ == Phase::kReady; }
  bool WaitBoxShown() const { return waitShown_; }

 private:
  enum class Phase { kIdle, kConnecting, kLinking, kReady };

  class LogDrops final : public net::DecodeErrorLog {
   public:
    explicit LogDrops(ServiceFlow& flow) : flow_(flow) {}
    void Dropped(uint16_t code, const char* name, const std::string& why) override;

   private:
    ServiceFlow& flow_;
  };

  bool Mine(const Connection* from) const;
  void Log(int level, const std::string& text);
  int64_t Now() { return ports_.ui.ServiceNowMs(); }
  bool Quiet() const { return quiet_ || variant_ == Variant::kSilent; }
  bool SendFrame(std::vector<uint8_t>& frame, uint16_t code);
  template <typename T>
  bool SendRecord(const T& record);
  void SendPending();
  void Accepted(uint16_t code);
  void CloseWait();
  // Ends the operation and the connection (no box).
  void End();
  void Fail(Failure failure, const std::string& why);
  void DropPending();

  ServicePorts ports_;
  const Variant variant_;
  const std::string name_;
  LogDrops drops_{*this};
  BoxQueue boxes_;
  std::map<uint16_t, std::function<bool(const uint8_t*, size_t)>> replies_;
  std::function<void(Failure)> onFailure_;

  Phase phase_ = Phase::kIdle;
  Connection* mine_ = nullptr;  // the connection this flow put into the slot
  net::LinkSequence link_;
  Request pending_;             // sent once the cipher parameters arrive
  bool inFlight_ = false;       // a request awaits its reply
  bool quiet_ = false;
  bool waitShown_ = false;
  int64_t since_ = 0;           // of the last step, for the quiet time-out
  int connectError_ = 0;        // of the last connect error (the registration's box)
};

}  // namespace flow
