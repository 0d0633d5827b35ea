/*
 * Runs the room side of the lobby. RoomHost is the host that the room flow (flow_), the table
 * view, the player list, the room chat pane and the private chat windows call back into, and it
 * hands most window work to MainFrame. Packets of the browsing connection come in through
 * OnConnect, OnClose and OnReceive and go to flow_. flow_ then calls UserChanged, TableChanged,
 * ChatReceived and the other notices, which redraw the list, the tables and the chat views.
 * ShowRoom creates the views a room needs before it shows them, and ResetChat clears chat state
 * between rooms. relations_ caches the relation file for one room, and lastProgram_ holds the
 * process handle of the last program started.
 */
#include "RoomHost.h"  // first: it brings winsock2.h before windows.h

#include <algorithm>
#include <ctime>

#include "AccountNames.h"
#include "GameListModel.h"
#include "GameListView.h"
#include "LobbyApp.h"
#include "LoginFlow.h"
#include "MainFrame.h"
#include "Messages.h"
#include "PasswordDialog.h"
#include "PlayerMenuPopup.h"
#include "PrivateChat.h"
#include "ProfileFile.h"
#include "Shell.h"
#include "Text.h"
#include "UserListExport.h"
#include "WebView.h"
#include "resource.h"

namespace ui {

namespace {

// Caption of the web dialog that OpenNoticePage shows for an embedded room notice.
const char kRoomNoticeCaption[] = "房间提示消息";

// Local hour, minute and second, used as the time stamp of welcome, notice and chat lines.
flow::ClockTime LocalClock() {
  SYSTEMTIME t = {};
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond};
}

// Turns seconds since the epoch into a local year, month and day, or nullopt when _localtime64_s
// fails. tm_year counts from 1900 and tm_mon from 0, so tm_mon 0 gives month 1.
std::optional<flow::LocalDate> LocalDateOf(int64_t seconds) {
  const __time64_t t = seconds;
  tm local = {};
  if (_localtime64_s(&local, &t) != 0) return std::nullopt;
  return flow::LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}
// The player list in its pane.
constexpr int kPlayerListId = 41;

}  // namespace

// flow_ gets this object as three of its ports. players_ is built from flow_.State(), so flow_ has
// to be initialised first; members are initialised in the order they are declared.
RoomHost::RoomHost(MainFrame& frame, LobbyApp& app, flow::ConnectionPort& connections, room::win::TableStyles& tables,
                   catalogue::RoomDirectory& rooms, catalogue::OnlineCounts& counts)
    : frame_(frame),
      app_(app),
      flow_({connections, *this, *this, *this, tables, rooms, counts}),
      pictures_([&app](const std::string& name) {
        // A picture is returned only when the archive load succeeded; otherwise the emoticon gets
        // nullptr.
        return app.LoadArchivePicture(name, true) ? app.Picture(name) : nullptr;
      }),
      view_(*this, tables, app),
      players_(flow_.State()),
      chat_(*this, pictures_),
      beeper_([] { return static_cast<int64_t>(GetTickCount64()); }),
      privates_(*this, pictures_) {
  // A right click in the player list opens the same player menu as the table view, with
  // fromTableView false.
  players_.SetMenuRequest([this](uint32_t localId, POINT screen) { OpenPlayerMenu(localId, screen, false); });
  // A double click puts the player's nickname into the chat input. Nothing happens when the player
  // is gone or the chat pane has not been created.
  players_.SetDoubleClick([this](uint32_t localId) {
    const flow::RoomUser* player = flow_.State().Find(localId);
    if (player && chat_.Hwnd()) chat_.SetInput(player->info.nickname.Str());
  });
}

// Releases the handle of the last started program if ProgramRunning has not already dropped it.
RoomHost::~RoomHost() {
  if (lastProgram_) CloseHandle(lastProgram_);
}

// ---------------------------------------------------------------- the main window

int RoomHost::ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) {
  // Ask takes the text before the caption, the reverse of this method's order.
  return frame_.Ask(text, caption, style);
}

void RoomHost::ShowWaitBox(const std::string& text) { frame_.ShowWaitBox(text); }

void RoomHost::SetWaitText(const std::string& text) { frame_.SetWaitText(text); }

void RoomHost::SetWaitProgress(uint32_t done, uint32_t total) { frame_.SetWaitProgress(done, total); }

void RoomHost::CloseWaitBox() { frame_.CloseWaitBox(); }

void RoomHost::SetCancelMode(flow::CancelMode mode) { frame_.SetCancelMode(mode); }

