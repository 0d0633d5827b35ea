// The main frame's side of the login and of the game list: the login dialog and the
// login's view port, the main connection's events, the messages that follow a login
// (1527 reload, 1525 remembered room, 1528 login dialog), the waiting box's cancel, the
// install notification, the game list's requests, the clothing sets and the user card.
#include "MainFrame.h"  // first: it brings winsock2.h before windows.h

#include <exception>

#include "ConnectionSettingsDialog.h"
#include "LobbyApp.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "SafeNames.h"
#include "Shell.h"
#include "Text.h"
#include "UserCard.h"
#include "resource.h"

namespace ui {

namespace {

constexpr char kPrompt[] = "提示";
// The game list's tree control in its pane.
constexpr int kGameListControlId = 40;

static_assert(flow::kMsgEnterRememberedRoom == kEnterRememberedRoom, "1525");
static_assert(flow::kMsgReloadCatalogue == kReloadCatalogue, "1527");
static_assert(flow::kMsgOpenLogin == kOpenLoginDialog, "1528");
static_assert(flow::kMsgShowQueuedBoxes == kShowQueuedBoxes, "WM_APP + 2");

}  // namespace

// ---------------------------------------------------------------- creation

bool MainFrame::LoadClothing() {
  clothing_ = std::make_unique<room::ClothingSetCache>(app_.ProgramDir(), clothingSettings_, pictureLoader_);
  if (clothing_->LoadDefaults()) return true;
  app_.LogLine("clothing sets 0 and 1 not loaded", 3);
  ShowMessage(nullptr, std::string(room::kDefaultsDamagedText) + app_.Service().webSite,
              room::kDefaultsDamagedCaption, MB_OK | MB_ICONINFORMATION);
  return false;
}

bool MainFrame::CreateGameList() {
  // The pictures of the resource archive: the 16 x 16 images and the 8 x 16 states.
  auto archiveBitmap = [this](const char* name) -> Bitmap {
    IPakReader* archive = app_.Archive();
    const void* data = archive ? archive->GetFile(name) : nullptr;
    if (!data) {
      app_.LogLine(std::string(name) + " missing from CommRes.pak", 3);
      return Bitmap();
    }
    Bitmap bitmap(catalogue::win::BitmapFromBmpFile(data, archive->GetFileSize(name)));
    archive->ReleaseFile(name);
    return bitmap;
  };
  const Bitmap images = archiveBitmap("gamelist.bmp");
  const Bitmap states = archiveBitmap("GameListState.bmp");
  gameListView_ = std::make_unique<catalogue::win::GameListView>(gameCatalogue_, onlineCounts_, rooms_, *this);
  // The view copies the bitmaps.
  if (!gameListView_->Create(gameList_.Host(), gameList_.ContentRect(), kGameListControlId, images.Get(),
                             states.Get(), {app_.ProgramDir(), app_.Service().webSite})) {
    app_.LogLine("the game list could not be created", 3);
    return false;
  }
  gameList_.SetContent(gameListView_->Handle());
  return true;
}

// ---------------------------------------------------------------- the login dialog

void MainFrame::OpenLoginDialog(bool autoSubmit) {
  // One login dialog at a time: a second request while it is up changes nothing.
  if (loginDialogOpen_) return;
  loginDialogOpen_ = true;
  LoginDialogData data;
  FillLoginDialogData(data);
  data.autoSubmit = autoSubmit;
  const bool accepted = ShowLoginDialog(Hwnd(), data);
  loginDialogOpen_ = false;
  if (accepted) {
    OnLoginAccepted(data);
  } else {
    loginFlow_.ClearCredentials();
  }
}

void MainFrame::FillLoginDialogData(LoginDialogData& data) {
  // The remembered accounts; the dialog learns only whether a password is remembered.
  std::vector<settings::SavedAccount> saved;
  environment_.Accounts().Load(saved);
  for (const settings::SavedAccount& account : saved) {
    data.accounts.push_back({account.account, !account.password.empty(), account.isDefault});
  }
  data.deleteAccount = [this](const std::string& account) { environment_.Accounts().Delete(account); };
  data.servers = catalogue_.loginServers;
  data.lastLobbyServer = settings::OpenLobbySettings(app_.ProgramDir()).ReadLastLobbyServer();
  data.defaultHost = app_.Service().lobbyHost;
  data.passwordPlaceholder = app_.Service().passwordPlaceholder;
  // The texts of an attempt that failed (empty after a completed login or a cancel).
  data.currentAccount = loginFlow_.Account();
  data.currentPassword = loginFlow_.Password();
  data.currentRemember = loginFlow_.RememberPassword();
  for (const FrameCatalogue::Ad& ad : catalogue_.loginAds) {
    const std::string path = AdPath(ad.img);
    if (!path.empty()) data.ads.push_back({path, ad.url});
  }
  data.smallIcon = app_.SmallIcon();
  data.connectionSettings = [this](HWND owner, const std::string& host) { EditConnectionSettings(owner, app_, host); };
  data.registerAccount = [this](std::string& account, std::string& password) {
    return accounts_ && accounts_->Register(GetActiveWindow(), &account, &password);
  };
  data.painted = [this] { ArmDeferredStart(); };
}

void MainFrame::OnLoginAccepted(const LoginDialogData& data) {
  std::string password = data.password;
  if (data.useRememberedPassword) {
    std::vector<settings::SavedAccount> saved;
    environment_.Accounts().Load(saved);
    for (const settings::SavedAccount& account : saved) {
      if (account.account == data.account) password = account.password;
    }
  }
  loginFlow_.SetCredentials(data.account, password, data.remember);
  // The password never goes into the log.
  app_.LogLine(Format("login requested: %s at %s (server %u)", data.account.c_str(), data.host.c_str(),
                      static_cast<unsigned>(data.serverId)));
  loginFlow_.StartLogin(data.host, data.serverId);
}

// ---------------------------------------------------------------- the login's view port

int MainFrame::ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) {
  return Ask(text, caption, style);
}

