/*
 * Runs the lobby's side of a game server. This covers connecting, the step-checked handshake
 * (lobby version, cipher seeds, game version, ticket, room list, room request), life inside a
 * room, seat requests, game client launches, and a separate short-lived connection that only
 * fetches a server's room list. Socket events come in through OnConnect, OnClose, OnPacket, OnTick
 * and the OnBrowse handlers. Each handshake handler moves phase_ on and sends the next request
 * through Send, which records it on link_ so that a missing answer times out. Messages for the
 * user are queued on boxes_, whose second callback posts kMsgShowQueuedBoxes to the main window.
 */
#include "RoomFlow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "AccountNames.h"
#include "Dispatch.h"
#include "LinkMessages.h"
#include "LoginFlow.h"
#include "ServiceMessages.h"

namespace flow {

namespace {

// Captions of the queued boxes: the plain notice, the yes/no question and the room notice.
const char kCaption[] = "提示";
const char kCaptionQuestion[] = "提示信息";
const char kCaptionRoomNotice[] = "房间提示消息";

// Wait-box texts, set one after another as phase_ moves through the handshake.
const char kWaitConnecting[] = "正在和服务器建立连接,请稍候...";
const char kWaitVersion[] = "正在验证客户端版本信息,请稍候...";
const char kWaitUser[] = "正在验证用户信息,请稍候...";
const char kWaitRooms[] = "正在获取房间信息,请稍候...";
const char kWaitAnswer[] = "正在等待服务器应答,请稍候...";
const char kWaitPlayers[] = "正在获取玩家信息,请稍候...";

// Refusals chosen by RoomChangeRefusal when the own user's state ties him to the current room.
const char kBusyPlaying[] = "对不起,你正在游戏中,不能到另外的房间去!";
const char kBusyMatching[] = "对不起,你正在自动配对中,不能到另外的房间去!";
const char kBusyWatching[] = "对不起,你正在旁观别人,不能到另外的房间去!";
// Texts that hold "%s" take their one argument through Format below.
const char kNotInstalled[] = "你尚未安装该游戏 %s,是否现在就下载安装?";
const char kNoServer[] = "对不起,获取服务器地址失败,请重新登陆!";
const char kNoGame[] = "对不起,获取游戏信息失败,请重新登陆!";
const char kProxyFailed[] = "代理服务错误,无法建立连接!";
const char kConnectFailed[] = "连接服务器失败!";
const char kLobbyTooOld[] = "对不起,大厅版本过低,请升级";
const char kGameTooOld[] = "%s 已有新版本,您必须升级才能继续游戏.是否现在就下载升级版本?";
const char kServerOlder[] = "这个服务器的版本低于您客户端的版本,可能是这台服务器还没有及时更新,请换个服务器登录!";
const char kUnknownError[] = "未知的错误!";
const char kLoginAgain[] = "对不起,您需要重新登陆后再进入房间游戏,是否现在登陆?";
const char kServerFull[] = "对不起,该服务器已经人满为患,请换个服务器试试!";
const char kNoResources[] = "非常对不起,该服务器已经没有过多的资源了,请换个服务器试试!";
const char kBackendBusy[] = "对不起,后台网络忙,请稍候在试!";
const char kUnknownTicketError[] = "对不起,未知的错误!";
const char kMissingTables[] = "该游戏缺少桌子文件,你必须重新下载该游戏才能继续游戏,是否现在就去下载?";
const char kMissingNewTables[] = "该游戏缺少重要的桌子文件,你必须重新下载该游戏才能继续游戏,是否现在就去下载?";
const char kSevereError[] = "对不起,发生了严重的错误,请重新启动大厅试试!";
const char kReconnect[] = "连接被服务器断开,是否现在重连?";
const char kMatchDataFailed[] = "对不起,获取比赛数据失败!";

constexpr uint32_t kInfo = box::kIconInformation;
// Exit code posted after the severe-error box when the room view cannot be shown.
constexpr int kSevereErrorExitCode = 18;

// Replaces only the first "%s", and inserts the argument as it is, so a game name that itself
// holds "%s" is not expanded a second time.
std::string Format(const char* pattern, const std::string& arg) {
  std::string out(pattern);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

// Text for a non-zero room-entry result. Result 4, and any code not listed, falls to the
// unknown-error text.
std::string EnterRefusal(int result) {
  switch (result) {
    case 1: return "对不起，该游戏室已经客满，请稍后在试!";
    case 2: return "对不起,该个房间不存在了!";
    case 3: return "对不起,用户状态错误,进入房间失败!";
    case 5: return "对不起,你还在其他房间里面,请离开其他房间再来!";
    case 6: return "对不起,没有可用的房间!";
    case 7: return "对不起,还未到开放的时间!";
    case 8: return "您的分数或者银子不足!";
    default: return "对不起,进入房间失败,未知错误!";
  }
}

// Sends decode failures from net::HandleBody to the environment log at level 3, with the message's
// code and name. It lives only as long as one handler call.
class LogDrops final : public net::DecodeErrorLog {
 public:
  explicit LogDrops(RoomEnvironmentPort& environment) : environment_(environment) {}
  void Dropped(uint16_t code, const char* name, const std::string& why) override {
    environment_.Log(3, "room: message " + std::to_string(code) + " (" + name + ") dropped: " + why);
  }

 private:
  RoomEnvironmentPort& environment_;
};

// The game server's conversation up to the room: the version report, the ticket, the
// room list (records until its end), the room request. What follows in the room is
// accepted by the room phase itself.
net::LinkSequence GameSequence() {
  // Each step pairs a sent code with the codes that may answer it. The true flag on the room list
  // step lets RoomListEntry records repeat until the end record. The last list names codes
  // OnPacket lets through at any step without handling them.
  return net::LinkSequence({{net::GameVersionReport::kCode, {net::GameVersionResult::kCode}, false},
                            {net::LoginTicket::kCode, {net::TicketReply::kCode}, false},
                            {net::RoomListRequest::kCode, {net::RoomListEntry::kCode}, true},
                            {net::EnterRoom::kCode, {net::EnterRoomResult::kCode, net::EnterRoomModeResult::kCode}, false}},
                           {net::ServerMessageBox::kCode, net::ServerTime::kCode});
}

// A browsing connection asks for the room list only.
net::LinkSequence BrowseSequence() {
  // This list has no codes allowed at any step, so a browse connection takes nothing but room list
  // records in step.
  return net::LinkSequence({{net::RoomListRequest::kCode, {net::RoomListEntry::kCode}, true}}, {});
}

// Negative counts become 0 and counts above 65535 become 65535. For example 70000 gives 65535 and
// -1 gives 0.
uint16_t ClampCount(int64_t count) { return static_cast<uint16_t>(std::clamp<int64_t>(count, 0, 65535)); }

}  // namespace

// ---------------------------------------------------------------- pure helpers

uint8_t SeatOperationOf(SeatKind kind) {
  // Maps the UI's seat action to the operation byte of a SeatOperation record.
  switch (kind) {
    case SeatKind::kSitDown: return net::SeatOperation::kSitDown;
    case SeatKind::kStandUp: return net::SeatOperation::kStandUp;
    case SeatKind::kWatch: return net::SeatOperation::kWatch;
    case SeatKind::kReady: return net::SeatOperation::kReady;
  }
  // Reached only for a SeatKind value that no case names; 0 is then sent as the operation.
  return 0;
}

// Text for a refused seat request. Codes with no case (0 to 4, 18, 19 and anything above 24) give
// "", and OnSeatResult then shows no box.
std::string SeatResultText(int result) {
  switch (result) {
    case 5: return "对不起,您正在游戏中!";
    case 6: return "对不起,你正在旁观中!";
    case 7: return "对不起,有人IP地址相同,如果想继续和他们同桌游戏,请更改您的设置!";
    case 8: return "对不起,有人网速太慢,如果想继续和他们同桌游戏,请更改您的设置!";
    case 9: return "对不起,有人断线率太高,如果想继续和他们同桌游戏,请更改您的设置!";
    case 10: return "对不起,有人积分太低,如果想继续和他们同桌游戏,请更改您的设置!";
    case 11: return "对不起,有人银子太少,如果想继续和他们同桌游戏,请更改您的设置!";
    case 12: return "对不起,你的网速太慢,有人不愿意和您同桌!";
    case 13: return "对不起,你的断线率太高,有人不愿意和您同桌!";
    case 14: return "对不起,你积分太低,有人不愿意和您同桌!";
    case 15: return "对不起,你银子太少,有人不愿意和您同桌!";
    case 16: return "对不起,密码错误!";
    case 17: return "对不起,该座位被别人坐了!";
    case 20: return "对不起,有人积分不在您的分差范围内,如果想继续和他们游戏,请更改您的设置!";
    case 21: return "对不起,有人银子不在您的银差范围内,如果想继续和他们游戏,请更改您的设置!";
    case 22: return "对不起,您的积分不在别人的分差范围内,有人不愿意和您同桌!";
    case 23: return "对不起,您的银子不在别人的银差范围内,有人不愿意和您同桌!";
    case 24: return "对不起,您的IP地址与在坐的有人IP地址相同,有人不愿意和您同桌!";
    default: return std::string();
  }
}

// Formats the 16-byte ticket as a braced GUID. The first field is read from four little-endian
// bytes, the next two from two bytes each, and the last eight bytes are printed in order. For
// example, bytes 01 02 03 04 give "{04030201-". The 40-byte buffer holds the 38 characters and the
// NUL.
std::string TicketText(const net::Block<16>& ticket) {
  const uint8_t* b = ticket.bytes;
  const unsigned long first = static_cast<unsigned long>(b[0]) | static_cast<unsigned long>(b[1]) << 8 |
                              static_cast<unsigned long>(b[2]) << 16 | static_cast<unsigned long>(b[3]) << 24;
  const unsigned second = static_cast<unsigned>(b[4] | b[5] << 8);
  const unsigned third = static_cast<unsigned>(b[6] | b[7] << 8);
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", first, second, third, b[8],
                b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

bool IsPlainHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return host.front() != '-' && host.front() != '.';
}

// Prefixes are matched without regard to ASCII case and only the prefix is cut off. For example
// "DLGMSG hi" becomes a box with the text " hi". Text with neither prefix is kept whole as a
// browser page address.
RoomNotice ClassifyNotice(const std::string& notice) {
  auto startsWith = [&](const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (notice.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      const char c = notice[i];
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      if (lower != prefix[i]) return false;
    }
    return true;
  };
  if (notice.empty()) return {};
  if (startsWith("dlgmsg")) return {RoomNotice::kBox, notice.substr(6)};
  if (startsWith("dlgie")) return {RoomNotice::kDialogPage, notice.substr(5)};
  return {RoomNotice::kBrowserPage, notice};
}

// kAlwaysSet is set in every record. Each partner limit is copied only when its bit is set in
// useMask, and then its matching kUse flag is also set.
net::SeatingConditions BuildSeatingConditions(const settings::SeatRules& rules,
                                              const settings::PartnerLimits& limits) {
  net::SeatingConditions c;
  c.flags = net::SeatingConditions::kAlwaysSet;
  c.sameAddressRule = static_cast<uint32_t>(rules.refuseIp);
  c.SetMaxDisconnectRate(rules.notPlayEscape);
  c.minSpeed = static_cast<uint32_t>(rules.notPlaySpeed);
  using B = settings::PartnerLimits;
  if (limits.useMask & B::kLowJF) {
    c.flags |= net::SeatingConditions::kUseLowScore;
    c.lowScore = limits.lowJF;
  }
  if (limits.useMask & B::kIntervalJF) {
    c.flags |= net::SeatingConditions::kUseScoreInterval;
    c.scoreInterval = limits.intervalJF;
  }
  if (limits.useMask & B::kLowMoney) {
    c.flags |= net::SeatingConditions::kUseLowMoney;
    c.lowMoney = limits.lowMoney;
  }
  if (limits.useMask & B::kIntervalMoney) {
    c.flags |= net::SeatingConditions::kUseMoneyInterval;
    c.moneyInterval = limits.intervalMoney;
  }
  return c;
}

// ---------------------------------------------------------------- the machine

RoomFlow::RoomFlow(RoomPorts ports)
    : ports_(ports),
      boxes_([this](const std::string& caption, const std::string& text,
                    uint32_t style) { return ports_.ui.ShowMessageBox(caption, text, style); },
             [this] { ports_.ui.PostMainMessage(kMsgShowQueuedBoxes, 0, 0); }),
      link_(GameSequence()),
      browseLink_(BrowseSequence()) {}

// Every log line of this flow gets the "room: " prefix.
void RoomFlow::Log(int level, const std::string& text) { ports_.environment.Log(level, "room: " + text); }

template <typename T>
void RoomFlow::Send(const T& record) {
  // Without a connection the record is dropped silently and link_ is not told, so no answer is
  // awaited.
  Connection* link = Link();
  if (!link) return;
  SendRecord(*link, record);
  // Recording the code and the time tells link_ which answer to expect and since when, which
  // OnTick's TimedOut check relies on.
  link_.Sent(T::kCode, Now());
}

void RoomFlow::Info(const std::string& text, std::function<void(int)> then) {
  boxes_.Queue(kCaption, text, box::kOk | kInfo, std::move(then));
}

// Only Yes runs the callback; No, or closing the box, does nothing.
void RoomFlow::Ask(const std::string& text, std::function<void()> yes) {
  boxes_.Queue(kCaption, text, box::kYesNo | box::kIconQuestion, [yes = std::move(yes)](int button) {
    if (button == box::kAnswerYes) yes();
  });
}

// The installer name comes from the game's folder name, so inter "Chess" gives "-i
// SetupChess.exe". The flag passed here is false, unlike the lobby update in OnVersionResult,
// which passes true.
void RoomFlow::OfferUpdate(const std::string& text, const std::string& inter) {
  Ask(text, [this, inter] { ports_.ui.StartUpdater("-i Setup" + inter + ".exe", false); });
}

// 0 outside a room, or while the own user is not listed yet.
int RoomFlow::OwnState() const {
  if (!Entered()) return 0;
  const RoomUser* own = state_.Find(RoomState::kOwnLocalId);
  return own ? own->info.state : 0;
}

// An empty result means the change is allowed. Only playing, matching and watching block it.
std::string RoomFlow::RoomChangeRefusal() const {
  if (!Entered()) return std::string();
  switch (OwnState()) {
    case kStatePlaying: return kBusyPlaying;
    case kStateMatching: return kBusyMatching;
    case kStateWatching: return kBusyWatching;
    default: return std::string();
  }
}

// A plug-in game needs both a non-zero appPlus and a plug-in the tables port has loaded.
bool RoomFlow::PluginGame(uint16_t gameId) const {
  std::optional<RoomGame> game = ports_.environment.Game(gameId);
  return game && game->appPlus != 0 && ports_.tables.PluginLoaded(gameId);
}

net::RoomRecord* RoomFlow::CurrentRoom() {
  const catalogue::Location& at = Current();
  // The pointer refers to the record the rooms port holds, so writes through it change the stored
  // room list.
  return const_cast<net::RoomRecord*>(ports_.rooms.Find(at.gameId, at.serverId, at.roomNumber));
}

// Does nothing when there is no current room record. Otherwise the count is clamped to 0–65535 and
// the UI is told about the changed record.
void RoomFlow::SetRoomCount(int64_t count) {
  net::RoomRecord* room = CurrentRoom();
  if (!room) return;
  room->playerCount = ClampCount(count);
  const catalogue::Location& at = Current();
  ports_.ui.RoomRecordChanged(at.gameId, at.serverId, *room);
}

// ---------------------------------------------------------------- requests

void RoomFlow::RequestRoom(uint16_t serverId, uint16_t gameId, uint16_t roomNumber) {
  // In a room, the move is refused when the own user is missing or busy. Outside a room only the
  // game checks below apply.
  if (Entered()) {
    if (!state_.Find(RoomState::kOwnLocalId)) return;
    const std::string refusal = RoomChangeRefusal();
    if (!refusal.empty()) {
      Info(refusal);
      return;
    }
  }
  std::optional<RoomGame> game = ports_.environment.Game(gameId);
  if (!game) {
    Log(1, "room " + std::to_string(roomNumber) + " of unknown game " + std::to_string(gameId) + " not entered");
    return;
  }
  // A game that is not installed is offered for download instead of being entered. Without a
  // folder name there is no installer to offer, so the request is only logged.
  if (!ports_.environment.InstalledVersion(gameId)) {
    if (game->inter.empty()) {
      Log(1, "game " + std::to_string(gameId) + " has no folder name: it cannot be installed");
      return;
    }
    OfferUpdate(Format(kNotInstalled, game->name), game->inter);
    return;
  }
  // pending_ is set before any connecting, so Destination, and the room request after the room
  // list, use this target.
  pending_ = Target{serverId, gameId, roomNumber};
  const catalogue::Location& at = Current();
  // For the same game and server while in a room, the connection is reused and only EnterRoom is
  // sent. Its answer still reaches HandleInStep, because OnPacket routes enter results through the
  // step check even when entered.
  if (mode_ == kMode && Entered() && at.gameId == gameId && at.serverId == serverId) {
    Log(1, "asking for room " + std::to_string(roomNumber) + " on the same server");
    net::EnterRoom enter;
    enter.roomNumber = roomNumber;
    Send(enter);
    ports_.ui.ShowWaitBox(kWaitAnswer);
    // Cancelling this wait only closes the box; the current room stays.
    ports_.ui.SetCancelMode(kCancelCloseBox);
    return;
  }
  // On another server, the old connection and room go before the new connection starts.
  if (mode_ == kMode) {
    ports_.connections.CloseMainConnection();
    LeaveRoom();
    ports_.ui.ShowHomePage();
  }
  ConnectToGameServer();
}

// pending_ wins. Otherwise the last room left is used, which is how the reconnect offered by
// OnClose returns to the same room after LeaveRoom has saved it in last_.
RoomFlow::Target RoomFlow::Destination() const {
  if (pending_) return *pending_;
  return Target{last_.serverId, last_.gameId, last_.roomNumber};
}

void RoomFlow::ConnectToGameServer() {
  const Target to = Destination();
  // Keeping the target in pending_ holds it across the asynchronous connect, until OnEnterResult
  // resets it.
  pending_ = to;
  std::optional<RoomServer> server = ports_.environment.Server(to.serverId);
  // A server with no record, or with an address IsPlainHost refuses, gets the same box. Only the
  // second case is logged.
  if (!server || !IsPlainHost(server->ip)) {
    if (server) Log(3, "server " + std::to_string(to.serverId) + " has an unusable address");
    Info(kNoServer);
    return;
  }
  std::optional<RoomGame> game = ports_.environment.Game(to.gameId);
  if (!game || game->inter.empty()) {
    Info(kNoGame);
    return;
  }
  ports_.ui.ShowWaitBox(kWaitConnecting);
  ports_.ui.SetCancelMode(kCancelHomePage);
  std::unique_ptr<Connection> connection = ports_.connections.NewConnection();
  if (!connection || !connection->Create()) {
    const int error = connection ? connection->LastError() : 0;
    Log(3, "cannot create a socket (error " + std::to_string(error) + ")");
    ports_.ui.CloseWaitBox();
    // Error 1 is shown as a proxy failure and any other code as a plain connection failure. The
    // same rule is used at every connect failure.
    Info(error == 1 ? kProxyFailed : kConnectFailed);
    return;
  }
  Log(1, "connecting to game " + std::to_string(to.gameId) + " on server " + std::to_string(to.serverId) + " (" +
             server->ip + ":" + std::to_string(game->port) + ")");
  // The flow's state is set before Connect, because a connection that completes at once runs
  // OnConnect from inside Connect, and that handler only acts when mode_ is kMode and phase_ is
  // kConnecting.
  connectedTo_ = to;
  // connecting_ points at the socket only while Connect runs, the window in which the slot does
  // not own it yet.
  connecting_ = connection.get();
  mode_ = kMode;
  phase_ = Phase::kConnecting;
  inRoom_ = false;
  link_.Connecting(Now());
  const bool pending = connection->Connect(server->ip, game->port);
  connecting_ = nullptr;
  // A connect that fails at once undoes the state set above.
  if (!pending) {
    Log(1, "connecting failed at once (error " + std::to_string(connection->LastError()) + ")");
    const int error = connection->LastError();
    mode_ = 0;
    phase_ = Phase::kNone;
    link_.Ended();
    ports_.ui.CloseWaitBox();
    Info(error == 1 ? kProxyFailed : kConnectFailed);
    return;
  }
  // A connection made at once has already been answered from inside Connect; the slot
  // takes it over either way.
  if (mode_ == kMode) ports_.connections.RegisterMainConnection(std::move(connection));
}

// Ends the main connection and, once a room was entered, the room too; otherwise it only resets
// the phase. Any further UI is left to the caller.
void RoomFlow::Drop() {
  if (mode_ == kMode) ports_.connections.CloseMainConnection();
  mode_ = 0;
  link_.Ended();
  if (Entered()) {
    LeaveRoom();
  } else {
    phase_ = Phase::kNone;
  }
}

void RoomFlow::LeaveRoom() {
  // Closes only when this flow owns the main connection and one exists, so LeaveRoom is safe to
  // call after the connection has already gone.
  if (mode_ == kMode && ports_.connections.MainConnection()) ports_.connections.CloseMainConnection();
  const bool wasEntered = Entered();
  mode_ = 0;
  phase_ = Phase::kNone;
  link_.Ended();
  const catalogue::Location& at = Current();
  // An all-zero location means no room, so last_ keeps the previously left room for Destination.
  if (at.gameId != 0 || at.serverId != 0 || at.roomNumber != 0) last_ = at;
  // Everything tied to the room is reset, so the next entry starts from empty tables, no pending
  // seat request and no plug-in.
  ports_.rooms.SetCurrent({});
  state_.Clear();
  inRoom_ = false;
  listing_ = false;
  seatPending_ = false;
  roomMode_ = 0;
  offeredGames_.clear();
  pluginRoom_ = false;
  ports_.tables.ReleaseStyles();
  if (wasEntered) Log(1, "left the room");
  ports_.ui.RoomLeft();
  // The bank button is usable again, since outside a room the user cannot be playing.
  ports_.ui.SetBankButton(BankButton::kUsable);
  ports_.ui.RefreshCounts();
}

// ---------------------------------------------------------------- the main connection

void RoomFlow::OnConnect(int result) {
  // Connect results that come late, twice, or after a drop are ignored.
  if (mode_ != kMode || phase_ != Phase::kConnecting) return;
  if (result != 0) {
    Log(1, "connecting to the game server failed (error " + std::to_string(result) + ")");
    ports_.connections.CloseMainConnection();
    mode_ = 0;
    phase_ = Phase::kNone;
    link_.Ended();
    ports_.ui.CloseWaitBox();
    ports_.ui.ShowHomePage();
    Info(result == 1 ? kProxyFailed : kConnectFailed);
    return;
  }
  // The handshake opens with VersionCheck, which VersionResult answers.
  phase_ = Phase::kLinking;
  ports_.ui.SetWaitText(kWaitVersion);
  Send(net::VersionCheck{});
}

void RoomFlow::OnClose(int error) {
  // A close while this flow does not own the main connection is ignored.
  if (mode_ != kMode) return;
  Log(1, "the game server closed the connection (error " + std::to_string(error) + ")");
  ports_.connections.CloseMainConnection();
  mode_ = 0;
  link_.Ended();
  ports_.ui.SetCancelMode(kCancelNone);
  ports_.ui.CloseWaitBox();
  // LeaveRoom saves the room in last_, so a Yes in the box below reconnects to it through
  // Destination.
  LeaveRoom();
  // Nothing reconnects without the user's Yes, so a server that keeps dropping the
  // lobby cannot make it loop.
  boxes_.Queue(kCaption, kReconnect, box::kYesNo | box::kIconQuestion, [this](int button) {
    if (mode_ == kMode) return;  // the user went somewhere else meanwhile
    if (button == box::kAnswerYes) {
      ConnectToGameServer();
    } else {
      ports_.ui.ShowHomePage();
    }
  });
}

void RoomFlow::OnTick() {
  const int64_t now = Now();
  // A step whose answer does not come in time is handled exactly like the server closing the
  // connection, including the reconnect question.
  if (mode_ == kMode && link_.TimedOut(now)) {
    Log(1, "no answer from the game server in " + std::to_string(net::LinkSequence::kStepTimeoutMs / 1000) +
               " s (awaiting " + link_.Awaited() + "): handled as a lost connection");
    OnClose(0);
  }
  // A browse whose list does not arrive in time is treated as failed and its room records are
  // removed.
  if (browse_ && browseLink_.TimedOut(now)) {
    Log(1, "browsing the rooms of game " + std::to_string(browsing_.gameId) + " on server " +
               std::to_string(browsing_.serverId) + " gave no answer");
    BrowseFailed();
  }
}

void RoomFlow::OnHeartbeat() {
  // Heartbeats start only once the first user list is complete. They go through SendRecord rather
  // than Send, so link_ awaits no answer to them.
  if (!inRoom_ || mode_ != kMode) return;
  Connection* link = Link();
  if (link) SendRecord(*link, net::Heartbeat{});
}

// kCancelNone leaves the wait box open. Every other mode closes it, and the home-page and relogin
// modes also drop the connection first.
void RoomFlow::OnWaitBoxCancel(CancelMode mode) {
  switch (mode) {
    case kCancelNone:
      return;
    case kCancelCloseBox:
      break;
    case kCancelHomePage:
    case kCancelRelogin:
      Log(1, "entering the room cancelled");
      Drop();
      ports_.ui.ShowHomePage();
      break;
  }
  ports_.ui.CloseWaitBox();
}

// Decodes a body as T; a body that does not decode is logged and dropped.
#define ROOM_HANDLE(T, call)                                                          \
  net::HandleBody<T>(body, length, &drops, [&](const T& m) { call; })

void RoomFlow::OnPacket(uint16_t code, const uint8_t* body, size_t length) {
  if (mode_ != kMode) return;
  // Once entered, everything except enter results goes to the room handlers without the step
  // check. Enter results still go through it, because a room change on the same connection answers
  // with them.
  if (Entered() && code != net::EnterRoomResult::kCode && code != net::EnterRoomModeResult::kCode) {
    HandleInRoom(code, body, length);
    return;
  }
  const net::LinkSequence::Verdict verdict = link_.Check(code);
  // Codes allowed at any step are the login handlers' business, so this flow leaves them alone.
  if (verdict == net::LinkSequence::Verdict::kAnytime) return;  // the login's handlers show these
  if (verdict != net::LinkSequence::Verdict::kInStep) {
    Log(1, "message " + std::to_string(code) + " out of step (awaiting " + link_.Awaited() + "): ignored");
    return;
  }
  HandleInStep(code, body, length);
}

void RoomFlow::HandleInStep(uint16_t code, const uint8_t* body, size_t length) {
  LogDrops drops(ports_.environment);
  // Accepted runs only after the body has decoded, so a malformed answer leaves the step waiting
  // until it times out.
  auto accept = [&] { link_.Accepted(code, Now()); };
  switch (code) {
    case net::VersionResult::kCode:
      ROOM_HANDLE(net::VersionResult, accept(); OnVersionResult(m));
      break;
    case net::CipherParameters::kCode:
      ROOM_HANDLE(net::CipherParameters, accept(); OnCipherParameters(m));
      break;
    case net::GameVersionResult::kCode:
      ROOM_HANDLE(net::GameVersionResult, accept(); OnGameVersion(m));
      break;
    case net::TicketReply::kCode:
      ROOM_HANDLE(net::TicketReply, accept(); OnTicketReply(m));
      break;
    case net::RoomListEntry::kCode:
      ROOM_HANDLE(net::RoomListEntry, accept(); OnRoomList(m));
      break;
    case net::EnterRoomResult::kCode:
      // The plain result carries no room mode and no offered games; OnEnterResult tells the two
      // kinds apart by the empty roomMode.
      ROOM_HANDLE(net::EnterRoomResult, accept();
                  OnEnterResult(m.result, m.keepConnection, m.roomNumber, std::nullopt, std::string(), body, length));
      break;
    case net::EnterRoomModeResult::kCode:
      ROOM_HANDLE(net::EnterRoomModeResult, accept(); OnEnterResult(m.result, m.keepConnection, m.roomNumber,
                                                                   m.roomMode, m.offeredGames.Str(), body, length));
      break;
    default:
      break;
  }
}

void RoomFlow::HandleInRoom(uint16_t code, const uint8_t* body, size_t length) {
  LogDrops drops(ports_.environment);
  switch (code) {
    case net::UserListTransfer::kCode: ROOM_HANDLE(net::UserListTransfer, OnUserListTransfer(m)); return;
    case net::UserBatch::kCode:
      // Each user is applied, up to the record's kMaxUsers. Outside a list transfer the room count
      // grows by the full m.count, for example 40 + 3 gives 43.
      ROOM_HANDLE(net::UserBatch, {
        for (size_t i = 0; i < m.count && i < net::UserBatch::kMaxUsers; ++i) OnUser(m.users[i], true);
        if (!listing_) SetRoomCount(int64_t{CurrentRoom() ? CurrentRoom()->playerCount : 0} + m.count);
      });
      return;
    case net::SingleUser::kCode:
      ROOM_HANDLE(net::SingleUser, {
        OnUser(m, false);
        if (!listing_) SetRoomCount(int64_t{CurrentRoom() ? CurrentRoom()->playerCount : 0} + 1);
      });
      return;
    case net::UserStateChange::kCode: ROOM_HANDLE(net::UserStateChange, OnUserState(m)); return;
    case net::UserScoreUpdate::kCode: ROOM_HANDLE(net::UserScoreUpdate, OnUserScore(m, body, length)); return;
    case net::RoomPlayerCount::kCode: ROOM_HANDLE(net::RoomPlayerCount, OnRoomCount(m)); return;
    case net::TableKindAndLock::kCode: ROOM_HANDLE(net::TableKindAndLock, OnTableLock(m, body, length)); return;
    case net::TableInformation::kCode: ROOM_HANDLE(net::TableInformation, OnTableInformation(m, body, length)); return;
    case net::NetworkSpeed::kCode: ROOM_HANDLE(net::NetworkSpeedToClient, OnNetworkSpeed(m)); return;
    case net::TableInvitation::kCode: ROOM_HANDLE(net::TableInvitationToClient, OnInvitation(m)); return;
    // A seat result is taken only while a request is pending. OnSeatResult clears the flag.
    case net::SeatResult::kCode:
      if (!seatPending_) {
        Log(1, "seat result without a seat request: ignored");
        return;
      }
      ROOM_HANDLE(net::SeatResult, OnSeatResult(m));
      return;
    case net::LaunchGame::kCode: ROOM_HANDLE(net::LaunchGame, OnLaunch(m)); return;
    case net::LaunchMatchedGame::kCode: ROOM_HANDLE(net::LaunchMatchedGame, OnMatchedLaunch(m)); return;
    case net::MatchData::kCode: ROOM_HANDLE(net::MatchData, OnMatchData(m)); return;
    case net::AutoMatch::kCode:
      ROOM_HANDLE(net::AutoMatchToClient, {
        // Only the end notice comes this way, and only a matching room has it.
        if (m.action == 0 && roomMode_ == 2) {
          ports_.ui.AutoMatchEnded(m.gameId);
        } else {
          Log(1, "automatic matching message with action " + std::to_string(m.action) + " in room mode " +
                     std::to_string(roomMode_) + ": ignored");
        }
      });
      return;
    case net::OnlineCounts::kCode: ROOM_HANDLE(net::OnlineCounts, OnOnlineCounts(m)); return;
    case net::ChatMessage::kCode: ROOM_HANDLE(net::ChatMessageToClient, OnChat(m)); return;
    // Room records keep arriving while in a room and update the list. Only an applied end record
    // triggers a recount of the server.
    case net::RoomListEntry::kCode:
      ROOM_HANDLE(net::RoomListEntry, {
        if (ApplyRoomRecord(m, connectedTo_.serverId, connectedTo_.gameId) &&
            m.operation == net::RoomListEntry::kEndOfList) {
          ports_.ui.RecountServer(connectedTo_.gameId, connectedTo_.serverId);
        }
      });
      return;
    case net::ServerMessageBox::kCode:
    case net::ServerTime::kCode:
      return;  // the login's handlers show these in every mode
    default:
      Log(1, "message " + std::to_string(code) + " is not a room message: ignored");
      return;
  }
}

// ---------------------------------------------------------------- entering

void RoomFlow::OnVersionResult(const net::VersionResult& m) {
  // Result 1 is the only acceptance. The socket's cipher is enabled and CipherStart is sent. Any
  // other value drops the connection and offers the lobby update.
  if (m.result == 1) {
    Connection* link = Link();
    if (!link) return;
    link->EnableCipher();
    Send(net::CipherStart{});
    return;
  }
  Log(1, "the game server refused the lobby's version with " + std::to_string(m.result));
  Drop();
  ports_.ui.CloseWaitBox();
  // The updater starts whichever button closes the box.
  Info(kLobbyTooOld, [this](int) { ports_.ui.StartUpdater("-i SetupQorvix.exe", true); });
}

void RoomFlow::OnCipherParameters(const net::CipherParameters& m) {
  Connection* link = Link();
  if (!link) return;
  // The three seeds go to the socket before the game version report is sent.
  const std::array<uint32_t, 3> seeds = m.Seeds();
  link->SetCipherSeeds(seeds[0], seeds[1], seeds[2]);
  phase_ = Phase::kVersion;
  net::GameVersionReport report;
  // A game that is not installed reports version 0.
  report.version = ports_.environment.InstalledVersion(connectedTo_.gameId).value_or(0);
  Send(report);
}

void RoomFlow::OnGameVersion(const net::GameVersionResult& m) {
  // Results 0 and 1 both go on to the ticket step.
  if (m.result == 0 || m.result == 1) {
    OwnUser* me = ports_.environment.MyUser();
    // Without the own user there is no ticket to present, so the attempt is dropped and no box is
    // shown.
    if (!me) {
      Log(3, "no login ticket: not logged in");
      Drop();
      ports_.ui.CloseWaitBox();
      return;
    }
    phase_ = Phase::kTicket;
    ports_.ui.SetWaitText(kWaitUser);
    net::LoginTicket ticket;
    ticket.ticket = me->ticket;
    Send(ticket);
    return;
  }
  Log(1, "the game server answered the version report with " + std::to_string(m.result));
  Drop();
  ports_.ui.CloseWaitBox();
  std::optional<RoomGame> game = ports_.environment.Game(connectedTo_.gameId);
  // Result 2 offers the game update, and 3 says the server is older. Anything else, including 2
  // for a game the environment no longer knows, shows the unknown error.
  if (m.result == 2 && game) {
    OfferUpdate(Format(kGameTooOld, game->name), game->inter);
  } else if (m.result == 3) {
    Info(kServerOlder);
  } else {
    Info(kUnknownError);
  }
}

void RoomFlow::OnTicketReply(const net::TicketReply& m) {
  // From the ticket reply on, cancelling the wait box only closes it.
  ports_.ui.SetCancelMode(kCancelCloseBox);
  if (m.result != 0) {
    Log(1, "the game server refused the ticket with " + std::to_string(m.result));
    ports_.ui.CloseWaitBox();
    Drop();
    // Result 2 asks whether to log in again and posts kMsgOpenLogin on Yes. Result 1 shows the
    // message text the server sent.
    switch (m.result) {
      case 2:
        boxes_.Queue(kCaptionQuestion, kLoginAgain, box::kYesNo | box::kIconQuestion, [this](int button) {
          if (button == box::kAnswerYes) ports_.ui.PostMainMessage(kMsgOpenLogin, 0, 0);
        });
        break;
      case 3: Info(kServerFull); break;
      case 4: Info(kNoResources); break;
      case 11: Info(kBackendBusy); break;
      case 1: Info(m.message.Str()); break;
      default: Info(kUnknownTicketError); break;
    }
    return;
  }
  // The reply refreshes the stored ticket and membership. TicketText later formats this ticket
  // into the game client's command line.
  if (OwnUser* me = ports_.environment.MyUser()) {
    me->ticket = m.ticket;
    me->reply.memberFlags = m.memberFlags;
    me->memberLevel = MemberLevel(m.memberFlags);
    me->reply.valueQ = m.valueQ;
  }
  std::optional<RoomGame> game = ports_.environment.Game(connectedTo_.gameId);
  // For such a game the location gets room number 0, phase_ stays at kTicket, and no room list or
  // room request follows.
  if (game && game->sitnumber == -1) {
    // A game without rooms: the server is the place.
    Log(1, "game " + std::to_string(connectedTo_.gameId) + " has no room list");
    pending_.reset();
    ports_.rooms.SetCurrent({connectedTo_.gameId, connectedTo_.serverId, 0});
    ports_.ui.CloseWaitBox();
    return;
  }
  phase_ = Phase::kRoomList;
  ports_.ui.SetWaitText(kWaitRooms);
  Send(net::RoomListRequest{});
}

// Returns true when the record belongs to this connection's game and server and was applied or was
// an end record. Returns false when it was ignored or dropped.
bool RoomFlow::ApplyRoomRecord(const net::RoomListEntry& m, uint16_t serverId, uint16_t gameId) {
  // The end of the list names no room: one end record closes the list of every server
  // of the game that one game server plays.
  const bool end = m.operation == net::RoomListEntry::kEndOfList;
  // For example, an end record for the right game with another server id is accepted, while an add
  // record for another server is not.
  if (m.gameId != gameId || (!end && m.serverId != serverId)) {
    Log(1, "room record for game " + std::to_string(m.gameId) + " on server " + std::to_string(m.serverId) +
               " on a connection for game " + std::to_string(gameId) + " on server " + std::to_string(serverId) +
               ": ignored");
    return false;
  }
  switch (m.operation) {
    case net::RoomListEntry::kAddOrUpdate:
      // A room with more tables than RoomState holds is never stored. Entering it then finds no
      // record and fails, so state_.Reset never sees such a count.
      if (m.room.tableCount > RoomState::kMaxTables) {
        Log(3, "room " + std::to_string(m.room.roomNumber) + " has " + std::to_string(m.room.tableCount) +
                   " tables: record dropped");
        return false;
      }
      // The record goes to the rooms port before the UI is told, so the UI reads the new state.
      ports_.rooms.Put(gameId, serverId, m.room);
      ports_.ui.RoomRecordChanged(gameId, serverId, m.room);
      return true;
    case net::RoomListEntry::kRemove:
      ports_.rooms.Remove(gameId, serverId, m.room.roomNumber);
      ports_.ui.RoomRecordRemoved(gameId, serverId, m.room.roomNumber);
      return true;
    case net::RoomListEntry::kEndOfList:
      return true;
    default:
      Log(1, "room list operation " + std::to_string(m.operation) + ": ignored");
      return false;
  }
}

// Only the end record moves the handshake on: it triggers the recount and the request for
// Destination's room.
void RoomFlow::OnRoomList(const net::RoomListEntry& m) {
  if (!ApplyRoomRecord(m, connectedTo_.serverId, connectedTo_.gameId)) return;
  if (m.operation != net::RoomListEntry::kEndOfList) return;
  ports_.ui.RecountServer(connectedTo_.gameId, connectedTo_.serverId);
  phase_ = Phase::kEntering;
  net::EnterRoom enter;
  enter.roomNumber = Destination().roomNumber;
  Send(enter);
}

void RoomFlow::EntryFailed() {
  // The connection goes first, so that nothing more arrives for a room not shown.
  ports_.connections.CloseMainConnection();
  mode_ = 0;
  // LeaveRoom then finds mode_ already 0 and does not close a second time.
  link_.Ended();
  LeaveRoom();
  ports_.ui.CloseWaitBox();
  ports_.ui.ShowHomePage();
}

void RoomFlow::OnEnterResult(uint8_t result, uint8_t keepConnection, uint16_t roomNumber,
                             std::optional<uint8_t> roomMode, const std::string& offered, const uint8_t* body,
                             size_t length) {
  // Destination is read before pending_ is reset below; it is used for the log line.
  const Target target = Destination();
  if (result != 0) {
    Log(1, "entering room " + std::to_string(roomNumber) + " refused with " + std::to_string(result));
    ports_.ui.CloseWaitBox();
    // keepConnection lets the server refuse a room but keep the link. On a room change within the
    // same server, the old room then stays shown and entered.
    if (!keepConnection) {
      ports_.connections.CloseMainConnection();
      mode_ = 0;
      link_.Ended();
      if (Entered()) {
        LeaveRoom();
      } else {
        phase_ = Phase::kNone;
      }
    }
    Info(EnterRefusal(result));
    return;
  }
  ports_.ui.SetCancelMode(kCancelCloseBox);
  // The room must already be known from the list. The record is copied to a local value before the
  // calls that follow.
  const net::RoomRecord* found = ports_.rooms.Find(connectedTo_.gameId, connectedTo_.serverId, roomNumber);
  std::optional<RoomGame> game = ports_.environment.Game(connectedTo_.gameId);
  if (!found || !game) {
    Log(3, "entered room " + std::to_string(roomNumber) + " has no room record");
    EntryFailed();
    return;
  }
  const net::RoomRecord room = *found;
  if (Entered()) {
    // A room change on the same server: the old room goes, the connection stays.
    const catalogue::Location& at = Current();
    last_ = at;
    ports_.tables.ReleaseStyles();
  }
  room::TableStyleRequest style;
  style.gameId = game->id;
  style.number = room.tableKind;
  style.inter = game->inter;
  style.appPlus = game->appPlus;
  style.sitnumber = game->sitnumber;
  // Without the room's table style the entry is undone and the game update is offered.
  if (!ports_.tables.LoadStyle(style)) {
    EntryFailed();
    OfferUpdate(kMissingTables, game->inter);
    return;
  }
  phase_ = Phase::kEntered;
  inRoom_ = false;
  listing_ = false;
  seatPending_ = false;
  // Match columns are shown only for room mode 1 when bit 0 of the member flags is clear. For
  // example flags 0x3 hide them, and no own user counts as flags 0.
  const bool matchColumns =
      roomMode && *roomMode == 1 && !((ports_.environment.MyUser() ? ports_.environment.MyUser()->reply.memberFlags : 0) & 1);
  pending_.reset();
  ports_.rooms.SetCurrent({connectedTo_.gameId, connectedTo_.serverId, roomNumber});
  // Tables are sized from the room record, with each table's seat count taken from the loaded
  // style.
  state_.Reset(room.tableCount, room.tableKind, game->id, ports_.tables.SeatCount(game->id, room.tableKind));
  // If the room view cannot be shown, the connection is kept, and the severe-error box quits the
  // program with code 18 once it closes.
  if (!ports_.ui.ShowRoom(matchColumns)) {
    Log(3, "the room view could not be shown");
    boxes_.Queue(kCaption, kSevereError, box::kOk | kInfo,
                 [this](int) { ports_.ui.PostQuit(kSevereErrorExitCode); });
    return;
  }
  ports_.environment.WriteLastRoom(game->inter, connectedTo_.serverId, roomNumber);
  // roomMode_ is 0 for the plain result. Offered games are kept only for mode 2, the only mode
  // that shows the automatic matching button.
  roomMode_ = roomMode.value_or(0);
  offeredGames_ = roomMode_ == 2 ? offered : std::string();
  ports_.ui.SetAutoMatchButton(roomMode_ == 2);
  if (roomMode) ports_.ui.AutoMatchRoomEntered(offeredGames_);
  ports_.ui.MarkCurrentRoom();
  Log(1, "entered room " + std::to_string(roomNumber) + " of game " + std::to_string(target.gameId) + " on server " +
             std::to_string(target.serverId));
  pluginRoom_ = PluginGame(game->id);
  // The plug-in gets the raw enter result only for the plain result code in a plug-in room.
  if (!roomMode && pluginRoom_) ports_.tables.NotifyMessage(game->id, net::EnterRoomResult::kCode, body, length);
}

void RoomFlow::OnUserListTransfer(const net::UserListTransfer& m) {
  // Phase 0 starts a list, and its total is capped at kMaxUsers for the progress bar. Any other
  // phase ends a list that was started.
  if (m.phase == 0) {
    // Only lists sent as UserBatch or SingleUser records are followed.
    if (m.listCode != net::UserBatch::kCode && m.listCode != net::SingleUser::kCode) {
      Log(1, "user list of message " + std::to_string(m.listCode) + ": ignored");
      return;
    }
    listing_ = true;
    listTotal_ = std::min<uint32_t>(m.total, RoomState::kMaxUsers);
    listDone_ = 0;
    ports_.ui.ShowWaitBox(kWaitPlayers);
    ports_.ui.SetWaitProgress(0, listTotal_);
    return;
  }
  if (!listing_) {
    Log(1, "end of a user list that did not begin: ignored");
    return;
  }
  listing_ = false;
  ports_.ui.SetWaitProgress(0, 0);
  ports_.ui.CloseWaitBox();
  ports_.ui.UserListComplete();
  // The first completed list marks the room as joined. Seating conditions are sent, the count is
  // taken from state_, and the room notice is shown. Later lists skip the notice.
  const bool first = !inRoom_;
  inRoom_ = true;
  SendSeatingConditions();
  SetRoomCount(static_cast<int64_t>(state_.UserCount()));
  ports_.ui.RefreshCounts();
  if (first) {
    if (const net::RoomRecord* room = CurrentRoom()) ShowNotice(room->notice.Str());
  }
}

void RoomFlow::ShowNotice(const std::string& text) {
  const RoomNotice notice = ClassifyNotice(text);
  switch (notice.kind) {
    case RoomNotice::kNone:
      return;
    case RoomNotice::kBox:
      boxes_.Queue(kCaptionRoomNotice, notice.text, box::kOk | box::kIconExclamation);
      return;
    case RoomNotice::kDialogPage:
    case RoomNotice::kBrowserPage: {
      const bool embedded = notice.kind == RoomNotice::kDialogPage;
      // A page opens as a queued step, so it follows any box already waiting in boxes_.
      boxes_.QueueStep([this, address = notice.text, embedded] { ports_.ui.OpenNoticePage(address, embedded); });
      return;
    }
  }
}

void RoomFlow::SendSeatingConditions() {
  std::optional<RoomGame> game = ports_.environment.Game(Current().gameId);
  // A game the environment does not know sends default partner limits.
  const settings::PartnerLimits limits =
      game ? ports_.environment.ReadPartnerLimits(game->inter) : settings::PartnerLimits{};
  Send(BuildSeatingConditions(ports_.environment.ReadSeatRules(), limits));
}

// Returns false when there is no connection of this flow or no current game. Unlike Send it does
// not record the code on link_, since no answer is awaited.
bool RoomFlow::SendChangedConditions(const settings::SeatRules& rules, const settings::PartnerLimits& limits) {
  Connection* link = ports_.connections.MainConnection();
  if (mode_ != kMode || !link || Current().gameId == 0) return false;
  return SendRecord(*link, BuildSeatingConditions(rules, limits));
}

void RoomFlow::OnUser(const net::UserInfo& info, bool partOfBatch) {
  const OwnUser* me = ports_.environment.MyUser();
  // The own user is recognised by account name; isOwn tells state_.Put which entry is the user's.
  const bool isOwn = me && net::SameAccount(info.account.View(), me->reply.account.View());
  RoomUser* user = state_.Put(info, isOwn, Current().roomNumber);
  // A null result means the room already holds kMaxUsers users.
  if (!user) {
    Log(1, "room full at " + std::to_string(RoomState::kMaxUsers) + " users: " + info.account.Str() + " not listed");
    return;
  }
  user->relation = isOwn ? kRelationSelf : ports_.environment.Relation(info.account.Str());
  // Clothing numbers above 1 are preloaded, and a line the environment returns is shown in the
  // chat.
  if (info.clothingNumber > 1) {
    if (std::optional<std::string> line = ports_.environment.PreloadClothing(info.clothingNumber)) {
      ports_.ui.ChatSystemLine(*line);
    }
  }
  const uint16_t oldTable = user->seatedTable;
  // Watchers and table 0 leave the user unseated. So does a seat that does not exist, which is
  // logged.
  if (info.tableNumber != 0 && info.state != kStateWatching) {
    if (state_.Seat(*user, info.tableNumber, info.seat)) {
      if (TableRecord* table = state_.Table(info.tableNumber)) table->playing = info.state == kStatePlaying;
    } else {
      Log(1, info.account.Str() + " on table " + std::to_string(info.tableNumber) + " seat " +
                 std::to_string(info.seat) + ", which does not exist: kept unseated");
    }
  } else {
    state_.Unseat(*user);
  }
  // Both the old and the new table are redrawn when the user moved.
  if (oldTable != 0 && oldTable != user->seatedTable) ports_.ui.TableChanged(oldTable);
  if (user->seatedTable != 0) ports_.ui.TableChanged(user->seatedTable);
  ports_.ui.UserChanged(user->localId);
  if (listing_) {
    ++listDone_;
    ports_.ui.SetWaitProgress(std::min(listDone_, listTotal_), listTotal_);
  }
  // The last argument is 1 only for a single user record arriving outside a list transfer.
  if (pluginRoom_) {
    // A single user outside a list transfer has just come in.
    ports_.tables.AddPlayer(Current().gameId, info, user->localId, (!partOfBatch && !listing_) ? 1 : 0);
  }
}

// ---------------------------------------------------------------- in the room

void RoomFlow::OnUserState(const net::UserStateChange& m) {
  // Users are matched by account name, since state records carry no local id.
  RoomUser* user = state_.FindAccount(m.account.View());
  if (!user) {
    Log(1, "state of unknown user " + m.account.Str() + ": ignored");
    return;
  }
  const uint32_t id = user->localId;
  const bool own = id == RoomState::kOwnLocalId;
  const uint16_t oldTable = user->seatedTable;
  if (!m.inRoom) {
    if (own) {
      // The server put the own user out of the room: the room is gone for the lobby too.
      Log(1, "the game server says the own user left the room");
      Drop();
      ports_.ui.ShowHomePage();
      return;
    }
    // Removing a user lowers the room record's count by one, clamped at 0.
    state_.Remove(id);
    if (oldTable != 0) ports_.ui.TableChanged(oldTable);
    ports_.ui.UserRemoved(id);
    if (const net::RoomRecord* room = CurrentRoom()) SetRoomCount(int64_t{room->playerCount} - 1);
    ports_.ui.RefreshCounts();
    return;
  }
  user->info.state = m.state;
  user->info.tableNumber = m.tableNumber;
  user->info.seat = m.seat;
  // Unseating first frees the old seat before the new one is taken, so a move between two seats of
  // one table works.
  state_.Unseat(*user);
  if (m.state != kStateWatching && m.tableNumber != 0) {
    if (!state_.Seat(*user, m.tableNumber, m.seat)) {
      Log(1, m.account.Str() + " on table " + std::to_string(m.tableNumber) + " seat " + std::to_string(m.seat) +
                 ", which does not exist: kept unseated");
    }
  }
  // Both tables' playing flags are recomputed from their occupants, since the user may have left a
  // table where others still play.
  RefreshPlaying(oldTable);
  RefreshPlaying(user->seatedTable);
  if (oldTable != 0) ports_.ui.TableChanged(oldTable);
  if (user->seatedTable != 0 && user->seatedTable != oldTable) ports_.ui.TableChanged(user->seatedTable);
  ports_.ui.UserChanged(id);
  if (!own) return;
  // The bank is unusable only while the own user plays.
  ports_.ui.SetBankButton(m.state == kStatePlaying ? BankButton::kUnusable : BankButton::kUsable);
  // Back in the room, automatic matching ends and its button returns in a mode 2 room. Any state
  // other than matching hides the button.
  if (m.state == kStateInRoom) {
    if (roomMode_ == 2) ports_.ui.SetAutoMatchButton(true);
    autoMatchRunning_ = false;
    ports_.ui.AutoMatchStopped();
  } else if (m.state != kStateMatching) {
    ports_.ui.SetAutoMatchButton(false);
  }
}

// A table plays when any occupant plays. An unknown table number does nothing.
void RoomFlow::RefreshPlaying(uint16_t number) {
  TableRecord* table = state_.Table(number);
  if (!table) return;
  bool playing = false;
  for (uint32_t id : table->seats) {
    const RoomUser* occupant = id ? state_.Find(id) : nullptr;
    if (occupant && occupant->info.state == kStatePlaying) playing = true;
  }
  table->playing = playing;
}

void RoomFlow::OnUserScore(const net::UserScoreUpdate& m, const uint8_t* body, size_t length) {
  (void)body;
  (void)length;
  RoomUser* user = state_.FindAccount(m.account.View());
  if (!user) {
    Log(1, "score of unknown user " + m.account.Str() + ": ignored");
    return;
  }
  user->info.money = m.money;
  user->info.score = m.score;
  user->info.scoreTitle = m.scoreTitle;
  user->info.experience = m.experience;
  user->info.wins = m.wins;
  user->info.losses = m.losses;
  user->info.draws = m.draws;
  user->info.disconnects = m.disconnects;
  // The own money is also copied into the login reply.
  if (user->localId == RoomState::kOwnLocalId) {
    if (OwnUser* me = ports_.environment.MyUser()) me->reply.money = m.money;
  }
  if (pluginRoom_) ports_.tables.AddScore(Current().gameId, m, user->localId);
  ports_.ui.UserChanged(user->localId);
}

void RoomFlow::OnRoomCount(const net::RoomPlayerCount& m) {
  const catalogue::Location& at = Current();
  // kRecount asks the UI to recount the server instead of giving a number.
  if (m.playerCount == net::RoomPlayerCount::kRecount) {
    ports_.ui.RecountServer(at.gameId, at.serverId);
    return;
  }
  // Any room of the current server may be updated, not only the one the user is in.
  net::RoomRecord* room = const_cast<net::RoomRecord*>(ports_.rooms.Find(at.gameId, at.serverId, m.roomNumber));
  if (!room) return;
  room->playerCount = ClampCount(m.playerCount);
  ports_.ui.RoomRecordChanged(at.gameId, at.serverId, *room);
  ports_.ui.RefreshCounts();
}

void RoomFlow::OnTableLock(const net::TableKindAndLock& m, const uint8_t* body, size_t length) {
  TableRecord* table = state_.Table(m.tableNumber);
  if (!table) return;
  // The plug-in sees the raw message before the table record changes.
  if (PluginGame(table->gameId)) ports_.tables.NotifyMessage(table->gameId, net::TableKindAndLock::kCode, body, length);
  table = state_.Table(m.tableNumber);  // the plug-in ran code of its own
  if (!table) return;
  table->kind = m.tableKind;
  table->locked = m.locked != 0;
  ports_.ui.TableChanged(m.tableNumber);
}

void RoomFlow::OnTableInformation(const net::TableInformation& m, const uint8_t* body, size_t length) {
  // Information for a table that does not exist is ignored before any style is loaded.
  if (!state_.Table(m.tableNumber)) return;
  const uint16_t roomGame = Current().gameId;
  std::optional<RoomGame> game = ports_.environment.Game(m.gameId);
  // A server must not make the lobby load the plug-in of a game the room is not for and
  // the user never installed.
  if (!game || game->inter.empty() ||
      (m.gameId != roomGame && !ports_.environment.InstalledVersion(m.gameId))) {
    Log(1, "table " + std::to_string(m.tableNumber) + " of game " + std::to_string(m.gameId) +
               ", which is unknown, has no folder or is not installed: ignored");
    return;
  }
  room::TableStyleRequest style;
  style.gameId = game->id;
  style.number = m.tableStyle;
  style.inter = game->inter;
  style.appPlus = game->appPlus;
  style.sitnumber = game->sitnumber;
  // A missing style for this table drops the whole room and offers the game update.
  if (!ports_.tables.LoadStyle(style)) {
    Drop();
    ports_.ui.ShowHomePage();
    OfferUpdate(kMissingNewTables, game->inter);
    return;
  }
  if (PluginGame(game->id)) ports_.tables.NotifyMessage(game->id, net::TableInformation::kCode, body, length);
  // The table is looked up again, since the plug-in's call ran between.
  TableRecord* table = state_.Table(m.tableNumber);
  if (!table) return;
  table->gameId = m.gameId;
  table->requiredVersion = m.requiredVersion;
  table->style = m.tableStyle;
  // The seats are resized to the new style's seat count.
  state_.ResizeSeats(*table, ports_.tables.SeatCount(m.gameId, m.tableStyle));
  if (table->kind != m.tableKind) table->kind = m.tableKind;
  table->locked = false;
  // Only style 1 takes its playing flag from status, with status 3 as playing. Other styles keep
  // the flag the user states set.
  if (m.tableStyle == 1) table->playing = m.status == 3;
  ports_.ui.TableChanged(m.tableNumber);
}

void RoomFlow::OnNetworkSpeed(const net::NetworkSpeedToClient& m) {
  // A record with an empty account gets an empty NetworkSpeedToServer reply. Otherwise the speed
  // of the named user is stored.
  if (m.account.Length() == 0) {
    Connection* link = Link();
    if (link) SendRecord(*link, net::NetworkSpeedToServer{});
    return;
  }
  RoomUser* user = state_.FindAccount(m.account.View());
  if (!user) return;
  user->info.networkSpeed = m.speed;
  ports_.ui.UserChanged(user->localId);
}

void RoomFlow::OnInvitation(const net::TableInvitationToClient& m) {
  const RoomUser* user = state_.FindAccount(m.account.View());
  // Invitations from unknown users, or from the user himself, are dropped.
  if (!user || user->localId == RoomState::kOwnLocalId) return;
  ports_.ui.InvitationReceived(user->localId);
}

void RoomFlow::OnSeatResult(const net::SeatResult& m) {
  // Any answer, accepted or refused, ends the wait for it.
  seatPending_ = false;
  ports_.ui.SeatRequestAnswered();
  if (m.result == 0) return;
  Log(1, "seat request refused with " + std::to_string(m.result));
  const std::string text = SeatResultText(m.result);
  if (!text.empty()) Info(text);
}

void RoomFlow::OnMatchData(const net::MatchData& m) {
  // From the match data on, cancelling the wait box only closes it.
  ports_.ui.SetCancelMode(kCancelCloseBox);
  if (m.result != 0) Info(kMatchDataFailed);
}

void RoomFlow::OnOnlineCounts(const net::OnlineCounts& m) {
  // The UI refreshes only when Replace reports that something changed.
  if (ports_.counts.Replace(m)) ports_.ui.RefreshCounts();
}

// ---------------------------------------------------------------- seating and launch

bool RoomFlow::SeatRequestPending() const {
  // A request blocks new ones only while now minus the send time is below kSeatAnswerWaitMs. With
  // a 3000 ms wait, a request sent at 10000 blocks until 12999. seatPending_ stays set after that,
  // so a late answer is still accepted.
  return seatPending_ && ports_.environment.NowMs() - seatSentAt_ < kSeatAnswerWaitMs;
}

bool RoomFlow::SeatAction(SeatKind kind, uint16_t table, uint16_t seat, const std::string& password) {
  if (mode_ != kMode || !Entered() || !state_.Find(RoomState::kOwnLocalId)) return false;
  if (SeatRequestPending()) {
    Log(1, "a seat request waits for its answer: another one is not sent");
    return false;
  }
  net::SeatOperation request;
  request.operation = SeatOperationOf(kind);
  request.tableNumber = table;
  // seat is cut to 8 bits, so for example 300 becomes 44.
  request.seat = static_cast<uint8_t>(seat);
  request.password.Set(password);
  Connection* link = Link();
  // Nothing is marked pending when the send fails, so the user may retry at once.
  if (!link || !SendRecord(*link, request)) return false;
  lastKind_ = kind;
  lastTable_ = table;
  lastSeat_ = seat;
  seatPending_ = true;
  seatSentAt_ = Now();
  return true;
}

void RoomFlow::InvitePlayer(uint32_t localId) {
  const RoomUser* own = state_.Find(RoomState::kOwnLocalId);
  const RoomUser* target = state_.Find(localId);
  if (!own || !target || localId == RoomState::kOwnLocalId) return;
  // Only a seated or ready user may invite, and only players who are neither playing nor watching.
  if (own->info.state != kStateSeated && own->info.state != kStateReady) return;
  if (target->info.state == kStatePlaying || target->info.state == kStateWatching) return;
  net::TableInvitationToServer invitation;
  invitation.account = target->info.account;
  Connection* link = Link();
  if (link) SendRecord(*link, invitation);
}

bool RoomFlow::SendChat(uint8_t kind, const std::string& target, const std::string& text) {
  Connection* link = ports_.connections.MainConnection();
  OwnUser* me = ports_.environment.MyUser();
  // Chat needs a completed user list. The text is cut to kChatLineBytes by CutAtCharacter before
  // it is sent.
  if (!inRoom_ || mode_ != kMode || !link || !me) return false;
  net::ChatMessageToServer record;
  record.kind = kind;
  record.firstName = me->reply.account;
  record.secondName.Set(target);
  record.text.Set(CutAtCharacter(text, kChatLineBytes));
  SendRecord(*link, record);
  return true;
}

bool RoomFlow::Call(uint32_t localId) {
  const RoomUser* player = state_.Find(localId);
  if (!player || localId == RoomState::kOwnLocalId) return false;
  // A call is a chat record of kind kCall with empty text, addressed by the player's account.
  return SendChat(net::ChatMessage::kCall, player->info.account.Str(), "");
}

void RoomFlow::OnChat(const net::ChatMessageToClient& m) {
  ChatRecord record;
  record.kind = m.kind;
  record.subKind = m.subKind;
  record.first = m.firstName.Str();
  record.second = m.secondName.Str();
  // Incoming text is cut to the same length as outgoing text before the UI sees it.
  record.text = CutAtCharacter(m.text.Str(), kChatLineBytes);
  ports_.ui.ChatReceived(record);
}

void RoomFlow::SetRelation(uint32_t localId, int relation) {
  RoomUser* user = state_.Find(localId);
  // The own user's relation stays kRelationSelf.
  if (user && localId != RoomState::kOwnLocalId) user->relation = relation;
}

void RoomFlow::StartGameClient(const RoomGame& game, const RoomServer& server, const std::string& commandLine) {
  // Only one game client at a time: a launch while the last one runs is ignored.
  if (ports_.environment.ProgramRunning()) {
    Log(1, "the game client started last is still running: launch ignored");
    return;
  }
  const std::string directory = ports_.environment.ProgramDir() + game.inter + "\\";
  const std::string program = directory + game.inter + ".exe";
  // The length check covers the program's full path.
  if (program.size() > kMaxPath) {
    Log(3, "the game client's path is longer than " + std::to_string(kMaxPath) + " bytes: not started");
    return;
  }
  (void)server;
  std::string error;
  if (!ports_.environment.StartProgram(program, commandLine, directory, &error)) {
    Log(3, "the game client " + program + " could not be started: " + error);
    Info("游戏程序 " + program + " 启动失败: " + error);
    return;
  }
  Log(1, "started the game client " + program);
}

void RoomFlow::OnLaunch(const net::LaunchGame& m) {
  const RoomUser* own = state_.Find(RoomState::kOwnLocalId);
  // Kind 2 launches whatever the own state is. Other kinds need ready, watching or playing, and -1
  // stands for an own user who is not listed.
  if (m.kind != 2) {
    const int state = own ? own->info.state : -1;
    if (state != kStateReady && state != kStateWatching && state != kStatePlaying) {
      Log(1, "launch while the own state is " + std::to_string(state) + ": ignored");
      return;
    }
  }
  const catalogue::Location& at = Current();
  std::optional<RoomGame> game = ports_.environment.Game(at.gameId);
  std::optional<RoomServer> server = ports_.environment.Server(at.serverId);
  const OwnUser* me = ports_.environment.MyUser();
  if (!game || !server || !me || game->inter.empty() || !IsPlainHost(server->ip)) {
    Log(1, "launch without a usable game or server: ignored");
    return;
  }
  StartGameClient(*game, *server,
                  "  " + server->ip + "/" + std::to_string(game->port) + "/" + TicketText(me->ticket));
}

void RoomFlow::OnMatchedLaunch(const net::LaunchMatchedGame& m) {
  // Accepted while autoMatchRunning_ is set or the own state is matching.
  if (!autoMatchRunning_ && OwnState() != kStateMatching) {
    Log(1, "matched launch while not matching: ignored");
    return;
  }
  const catalogue::Location& at = Current();
  std::optional<RoomGame> game = ports_.environment.Game(m.gameId);
  // The matched game falls back to the room's game when unknown. The port always comes from the
  // room's game.
  if (!game) game = ports_.environment.Game(at.gameId);
  std::optional<RoomGame> current = ports_.environment.Game(at.gameId);
  std::optional<RoomServer> server = ports_.environment.Server(at.serverId);
  const OwnUser* me = ports_.environment.MyUser();
  if (!game || !current || !server || !me || game->inter.empty() || !IsPlainHost(server->ip)) {
    Log(1, "matched launch without a usable game or server: ignored");
    return;
  }
  ports_.ui.AutoMatchStarted(game->id);
  StartGameClient(*game, *server,
                  "  " + server->ip + "/" + std::to_string(current->port) + "/" + TicketText(me->ticket));
}

void RoomFlow::StartReplayViewer() {
  std::optional<RoomGame> game = ports_.environment.Game(Current().gameId);
  std::optional<RoomServer> server = ports_.environment.Server(Current().serverId);
  if (!game || game->inter.empty()) return;
  // A missing server is replaced by a default record, since the "-r" command line needs no
  // address.
  StartGameClient(*game, server.value_or(RoomServer{}), "  -r");
}

// ---------------------------------------------------------------- browsing

void RoomFlow::BrowseRooms(uint16_t serverId, uint16_t gameId) {
  // Only one browse runs at a time: a new one ends the previous one first.
  CloseBrowse();
  std::optional<RoomGame> game = ports_.environment.Game(gameId);
  if (!game) return;
  // A game without rooms is entered directly, as room 1, and nothing is browsed.
  if (game->sitnumber == -1) {
    if (!game->inter.empty()) RequestRoom(serverId, gameId, 1);
    return;
  }
  std::optional<RoomServer> server = ports_.environment.Server(serverId);
  if (!server || !IsPlainHost(server->ip)) {
    Log(1, "rooms of game " + std::to_string(gameId) + " on server " + std::to_string(serverId) +
               ": no usable address");
    return;
  }
  browsing_ = Target{serverId, gameId, 0};
  browse_ = ports_.browsing.NewBrowseConnection();
  if (!browse_ || !browse_->Create()) {
    BrowseFailed();
    return;
  }
  browseLink_.Connecting(Now());
  // A connect that fails at once removes that server's room records, just like a timeout.
  if (!browse_->Connect(server->ip, game->port)) BrowseFailed();
}

void RoomFlow::CloseBrowse() {
  browse_.reset();
  browseLink_.Ended();
}

void RoomFlow::BrowseFailed() {
  // The target is copied before CloseBrowse. Every room number from 1 to kMaxBrowsedRoom of that
  // game and server is removed, so a failed browse leaves no stale list.
  const Target failed = browsing_;
  CloseBrowse();
  for (uint16_t room = 1; room <= kMaxBrowsedRoom; ++room) {
    if (ports_.rooms.Remove(failed.gameId, failed.serverId, room)) {
      ports_.ui.RoomRecordRemoved(failed.gameId, failed.serverId, room);
    }
  }
}

void RoomFlow::OnBrowseConnect(int result) {
  if (!browse_) return;
  if (result != 0) {
    Log(1, "browsing: connecting failed (error " + std::to_string(result) + ")");
    BrowseFailed();
    return;
  }
  SendRecord(*browse_, net::RoomListRequest{});
  // The request is recorded on browseLink_, so OnTick can time out a list that never comes.
  browseLink_.Sent(net::RoomListRequest::kCode, Now());
}

void RoomFlow::OnBrowseClose(int error) {
  if (!browse_) return;
  Log(1, "browsing: the server closed the connection (error " + std::to_string(error) + ")");
  // A close before the end record keeps whatever records already arrived, unlike BrowseFailed.
  CloseBrowse();
}

void RoomFlow::OnBrowsePacket(uint16_t code, const uint8_t* body, size_t length) {
  if (!browse_) return;
  // Only room list records in step are taken; anything else on the browse connection is logged and
  // ignored.
  if (browseLink_.Check(code) != net::LinkSequence::Verdict::kInStep) {
    Log(1, "browsing: message " + std::to_string(code) + " out of step: ignored");
    return;
  }
  LogDrops drops(ports_.environment);
  ROOM_HANDLE(net::RoomListEntry, {
    browseLink_.Accepted(code, Now());
    if (ApplyRoomRecord(m, browsing_.serverId, browsing_.gameId) && m.operation == net::RoomListEntry::kEndOfList) {
      // The recount runs before CloseBrowse, while browsing_ still names the server.
      ports_.ui.RecountServer(browsing_.gameId, browsing_.serverId);
      // The list is complete: the connection has done its work. The socket frees itself
      // once this event has unwound.
      CloseBrowse();
    }
  });
}

#undef ROOM_HANDLE

}  // namespace flow