void RoomHost::PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  frame_.PostMainMessage(message, wParam, lParam);
}

void RoomHost::PostQuit(int exitCode) { frame_.PostQuit(exitCode); }

void RoomHost::ShowHomePage() { frame_.ShowHomePage(); }

void RoomHost::StartUpdater(const std::string& arguments, bool quitLobby) { frame_.StartUpdater(arguments, quitLobby); }

// Creating twice does nothing. The icon bitmap is deleted right after Create whether Create
// succeeded or not, and a missing archive or file passes a null bitmap to Create.
bool RoomHost::CreatePlayerList() {
  if (players_.Hwnd()) return true;
  Pane& pane = frame_.PlayerListPane();
  // The status icons of the resource archive: 13 x 13, magenta transparent.
  HBITMAP icons = nullptr;
  if (IPakReader* archive = app_.Archive()) {
    // The archive's file is released as soon as the bitmap is built from its bytes.
    if (const void* data = archive->GetFile("PlayerStatus.bmp")) {
      icons = catalogue::win::BitmapFromBmpFile(data, archive->GetFileSize("PlayerStatus.bmp"));
      archive->ReleaseFile("PlayerStatus.bmp");
    }
  }
  // The list takes the pane's host as parent and its content rectangle, and uses control id 41.
  const bool created = players_.Create(pane.Host(), pane.ContentRect(), kPlayerListId, icons);
  if (icons) DeleteObject(icons);
  if (!created) return false;
  pane.SetContent(players_.Hwnd());
  return true;
}

// Creating twice does nothing. LoadRichEdit runs before each attempt to create the dialog, and the
// pane only takes the dialog once it exists.
bool RoomHost::CreateChat() {
  if (chat_.Hwnd()) return true;
  Pane& pane = frame_.ChatPane();
  frame_.LoadRichEdit();
  if (!chat_.Create(pane.Host())) return false;
  pane.SetContent(chat_.Hwnd());
  return true;
}

// The steps run in order: emoticon pictures, table view, player list, chat pane. The first failure
// returns false and leaves the parts already created in place. The chat is then reset and starts
// with the welcome line.
bool RoomHost::ShowRoom(bool matchColumns) {
  pictures_.Load();
  if (!view_.Hwnd() && !view_.Create(frame_.Hwnd(), frame_.ClothingSets())) return false;
  if (!CreatePlayerList() || !CreateChat()) return false;
  ResetChat();
  chat_.Chat().Append(flow::WelcomeRuns(OwnAccount(), frame_.HomepageAddress(), LocalClock()));
  players_.SetColumns(matchColumns ? flow::ColumnSet::kMatch : flow::ColumnSet::kOrdinary);
  players_.Rebuild();
  view_.Rebuild();
  const catalogue::GameEntry* game = frame_.GameCatalogue().FindGame(flow_.Current().gameId);
  // Replay is offered only when the room's game is in the catalogue and can save.
  view_.SetReplayEnabled(game && game->canSave);
  frame_.ShowRoomView(view_.Hwnd());
  return true;
}

// Tells automatic matching first, then empties chat and redraws the view and list from the state
// the flow now holds.
void RoomHost::RoomLeft() {
  frame_.AutoMatching().RoomLeft();
  ResetChat();
  view_.Rebuild();
  players_.Rebuild();
  frame_.ShowRoomView(nullptr);
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().MarkCurrentRoom();
}

// An address that is not a web address is logged and dropped.
void RoomHost::OpenNoticePage(const std::string& address, bool embedded) {
  if (!catalogue::IsWebAddress(address)) {
    Log(1, "room notice is not a web address: not opened");
    return;
  }
  if (embedded) {
    const catalogue::LobbyConfigEntry* note = frame_.GameCatalogue().FindLobbyConfig("roomnote");
    // Without a "roomnote" lobby config entry the dialog is 600 by 480 with time 0.
    const int width = note ? note->width : 600, height = note ? note->height : 480, time = note ? note->time : 0;
    ShowWebDialog(frame_.Hwnd(), kRoomNoticeCaption, address, width, height, time);
    return;
  }
  // A non-embedded notice opens in the browser; a failure is only logged.
  if (!OpenInBrowser(frame_.Hwnd(), address)) Log(3, "room notice page not opened: " + address);
}

// Room record changes go to the game list model only while the main window has a game list;
// otherwise they are dropped.
void RoomHost::RoomRecordChanged(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room) {
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().AddOrUpdateRoom(gameId, serverId, room);
}

