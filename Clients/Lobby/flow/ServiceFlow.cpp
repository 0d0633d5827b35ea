/*
 * Runs request/reply exchanges with the shop server over the program's single service connection
 * slot. Open refuses while an operation runs, takes the host from the catalogue's shop entry, puts
 * a new connection in the slot and connects. OnConnect sends the version check; a result of 1
 * turns the cipher on and asks for its parameters, and their arrival makes the flow ready and
 * sends the pending request. Replies pass the LinkSequence order check and then go to the handlers
 * in replies_; Accepted then ends the connection, or keeps it for the next Send in the stays-open
 * variant. Refusals, closes, takeovers and timeouts go through End or Fail, and request frames are
 * zeroed once sent or refused.
 */
#include "ServiceFlow.h"

#include <utility>

namespace flow {

namespace {

const char kCaptionNotice[] = "提示";
const char kWaitConnecting[] = "正在和服务器建立连接,请稍候......";
const char kWaitVerifying[] = "正在等待服务器验证客户端信息,请稍候...";
const char kConnectFailedAtOnce[] = "连接服务器失败!";
const char kConnectFailed[] = "连接服务器失败,请稍候再试!";
const char kConnectionLost[] = "连接被中断!";
const char kLobbyTooOld[] = "对不起,大厅版本过低,请升级";
const char kUpdaterArguments[] = "-i SetupQorvix.exe";
// The registration dialogs' own texts.
const char kRegWaitConnecting[] = "正在和服务器建立连接,请稍候...";
const char kRegWaitVerifying[] = "正在等待服务器验证客户端信息...";
const char kRegLobbyTooOld[] = "大厅客户端版本过低,请立即升级";
const char kProxyFailed[] = "代理服务错误,无法建立连接!";
const char kCaptionError[] = "错误";

constexpr uint32_t kIconStop = 0x10;  // MB_ICONSTOP

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= s.size()) return false;
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

bool PlainHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return host.front() != '-' && host.front() != '.';
}

}  // namespace

std::optional<std::string> ShopHost(const std::string& url) {
  std::string host = url;
  const size_t first = host.find_first_not_of(" \t");
  const size_t last = host.find_last_not_of(" \t");
  // An all-blank entry becomes empty, which PlainHost refuses.
  host = first == std::string::npos ? std::string() : host.substr(first, last - first + 1);
  if (StartsWithNoCase(host, "http://")) {
    host.erase(0, 7);
    // The host ends at a port or a path.
    const size_t end = host.find_first_of(":/?#");
    if (end != std::string::npos) host.resize(end);
  }
  if (!PlainHost(host)) return std::nullopt;
  return host;
}

// The writes are volatile, so the compiler cannot drop them as dead stores to memory about to be
// freed.
void WipeBytes(void* data, size_t length) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) p[i] = 0;
}

void WipeText(std::string& secret) {
  WipeBytes(secret.data(), secret.size());
  secret.clear();
}

// An empty frame gives false without sending. The cipher covers everything after the header, which
// is 3 bytes when the first byte is 255 and 1 byte otherwise. Both the ciphered copy and the
// caller's frame are zeroed whether the send worked or not.
bool SendWipingFrame(Connection& connection, std::vector<uint8_t>& frame) {
  if (frame.empty()) return false;
  std::vector<uint8_t> out = frame;
  const size_t header = out[0] == 255 ? 3 : 1;
  if (net::LinkCipher* cipher = connection.Cipher()) cipher->Apply(out.data() + header, out.size() - header);
  const bool ok = connection.Send(out.data(), out.size());
  WipeBytes(out.data(), out.size());
  WipeBytes(frame.data(), frame.size());
  return ok;
}

void ServiceFlow::LogDrops::Dropped(uint16_t code, const char* name, const std::string& why) {
  flow_.Log(3, "message " + std::to_string(code) + " (" + name + ") dropped: " + why);
}

// Boxes are shown through ShowServiceBox, and PostShowBoxes asks for them to be shown later. link_
// starts with nothing expected.
ServiceFlow::ServiceFlow(ServicePorts ports, Variant variant, std::string name)
    : ports_(ports),
      variant_(variant),
      name_(std::move(name)),
      boxes_([this](const std::string& caption, const std::string& text,
                    uint32_t style) { return ports_.ui.ShowServiceBox(caption, text, style); },
             [this] { ports_.ui.PostShowBoxes(); }),
      link_({}, {}) {}

