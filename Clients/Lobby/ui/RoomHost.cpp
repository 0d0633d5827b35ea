#include "RoomHost.h"  // first: it brings winsock2.h before windows.h

#include <algorithm>

#include "GameListModel.h"
#include "GameListView.h"
#include "LobbyApp.h"
#include "LoginFlow.h"
#include "MainFrame.h"
#include "ProfileFile.h"
#include "Shell.h"
#include "Text.h"
#include "UserListExport.h"
#include "WebView.h"
#include "resource.h"

namespace ui {

namespace {

const char kRoomNoticeCaption[] = "房间提示消息";
// The player list in its pane.
constexpr int kPlayerListId = 41;

}  // namespace

RoomHost::RoomHost(MainFrame& frame, LobbyApp& app, flow::ConnectionPort& connections, room::TablePort& tables,
                   catalogue::RoomDirectory& rooms, catalogue::OnlineCounts& counts)
    : frame_(frame),
      app_(app),
      flow_({connections, *this, *this, *this, tables, rooms, counts}),
      view_(*this),
      players_(flow_.State()) {}

RoomHost::~RoomHost() {
  if (lastProgram_) CloseHandle(lastProgram_);
}

// ---------------------------------------------------------------- the main window

int RoomHost::ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) {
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

bool RoomHost::CreatePlayerList() {
  if (players_.Hwnd()) return true;
  Pane& pane = frame_.PlayerListPane();
  // The status icons of the resource archive: 13 x 13, magenta transparent.
  HBITMAP icons = nullptr;
  if (IPakReader* archive = app_.Archive()) {
    if (const void* data = archive->GetFile("PlayerStatus.bmp")) {
      icons = catalogue::win::BitmapFromBmpFile(data, archive->GetFileSize("PlayerStatus.bmp"));
      archive->ReleaseFile("PlayerStatus.bmp");
    }
  }
  const bool created = players_.Create(pane.Host(), pane.ContentRect(), kPlayerListId, icons);
  if (icons) DeleteObject(icons);
  if (!created) return false;
  pane.SetContent(players_.Hwnd());
  return true;
}

bool RoomHost::ShowRoom(bool matchColumns) {
  if (!view_.Hwnd() && !view_.Create(frame_.Hwnd())) return false;
  if (!CreatePlayerList()) return false;
  players_.SetColumns(matchColumns ? flow::ColumnSet::kMatch : flow::ColumnSet::kOrdinary);
  players_.Rebuild();
  view_.Rebuild();
  frame_.ShowRoomView(view_.Hwnd());
  return true;
}

void RoomHost::RoomLeft() {
  view_.Rebuild();
  players_.Rebuild();
  frame_.ShowRoomView(nullptr);
  if (catalogue::win::GameListView* list = frame_.GameList()) list->Model().MarkCurrentRoom();
}

void RoomHost::OpenNoticePage(const std::string& address, bool embedded) {
  if (!catalogue::IsWebAddress(address)) {
    Log(1, "room notice is not a web address: not opened");
    return;
  }
  if (embedded) {
    const catalogue::LobbyConfigEntry* note = frame_.GameCatalogue().FindLobbyConfig("roomnote");
    const int width = note ? note->width : 600, height = note ? note->height : 480, time = note ? note->time : 0;
    ShowWebDialog(frame_.Hwnd(), kRoomNoticeCaption, address, width, height, time);
    return;
  }
  if (!OpenInBrowser(frame_.Hwnd(), address)) Log(3, "room notice page not opened: " + address);
}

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
  if (localId == flow::RoomState::kOwnLocalId) view_.RefreshTitle();
  // A list transfer ends with UserListComplete, which builds the list once.
  if (!flow_.Listing()) players_.UserChanged(localId);
}

void RoomHost::UserRemoved(uint32_t localId) { players_.UserRemoved(localId); }

void RoomHost::TableChanged(uint16_t tableNumber) {
  view_.TableChanged(tableNumber);
  view_.RefreshTitle();
}

void RoomHost::UserListComplete() {
  view_.Rebuild();
  players_.Rebuild();
}

void RoomHost::InvitationReceived(uint32_t localId) {
  const flow::RoomUser* user = flow_.State().Find(localId);
  if (user) Log(1, "invitation from " + user->info.account.Str());
}

void RoomHost::ChatSystemLine(const std::string& text) { Log(1, "chat: " + text); }

void RoomHost::SetBankButton(flow::BankButton state) {
  frame_.SetToolButtonUsable(ID_TOOL_BANK, state == flow::BankButton::kUsable);
}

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

// Friends and unwelcome players are remembered with the private chat; until then nobody
// is either.
int RoomHost::Relation(const std::string&) { return flow::kRelationNone; }

std::optional<std::string> RoomHost::PreloadClothing(uint16_t number) { return frame_.ClothingSets().Preload(number); }

