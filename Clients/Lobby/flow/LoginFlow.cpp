/*
 * Runs the lobby login over one main connection. StartLogin opens a connection, falling back
 * through the login-server list when connects fail. OnPacket accepts each server reply only in
 * step with the LinkSequence, and each handler sends the next request: version report, version
 * check, cipher start, login request, file list, one file request per changed file, then the end
 * markers. Downloaded chunks build download_, which is optionally LZARI-decoded and written, and
 * CompleteLogin builds the own user when the end-of-login count arrives. Every failure calls Leave
 * and queues a box that ShowQueuedBoxes shows later, outside the socket event, and FollowBox then
 * carries out what the box asked for.
 */
#include "LoginFlow.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "Crc32.h"
#include "Dispatch.h"
#include "LinkMessages.h"
#include "Lzari.h"
#include "SafeNames.h"

namespace flow {

namespace {

const char kCaptionNotice[] = "提示";
const char kCaptionLoginFailed[] = "登陆失败";

const char kWaitUpdates[] = "正在获取更新信息,请稍候...";
const char kWaitUpdatingProgram[] = "正在更新程序,请稍候...";
const char kWaitChecking[] = "正在验证帐号和密码,请稍候...";
const char kWaitLoading[] = "正在加载游戏数据,请稍候...";

const char kUpdaterArguments[] = "-i SetupQorvix.exe";

const char kProxyFailed[] = "代理服务错误,无法建立连接!";
const char kConnectFailed[] = "连接服务器失败!";
const char kAllServersFailed[] = "对不起,连接服务器失败!";
const char kServerOlder[] = "服务器的版本低于大厅版本,请选择其他服务器登录!";
const char kLobbyTooOld[] = "对不起,大厅版本过低,请升级";
const char kServerFault[] = "你当前连接的服务器存在故障,请选择其他服务器登陆";
const char kOutOfMemory[] = "内存严重不足,请关闭些程序再开启大厅!";
const char kNetworkBroken[] = "网络出现严重错误，请重新登陆";
const char kConnectionLost[] = "连接被中断!";
const char kCreateFileFailed[] =
    "创建文件 %s 失败,程序不能继续运行!\n失败的可能原因有:\n1.你的硬盘空间是否已满\n2.硬盘是否写有保护\n3."
    "你删除了该文件的上级目录";
const char kWriteFileFailed[] =
    "写文件 %s 数据失败,程序不能继续运行!\n失败的可能原因有:\n1.你的硬盘空间是否已满\n2.该文件是否正在被使用";
const char kUnknownReason[] = "登陆失败,未知的原因!";

constexpr uint32_t kInfo = box::kIconInformation;

// The exit code of a quit the server asked for, and of running out of memory.
constexpr int kQuitCode = 18;

// "%s" in a GBK text (no GBK trail byte is a '%') replaced by arg.
std::string Format(const char* pattern, const std::string& arg) {
  std::string out(pattern);
  // Only the first "%s" is replaced, and a pattern without one comes back unchanged; the two
  // file-error texts each hold a single "%s" for the shown path.
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

// Case-insensitive in the ASCII letters only: GBK trail bytes are never changed.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Adding 32 maps 'A'..'Z' onto 'a'..'z'; bytes at 0x80 and above lie outside that range
    // whatever the signedness of char, so they are compared unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The wire name ("+" between folders) as a program-relative name ("/" between folders),
// when it is safe to use. A GBK trail byte is never "+" or "/", so bytes can be replaced.
bool LocalName(std::string_view wire, std::string* local) {
  // The length is checked on the wire form, which is the form the request carries; replacing '+'
  // by '/' keeps the length, so the local name is no longer.
  if (wire.size() > LoginFlow::kMaxRequestName) return false;
  std::string name(wire);
  std::replace(name.begin(), name.end(), '+', '/');
  // On rejection *local is left as it was and the caller skips the entry.
  if (!paths::IsSafeRelativeName(name)) return false;
  *local = std::move(name);
  return true;
}

// The record type a handler takes.
template <typename F>
struct FirstArgument;
// Only a member function taking one const reference and returning void matches; any other handler
// shape finds no definition and fails to compile.
template <typename C, typename A>
struct FirstArgument<void (C::*)(const A&)> {
  using Type = A;
};

// Routes the decoder's dropped-message reports to the environment log at level 3, with the message
// code and name.
class LogDrops final : public net::DecodeErrorLog {
 public:
  explicit LogDrops(EnvironmentPort& environment) : environment_(environment) {}
  void Dropped(uint16_t code, const char* name, const std::string& why) override {
    environment_.Log(3, "login: message " + std::to_string(code) + " (" + name + ") dropped: " + why);
  }

 private:
  EnvironmentPort& environment_;
};

}  // namespace

// Bit 0 is tested first, so flags 3 give 2, flags 2 give 1 and flags 0 or 4 give 0.
int MemberLevel(uint32_t memberFlags) {
  if (memberFlags & 1) return 2;
  if (memberFlags & 2) return 1;
  return 0;
}

LoginFailureBox LoginFailure(int result, const std::string& replyMessage) {
  switch (result) {
    // Only result 1 carries the server's own text; results 7 and 9 use the question icon, result 9
    // alone offers Yes/No, and any unlisted result shows the unknown-reason text.
    case 1: return {replyMessage.empty() ? kUnknownReason : replyMessage, kInfo};
    case 2: return {"帐号不存在,请注册!", kInfo};
    case 3: return {"该帐号禁止进入麦沃游戏!", kInfo};
    case 4: return {"您所在机器的IP禁止进入麦沃游戏!", kInfo};
    case 5: return {"您所用的电脑禁止进入麦沃游戏!", kInfo};
    case 6: return {"您所输入密码不正确!", kInfo};
    case 7: return {"该帐号被绑定在其他电脑上使用,不能从该电脑进入麦沃游戏！", box::kIconQuestion};
    case 8: return {"后台服务器忙,请稍候再试!", kInfo};
    case 9: return {"该帐号被保护密码锁定,是否现在解除锁定?", box::kYesNo | box::kIconQuestion};
    case 10: return {"你输入的密码错误次数过多，请稍候再登录!", kInfo};
    default: return {kUnknownReason, kInfo};
  }
}

namespace {

// The lobby server's conversation (the link handshake is the sequence's own): the
// version report before the link, then the login, the file list, each file's chunks and
// the online counts; the server message box and the server time at any moment.
net::LinkSequence LoginSequence() {
  // Each step pairs the code sent with the reply codes it awaits; the last flag is true only on
  // the file-request and download-done steps, and the second argument lists the two codes accepted
  // at any moment.
  return net::LinkSequence({{net::LobbyVersionReport::kCode, {net::LobbyVersionResult::kCode}, false},
                            {net::LoginRequest::kCode, {net::LoginReply::kCode}, false},
                            {net::CatalogueListRequest::kCode, {net::CatalogueFileList::kCode}, false},
                            {net::CatalogueFileRequest::kCode, {net::CatalogueFileChunk::kCode}, true},
                            {net::CatalogueDownloadDone::kCode, {net::OnlineCounts::kCode}, true}},
                           {net::ServerMessageBox::kCode, net::ServerTime::kCode});
}

}  // namespace

// The ports are held by value, and link_ starts with the login conversation above.
LoginFlow::LoginFlow(LoginPorts ports) : ports_(ports), link_(LoginSequence()) {}

void LoginFlow::SetCredentials(const std::string& account, const std::string& password, bool remember) {
  account_ = account;
  password_ = password;
  remember_ = remember;
}

void LoginFlow::ClearCredentials() {
  account_.clear();
  password_.clear();
  remember_ = false;
}

void LoginFlow::Log(int level, const std::string& text) { ports_.environment.Log(level, "login: " + text); }

// While Connect runs, the new connection is not yet registered, so connecting_ lets sends made
// from OnConnect(0) inside Connect reach it; otherwise this is the main connection, which may be
// null.
Connection* LoginFlow::Link() { return connecting_ ? connecting_ : ports_.connections.MainConnection(); }

template <typename T>
void LoginFlow::Send(const T& record) {
  Connection* link = Link();
  // With no connection the record is silently dropped and link_ is not told, so no step timeout
  // starts for it.
  if (!link) return;
  SendRecord(*link, record);
  link_.Sent(T::kCode, Now());
}

// Only the connection and the step state are ended; download data, the file list and the pending
// user are cleared by the callers that need it.
void LoginFlow::Leave() {
  ports_.connections.CloseMainConnection();
  mode_ = 0;
  link_.Ended();
}

void LoginFlow::QueueBox(const std::string& caption, const std::string& text, uint32_t style, After after) {
  QueuedBox box;
  box.caption = caption;
  box.text = text;
  box.style = style;
  box.after = after;
  boxes_.push_back(std::move(box));
  // Several boxes queued within one event share one posted message; the flag is reset when
  // ShowQueuedBoxes starts, so a box queued later posts again.
  if (!boxesPosted_) {
    boxesPosted_ = true;
    ports_.ui.PostMainMessage(kMsgShowQueuedBoxes, 0, 0);
  }
}

void LoginFlow::ShowQueuedBoxes() {
  boxesPosted_ = false;
  if (showingBoxes_) return;  // inside a box's message loop: the outer call goes on
  showingBoxes_ = true;
  bool openLogin = false;
  while (!boxes_.empty()) {
    // The box is taken out before its message loop runs, so a box queued inside that loop lands
    // behind it, and this outer loop shows it next.
    const QueuedBox box = std::move(boxes_.front());
    boxes_.pop_front();
    const int button = ports_.ui.ShowMessageBox(box.caption, box.text, box.style);
    // The login dialog waits for the last box, so that no box is left under it.
    if (box.after == After::kOpenLogin) {
      openLogin = true;
    } else {
      FollowBox(box, button);
    }
  }
  showingBoxes_ = false;
  // However many boxes asked for the login dialog, it is posted once, after the queue has emptied.
  if (openLogin) ports_.ui.PostMainMessage(kMsgOpenLogin, 0, 0);
}

void LoginFlow::FollowBox(const QueuedBox& box, int button) {
  switch (box.after) {
    case After::kNothing:
      return;
    case After::kOpenLogin:  // posted by ShowQueuedBoxes after the last box
      return;
    case After::kRunUpdater:
      ports_.ui.RunUpdater(kUpdaterArguments);
      return;
    case After::kQuit:
      ports_.ui.PostQuit(kQuitCode);
      return;
    case After::kAnswerServer: {
      // The world may have moved on while the box was up: answer only the connection
      // that asked, if it is still the login's.
      Connection* link = mode_ == 1 && box.connection == serial_ ? Link() : nullptr;
      if (!link) {
        Log(1, "answer " + std::to_string(button) + " to message box " + std::to_string(box.requestId) +
                   " not sent: its connection has ended");
        return;
      }
      net::ServerMessageBoxAnswer answer;
      answer.requestId = box.requestId;
      answer.button = static_cast<uint32_t>(button);
      Send(answer);
      return;
    }
  }
}

void LoginFlow::FreeDownload() {
  download_.clear();
  // Asks the vector to release the capacity reserved for the file, which can reach kMaxFileSize.
  download_.shrink_to_fit();
  downloading_ = false;
}

void LoginFlow::ConnectionFailureBox(int error, After after) {
  // Error 1 gets the proxy text; any other error, including 0 when no connection object was made,
  // gets the plain connect-failure text.
  QueueBox(kCaptionNotice, error == 1 ? kProxyFailed : kConnectFailed, kInfo, after);
}

LoginFlow::Attempt LoginFlow::Open(const std::string& host) {
  std::unique_ptr<Connection> connection = ports_.connections.NewConnection();
  if (!connection || !connection->Create()) {
    // A null connection from NewConnection is reported as error 0.
    const int error = connection ? connection->LastError() : 0;
    Log(3, "cannot create a socket (error " + std::to_string(error) + ")");
    ConnectionFailureBox(error, After::kOpenLogin);
    return Attempt::kCreateFailed;
  }
  Log(1, "connecting to " + host);
  // A connection made at once reports OnConnect(0) from inside Connect: it already
  // counts as the login's connection.
  connecting_ = connection.get();
  mode_ = 1;
  // Each attempt gets a new serial, so boxes from a server that asked during an earlier attempt no
  // longer match.
  ++serial_;
  link_.Connecting(Now());
  const bool pending = connection->Connect(host, kLobbyPort);
  // Cleared whatever the outcome; once registered, the connection is found through MainConnection
  // instead.
  connecting_ = nullptr;
  // On an immediate failure the connection is destroyed at return without ever being registered.
  if (!pending) {
    mode_ = 0;
    link_.Ended();
    Log(1, "connecting to " + host + " failed at once (error " + std::to_string(connection->LastError()) + ")");
    return Attempt::kFailedAtOnce;
  }
  // Ownership passes to the connections port, which later events reach through MainConnection.
  ports_.connections.RegisterMainConnection(std::move(connection));
  return Attempt::kPending;
}

void LoginFlow::StartLogin(const std::string& host, uint16_t serverId) {
  // Leave runs before any state is reset, so the old connection's close is seen with mode 0 and
  // ignored.
  if (mode_ == 1) Leave();  // a login still running gives way to the new one
  host_ = host;
  serverId_ = serverId;
  // -1 marks a host that did not come from walking the list; OnConnect and OnTick increment it to
  // 0, so a typed host that fails starts the list at its first entry.
  index_ = -1;
  FreeDownload();
  files_.clear();
  pendingUser_.reset();
  // Both flags are per login: NextFile sets them only for files it actually fetches.
  mavogameChanged_ = gamelistChanged_ = false;
  ports_.ui.DropRoom();
  ports_.ui.ShowHomePage();
  ports_.ui.ShowWaitBox(kWaitUpdates);
  ports_.ui.SetCancelMode(kCancelRelogin);
  switch (Open(host_)) {
    case Attempt::kPending:
      return;
    case Attempt::kCreateFailed:
      ports_.ui.CloseWaitBox();
      return;
    case Attempt::kFailedAtOnce:
      index_ = 0;
      TryNextLoginServer();
      return;
  }
}

void LoginFlow::TryNextLoginServer() {
  // The list is read anew on each call and walked from index_ onwards.
  const std::vector<LoginServer> servers = ports_.environment.LoginServers();
  if (index_ < 0) index_ = 0;
  while (static_cast<size_t>(index_) < servers.size()) {
    const LoginServer& entry = servers[static_cast<size_t>(index_)];
    // Entries equal to the host that just failed are skipped; with list [A, B] and host A, index 0
    // is skipped and B is tried, and if B fails at once index_ becomes 2 and the walk ends.
    if (entry.ip == host_) {
      ++index_;
      continue;
    }
    host_ = entry.ip;
    serverId_ = entry.id;
    switch (Open(host_)) {
      case Attempt::kPending:
        return;
      case Attempt::kCreateFailed:
        ports_.ui.CloseWaitBox();
        return;
      case Attempt::kFailedAtOnce:
        ++index_;
        continue;
    }
  }
  Log(1, "no login server could be reached");
  // With no server reached, no later login reply is credited to a list entry.
  serverId_ = 0;
  ports_.ui.CloseWaitBox();
  QueueBox(kCaptionNotice, kAllServersFailed, kInfo, After::kOpenLogin);
}

void LoginFlow::OnConnect(int result) {
  if (mode_ != 1) return;
  if (result != 0) {
    Log(1, "connecting to " + host_ + " failed (error " + std::to_string(result) + ")");
    Leave();
    // The failed entry is passed over, so the walk continues from the next one.
    ++index_;
    TryNextLoginServer();
    return;
  }
  Log(1, "connected to " + host_);
  net::LobbyVersionReport report;
  report.version = ports_.environment.LobbyVersion();
  // The version report opens the conversation; LobbyVersionResult comes back through OnPacket.
  Send(report);
}

void LoginFlow::OnClose(int error) {
  if (mode_ != 1) return;
  Log(1, "the lobby server closed the connection (error " + std::to_string(error) + ")");
  LostConnection();
}

void LoginFlow::OnTick() {
  if (mode_ != 1 || !link_.TimedOut(Now())) return;
  const std::string seconds = std::to_string(net::LinkSequence::kStepTimeoutMs / 1000);
  // An overdue connect counts as a failed connect and moves on to the next server, whereas an
  // overdue answer after connecting ends the login.
  if (link_.IsConnecting()) {
    Log(1, "connecting to " + host_ + " gave no answer in " + seconds + " s");
    Leave();
    ++index_;
    TryNextLoginServer();
    return;
  }
  Log(1, "no answer from the lobby server in " + seconds + " s (awaiting " + link_.Awaited() +
             "): handled as a lost connection");
  LostConnection();
}

void LoginFlow::LostConnection() {
  Leave();
  FreeDownload();
  files_.clear();
  // Dropping the pending reply means no later end-of-login message can complete this login.
  pendingUser_.reset();
  // The box goes over the main window, not over a waiting box that no longer means
  // anything; the login dialog follows it.
  ports_.ui.SetCancelMode(kCancelNone);
  ports_.ui.CloseWaitBox();
  QueueBox(kCaptionNotice, kConnectionLost, kInfo, After::kOpenLogin);
}

void LoginFlow::OnWaitBoxCancel(CancelMode mode) {
  switch (mode) {
    case kCancelNone:
      return;  // the box offers no cancel in this mode
    // Only closes the box; the connection and login state stay.
    case kCancelCloseBox:
      break;
    case kCancelHomePage:
      Leave();
      ports_.ui.ShowHomePage();
      break;
    case kCancelRelogin:
      Leave();
      FreeDownload();
      files_.clear();
      ports_.ui.PostMainMessage(kMsgOpenLogin, 0, 0);
      break;
  }
  // Every mode that offers a cancel ends by closing the box.
  ports_.ui.CloseWaitBox();
}

void LoginFlow::OnPacket(uint16_t code, const uint8_t* body, size_t length) {
  // Lives for this call only; each dropped body is logged through it.
  LogDrops drops(ports_.environment);
  // Decodes the body as T and hands it to a handler; a body that does not decode is
  // logged and dropped, the connection stays.
  auto handle = [&](auto handler) {
    using T = std::decay_t<typename FirstArgument<decltype(handler)>::Type>;
    net::HandleBody<T>(body, length, &drops, [&](const T& m) { (this->*handler)(m); });
  };
  // In any mode.
  switch (code) {
    // These two skip the mode and step checks, so they also arrive after the login has ended.
    case net::ServerMessageBox::kCode: handle(&LoginFlow::OnServerMessageBox); return;
    case net::ServerTime::kCode: handle(&LoginFlow::OnServerTime); return;
    default: break;
  }
  if (mode_ != 1) return;
  if (link_.Check(code) != net::LinkSequence::Verdict::kInStep) {
    Log(1, "message " + std::to_string(code) + " out of step (awaiting " + link_.Awaited() + "): ignored");
    return;
  }
  // Handled only once it decodes: a reply that does not decode leaves its step open.
  auto handleInStep = [&](auto handler) {
    using T = std::decay_t<typename FirstArgument<decltype(handler)>::Type>;
    net::HandleBody<T>(body, length, &drops, [&](const T& m) {
      // Accepted is recorded after decoding and before the handler, so the handler's own Send
      // opens the next step.
      link_.Accepted(code, Now());
      (this->*handler)(m);
    });
  };
  switch (code) {
    case net::LobbyVersionResult::kCode: handleInStep(&LoginFlow::OnLobbyVersion); break;
    case net::VersionResult::kCode: handleInStep(&LoginFlow::OnVersionResult); break;
    case net::CipherParameters::kCode: handleInStep(&LoginFlow::OnCipherParameters); break;
    case net::LoginReply::kCode: handleInStep(&LoginFlow::OnLoginReply); break;
    case net::CatalogueFileList::kCode: handleInStep(&LoginFlow::OnFileList); break;
    case net::CatalogueFileChunk::kCode: handleInStep(&LoginFlow::OnFileChunk); break;
    case net::OnlineCounts::kCode: handleInStep(&LoginFlow::OnOnlineCounts); break;
    default: break;  // not reached: every code in step has its handler
  }
}

void LoginFlow::OnServerTime(const net::ServerTime& m) { ports_.ui.SetServerTime(m.time); }

void LoginFlow::OnLobbyVersion(const net::LobbyVersionResult& m) {
  if (m.result == net::LobbyVersionResult::kAccepted) {
    // Any other result ends this connection: an older server gets a box, and every other result
    // runs the updater.
    Send(net::VersionCheck{});
    return;
  }
  Log(1, "the lobby server answered the version report with " + std::to_string(m.result));
  ports_.ui.SetWaitText(kWaitUpdatingProgram);
  // An older server is not updated from here: the user is told to pick another server.
  if (m.result == net::LobbyVersionResult::kServerOlder) {
    Leave();
    ports_.ui.SetCancelMode(kCancelNone);
    // Nothing follows that could close the box, and it can no longer be cancelled.
    ports_.ui.CloseWaitBox();
    QueueBox(kCaptionNotice, kServerOlder, kInfo);
    return;
  }
  // Any result other than accepted or server-older starts the updater at once, with no box.
  Leave();
  ports_.ui.RunUpdater(kUpdaterArguments);
}

void LoginFlow::OnVersionResult(const net::VersionResult& m) {
  // Result 1 turns on the cipher before CipherStart is sent; any other result is a refusal that
  // leads to the updater once the box closes.
  if (m.result == 1) {
    Connection* link = Link();
    if (!link) return;
    link->EnableCipher();
    Send(net::CipherStart{});
    return;
  }
  Log(1, "the lobby server refused the version check with " + std::to_string(m.result));
  Leave();
  ports_.ui.CloseWaitBox();
  QueueBox(kCaptionNotice, kLobbyTooOld, kInfo, After::kRunUpdater);
}

void LoginFlow::OnCipherParameters(const net::CipherParameters& m) {
  Connection* link = Link();
  if (!link) return;
  // The three seeds are set in order before the login request, which is the first record to carry
  // the account and password.
  const std::array<uint32_t, 3> seeds = m.Seeds();
  link->SetCipherSeeds(seeds[0], seeds[1], seeds[2]);
  const MachineIdentityValues identity = ports_.environment.BuildMachineIdentity();
  net::LoginRequest request;
  request.account.Set(account_);
  request.password.Set(password_);
  request.machineCode.Set(identity.machineCode);
  request.windowsVersion = identity.windowsVersion;
  request.localAddress = identity.address;
  Send(request);
  Log(1, "login request for " + account_ + " sent");
  ports_.ui.SetWaitText(kWaitChecking);
}

void LoginFlow::OnLoginReply(const net::LoginReply& m) {
  // The host is remembered whenever it came with a non-zero server id, even when the login is
  // refused.
  if (serverId_ != 0) ports_.environment.WriteLastLobbyServer(host_);
  if (m.result != 0) {
    Log(1, "login refused with result " + std::to_string(m.result));
    Leave();
    ports_.ui.CloseWaitBox();
    const LoginFailureBox failure = LoginFailure(m.result, m.message.Str());
    // Result 9 asks a question; either answer leads back to the login dialog.
    QueueBox(kCaptionLoginFailed, failure.text, failure.style, After::kOpenLogin);
    return;
  }
  Log(1, "logged in as " + account_);
  // The password is stored only when the user asked to remember it; otherwise an empty string is
  // saved with the account.
  ports_.environment.SaveAccount(account_, remember_ ? password_ : std::string(), true);
  // The reply is kept until the end-of-login count, which CompleteLogin needs.
  pendingUser_ = m;
  ports_.ui.SetWaitText(kWaitLoading);
  Send(net::CatalogueListRequest{});
}

void LoginFlow::OnFileList(const net::CatalogueFileList& m) {
  if (m.count == 0) {
    Log(3, "the lobby server sent an empty catalogue file list");
    Leave();
    ports_.ui.CloseWaitBox();
    QueueBox(kCaptionNotice, kServerFault, kInfo, After::kOpenLogin);
    return;
  }
  // Only the first m.count entries are taken.
  files_.assign(m.files.begin(), m.files.begin() + m.count);
  FreeDownload();
  NextFile();
}

void LoginFlow::NextFile() {
  while (!files_.empty()) {
    const net::CatalogueFile& entry = files_.front();
    const int kind = entry.flags & net::CatalogueFile::kKindMask;
    // Only kinds 1 to 3 are handled; other kinds are dropped from the list.
    if (kind == 0 || kind > 3) {
      files_.pop_front();
      continue;
    }
    std::string local;
    if (!LocalName(entry.name.View(), &local)) {
      // One bad entry costs that file only, never the login.
      Log(3, "file list entry \"" + entry.name.Str() + "\" skipped: the name would leave the program folder");
      files_.pop_front();
      continue;
    }
    // Each flag is set, then cleared again when the CRC matches, so it stays true only for a file
    // that is fetched.
    if (kind == 1) mavogameChanged_ = true;
    if (kind == 2) gamelistChanged_ = true;
    if (ports_.environment.FileCrc32(local) == entry.crc) {
      if (kind == 1) mavogameChanged_ = false;
      if (kind == 2) gamelistChanged_ = false;
      files_.pop_front();
      continue;
    }
    net::CatalogueFileRequest request;
    request.id = entry.id;
    request.name.Set(entry.name.View());
    Log(1, "fetching " + local);
    // Chunk numbers of each file start at 1.
    nextChunk_ = 1;
    Send(request);
    // One file is in flight at a time; FinishFile calls NextFile for the next one.
    return;
  }
  // With the list exhausted, the end marker and download-done are sent; the answer to the latter
  // is the online counts.
  net::CatalogueFileRequest end;
  end.id = net::CatalogueFileRequest::kEnd;
  Send(end);
  Send(net::CatalogueDownloadDone{});
  ports_.ui.ForgetOnlineCounts();
}

void LoginFlow::OnFileChunk(const net::CatalogueFileChunk& m) {
  // A 10007 is in flight, for the front entry; a chunk of anything else is no answer to it.
  if (files_.empty() || !SameName(m.name.View(), files_.front().name.View())) {
    Log(3, "a chunk of \"" + m.name.Str() + "\", which was not asked for: ignored");
    return;
  }
  const net::CatalogueFile& entry = files_.front();
  const std::string of = " of \"" + entry.name.Str() + "\"";
  // A number above the count is ignored, a repeat is ignored and a gap is fatal: with nextChunk_
  // 3, chunk 2 is ignored and chunk 4 ends the download.
  if (m.chunkNumber > m.chunkCount) {
    Log(3, "chunk " + std::to_string(m.chunkNumber) + " of " + std::to_string(m.chunkCount) + of + " ignored");
    return;
  }
  if (m.chunkNumber < nextChunk_) {
    Log(3, "chunk " + std::to_string(m.chunkNumber) + of + " again: ignored");
    return;
  }
  if (m.chunkNumber > nextChunk_) {
    // The server sends each chunk once: what was skipped cannot come any more.
    DownloadError("chunk " + std::to_string(m.chunkNumber) + of + " without chunk " + std::to_string(nextChunk_));
    return;
  }
  if (m.chunkNumber == 1) {
    // kMaxFileSize is 64 << 20, that is 67,108,864 bytes.
    if (entry.size > kMaxFileSize) {
      DownloadError("\"" + entry.name.Str() + "\" announces " + std::to_string(entry.size) + " bytes");
      return;
    }
    try {
      download_.clear();
      download_.reserve(entry.size);
    } catch (const std::bad_alloc&) {
      FreeDownload();
      Log(3, "no memory for a download of " + std::to_string(entry.size) + " bytes");
      Leave();
      files_.clear();
      ports_.ui.CloseWaitBox();
      QueueBox(kCaptionNotice, kOutOfMemory, kInfo, After::kQuit);
      return;
    }
    downloading_ = true;
  }
  // The right side cannot go negative, because this check keeps download_ within entry.size: for a
  // 100-byte file holding 60, a 50-byte chunk exceeds the 40 left and is an error.
  if (m.length > entry.size - download_.size()) {
    DownloadError("chunk " + std::to_string(m.chunkNumber) + of + " goes past the announced " +
                  std::to_string(entry.size) + " bytes");
    return;
  }
  download_.insert(download_.end(), m.data.begin(), m.data.begin() + m.length);
  ++nextChunk_;
  // The last chunk finishes the file; FinishFile checks that the total matches the announced size.
  if (m.chunkNumber == m.chunkCount) FinishFile();
}

void LoginFlow::FinishFile() {
  // Taken by value, because the front entry is popped before NextFile runs.
  const net::CatalogueFile entry = files_.front();
  std::string local;
  LocalName(entry.name.View(), &local);  // checked before it was requested
  // A 100-byte file whose last chunk leaves 80 bytes held ends the download here.
  if (download_.size() != entry.size) {
    DownloadError("\"" + local + "\" ended after " + std::to_string(download_.size()) + " of " +
                  std::to_string(entry.size) + " bytes");
    return;
  }
  std::vector<uint8_t> plain;
  const std::vector<uint8_t>* data = &download_;
  if (entry.flags & net::CatalogueFile::kCompressed) {
    // Decoding is limited to kMaxFileSize bytes of output.
    if (!codec::LzariDecode(download_.data(), download_.size(), &plain, kMaxFileSize)) {
      DownloadError("\"" + local + "\" does not decompress");
      return;
    }
    data = &plain;
  }
  const WriteResult written = ports_.environment.WriteProgramFile(local, data->data(), data->size());
  if (written != WriteResult::kOk) {
    std::string shown = ports_.environment.ProgramDir() + local;
    // The box and log show the full path with backslashes.
    std::replace(shown.begin(), shown.end(), '/', '\\');
    Log(3, (written == WriteResult::kShortWrite ? "short write of " : "cannot create ") + shown);
    Leave();
    FreeDownload();
    files_.clear();
    ports_.ui.CloseWaitBox();
    QueueBox(kCaptionNotice, Format(written == WriteResult::kShortWrite ? kWriteFileFailed : kCreateFileFailed, shown),
             kInfo, After::kOpenLogin);
    return;
  }
  Log(1, "wrote " + local + " (" + std::to_string(data->size()) + " bytes)");
  // The entry is popped before NextFile, so NextFile looks at the next file.
  files_.pop_front();
  FreeDownload();
  NextFile();
}

void LoginFlow::DownloadError(const std::string& why) {
  Log(3, "download error: " + why);
  Leave();
  FreeDownload();
  files_.clear();
  ports_.ui.CloseWaitBox();
  QueueBox(kCaptionNotice, kNetworkBroken, kInfo, After::kOpenLogin);
}

void LoginFlow::OnOnlineCounts(const net::OnlineCounts& m) {
  // The end marker completes the login; every other count is stored for the UI.
  if (m.gameId == net::OnlineCounts::kEndOfLogin) {
    CompleteLogin();
    return;
  }
  ports_.ui.StoreOnlineCounts(m);
}

void LoginFlow::CompleteLogin() {
  // Without a successful login reply there is no user to build.
  if (!pendingUser_) {
    Log(3, "end of login before a successful login reply: ignored");
    return;
  }
  Leave();
  ports_.ui.SetCancelMode(kCancelNone);
  OwnUser user;
  user.reply = *pendingUser_;
  user.password = password_;
  user.ticket = pendingUser_->ticket;
  user.memberLevel = MemberLevel(pendingUser_->memberFlags);
  myUser_ = std::move(user);
  pendingUser_.reset();
  ClearCredentials();
  rememberedRoom_.reset();
  // A room is remembered only when both the last server and last game are above 0, and it is
  // always room 1.
  if (myUser_->reply.lastServer > 0 && myUser_->reply.lastGame > 0) {
    rememberedRoom_ = RoomTarget{static_cast<uint16_t>(myUser_->reply.lastServer),
                                 static_cast<uint16_t>(myUser_->reply.lastGame), 1};
  }
  currentArea_ = serverId_;
  files_.clear();
  FreeDownload();
  // 2 for a changed kind-1 file plus 1 for a changed kind-2 file: both changed give 3, neither
  // gives 0.
  const uintptr_t changed = (mavogameChanged_ ? 2u : 0u) + (gamelistChanged_ ? 1u : 0u);
  Log(1, "login complete");
  ports_.ui.PostMainMessage(kMsgReloadCatalogue, changed, 1);
}

void LoginFlow::OnServerMessageBox(const net::ServerMessageBox& m) {
  // A quitting box also ends any login and returns to the home page; the program quits after the
  // user closes it.
  if (m.quit) {
    ports_.ui.CloseWaitBox();
    Leave();
    ports_.ui.ShowHomePage();
    QueueBox(m.caption.Str(), m.text.Str(), m.style, After::kQuit);
    return;
  }
  QueueBox(m.caption.Str(), m.text.Str(), m.style, m.answer ? After::kAnswerServer : After::kNothing);
  // QueueBox has just appended this box and only posts a message, so these fields are set before
  // any call can show it.
  boxes_.back().requestId = m.requestId;
  boxes_.back().connection = mode_ == 1 ? serial_ : 0;
}

}  // namespace flow