// The slot is closed only while it still holds this flow's connection, so another flow's
// connection stays open.
ServiceFlow::~ServiceFlow() {
  // A connection left in the slot would deliver its events to nobody.
  if (mine_ && ports_.connections.ServiceConnection() == mine_) ports_.connections.CloseServiceConnection();
  DropPending();
}

void ServiceFlow::Log(int level, const std::string& text) { ports_.ui.ServiceLog(level, name_ + ": " + text); }

// A connection taken out of the slot by another opening counts as not mine, so its late events are
// ignored.
bool ServiceFlow::Mine(const Connection* from) const {
  return from && from == mine_ && ports_.connections.ServiceConnection() == from;
}

// The stays-open variant can sit idle in kReady without being busy. Every other variant is busy
// whenever it is not kIdle.
bool ServiceFlow::Busy() const {
  if (variant_ == Variant::kStaysOpen) {
    return phase_ == Phase::kConnecting || phase_ == Phase::kLinking || inFlight_;
  }
  return phase_ != Phase::kIdle;
}

void ServiceFlow::DropPending() {
  WipeBytes(pending_.frame.data(), pending_.frame.size());
  pending_ = Request{};
}

void ServiceFlow::CloseWait() {
  if (!waitShown_) return;
  waitShown_ = false;
  ports_.ui.CloseServiceWait();
}

// mine_ is cleared after the slot is closed, so later events of that connection fail Mine. The
// pending frame is zeroed before it is dropped.
void ServiceFlow::End() {
  if (mine_ && ports_.connections.ServiceConnection() == mine_) ports_.connections.CloseServiceConnection();
  mine_ = nullptr;
  phase_ = Phase::kIdle;
  inFlight_ = false;
  link_.Ended();
  CloseWait();
  DropPending();
}

// End runs before any box is queued, so the wait box is already closed. The registration variant
// queues its box even when quiet, and a stored connect error of 1 picks the proxy text.
// kLobbyTooOld queues no box here.
void ServiceFlow::Fail(Failure failure, const std::string& why) {
  Log(1, why);
  End();
  if (variant_ == Variant::kRegistration) {
    switch (failure) {
      case Failure::kConnectFailed:
        Queue(kCaptionNotice, connectError_ == 1 ? kProxyFailed : kConnectFailedAtOnce, box::kIconInformation);
        break;
      case Failure::kClosed:
      case Failure::kTimedOut: Queue(kCaptionError, kConnectionLost, kIconStop); break;
      case Failure::kLobbyTooOld: break;
    }
  } else if (!Quiet()) {
    switch (failure) {
      case Failure::kConnectFailed: Queue(kCaptionNotice, kConnectFailed, box::kIconInformation); break;
      case Failure::kClosed:
      case Failure::kTimedOut: Queue(kCaptionNotice, kConnectionLost, box::kIconInformation); break;
      case Failure::kLobbyTooOld: break;  // its own box
    }
  }
  if (onFailure_) onFailure_(failure);
}