void RoomHost::RoomRecordRemoved(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) {
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().RemoveRoom(gameId, serverId, roomNumber);
}

void RoomHost::RecountServer(uint16_t gameId, uint16_t serverId) {
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().RecountServer(gameId, serverId);
}

void RoomHost::RefreshCounts() {
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().RefreshCounts();
  view_.RefreshTitle();
}

void RoomHost::MarkCurrentRoom() {
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().MarkCurrentRoom();
}

void RoomHost::UserChanged(uint32_t localId) {
  // The own user's change refreshes the title even during a list transfer.
  if (localId == flow::RoomState::kOwnLocalId) view_.RefreshTitle();
  // A list transfer ends with UserListComplete, which builds the list and the tables once.
  if (flow_.Listing()) return;
  // A seated player's name, clothes or state show at his table.
  if (const flow::RoomUser* user = flow_.State().Find(localId); user && user->seatedTable) {
    view_.TableChanged(user->seatedTable);
  }
  players_.UserChanged(localId);
}

void RoomHost::UserRemoved(uint32_t localId) { players_.UserRemoved(localId); }

void RoomHost::TableChanged(uint16_t tableNumber) {
  // Within a list transfer UserListComplete redraws every table and RefreshCounts the title.
  if (flow_.Listing()) return;
  view_.TableChanged(tableNumber);
  view_.RefreshTitle();
}

void RoomHost::UserListComplete() {
  // The pending seat request is forgotten before the tables are rebuilt from the finished list.
  flow_.ForgetSeatRequest();
  view_.Rebuild();
  players_.Rebuild();
  // On the screen now, not at the next idle moment, so that the log's moment is when the
  // list is shown (bench/room times the list from its first batch to here).
  if (players_.Hwnd()) UpdateWindow(players_.Hwnd());
  app_.LogMoment(Format("user list: %zu rows shown", players_.Rows().size()));
}

void RoomHost::InvitationReceived(uint32_t localId) {
  // Called inside the packet handler: the question waits until the handler has returned.
  PostMainMessage(kShowInvitation, localId, 0);
}

// System lines go to the notice view, not the chat view, and are dropped while the chat pane does
// not exist.
void RoomHost::ChatSystemLine(const std::string& text) {
  if (chat_.Hwnd()) chat_.Notices().Append(flow::NoticeRuns(false, text, LocalClock()));
}

// The line's look and target come from FormatChatRecord. This method only supplies lookups and
// then acts on the result.
void RoomHost::ChatReceived(const flow::ChatRecord& record) {
  if (!chat_.Hwnd()) return;
  flow::ChatLineContext context;
  context.ownAccount = OwnAccount();
  // Maps an account as written in a line to the account of the room user it matches, or nullopt
  // when no one in the room has it.
  context.playerAccount = [this](const std::string& account) -> std::optional<std::string> {
    const flow::RoomUser* user = flow_.State().FindAccount(account);
    if (!user) return std::nullopt;
    return user->info.account.Str();
  };
  // An item-use line: the user's own room chat line takes one piece out of his bag and
  // shows the bag entry's name; any other shows the name the item database gives. Only
  // the server's echo of a room chat line stands for a use (a private message can carry
  // the same text without using anything).
  bool used = false;
  // The lambda captures `used` and `record` by reference; FormatChatRecord calls it before
  // returning, so `used` is final by the end of this method.
  context.itemName = [&](int item) -> std::optional<std::string> {
    if (record.kind == net::ChatMessage::kRoom && net::SameAccount(record.first, context.ownAccount) && app_.Bag()) {
      if (const std::optional<services::BagEntry> entry = app_.Bag()->UseOne(context.ownAccount, item)) {
        used = true;
        // The piece is used even when the bag entry has no name; the line then gets no name from
        // the bag.
        if (entry->name.empty()) return std::nullopt;
        return entry->name;
      }
    }
    // Without an item database, or for an unnamed item, the line gets no name.
    const std::optional<services::ItemInfo> info = app_.Items() ? app_.Items()->ReadItem(item) : std::nullopt;
    if (!info || info->name.empty()) return std::nullopt;
    return info->name;
  };
  context.now = LocalClock();
  context.loaded = pictures_.Loaded();
  const flow::ChatLine line = flow::FormatChatRecord(record, context);
  // A private line can appear twice: its loudspeaker runs in the room view when they are not
  // empty, and the message itself through ReceivePrivate.
  if (line.target == flow::ChatTarget::kPrivateChat) {
    // A private message said through the loudspeaker shows in the room too.
    if (!line.runs.empty()) {
      chat_.Chat().Append(line.runs);
      FlashIfInBackground();
    }
    ReceivePrivate(record);
    return;
  }
  // Each target goes to one view at most; any other target appends nothing, though it may still
  // flash or beep.
  if (line.target == flow::ChatTarget::kChatView) chat_.Chat().Append(line.runs);
  if (line.target == flow::ChatTarget::kNoticeView) chat_.Notices().Append(line.runs);
  if (line.flash || line.callsUser) FlashIfInBackground();
  // The beep needs a line that calls the user, the beeper's per-sender consent for record.first,
  // and an audio service.
  if (line.callsUser && beeper_.ShouldBeep(record.first) && app_.Audio()) app_.Audio()->Play("beep.wav", 0);
  if (line.itemUsed && line.ownItemUse) Log(1, Format("item %d used", line.itemUsed));
  // The main window hears of the bag change only after the line is shown.
  if (used) frame_.ItemBagChanged();
}