void MainFrame::ShowWaitBox(const std::string& text) {
  // The box always has its button; the cancel mode says whether it does anything.
  ShowWaitBox(text, true);
  SetCancelMode(cancelMode_);
}

void MainFrame::SetCancelMode(flow::CancelMode mode) {
  cancelMode_ = mode;
  if (waitBox_.IsShown()) EnableWindow(GetDlgItem(waitBox_.Hwnd(), IDCANCEL), mode != flow::kCancelNone);
}

void MainFrame::PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  PostToSelf(message, wParam, lParam);
}

void MainFrame::PostQuit(int exitCode) { PostQuitMessage(exitCode); }

void MainFrame::DropRoom() {
  // A new login leaves the room and its connection.
  room_->Flow().LeaveRoom();
  ShowRoomView(nullptr);
}

void MainFrame::StoreOnlineCounts(const net::OnlineCounts& counts) { onlineCounts_.Replace(counts); }

void MainFrame::ForgetOnlineCounts() { onlineCounts_.Clear(); }

// ---------------------------------------------------------------- the main connection

// Every socket of the login's port delivers here. Handlers must not throw across the
// socket's window procedure: anything a handler throws is logged and dropped.
namespace {

template <typename F>
void Guarded(LobbyApp& app, const char* what, F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    app.LogLine(std::string("main connection: ") + what + " failed: " + e.what(), 3);
  } catch (...) {
    app.LogLine(std::string("main connection: ") + what + " failed", 3);
  }
}

}  // namespace

// The main connection's events go to the flow whose mode holds it: 1 the login, 2 the room.
void MainFrame::OnConnect(net::ClientSocket*, int result) {
  if (room_->Flow().Mode() == flow::RoomFlow::kMode) {
    Guarded(app_, "connect", [&] { room_->Flow().OnConnect(result); });
    return;
  }
  Guarded(app_, "connect", [&] { loginFlow_.OnConnect(result); });
}

void MainFrame::OnClose(net::ClientSocket*, int error) {
  if (room_->Flow().Mode() == flow::RoomFlow::kMode) {
    Guarded(app_, "close", [&] { room_->Flow().OnClose(error); });
    return;
  }
  Guarded(app_, "close", [&] { loginFlow_.OnClose(error); });
}

void MainFrame::OnReceive(net::ClientSocket*, const uint8_t* data, size_t length) {
  if (length < 2) return;
  const auto code = static_cast<uint16_t>(data[0] | data[1] << 8);
  // The in-game bank's reply is the open bank's alone (the room does not take it).
  if (code == net::RoomBankReply::kCode) {
    if (openBank_) Guarded(app_, "receive", [&] { openBank_->OnRoomReply(data + 2, length - 2); });
    return;
  }
  // 101 and 105 are the login flow's in every mode; the room takes its own.
  Guarded(app_, "receive", [&] { loginFlow_.OnPacket(code, data + 2, length - 2); });
  if (room_->Flow().Mode() == flow::RoomFlow::kMode) {
    // A plug-in the dispatch reaches is not freed under it.
    const room::win::TableStyles::Busy dispatching = tableStyles_.Dispatching();
    // Where a room's user list starts to cost: the benchmark bench/room times from here.
    if (code == net::UserBatch::kCode && room_->Flow().Listing() && room_->Flow().State().UserCount() == 0) {
      app_.LogMoment("user list: first batch");
    }
    Guarded(app_, "receive", [&] { room_->Flow().OnPacket(code, data + 2, length - 2); });
  }
}