// A stays-open flow already in kReady is refused here as well. The request's frame is zeroed on
// every refusal.
ServiceFlow::OpenResult ServiceFlow::Open(Request request, bool quiet) {
  if (Busy() || phase_ != Phase::kIdle) {
    Log(1, "an operation is still in flight: the new one waits");
    WipeBytes(request.frame.data(), request.frame.size());
    return OpenResult::kBusy;
  }
  const std::optional<std::string> entry = ports_.ui.ShopEntry();
  if (!entry) {
    Log(1, "the catalogue has no shopsvr entry");
    WipeBytes(request.frame.data(), request.frame.size());
    return OpenResult::kNoShop;
  }
  quiet_ = quiet;
  const std::optional<std::string> host = ShopHost(*entry);
  // A connection cannot be started: the box of a socket that cannot be made (code 0),
  // and the dialog closes, except for the quiet and silent users.
  auto failAtOnce = [&](const std::string& why) {
    Log(1, why);
    End();
    WipeBytes(request.frame.data(), request.frame.size());
    if (!Quiet()) {
      Queue(kCaptionNotice, kConnectFailedAtOnce, box::kIconInformation);
      // The registration dialogs stay open.
      if (variant_ != Variant::kRegistration) QueueStep([this] { ports_.ui.CloseServiceDialog(); });
    }
    if (onFailure_) onFailure_(Failure::kConnectFailed);
    return OpenResult::kFailed;
  };
  if (!host) return failAtOnce("the shopsvr entry \"" + *entry + "\" is no usable host");
  // Whatever the slot holds (another dialog's request) ends here: it could never be
  // answered to anyone once the slot holds this flow's connection.
  ports_.connections.CloseServiceConnection();
  // A missing connection reports error 0.
  std::unique_ptr<Connection> connection = ports_.connections.NewServiceConnection();
  if (!connection || !connection->Create()) {
    return failAtOnce("cannot create a socket (error " + std::to_string(connection ? connection->LastError() : 0) +
                      ")");
  }
  // Only the raw pointer is kept; the slot owns the connection after the move.
  mine_ = connection.get();
  ports_.connections.SetServiceConnection(std::move(connection));
  phase_ = Phase::kConnecting;
  pending_ = std::move(request);
  // A code of 0 asks only for the connection, so nothing is in flight.
  inFlight_ = pending_.code != 0;
  link_ = net::LinkSequence({{pending_.code, pending_.replies, pending_.several}}, {});
  link_.Connecting(Now());
  since_ = Now();
  if (!Quiet()) {
    ports_.ui.ShowServiceWait(variant_ == Variant::kRegistration ? kRegWaitConnecting : kWaitConnecting);
    waitShown_ = true;
  }
  Log(1, "connecting to " + *host + ":" + std::to_string(kShopPort));
  // In the slot before Connect: a connect made at once reports from inside.
  Connection* attempt = mine_;
  // attempt is kept because a connect that completes at once reaches OnConnect from inside and may
  // clear mine_.
  if (!attempt->Connect(*host, kShopPort)) {
    return failAtOnce("connecting to " + *host + " failed at once (error " + std::to_string(attempt->LastError()) +
                      ")");
  }
  return OpenResult::kStarted;
}

// Only a stays-open flow in kReady with nothing in flight can send; otherwise the frame is zeroed
// and false is returned. The link sequence is replaced first, so replies to the previous request
// are out of step from then on.
bool ServiceFlow::Send(Request request, const std::string& waitText) {
  if (variant_ != Variant::kStaysOpen || phase_ != Phase::kReady || inFlight_ || !mine_) {
    WipeBytes(request.frame.data(), request.frame.size());
    return false;
  }
  link_ = net::LinkSequence({{request.code, request.replies, request.several}}, {});
  pending_ = std::move(request);
  inFlight_ = true;
  if (!waitText.empty()) {
    ports_.ui.ShowServiceWait(waitText);
    waitShown_ = true;
  }
  SendPending();
  return true;
}

// The sent code is recorded in link_ so that its replies are checked against it, and since_
// restarts the quiet timeout.
bool ServiceFlow::SendFrame(std::vector<uint8_t>& frame, uint16_t code) {
  if (!mine_ || frame.empty()) return false;
  link_.Sent(code, Now());
  since_ = Now();
  return SendWipingFrame(*mine_, frame);
}

template <typename T>
bool ServiceFlow::SendRecord(const T& record) {
  Request r = Make(record, {});
  return SendFrame(r.frame, T::kCode);
}

// A failed send is only logged, and the flow keeps waiting for the reply. SendWipingFrame has
// already zeroed the frame; clearing it then empties it.
void ServiceFlow::SendPending() {
  if (pending_.code == 0) {
    CloseWait();  // only the connection was asked for
    return;
  }
  const uint16_t code = pending_.code;
  if (!SendFrame(pending_.frame, code)) Log(3, "request " + std::to_string(code) + " could not be sent");
  pending_.frame.clear();
  // A stream of replies on a connection that stays (the tournament list) has no end
  // marker and may be empty: it is no operation in flight that could block the next
  // request or time out. Its replies stay in step until the next request goes.
  if (variant_ == Variant::kStaysOpen && pending_.several) inFlight_ = false;
  Log(1, "request " + std::to_string(code) + " sent");
}

// The stays-open variant keeps its connection and only closes the wait box; the others end the
// exchange here.
void ServiceFlow::Accepted(uint16_t code) {
  link_.Accepted(code, Now());
  since_ = Now();
  if (variant_ == Variant::kStaysOpen) {
    CloseWait();
    inFlight_ = false;
    return;
  }
  End();
}