// RoutePrivateMessage decides what happens, using the facts gathered here: existing windows, the
// chat rule from settings, whether the current room has a record and how many windows are live.
void RoomHost::ReceivePrivate(const flow::ChatRecord& record) {
  flow::PrivateChatFacts facts;
  facts.ownAccount = OwnAccount();
  facts.room = &flow_.State();
  facts.hasWindow = [this](const std::string& account) { return privates_.Find(account) != nullptr; };
  facts.chatRule = settings::OpenLobbySettings(app_.ProgramDir()).ReadChatRule();
  const catalogue::Location& at = flow_.Current();
  facts.roomRecord = frame_.Rooms().Find(at.gameId, at.serverId, at.roomNumber) != nullptr;
  facts.liveWindows = PrivateChatWindow::Live();
  const flow::PrivateRouting routing = flow::RoutePrivateMessage(record, facts);
  PrivateChatWindow* window = nullptr;
  switch (routing.route) {
    case flow::PrivateRoute::kIgnore:
      return;
    case flow::PrivateRoute::kTooManyWindows:
      // The user is told in the notice view that the limit of kMaxPrivateWindows is reached and
      // that this peer's message opened no window.
      ChatSystemLine(Format("私聊窗口已有%zu个,[%s]的私聊消息没有打开新窗口,请先关闭一些私聊窗口。",
                            flow::kMaxPrivateWindows, routing.peer.c_str()));
      return;
    case flow::PrivateRoute::kNewWindow:
      window = OpenPrivateChat(routing.peer);
      break;
    case flow::PrivateRoute::kExistingWindow:
      window = privates_.Find(routing.peer);
      break;
  }
  // OpenPrivateChat returns null when the peer is not in the room or the room record is gone; the
  // message is then dropped.
  if (!window) return;
  // A message never takes the keyboard: the user may be typing elsewhere.
  window->Show(false);
  // A message the user sent is shown under his own account, and any other under the peer's.
  const bool fromUser = net::SameAccount(record.first, facts.ownAccount);
  if (const flow::RoomUser* peer = flow_.State().FindAccount(routing.peer)) {
    // The window's nickname is checked only while the peer is still in the room.
    window->CheckNickname(peer->info.nickname.Str());
  }
  window->Display(fromUser, fromUser ? facts.ownAccount : routing.peer, record.text);
  FlashIfInBackground();
}

// An existing window for the peer is reused. A new one needs the peer in the room and the room's
// record in the directory.
PrivateChatWindow* RoomHost::OpenPrivateChat(const std::string& peerAccount) {
  if (PrivateChatWindow* window = privates_.Find(peerAccount)) return window;
  const flow::RoomUser* peer = flow_.State().FindAccount(peerAccount);
  const catalogue::Location& at = flow_.Current();
  const net::RoomRecord* room = frame_.Rooms().Find(at.gameId, at.serverId, at.roomNumber);
  if (!peer || !room) return nullptr;
  std::vector<flow::ChatRun> header;
  // The header stays empty when the game is not in the catalogue.
  if (const catalogue::GameEntry* game = frame_.GameCatalogue().FindGame(at.gameId)) {
    header = flow::PrivateHeaderRuns(game->name, room->name.Str(), peer->info.account.Str());
  }
  std::string why;
  const std::optional<std::string> logPath =
      flow::ChatLogPath(ProgramDir(), OwnAccount(), peer->info.account.Str(), ChatDate(), &why);
  // Without a log path the window still opens, with an empty path; the reason is logged.
  if (!logPath) Log(1, "no private chat log with " + peer->info.account.Str() + ": " + why);
  return privates_.Open(frame_.Hwnd(), peer->info.account.Str(), peer->info.nickname.Str(), header,
                        logPath.value_or(std::string()));
}