std::string RoomHost::ProgramDir() {
  std::string dir = app_.ProgramDir();
  std::replace(dir.begin(), dir.end(), '/', '\\');
  return dir;
}

bool RoomHost::StartProgram(const std::string& program, const std::string& commandLine,
                            const std::string& directory, std::string* error) {
  const std::wstring application = Wide(program);
  const std::wstring folder = Wide(directory);
  std::wstring arguments = Wide(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(application.c_str(), arguments.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                      nullptr, folder.c_str(), &startup, &process)) {
    *error = Format("error %lu", static_cast<unsigned long>(GetLastError()));
    return false;
  }
  CloseHandle(process.hThread);
  // The process handle is kept only to know whether the client still runs.
  if (lastProgram_) CloseHandle(lastProgram_);
  lastProgram_ = process.hProcess;
  return true;
}

bool RoomHost::ProgramRunning() {
  if (!lastProgram_) return false;
  if (WaitForSingleObject(lastProgram_, 0) == WAIT_TIMEOUT) return true;
  CloseHandle(lastProgram_);
  lastProgram_ = nullptr;
  return false;
}

void RoomHost::Log(int level, const std::string& text) { app_.LogLine(text, level); }

int64_t RoomHost::NowMs() { return static_cast<int64_t>(GetTickCount64()); }

// ---------------------------------------------------------------- browsing

std::unique_ptr<flow::Connection> RoomHost::NewBrowseConnection() {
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
  if (length < 2) return;
  const auto code = static_cast<uint16_t>(data[0] | data[1] << 8);
  Guarded(app_, "receive", [&] { flow_.OnBrowsePacket(code, data + 2, length - 2); });
}

// ---------------------------------------------------------------- the room view

std::string RoomHost::RoomTitle() const {
  const catalogue::Location& at = flow_.Current();
  const catalogue::GameEntry* game = frame_.GameCatalogue().FindGame(at.gameId);
  std::string title = game ? game->name : std::string();
  // The room record lives in the main window's directory.
  if (const net::RoomRecord* room = frame_.Rooms().Find(at.gameId, at.serverId, at.roomNumber)) {
    title += "  " + room->name.Str();
  }
  return title + Format("  (%u人)", static_cast<unsigned>(flow_.State().UserCount()));
}

// The table to join when the user has chosen none: one that waits for players, the
// fullest first, so that a game starts soon; else the first free seat.
static uint16_t TableToJoin(const flow::RoomState& state) {
  uint16_t best = 0, firstFree = 0;
  size_t bestTaken = 0;
  for (uint16_t n = 1; n <= state.TableCount(); ++n) {
    const flow::TableRecord* t = state.Table(n);
    size_t taken = 0;
    for (uint32_t id : t->seats) taken += id != 0;
    if (taken == t->seats.size() || t->locked) continue;
    if (!firstFree) firstFree = n;
    if (!t->playing && taken > bestTaken) {
      best = n;
      bestTaken = taken;
    }
  }
  return best ? best : firstFree;
}

void RoomHost::SitAt(uint16_t table) {
  if (table == 0) table = TableToJoin(flow_.State());
  const flow::TableRecord* record = flow_.State().Table(table);
  if (!record) return;
  for (size_t seat = 0; seat < record->seats.size(); ++seat) {
    if (record->seats[seat] == 0) {
      flow_.SeatAction(flow::SeatKind::kSitDown, table, static_cast<uint16_t>(seat), std::string());
      return;
    }
  }
  frame_.Ask("这张桌子已经坐满了!", "提示", MB_OK | MB_ICONINFORMATION);
}

void RoomHost::WatchAt(uint16_t table) {
  const flow::TableRecord* record = flow_.State().Table(table);
  if (!record) return;
  for (size_t seat = 0; seat < record->seats.size(); ++seat) {
    if (record->seats[seat] != 0) {
      flow_.SeatAction(flow::SeatKind::kWatch, table, static_cast<uint16_t>(seat), std::string());
      return;
    }
  }
}

void RoomHost::GetReady() {
  const flow::RoomUser* own = flow_.State().Find(flow::RoomState::kOwnLocalId);
  if (own && own->seatedTable) flow_.SeatAction(flow::SeatKind::kReady, own->seatedTable, own->seatedSeat, std::string());
}

void RoomHost::StandUp() {
  const flow::RoomUser* own = flow_.State().Find(flow::RoomState::kOwnLocalId);
  if (own && own->seatedTable) {
    flow_.SeatAction(flow::SeatKind::kStandUp, own->seatedTable, own->seatedSeat, std::string());
  }
}

// ---------------------------------------------------------------- the user list

void RoomHost::ExportUserList() {
  if (!flow_.InRoom()) return;
  const std::string text = flow::UserListText(flow_.State(), players_.Rows());
  if (SaveUserListAs(frame_.Hwnd(), ProgramDir(), text)) Log(1, "user list exported");
}

}  // namespace ui