void ServiceFlow::OnConnect(const Connection* from, int result) {
  if (!Mine(from) || phase_ != Phase::kConnecting) {
    Log(1, "a connect event of a connection that is not the current one: ignored");
    return;
  }
  if (result != 0) {
    // The error is stored before Fail so that Fail can pick the proxy text for error 1.
    connectError_ = result;
    Fail(Failure::kConnectFailed, "connecting failed (error " + std::to_string(result) + ")");
    return;
  }
  phase_ = Phase::kLinking;
  SendRecord(net::VersionCheck{});
  if (waitShown_) {
    ports_.ui.SetServiceWaitText(variant_ == Variant::kRegistration ? kRegWaitVerifying : kWaitVerifying);
  }
}

void ServiceFlow::OnClose(const Connection* from, int error) {
  if (!Mine(from)) {
    Log(1, "a close event of a connection that is not the current one: ignored");
    return;
  }
  Fail(Failure::kClosed, "the shop server closed the connection (error " + std::to_string(error) + ")");
}

void ServiceFlow::OnPacket(const Connection* from, uint16_t code, const uint8_t* body, size_t length) {
  if (!Mine(from)) {
    Log(1, "message " + std::to_string(code) + " of a connection that is not the current one: ignored");
    return;
  }
  // Anything the sequence does not expect next is dropped before it reaches a handler.
  if (link_.Check(code) != net::LinkSequence::Verdict::kInStep) {
    Log(1, "message " + std::to_string(code) + " out of step (awaiting " + link_.Awaited() + "): ignored");
    return;
  }
  if (code == net::VersionResult::kCode) {
    net::HandleBody<net::VersionResult>(body, length, &drops_, [&](const net::VersionResult& m) {
      link_.Accepted(code, Now());
      since_ = Now();
      // Any result other than 1 ends the exchange and queues the too-old box, whose answer starts
      // the updater and quits.
      if (m.result == 1) {
        mine_->EnableCipher();
        SendRecord(net::CipherStart{});
        return;
      }
      Log(1, "the shop server refused the version check with " + std::to_string(m.result));
      End();
      Queue(kCaptionNotice, variant_ == Variant::kRegistration ? kRegLobbyTooOld : kLobbyTooOld, kIconStop,
            [this](int) { ports_.ui.StartUpdaterAndQuit(kUpdaterArguments); });
      if (onFailure_) onFailure_(Failure::kLobbyTooOld);
    });
    return;
  }
  if (code == net::CipherParameters::kCode) {
    net::HandleBody<net::CipherParameters>(body, length, &drops_, [&](const net::CipherParameters& m) {
      link_.Accepted(code, Now());
      since_ = Now();
      // With the seeds set the flow becomes ready, and the request held since Open goes out.
      const std::array<uint32_t, 3> seeds = m.Seeds();
      mine_->SetCipherSeeds(seeds[0], seeds[1], seeds[2]);
      phase_ = Phase::kReady;
      SendPending();
    });
    return;
  }
  // Codes without a registered handler are logged and ignored.
  const auto handler = replies_.find(code);
  if (handler == replies_.end()) {
    Log(3, "reply " + std::to_string(code) + " has no handler: ignored");
    return;
  }
  handler->second(body, length);
}

void ServiceFlow::OnWaitBoxCancel() {
  if (!waitShown_) return;
  if (variant_ == Variant::kRegistration) {
    // The registration gives the request up: nothing that still arrives is handled.
    Log(1, "waiting box cancelled; the request is given up");
    End();
    return;
  }
  CloseWait();
  // The connection stays so that a late reply is still handled; from now on the
  // request waits as a quiet one does.
  since_ = Now();
  Log(1, "waiting box cancelled; the operation stays in flight");
}

void ServiceFlow::OnTick() {
  if (phase_ == Phase::kIdle) return;
  // mine_ is cleared before End, so End leaves the connection now in the slot alone.
  if (!mine_ || ports_.connections.ServiceConnection() != mine_) {
    // Another opening closed this flow's connection: it can bring nothing any more.
    Log(1, "the service connection was taken over by another request");
    mine_ = nullptr;
    End();
    if (onFailure_) onFailure_(Failure::kClosed);
    return;
  }
  // The timeout applies only while no wait box is shown; with a box shown, the user can cancel
  // instead.
  if (Busy() && !waitShown_ && Now() - since_ >= kQuietTimeoutMs) {
    Fail(Failure::kTimedOut, "no answer in " + std::to_string(kQuietTimeoutMs / 1000) +
                                 " s: handled as a lost connection");
  }
}

// Queued boxes are dropped as well, since their dialog is gone.
void ServiceFlow::OnDialogDestroyed() {
  End();
  boxes_.Clear();
}

}  // namespace flow