// Closes every private window and drops the relation cache, so the next Relation call reads the
// file again. The chat views are emptied only when the pane exists.
void RoomHost::ResetChat() {
  privates_.CloseAll();
  relations_.reset();
  if (chat_.Hwnd()) chat_.Reset();
}

// A room line has no peer, so the account passed is empty.
bool RoomHost::SendRoomChat(const std::string& text) { return flow_.SendChat(net::ChatMessage::kRoom, "", text); }

bool RoomHost::SendPrivate(const std::string& peerAccount, const std::string& text) {
  return flow_.SendChat(net::ChatMessage::kPrivate, peerAccount, text);
}

// Link runs are handled by kind; kinds not listed here do nothing.
void RoomHost::ChatLinkClicked(const flow::ChatRun& link) {
  switch (link.kind) {
    case flow::RunKind::kAddress:
    case flow::RunKind::kWebSite:
      // Only web addresses open, and only in the browser.
      if (catalogue::IsWebAddress(link.text)) {
        if (!OpenInBrowser(frame_.Hwnd(), link.text)) Log(3, "address not opened: " + link.text);
      }
      return;
    // A player link works only while that account is in the room. It selects him in the list and
    // points out his table when he is seated (table number above 0).
    case flow::RunKind::kPlayer: {
      const flow::RoomUser* player = flow_.State().FindAccount(link.account);
      if (!player) return;
      players_.Select(player->localId);
      if (player->info.tableNumber > 0) PointOut(player->info.tableNumber, player->info.seat);
      return;
    }
    default:
      return;
  }
}

void RoomHost::RunChatCommand(flow::ChatCommand command) {
  // Only the user-list snapshot is handled, and only while in a room.
  if (command != flow::ChatCommand::kSnapshotUserList || !flow_.InRoom()) return;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  const std::string file =
      WriteUserListSnapshot(ProgramDir(), flow::UserListText(flow_.State(), players_.Rows()), now);
  // An empty file name means nothing was written, and no line is shown.
  if (!file.empty()) ChatSystemLine("玩家列表已保存到" + file);
}

// Empty when the login has no own user; Relation then answers kRelationNone.
std::string RoomHost::OwnAccount() {
  const flow::OwnUser* me = MyUser();
  return me ? me->reply.account.Str() : std::string();
}

std::string RoomHost::OwnNickname() {
  const flow::OwnUser* me = MyUser();
  return me ? me->reply.nickname.Str() : std::string();
}

// A server time of 0 counts as unknown, and LogDate gets the local _time64 clock and LocalDateOf
// to work with instead.
std::string RoomHost::ChatDate() {
  const uint32_t server = frame_.ServerTime();
  return flow::LogDate(server ? std::optional<int64_t>(server) : std::nullopt, static_cast<int64_t>(_time64(nullptr)),
                       LocalDateOf);
}

// Built fresh on each call from the program directory and the profile file functions of settings.
flow::RelationFile RoomHost::Relations() {
  return flow::RelationFile(ProgramDir(), settings::OpenProfileFile, settings::MakeDirectory);
}

void RoomHost::SetBankButton(flow::BankButton state) {
  frame_.SetToolButtonUsable(ID_TOOL_BANK, state == flow::BankButton::kUsable);
}

// Automatic matching lives in the main window: it outlasts the rooms.
void RoomHost::AutoMatchStopped() { frame_.AutoMatching().GameEnded(); }
// Each of these hands a notice of the room flow to the main window's automatic matching.
void RoomHost::AutoMatchStarted(uint16_t gameId) { frame_.AutoMatching().GameStarted(gameId); }
void RoomHost::AutoMatchRoomEntered(const std::string& offered) { frame_.AutoMatching().RoomEntered(offered); }
void RoomHost::AutoMatchEnded(uint16_t gameId) { frame_.AutoMatching().EndNotice(gameId); }

// ---------------------------------------------------------------- the machine

std::optional<flow::RoomGame> RoomHost::Game(uint16_t gameId) {
  const catalogue::GameEntry* game = frame_.GameCatalogue().FindGame(gameId);
  if (!game) return std::nullopt;
  return flow::RoomGame{game->id, game->name, game->inter, game->port, game->sitnumber, game->appPlus};
}