void MainFrame::OnWaitBoxCancelled() {
  app_.LogLine(Format("waiting box cancelled (mode %d)", static_cast<int>(cancelMode_)));
  if (room_->Flow().Mode() == flow::RoomFlow::kMode) {
    room_->Flow().OnWaitBoxCancel(cancelMode_);
    return;
  }
  loginFlow_.OnWaitBoxCancel(cancelMode_);
}

// ---------------------------------------------------------------- after the login

void MainFrame::OnReloadCatalogue(WPARAM changes) {
  // The login that posted this has completed: its user and its area.
  if (const std::optional<flow::OwnUser>& user = loginFlow_.MyUser()) SetLoggedInAccount(user->reply.account.Str());
  currentArea_ = loginFlow_.CurrentArea();

  // mavogame.dat, then gamelist.dat (also on the first reload after start-up).
  const std::string& dir = app_.ProgramDir();
  bool ok = true;
  bool read = false;
  if (changes & 2) {
    ok = gameCatalogue_.LoadCatalogue(dir + "mavogame.dat", app_.Qbi()) && ok;
    gameListView_->RebuildInstalledGames();
    ApplyCatalogue(FrameCatalogueOf(gameCatalogue_));
    read = true;
  }
  if ((changes & 1) || !layoutLoaded_) {
    // A layout that failed to load is tried again at the next login.
    layoutLoaded_ = gameCatalogue_.LoadGameListLayout(dir + "gamelist.dat");
    ok = layoutLoaded_ && ok;
    read = true;
  }
  CloseWaitBox();
  if (!ok) {
    app_.LogLine("catalogue reload failed", 3);
    Ask("加载游戏数据文件失败,请重新登陆!", kPrompt, MB_OK | MB_ICONINFORMATION);
    PostToSelf(kOpenLoginDialog, 0, 0);
    return;
  }
  if (read) {
    gameListView_->Model().Rebuild();
  } else {
    gameListView_->Model().RefreshCounts();
  }
  if (loginFlow_.RememberedRoom()) {
    PostToSelf(kEnterRememberedRoom, 0, 0);
  } else {
    ShowHomePage();
  }
}

void MainFrame::OnEnterRememberedRoom() {
  const std::optional<flow::RoomTarget> room = loginFlow_.RememberedRoom();
  if (!room) return;
  loginFlow_.ForgetRememberedRoom();
  app_.LogLine(Format("entering the remembered room %u of game %u on server %u", static_cast<unsigned>(room->roomNumber),
                      static_cast<unsigned>(room->gameId), static_cast<unsigned>(room->serverId)));
  room_->Flow().RequestRoom(room->serverId, room->gameId, room->roomNumber);
}

void MainFrame::OnInstallNotify() {
  app_.LogLine("install notification");
  gameListView_->OnInstallNotify();
}

// ---------------------------------------------------------------- the game list's requests

void MainFrame::RequestRoom(uint16_t serverId, uint16_t gameId, uint16_t roomNumber) {
  app_.LogLine(Format("room %u of game %u on server %u requested", static_cast<unsigned>(roomNumber),
                      static_cast<unsigned>(gameId), static_cast<unsigned>(serverId)));
  room_->Flow().RequestRoom(serverId, gameId, roomNumber);
}

void MainFrame::BrowseRooms(uint16_t serverId, uint16_t gameId) {
  app_.LogLine(Format("rooms of game %u on server %u requested", static_cast<unsigned>(gameId),
                      static_cast<unsigned>(serverId)));
  room_->Flow().BrowseRooms(serverId, gameId);
}

void MainFrame::StartUpdater(const std::string& parameters, bool quitLobby) {
  if (quitLobby) {
    RunUpdater(parameters);
    return;
  }
  if (!ui::StartUpdater(app_.ProgramDir(), parameters)) app_.LogLine("Freshen.exe could not be started", 3);
}

void MainFrame::OpenWebAddress(const std::string& address) { OpenPage(address); }

// ---------------------------------------------------------------- the user card

bool MainFrame::PaintUserCard(HDC dc, const RECT& area) {
  const std::optional<flow::OwnUser>& user = loginFlow_.MyUser();
  if (!user || !LoggedIn()) return false;
  room::win::UserCardData card;
  card.known = true;
  card.account = user->reply.account.Str();
  card.nickname = user->reply.nickname.Str();
  const room::ClothingSet& set = clothing_->ByNumber(room::CardSetNumber(user->reply.clothingNumber, user->reply.sex));
  card.head = set.Head();
  Selected font(dc, InterfaceFont());
  SetTextColor(dc, RGB(0, 0, 0));
  room::win::DrawUserCard(dc, area, card);
  return true;
}

}  // namespace ui