std::optional<flow::RoomServer> RoomHost::Server(uint16_t serverId) {
  const catalogue::ServerEntry* server = frame_.GameCatalogue().FindServer(serverId);
  if (!server) return std::nullopt;
  return flow::RoomServer{server->id, server->ip};
}

// nullopt when the main window has no game list, or when the game is not listed or not installed.
std::optional<uint32_t> RoomHost::InstalledVersion(uint16_t gameId) {
  catalogue::win::GameListView* list = frame_.GameList();
  if (!list) return std::nullopt;
  const auto& games = list->Model().InstalledGames();
  const auto it = games.find(gameId);
  if (it == games.end() || !it->second.installed) return std::nullopt;
  return it->second.version;
}

flow::OwnUser* RoomHost::MyUser() { return frame_.Login().EditMyUser(); }

settings::SeatRules RoomHost::ReadSeatRules() { return settings::OpenLobbySettings(app_.ProgramDir()).ReadSeatRules(); }

settings::PartnerLimits RoomHost::ReadPartnerLimits(const std::string& inter) {
  return settings::OpenLobbySettings(app_.ProgramDir()).ReadPartnerLimits(inter);
}

void RoomHost::WriteLastRoom(const std::string& inter, uint16_t serverId, uint16_t roomNumber) {
  settings::OpenLobbySettings(app_.ProgramDir()).WriteLastRoom(inter, serverId, roomNumber);
}

// The user's own account gives kRelationSelf without reading the file. Other accounts are looked
// up in relations_, read once from the file on first need and kept until ResetChat.
int RoomHost::Relation(const std::string& account) {
  const std::string own = OwnAccount();
  if (own.empty()) return flow::kRelationNone;
  if (net::SameAccount(account, own)) return flow::kRelationSelf;
  if (!relations_) relations_ = Relations().ReadAll(own);
  const auto it = relations_->find(net::AccountKey(account));
  return it == relations_->end() ? flow::kRelationNone : it->second;
}

std::optional<std::string> RoomHost::PreloadClothing(uint16_t number) { return frame_.ClothingSets().Preload(number); }

// Forward slashes become backslashes, so "C:/Lobby" gives "C:\Lobby".
std::string RoomHost::ProgramDir() {
  std::string dir = app_.ProgramDir();
  std::replace(dir.begin(), dir.end(), '/', '\\');
  return dir;
}

// On failure `error` gets the Windows error number, as in "error 2", and the old process handle is
// kept.
bool RoomHost::StartProgram(const std::string& program, const std::string& commandLine,
                            const std::string& directory, std::string* error) {
  const std::wstring application = Wide(program);
  const std::wstring folder = Wide(directory);
  // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
  std::wstring arguments = Wide(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(application.c_str(), arguments.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                      nullptr, folder.c_str(), &startup, &process)) {
    *error = Format("error %lu", static_cast<unsigned long>(GetLastError()));
    return false;
  }
  // The thread handle is never needed and is closed at once.
  CloseHandle(process.hThread);
  // The process handle is kept only to know whether the client still runs.
  if (lastProgram_) CloseHandle(lastProgram_);
  lastProgram_ = process.hProcess;
  return true;
}

// A zero wait only tests the handle. Once the program has exited, the handle is closed and
// cleared, so later calls return false without waiting.
bool RoomHost::ProgramRunning() {
  if (!lastProgram_) return false;
  if (WaitForSingleObject(lastProgram_, 0) == WAIT_TIMEOUT) return true;
  CloseHandle(lastProgram_);
  lastProgram_ = nullptr;
  return false;
}

void RoomHost::Log(int level, const std::string& text) { app_.LogLine(text, level); }

// Milliseconds since the system started, from the 64-bit tick count, so it does not wrap after 49
// days.
int64_t RoomHost::NowMs() { return static_cast<int64_t>(GetTickCount64()); }

// ---------------------------------------------------------------- browsing

std::unique_ptr<flow::Connection> RoomHost::NewBrowseConnection() {
  // The new socket connection reports its events back to this object's OnConnect, OnClose and
  // OnReceive.
  return std::make_unique<flow::SocketConnection>(static_cast<net::ClientSocketSink*>(this));
}

// Handlers must not throw across the socket's window procedure.
template <typename F>
static void Guarded(LobbyApp& app, const char* what, F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    app.LogLine(std::string("browsing connection: ") + what + " failed: " + e.what(), 3);
  } catch (...) {
    app.LogLine(std::string("browsing connection: ") + what + " failed", 3);
  }
}

void RoomHost::OnConnect(net::ClientSocket*, int result) {
  Guarded(app_, "connect", [&] { flow_.OnBrowseConnect(result); });
}

void RoomHost::OnClose(net::ClientSocket*, int error) {
  Guarded(app_, "close", [&] { flow_.OnBrowseClose(error); });
}

void RoomHost::OnReceive(net::ClientSocket*, const uint8_t* data, size_t length) {
  // Packets shorter than the two-byte code are dropped without a log.
  if (length < 2) return;
  // The code is little-endian: bytes 0x34, 0x12 give code 0x1234, and the flow gets the remaining
  // length minus 2 bytes.
  const auto code = static_cast<uint16_t>(data[0] | data[1] << 8);
  Guarded(app_, "receive", [&] { flow_.OnBrowsePacket(code, data + 2, length - 2); });
}

// ---------------------------------------------------------------- the room view

std::string RoomHost::RoomTitle() const {
  // The title is the game name, then two spaces and the room name when the record exists, then the
  // user count in brackets. A missing game leaves the name empty.
  const catalogue::Location& at = flow_.Current();
  const catalogue::GameEntry* game = frame_.GameCatalogue().FindGame(at.gameId);
  std::string title = game ? game->name : std::string();
  // The room record lives in the main window's directory.
  if (const net::RoomRecord* room = frame_.Rooms().Find(at.gameId, at.serverId, at.roomNumber)) {
    title += "  " + room->name.Str();
  }
  return title + Format("  (%u人)", static_cast<unsigned>(flow_.State().UserCount()));
}

uint16_t RoomHost::RoomGameId() { return flow_.Current().gameId; }

// 0 when the room's game is not in the catalogue.
int RoomHost::RoomAppPlus() {
  const std::optional<flow::RoomGame> game = Game(RoomGameId());
  return game ? game->appPlus : 0;
}

std::string RoomHost::GameName(uint16_t gameId) {
  const std::optional<flow::RoomGame> game = Game(gameId);
  return game ? game->name : std::string();
}

bool RoomHost::SeatRequest(flow::SeatKind kind, uint16_t table, int seat, const std::string& password) {
  // Seats outside 0 to 255 are refused before anything is sent.
  if (seat < 0 || seat > 0xFF) return false;
  return flow_.SeatAction(kind, table, static_cast<uint16_t>(seat), password);
}

void RoomHost::ShowInfo(const std::string& text) { frame_.Ask(text, "提示", MB_OK | MB_ICONINFORMATION); }

void RoomHost::OpenPlayerMenu(uint32_t localId, POINT screen) { OpenPlayerMenu(localId, screen, true); }

std::optional<std::string> RoomHost::AskTablePassword(uint16_t table) {
  return ui::AskTablePassword(frame_.Hwnd(), table);
}

// ---------------------------------------------------------------- the player menu

void RoomHost::OpenPlayerMenu(uint32_t localId, POINT screen, bool fromTableView) {
  // The menu is built only when both the own user and the player are in the room state.
  const flow::RoomUser* own = flow_.State().Find(flow::RoomState::kOwnLocalId);
  const flow::RoomUser* player = flow_.State().Find(localId);
  if (!own || !player) return;
  const flow::PlayerMenu menu = flow::BuildPlayerMenu(*own, *player, fromTableView);
  // The account is copied before the menu runs, so RunPlayerCommand can check that the id still
  // names the same player afterwards.
  const std::string account = player->info.account.Str();
  const uint16_t command = RunPlayerMenu(frame_.Hwnd(), menu, screen);
  if (command) RunPlayerCommand(command, localId, account, fromTableView);
}

void RoomHost::RunPlayerCommand(uint16_t command, uint32_t localId, const std::string& account, bool fromTableView) {
  // The menu's loop delivered socket events: the player may have left, and after a new
  // entry his id may name someone else.
  const flow::RoomUser* player = flow_.State().Find(localId);
  if (!player || !net::SameAccount(player->info.account.View(), account)) return;
  switch (command) {
    case flow::kMenuPlayerName:
      if (fromTableView) {
        players_.Select(localId);
        return;
      }
      // From the player list, the name line points out the player's table as the state line does.
      [[fallthrough]];
    case flow::kMenuState:
      if (player->info.tableNumber > 0) PointOut(player->info.tableNumber, player->info.seat);
      return;
    case flow::kMenuFriend:
      ToggleRelation(localId, flow::kRelationFriend);
      return;
    case flow::kMenuUnwelcome:
      ToggleRelation(localId, flow::kRelationUnwelcome);
      return;
    case flow::kMenuInvite:
      flow_.InvitePlayer(localId);
      return;
    case flow::kMenuCall:
      flow_.Call(localId);
      return;
    case flow::kMenuPrivateChat:
      // The menu's private chat is the one case that gives the window the keyboard (Show(true)).
      if (PrivateChatWindow* window = OpenPrivateChat(account)) window->Show(true);
      return;
    case flow::kMenuWatch:
      WatchPlayer(localId);
      return;
    case flow::kMenuJoin:
      JoinPlayer(localId);
      return;
    default:
      // Any other command, including 0, does nothing.
      return;  // the information lines
  }
}

// Choosing the relation the player already has clears it: a friend given kMenuFriend again becomes
// kRelationNone. A friend given kMenuUnwelcome becomes unwelcome.
void RoomHost::ToggleRelation(uint32_t localId, int relation) {
  const flow::RoomUser* player = flow_.State().Find(localId);
  if (!player || localId == flow::RoomState::kOwnLocalId) return;
  const int now = player->relation == relation ? flow::kRelationNone : relation;
  const std::string account = player->info.account.Str();
  const std::string why = Relations().Write(OwnAccount(), account, now);
  // When the write fails, the new relation still takes effect in memory until the cache is
  // dropped.
  if (!why.empty()) Log(1, "relation with " + account + " not saved (" + why + "): kept for this room");
  // The cache is loaded before it is changed, so the other entries read from the file stay.
  if (!relations_) relations_ = Relations().ReadAll(OwnAccount());
  (*relations_)[net::AccountKey(account)] = now;
  // The table number is read before the flow is told of the change and is used afterwards to
  // redraw that table.
  const uint16_t table = player->info.tableNumber;
  flow_.SetRelation(localId, now);
  players_.UserChanged(localId);  // his colour, and friends sort first
  if (table > 0) TableChanged(table);
}

// ---------------------------------------------------------------- invitations

void RoomHost::FlashIfInBackground() {
  HWND main = frame_.Hwnd();
  HWND front = GetForegroundWindow();
  if (front && GetAncestor(front, GA_ROOTOWNER) == main) return;
  FLASHWINFO flash = {};
  flash.cbSize = sizeof flash;
  flash.hwnd = main;
  flash.dwFlags = FLASHW_TRAY;
  flash.uCount = 3;
  FlashWindowEx(&flash);
}

void RoomHost::ShowInvitation(uint32_t localId) {
  const flow::RoomUser* own = flow_.State().Find(flow::RoomState::kOwnLocalId);
  const flow::RoomUser* inviter = flow_.State().Find(localId);
  if (!own || !inviter) return;
  // The invite rule is read from settings on each invitation, and ShouldAskInvitation decides with
  // it.
  const int rule = settings::OpenLobbySettings(app_.ProgramDir()).ReadInviteRule();
  const std::string account = inviter->info.account.Str();
  // invitationOpen_ is true only while this method's box is up, and ShouldAskInvitation receives
  // it.
  if (!flow::ShouldAskInvitation(rule, *own, *inviter, invitationOpen_)) {
    Log(1, Format("invitation from %s not shown (invitation rule %d)", account.c_str(), rule));
    return;
  }
  const std::string text = flow::InvitationText(*inviter);
  FlashIfInBackground();
  // No is the default: a box that pops up while the user types must not take his Enter.
  invitationOpen_ = true;
  const int answer = frame_.Ask(text, flow::kInvitationCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  invitationOpen_ = false;
  if (answer != IDYES) return;
  // The box's loop delivered socket events: the room and the inviter are looked up again.
  const flow::RoomUser* again = flow_.State().Find(localId);
  // Joining also needs the flow still in room mode and in a room, and the id still naming the same
  // account.
  if (flow_.Mode() != flow::RoomFlow::kMode || !flow_.InRoom() || !again ||
      !net::SameAccount(again->info.account.View(), account)) {
    return;
  }
  JoinPlayer(localId);
}

// ---------------------------------------------------------------- the user list

void RoomHost::ExportUserList() {
  // Outside a room nothing is exported. A cancelled or failed save is not logged.
  if (!flow_.InRoom()) return;
  const std::string text = flow::UserListText(flow_.State(), players_.Rows());
  if (SaveUserListAs(frame_.Hwnd(), ProgramDir(), text)) Log(1, "user list exported");
}

}  // namespace ui
