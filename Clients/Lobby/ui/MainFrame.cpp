// First: it brings winsock2.h before windows.h.
#include "MainFrame.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "AutoMatchDialog.h"
#include "ConnectionSettingsDialog.h"
#include "FrameRules.h"
#include "GameSettingsDialog.h"
#include "LobbyApp.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "SafeNames.h"
#include "Shell.h"
#include "Text.h"
#include "TournamentDialog.h"
#include "resource.h"

namespace ui {

namespace {

// Caption of the frame's prompt boxes.
constexpr char kPrompt[] = "提示";

// Child window ids.
enum : int {
  // Child window ids start at 10; each id after it is one higher.
  kCommandBarId = 10,
  kToolBarId,
  kStatusBarId,
  kTopStripId,
  kUserCardId,
  kToolbarAdId,
  kGameListPaneId,
  kServiceListPaneId,
  kPlayerListPaneId,
  kChatPaneId,
  kHomeViewId,
};

// The main tool bar's buttons, in their order.
constexpr int kToolCommands[] = {ID_TOOL_LOGIN, ID_TOOL_BANK,  ID_TOOL_TOPUP,      ID_TOOL_SETTINGS,
                                 ID_TOOL_SHOP,  ID_TOOL_ITEMS, ID_TOOL_TOURNAMENT, ID_TOOL_HOME};

// Layout measures, in pixels.
constexpr int kGap = 4;
// The user card has a fixed size, and Layout centres it in the band under the command bar.
constexpr int kCardWidth = 240;
constexpr int kCardHeight = 77;

}  // namespace

// The list hands earlier members to later ones: the catalogue to the environment, the connections
// and environment to the login flow, and several to the room. This relies on the class declaring
// them in that order.
MainFrame::MainFrame(LobbyApp& app)
    : app_(app),
      gameCatalogue_([&app](int level, const std::string& text) { app.LogLine(text, level); }),
      environment_(app, gameCatalogue_),
      connections_(*this),
      loginFlow_(flow::LoginPorts{connections_, *this, environment_}),
      tableStyles_(app.ProgramDir(), [&app](const std::string& line) { app.LogLine(line); }),
      room_(std::make_unique<RoomHost>(*this, app, connections_, tableStyles_, rooms_, onlineCounts_)),
      matchOptions_(*app.Items()) {
  ServiceEnvironment services;
  // The shop entry is looked up at call time, so a reloaded catalogue's "shopsvr" entry is used.
  // Without that entry, the result is nullopt.
  services.shopEntry = [this]() -> std::optional<std::string> {
    const catalogue::LobbyConfigEntry* entry = gameCatalogue_.FindLobbyConfig("shopsvr");
    if (!entry) return std::nullopt;
    return entry->url;
  };
  services.log = [&app](int level, const std::string& text) { app.LogLine(text, level); };
  services.programDir = app.ProgramDir();
  services_ = std::make_unique<ServiceHost>(std::move(services));
  // The room takes a matched launch only while matching runs.
  autoMatch_.SetRunningChanged([this](bool running) { room_->Flow().SetAutoMatchRunning(running); });
}

MainFrame::~MainFrame() {
  // The window goes first, so that its destruction step runs with every member alive.
  if (Hwnd()) DestroyWindow(Hwnd());
  // The image list belongs to the frame, not the tool bar. It is destroyed only after the window
  // and its tool bar are gone.
  if (toolImages_) ImageList_Destroy(toolImages_);
}

bool MainFrame::Create() {
  RECT work = {};
  // The work area leaves out the taskbar; the window opens covering the rest of the screen.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  CreateArgs args;
  args.className = kFrameClass;
  args.title = catalogue_.gridName;
  args.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  args.x = work.left;
  args.y = work.top;
  args.width = Width(work);
  args.height = Height(work);
  return CreateFrom(args);
}

bool MainFrame::PreTranslate(MSG& message) {
  // While the wait box is up, keyboard navigation such as Tab, Enter and Esc goes through
  // IsDialogMessageW. True means the message was consumed and must not be dispatched.
  return waitBox_.IsShown() && IsDialogMessageW(waitBox_.Hwnd(), &message);
}

// ---------------------------------------------------------------- messages

LRESULT MainFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The lobby's messages, in the order the window tests them. (The registered ones have
  // numbers known only at run time, hence the chain.)
  if (message == WM_CREATE) return OnCreate() ? 0 : -1;
  // Closing is sent through OnCloseRequest, which may refuse, instead of the default handling that
  // would destroy the window.
  if (message == WM_CLOSE) {
    OnCloseRequest();
    return 0;
  }
  if (message == kCompleteCommandBar) {
    OnCompleteCommandBar();
    return 0;
  }
  if (message == WM_DESTROY) {
    OnDestroy();
    return 0;
  }
  if (message == WM_TIMER) {
    OnTimer(wParam);
    return 0;
  }
  // A registered message whose registration failed would have the number 0. The extra test keeps
  // WM_NULL from being taken for it.
  if (message == WaitCancelMessage() && message != 0) {
    OnWaitBoxCancelled();
    return 0;
  }
  if (message == InstallNotifyMessage() && message != 0) {
    OnInstallNotify();
    return 0;
  }
  if (message == kReloadCatalogue) {
    OnReloadCatalogue(wParam);
    return 0;
  }
  if (message == kEnterRememberedRoom) {
    OnEnterRememberedRoom();
    return 0;
  }
  // Swallowed here so the default handling never sees it.
  if (message == kIgnoredMessage) return 0;
  if (message == kShowQueuedBoxes) {
    // Both flows may have boxes queued, and each is asked to show them.
    loginFlow_.ShowQueuedBoxes();
    room_->Flow().ShowQueuedBoxes();
    return 0;
  }
  if (message == kShowInvitation) {
    room_->ShowInvitation(static_cast<uint32_t>(wParam));
    return 0;
  }
  if (message == kOpenLoginDialog) {
    OpenLoginDialog(wParam != 0);
    return 0;
  }
  if (message == kServiceShowBoxes) {
    // accounts_ can be null, before the account services are made or after OnDestroy resets them.
    if (accounts_) accounts_->ShowQueuedBoxes();
    return 0;
  }
  if (message == kAccountServiceActivate) {
    if (accounts_) accounts_->Activate(static_cast<int>(wParam));
    return 0;
  }
  if (message == WM_COMMAND) {
    OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return 0;
  }

  // The window's own housekeeping.
  switch (message) {
    case WM_NOTIFY: {
      LRESULT result = 0;
      // The first handler that claims the notification fills result and wins: the room first, then
      // the account services, then the command bar.
      if (room_->OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      if (accounts_ && accounts_->OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      if (commandBar_.OnNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      return 0;
    }
    case kOpenMenuMessage:
      commandBar_.OpenMenu(static_cast<int>(wParam));
      return 0;
    case WM_INITMENUPOPUP:
      // The window menu's popups: the player list can be exported while in a room.
      EnableMenuItem(reinterpret_cast<HMENU>(wParam), ID_EXPORT_USERLIST,
                     MF_BYCOMMAND | (room_->Flow().InRoom() ? MF_ENABLED : MF_GRAYED));
      return 0;
    case WM_SYSCOMMAND:
      // Alt with a letter opens the command bar's popup of that mnemonic.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam && commandBar_.OpenByMnemonic(static_cast<wchar_t>(lParam))) {
        return 0;
      }
      break;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_ENABLE:
      // A modal box of the main window keeps the conversations from taking input too.
      if (room_) room_->MainWindowEnabled(wParam != 0);
      return 0;
    case WM_GETMINMAXINFO:
      // The window cannot be dragged smaller than 800x560.
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{800, 560};
      return 0;
    case WM_ERASEBKGND: {
      // Only the gaps between the children show the frame.
      RECT client = ClientRect(Hwnd());
      // WS_CLIPCHILDREN keeps the fill out of the children's areas, so only the gaps are painted.
      // Returning 1 marks the background as erased.
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default:
      break;
  }
  return Window::Handle(message, wParam, lParam);
}

bool MainFrame::OnCreate() {
  // 1. The command bar from the window menu (the frame itself never gets the menu).
  if (!commandBar_.Create(Hwnd(), kCommandBarId, LoadMenuW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME)))) {
    // Returning false makes WM_CREATE answer -1, so window creation fails.
    return false;
  }
  // 2. The sounds (and the chat's rich-edit library) wait until the login dialog is on
  // the screen (ArmDeferredStart): nothing plays them before, and starting the audio
  // costs a noticeable part of the start-up.
  // 3. The head pictures by sex.
  app_.LoadArchivePicture("0head.bmp", false);
  app_.LoadArchivePicture("1head.bmp", false);
  // 4. The two default clothing sets: without them the lobby does not start.
  if (!LoadClothing()) return false;
  // 5. The catalogue on disk.
  LoadCatalogueFiles();
  // 6. Views, bars and panes; then what they show of the catalogue, and the home page.
  if (!CreateToolBar() || !CreateViews()) return false;
  // The installed games are rebuilt before the catalogue is applied, so the list view has its
  // model when the catalogue fills it.
  gameListView_->RebuildInstalledGames();
  // The catalogue is applied, the window laid out and the home page shown.
  ApplyCatalogue(FrameCatalogueOf(gameCatalogue_));
  SetUserCardPainter([this](HDC dc, const RECT& area) { return PaintUserCard(dc, area); });
  UpdateStatusBar();
  Layout();
  // 7. The second timer, the heartbeat and the top strip's one change of page.
  SetTimer(Hwnd(), kSecondTimer, 1000, nullptr);
  // The heartbeat fires every minute, the second timer drives timeouts every second, and the
  // top-strip timer is killed the first time it fires.
  SetTimer(Hwnd(), kHeartbeatTimer, 60000, nullptr);
  SetTimer(Hwnd(), kTopStripTimer, 5000, nullptr);
  // 8. The install watcher, at the lowest priority.
  if (!installWatcher_.Start(Hwnd())) app_.LogLine("install watcher not started", 3);
  // Posted, so the menu check marks and layout are done after creation returns and the message
  // loop runs.
  PostMessageW(Hwnd(), kCompleteCommandBar, 0, 0);
  app_.LogLine("main window created");
  return true;
}

void MainFrame::OnCloseRequest() {
  // Status 2 and status 3 each refuse the close with their own box. Otherwise the room is left,
  // the home view shown and the service connection closed before the window is destroyed.
  const int status = OwnRoomStatus();
  if (status == 2) {
    Ask("你正在游戏中,请关闭游戏客户端后再退出!", kPrompt, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (status == 3) {
    Ask("你正在旁观中,请关闭游戏客户端后再退出!", kPrompt, MB_OK | MB_ICONINFORMATION);
    return;
  }
  room_->Flow().LeaveRoom();
  ShowRoomView(nullptr);
  flow::CloseServiceConnection();
  DestroyWindow(Hwnd());
}

void MainFrame::ArmDeferredStart() {
  // Each later call does nothing, so the deferred start runs at most once per window.
  if (deferredStartArmed_) return;
  deferredStartArmed_ = true;
  // Timers come after painting: the dialog's controls are drawn first.
  SetTimer(Hwnd(), kDeferredStartTimer, USER_TIMER_MINIMUM, nullptr);
}

void MainFrame::OnDeferredStart() {
  // Sounds, when the audio system works on this window.
  if (IAudioSys* audio = app_.Audio(); audio && audio->Init(Hwnd())) {
    // Sounds are loaded only when the audio system started on this window.
    for (const char* sound : {"beep.wav", "info.wav", "ask.wav"}) app_.LoadArchiveSound(sound);
  }
  // The rich-edit library is loaded whether or not audio started.
  LoadRichEdit();
}

void MainFrame::LoadRichEdit() {
  // The rich-edit library for the chat controls; it stays loaded while the window lives.
  if (!richEdit_) richEdit_.Reset(LoadLibraryW(L"RICHED20.DLL"));
}

void MainFrame::OnCompleteCommandBar() {
  // The menu's check marks are set to match the visibility flags Layout reads.
  commandBar_.Check(ID_VIEW_TOOLBAR, showToolBar_);
  commandBar_.Check(ID_VIEW_STATUS_BAR, showStatusBar_);
  Layout();
}

void MainFrame::OnDestroy() {
  // The watcher is stopped first so no install notification arrives during teardown. accounts_
  // goes before the connections are closed.
  installWatcher_.Stop();
  accounts_.reset();
  connections_.CloseMainConnection();
  flow::CloseServiceConnection();
  waitBox_.Destroy();
  KillTimer(Hwnd(), kSecondTimer);
  KillTimer(Hwnd(), kHeartbeatTimer);
  KillTimer(Hwnd(), kTopStripTimer);
  KillTimer(Hwnd(), kDeferredStartTimer);
  if (IAudioSys* audio = app_.Audio()) audio->Term();
  // A moment for pending socket closes to leave, as the lobby always did.
  Sleep(100);
  // Ends the message loop; the Sleep before it blocks this thread for 100 ms.
  PostQuitMessage(0);
}

void MainFrame::OnTimer(UINT_PTR id) {
  switch (id) {
    case kDeferredStartTimer:
      // Killed before it runs, so the deferred start fires exactly once.
      KillTimer(Hwnd(), kDeferredStartTimer);
      OnDeferredStart();
      break;
    case kTopStripTimer: {
      KillTimer(Hwnd(), kTopStripTimer);
      // The catalogue's top-bar advert is used when present and non-empty; otherwise the service's
      // top-bar page is used. The page is navigated only when it differs from the current address,
      // which avoids a reload.
      const std::string page = catalogue_.topBarAdvert.present && !catalogue_.topBarAdvert.url.empty()
                                   ? catalogue_.topBarAdvert.url
                                   : app_.Service().topBarPage;
      if (page != topStrip_.Address()) topStrip_.Navigate(page);
      break;
    }
    case kSecondTimer:
      // A login or room step that waits too long for its answer ends here.
      loginFlow_.OnTick();
      room_->Flow().OnTick();
      if (accounts_) accounts_->OnTick();
      break;
    case kHeartbeatTimer:
      room_->Flow().OnHeartbeat();
      break;
    default:
      break;
  }
}


void MainFrame::OnCommand(int id, int code, HWND from) {
  switch (id) {
    case ID_APP_EXIT:
      // Exiting is posted as WM_CLOSE, so it goes through the same in-game check as the close box.
      PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
      return;
    case ID_VIEW_TOOLBAR:
      // Each toggle flips its flag, updates the check mark and lays the window out again.
      showToolBar_ = !showToolBar_;
      commandBar_.Check(ID_VIEW_TOOLBAR, showToolBar_);
      Layout();
      return;
    case ID_VIEW_STATUS_BAR:
      showStatusBar_ = !showStatusBar_;
      commandBar_.Check(ID_VIEW_STATUS_BAR, showStatusBar_);
      Layout();
      return;
    case ID_APP_ABOUT:
      ShowAbout();
      return;
    case ID_CONNECTION_SETTINGS:
      // The settings dialog gets the catalogue's login servers as they were last applied.
      EditConnectionSettings(Hwnd(), app_, catalogue_.loginServers);
      return;
    case ID_ROOM_REPLAY:
      room_->Flow().StartReplayViewer();
      return;
    case ID_ROOM_RANKINGS:
      OpenRankings();
      return;
    case ID_ROOM_AUTOMATCH:
      OpenAutoMatch();
      return;
    case ID_EXPORT_USERLIST:
      room_->ExportUserList();
      return;
    default:
      break;
  }
  // Any of the eight tool bar ids goes to OnToolCommand.
  if (std::find(std::begin(kToolCommands), std::end(kToolCommands), id) != std::end(kToolCommands)) {
    OnToolCommand(id);
    return;
  }
  // Any other command goes to the window in the centre, unless it came from there.
  if (roomView_ && from != roomView_) {
    // Commands coming from the centre window are not sent back to it, which would otherwise loop.
    SendMessageW(roomView_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
  }
}

// ---------------------------------------------------------------- creation

bool MainFrame::CreateToolBar() {
  ControlArgs args;
  args.className = TOOLBARCLASSNAMEW;
  // CCS_NORESIZE and CCS_NOPARENTALIGN stop the tool bar from placing itself, so Layout positions
  // it.
  args.style = TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
               CCS_NOPARENTALIGN;
  args.id = kToolBarId;
  toolBar_ = CreateControl(Hwnd(), args);
  if (!toolBar_) return false;
  // The button structure size must be given before any buttons are added.
  SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Bitmap 355: eight 48-pixel images on magenta.
  toolImages_ = ImageList_Create(48, 48, ILC_COLOR24 | ILC_MASK, 8, 0);
  Bitmap strip(static_cast<HBITMAP>(
      LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDB_MAIN_TOOLBAR), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // Magenta pixels become transparent. If the list or the strip fails to load, the buttons get no
  // images.
  if (toolImages_ && strip) ImageList_AddMasked(toolImages_, strip.Get(), RGB(255, 0, 255));
  SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolImages_));
  // Every button is 62x72: the 48-pixel image with its text underneath.
  SendMessageW(toolBar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(62, 72));
  // Holds the wide strings, so the pointers put in buttons stay valid through TB_ADDBUTTONSW.
  std::vector<std::wstring> texts;
  for (int command : kToolCommands) texts.push_back(Wide(LoadText(ProgramInstance(), static_cast<UINT>(command))));
  // Eight buttons: one for each entry of kToolCommands, with image i of the strip for button i.
  TBBUTTON buttons[8] = {};
  for (int i = 0; i < 8; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = kToolCommands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON;
    buttons[i].iString = reinterpret_cast<INT_PTR>(texts[static_cast<size_t>(i)].c_str());
  }
  SendMessageW(toolBar_, TB_ADDBUTTONSW, 8, reinterpret_cast<LPARAM>(buttons));
  // Lets the tool bar size itself to its buttons; Layout reads the result with TB_GETMAXSIZE.
  SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
  return true;
}

bool MainFrame::CreateViews() {
  // Created with zero size; Layout places it and splits it into parts.
  statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                               Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                               ProgramInstance(), nullptr);
  if (!statusBar_) return false;
  SendMessageW(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);

  if (!topStrip_.Create(Hwnd(), kTopStripId, "麦沃游戏公告", true)) return false;
  // The strip starts on the local page; the top-strip timer may switch it once, five seconds
  // later.
  topStrip_.Navigate(app_.ProgramDir() + "ad\\topbar.html");
  if (!userCard_.Create(Hwnd(), kUserCardId) || !toolbarAd_.Create(Hwnd(), kToolbarAdId)) return false;

  if (!gameList_.Create(Hwnd(), kGameListPaneId, "游戏列表") ||
      !serviceList_.Create(Hwnd(), kServiceListPaneId, "服务列表") ||
      !playerList_.Create(Hwnd(), kPlayerListPaneId, "玩家列表") || !chat_.Create(Hwnd(), kChatPaneId, "聊天模块")) {
    return false;
  }
  if (!CreateGameList()) return false;
  if (!CreateAccountServices()) return false;
  // The home page view: without it the lobby does not start.
  return homeView_.Create(Hwnd(), kHomeViewId, "麦沃游戏主页", false);
}

void MainFrame::Layout() {
  // Without the status bar, the views are not made yet. A WM_SIZE during creation returns here and
  // does not move children that do not exist.
  if (!statusBar_) return;
  RECT client = ClientRect(Hwnd());
  // Command bar at the top.
  const int commandHeight = commandBar_.Height();
  MoveTo(commandBar_.Hwnd(), RECT{0, 0, client.right, commandHeight});
  int top = commandHeight;
  // Status bar at the bottom.
  ShowWindow(statusBar_, showStatusBar_ ? SW_SHOW : SW_HIDE);
  int bottom = client.bottom;
  if (showStatusBar_) {
    // The status bar sizes itself along the bottom, and its height is then read from its window
    // rectangle.
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
    RECT status = {};
    GetWindowRect(statusBar_, &status);
    bottom -= Height(status);
    // The first part ends 260 pixels before the right edge but is at least 100 wide, and -1 runs
    // the second part to the edge. A client 1024 wide gives parts of 764 and 260.
    const int parts[] = {std::max(100, Width(client) - 260), -1};
    SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  }

  // The band under the command bar: tool bar, top strip, user card, advertisement.
  SIZE toolSize = {};
  ShowWindow(toolBar_, showToolBar_ ? SW_SHOW : SW_HIDE);
  if (showToolBar_) SendMessageW(toolBar_, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&toolSize));
  // The band is tall enough for the card plus two gaps (85) or the tool bar plus one gap. A
  // 72-pixel tool bar gives 76, so the band is 85.
  const int bandHeight = std::max<int>(kCardHeight + 2 * kGap, toolSize.cy + kGap);
  int left = kGap;
  if (showToolBar_) {
    MoveTo(toolBar_, RECT{left, top + (bandHeight - toolSize.cy) / 2, left + toolSize.cx, top + (bandHeight + toolSize.cy) / 2});
    left += toolSize.cx + kGap;
  }
  int right = client.right - kGap;
  if (toolbarAd_.HasPicture()) {
    const SIZE ad = toolbarAd_.PictureSize();
    // The advertisement is at most 240 pixels wide and fills the band height inside the gaps.
    const int adWidth = std::min<int>(ad.cx, 240);
    MoveTo(toolbarAd_.Hwnd(), RECT{right - adWidth, top + kGap, right, top + bandHeight - kGap});
    ShowWindow(toolbarAd_.Hwnd(), SW_SHOW);
    right -= adWidth + kGap;
  } else {
    ShowWindow(toolbarAd_.Hwnd(), SW_HIDE);
  }
  MoveTo(userCard_.Hwnd(), RECT{right - kCardWidth, top + (bandHeight - kCardHeight) / 2, right,
                                top + (bandHeight + kCardHeight) / 2});
  right -= kCardWidth + kGap;
  // std::max keeps the strip from getting a negative width when the window is narrow.
  MoveTo(topStrip_.Hwnd(), RECT{left, top + kGap, std::max(left, right), top + bandHeight - kGap});
  top += bandHeight;

  // Three columns: game and service lists, the centre, players and chat.
  const int side = app_.LeftPanelWidth();
  const int columnsBottom = bottom - kGap;
  // The game list takes 62% of the column height. With top 120 and bottom 720 the split is at 120
  // + 600*62/100 = 492, and the service list gets the rest.
  const int leftSplit = top + (columnsBottom - top) * 62 / 100;
  MoveTo(gameList_.Hwnd(), RECT{kGap, top, kGap + side, leftSplit - kGap / 2});
  MoveTo(serviceList_.Hwnd(), RECT{kGap, leftSplit + kGap / 2, kGap + side, columnsBottom});
  const int rightLeft = client.right - kGap - side;
  // On the right, the player list takes 55% and the chat takes the rest.
  const int rightSplit = top + (columnsBottom - top) * 55 / 100;
  MoveTo(playerList_.Hwnd(), RECT{rightLeft, top, client.right - kGap, rightSplit - kGap / 2});
  MoveTo(chat_.Hwnd(), RECT{rightLeft, rightSplit + kGap / 2, client.right - kGap, columnsBottom});
  // The centre fills what lies between the side columns. std::max keeps its width from going
  // negative.
  const RECT centre = {kGap + side + kGap, top, std::max<int>(kGap + side + kGap, rightLeft - kGap), columnsBottom};
  MoveTo(homeView_.Hwnd(), centre);
  // A room view takes the same place as the home view; only one of them is shown.
  if (roomView_) MoveTo(roomView_, centre);
  // Repaints the whole frame so the moved gaps are filled again.
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

// ---------------------------------------------------------------- catalogue and views

FrameCatalogue FrameCatalogueOf(const catalogue::GameCatalogue& c) {
  // Copies the parts of the catalogue the frame shows into a plain struct.
  FrameCatalogue f;
  f.gridName = c.GridName();
  auto page = [&c](const char* key, FrameCatalogue::Page& out) {
    // A page is assigned only when its key exists, so a missing key leaves that page
    // default-constructed.
    if (const catalogue::LobbyConfigEntry* e = c.FindLobbyConfig(key)) {
      out = {true, e->name, e->url, e->embed, e->width, e->height, e->time};
    }
  };
  page("homepage", f.homepage);
  page("topbaradv", f.topBarAdvert);
  for (const catalogue::ServerEntry& s : c.LoginServers()) {
    f.loginServers.push_back({s.id, s.name, s.ip});
    // Home pages are kept only for servers with a non-empty url, keyed by server id.
    if (!s.url.empty()) f.serverHomePages[s.id] = s.url;
  }
  auto ads = [&c](const char* location, std::vector<FrameCatalogue::Ad>& out) {
    // An unknown location gives null and adds no ads.
    if (const std::vector<catalogue::AdImage>* images = c.AdImages(location)) {
      for (const catalogue::AdImage& image : *images) out.push_back({image.img, image.url});
    }
  };
  ads("login", f.loginAds);
  ads("toolbar", f.toolbarAds);
  return f;
}

void MainFrame::LoadCatalogueFiles() {
  // The layout (gamelist.dat) waits for the first login: the tree shows only its root
  // until then.
  const std::string& dir = app_.ProgramDir();
  // A failed load is only logged and creation goes on; the result of the advertisement load is not
  // checked.
  if (!gameCatalogue_.LoadCatalogue(dir + "mavogame.dat", app_.Qbi())) app_.LogLine("mavogame.dat not loaded", 3);
  gameCatalogue_.LoadAdvertisements(dir + "ad/ad.xml");
}

void MainFrame::ApplyCatalogue(const FrameCatalogue& catalogue) {
  // When called with catalogue_ itself, nothing is copied.
  if (&catalogue != &catalogue_) catalogue_ = catalogue;
  // Before the window exists, the catalogue is only stored.
  if (!Hwnd()) return;
  SetText(Hwnd(), catalogue_.gridName);
  homeView_.SetTitle(catalogue_.homepage.present && !catalogue_.homepage.name.empty() ? catalogue_.homepage.name
                                                                                     : std::string("麦沃游戏主页"));
  // The toolbar advertisement: one picture, chosen at random once per load.
  if (catalogue_.toolbarAds.empty()) {
    toolbarAd_.Show("", "");
  } else {
    // One advertisement is picked by index modulo the count, once per load.
    const FrameCatalogue::Ad& ad =
        catalogue_.toolbarAds[static_cast<size_t>(std::rand()) % catalogue_.toolbarAds.size()];
    // A refused picture name gives an empty path.
    toolbarAd_.Show(AdPath(ad.img), ad.url);
  }
  Layout();
  // Shows the home page only while no room view is in the centre.
  if (!roomView_) ShowHomePage();
}

std::string MainFrame::AdPath(const std::string& img) const {
  // Picture names come from the server's advertisement file: only names inside "ad".
  if (!paths::IsSafeRelativeName(img)) {
    app_.LogLine("advertisement picture refused: " + img, 3);
    return {};
  }
  return app_.ProgramDir() + "ad/" + img;
}

void MainFrame::ShowHomePage() {
  ShowRoomView(nullptr);
  // currentArea_ is looked up as a server id; an area with no page gives an empty string.
  const auto area = catalogue_.serverHomePages.find(currentArea_);
  const std::string areaPage = area == catalogue_.serverHomePages.end() ? std::string() : area->second;
  // Passes the area's page, the catalogue home page and the service website to FirstAddress, in
  // that order. The result is kept as the base for the shop address.
  homeAddress_ = FirstAddress(areaPage, catalogue_.homepage.url, app_.Service().webSite);
  homeView_.Navigate(homeAddress_);
}

std::string MainFrame::HomepageAddress() const {
  // The service website is used when the catalogue has no home page or its url is empty.
  return catalogue_.homepage.present && !catalogue_.homepage.url.empty() ? catalogue_.homepage.url
                                                                         : app_.Service().webSite;
}

void MainFrame::ShowRoomView(HWND roomView) {
  // Showing the view already shown does nothing.
  if (roomView_ == roomView) return;
  if (roomView_) ShowWindow(roomView_, SW_HIDE);
  roomView_ = roomView;
  if (roomView_) {
    ShowWindow(homeView_.Hwnd(), SW_HIDE);
    // Layout runs before the view is shown, so it appears at the centre rectangle.
    Layout();
    ShowWindow(roomView_, SW_SHOW);
  } else {
    ShowWindow(homeView_.Hwnd(), SW_SHOW);
  }
}

void MainFrame::SetUserCardPainter(UserCardPainter painter) { userCard_.SetPainter(std::move(painter)); }

void MainFrame::RefreshUserCard() { userCard_.Refresh(); }

// ---------------------------------------------------------------- the login's port

int MainFrame::Ask(const std::string& text, const std::string& caption, UINT style) {
  return ShowMessage(Hwnd(), text, caption, style);
}

void MainFrame::ShowWaitBox(const std::string& text, bool cancellable) {
  // An open box only changes its text.
  if (waitBox_.IsShown()) {
    waitBox_.SetText(text);
  } else {
    // A new box is made only when none is shown.
    waitBox_.Show(Hwnd(), text, cancellable, false);
  }
}

void MainFrame::SetWaitText(const std::string& text) { waitBox_.SetText(text); }

void MainFrame::CloseWaitBox() { waitBox_.Destroy(); }

void MainFrame::PostToSelf(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted, so the message is handled after the current one returns; flows use this to defer work
  // such as opening the login dialog.
  PostMessageW(Hwnd(), message, wParam, lParam);
}

void MainFrame::RunUpdater(const std::string& arguments) {
  if (!ui::StartUpdater(app_.ProgramDir(), arguments)) app_.LogLine("Freshen.exe could not be started", 3);
  // The program quits whether or not the updater started.
  PostQuitMessage(0);
}

void MainFrame::SetLoggedInAccount(const std::string& account) {
  // The item bag is reloaded for the new account, then the status bar and user card show it.
  ownAccount_ = account;
  // The bag belongs to the account now logged in.
  if (services::ItemBag* bag = app_.Bag()) bag->Load(account);
  UpdateStatusBar();
  RefreshUserCard();
}

int MainFrame::OwnRoomStatus() const { return room_->Flow().OwnState(); }

int MainFrame::ConnectionMode() const {
  // The login flow's mode wins whenever it is nonzero; otherwise the room flow's mode is used.
  if (loginFlow_.Mode() != 0) return loginFlow_.Mode();
  return room_->Flow().Mode();
}

void MainFrame::SetWaitProgress(uint32_t done, uint32_t total) {
  // A total of 0 is ignored, which also avoids a division by zero.
  if (total == 0) return;
  // A box without a progress bar is replaced by one with it, keeping its text. The cancel mode is
  // applied again to the new box.
  if (!waitBox_.IsShown() || !waitBox_.ShowsProgress()) {
    const std::string text = waitBox_.IsShown() ? waitBox_.Text() : std::string();
    waitBox_.Destroy();
    waitBox_.Show(Hwnd(), text, true, true);
    SetCancelMode(cancelMode_);
  }
  // The product is taken in 64 bits so it cannot overflow. Done 3,000,000,000 of 4,000,000,000
  // gives 75, and done greater than total is capped at 100.
  waitBox_.SetProgress(static_cast<int>(std::min<uint64_t>(100, uint64_t{done} * 100 / total)));
}

void MainFrame::SetToolButtonUsable(int id, bool usable) {
  if (!toolBar_) return;
  // An unusable button is grayed through TBSTATE_INDETERMINATE rather than removed.
  SendMessageW(toolBar_, TB_SETSTATE, static_cast<WPARAM>(id),
               MAKELPARAM(usable ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE, 0));
}

// ---------------------------------------------------------------- tool bar

void MainFrame::OnToolCommand(int id) {
  switch (id) {
    case ID_TOOL_LOGIN:
      OpenLoginDialog(false);
      break;
    case ID_TOOL_BANK:
      if (LoggedIn()) {
        OpenBank();
      } else {
        // Posted, so the login dialog opens after this command has returned.
        PostToSelf(kOpenLoginDialog, 0, 0);
      }
      break;
    case ID_TOOL_TOURNAMENT:
      if (LoggedIn()) {
        ShowTournaments(Hwnd(), *services_, BankAccount(), app_.ProgramDir());
      } else {
        PostToSelf(kOpenLoginDialog, 0, 0);
      }
      break;
    case ID_TOOL_SETTINGS:
      // Without a login, as the bank: the login dialog.
      if (LoggedIn()) {
        OpenGameSettings();
      } else {
        PostToSelf(kOpenLoginDialog, 0, 0);
      }
      break;
    case ID_TOOL_ITEMS:
      if (LoggedIn()) {
        OpenItemBag();
      } else {
        PostToSelf(kOpenLoginDialog, 0, 0);
      }
      break;
    case ID_TOOL_TOPUP: {
      // The top-up address is built on the catalogue home page whenever one is present, otherwise
      // on the service website.
      const std::string base = catalogue_.homepage.present ? catalogue_.homepage.url : app_.Service().webSite;
      OpenPage(TopUpAddress(base, ownAccount_));
      break;
    }
    case ID_TOOL_SHOP:
      // The shop address is built on the home address last shown in the centre.
      OpenPage(ShopAddress(homeAddress_));
      break;
    case ID_TOOL_HOME:
      // Without a catalogue home page, the service website opens in the browser. An embedded page
      // opens in a web dialog of the catalogue's size, and any other non-empty url opens in the
      // browser.
      if (!catalogue_.homepage.present) {
        OpenPage(app_.Service().webSite);
      } else if (catalogue_.homepage.embed) {
        ShowWebDialog(Hwnd(), catalogue_.homepage.name, catalogue_.homepage.url, catalogue_.homepage.width,
                      catalogue_.homepage.height, catalogue_.homepage.time);
      } else if (!catalogue_.homepage.url.empty()) {
        OpenPage(catalogue_.homepage.url);
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the services

void MainFrame::OpenBank() {
  // openBank_ is set while the modal bank runs, so a second request returns at once.
  if (openBank_) return;
  BankDialog bank(*services_, *this);
  // Points at a stack object, so it is cleared as soon as Run returns.
  openBank_ = &bank;
  bank.Run(Hwnd());
  openBank_ = nullptr;
}

void MainFrame::OpenItemBag() {
  // ShowItemBag gets the address of openItemBag_, which this guard and ItemBagChanged read.
  if (openItemBag_) return;
  ItemBagSurroundings surroundings{app_, BankAccount(), [this](const std::string& text) {
                                     // Chat from the bag is sent only while in a room; otherwise
                                     // false is returned.
                                     return room_->Flow().InRoom() && room_->SendRoomChat(text);
                                   }};
  ShowItemBag(Hwnd(), *services_, std::move(surroundings), &openItemBag_);
}

void MainFrame::ItemBagChanged() {
  // Sent, not posted, so an open bag refreshes before this returns.
  if (openItemBag_) SendMessageW(openItemBag_, kItemBagRefresh, 0, 0);
}

void MainFrame::OpenRankings() {
  // Outside a room the rankings open with game id 0.
  const uint16_t gameId = room_->Flow().InRoom() ? room_->Flow().Current().gameId : 0;
  ShowRankings(Hwnd(), *services_, rankings_, gameId);
}

void MainFrame::OpenAutoMatch() {
  const flow::RoomFlow& room = room_->Flow();
  const std::optional<flow::OwnUser>& me = loginFlow_.MyUser();
  const int state = room.OwnState();
  // Opens only when no board is open, the own user is known, the room is in room mode 2, no match
  // is being played, and the own state is in-room or matching.
  if (autoMatch_.OpenBoard() || !me || !room.InRoom() || room.RoomMode() != 2 || autoMatch_.Playing() ||
      (state != flow::kStateInRoom && state != flow::kStateMatching)) {
    return;
  }
  services::AutoMatchBoard board(autoMatch_, matchOptions_, *this, me->reply.account.Str(), me->reply.money);
  ShowAutoMatch(Hwnd(), board);
}

std::optional<services::AutoMatchBoardPort::Game> MainFrame::MatchGame(uint16_t gameId) {
  const catalogue::GameEntry* game = gameCatalogue_.FindGame(gameId);
  // Unknown games, or a list view not yet made, give nullopt.
  if (!game || !gameListView_) return std::nullopt;
  const auto& installed = gameListView_->Model().InstalledGames();
  const auto it = installed.find(gameId);
  // A game missing from the installed map gives nullopt even when the catalogue knows it.
  if (it == installed.end()) return std::nullopt;
  return Game{game->name, it->second.installed};
}

void MainFrame::MatchLog(int level, const std::string& text) { app_.LogLine(text, level); }

void MainFrame::OpenGameSettings() {
  flow::RoomFlow& room = room_->Flow();
  const uint16_t gameId = room.Current().gameId;
  // In a room: the room holds the main connection and its game is known.
  std::optional<services::SettingsGame> game;
  // A game is offered only when the room flow holds the main connection, the game id is known and
  // the entry has a non-empty inter value.
  if (room.Mode() == flow::RoomFlow::kMode && connections_.MainConnection() && gameId != 0) {
    const catalogue::GameEntry* entry = gameCatalogue_.FindGame(gameId);
    if (entry && !entry->inter.empty()) game = services::SettingsGame{entry->name, entry->inter};
  }
  const std::optional<services::GameSettingsValues> values =
      ShowGameSettings(Hwnd(), app_.ProgramDir(), game, sameAddressRule_);
  if (!values) return;
  // The same-address rule is kept for the next time the dialog opens.
  sameAddressRule_ = values->sameAddress;
  app_.LogLine(Format("game settings stored: invite %d, chat %d, same address %d", values->inviteRule,
                      values->chatRule, values->sameAddress));
  // The dialog's loop may have seen the room go: only the same game's room hears of it.
  if (gameId == 0 || room.Current().gameId != gameId) return;
  // The changed conditions go to the room only after the check above; a successful send is logged.
  if (room.SendChangedConditions(values->rules, values->limits)) app_.LogLine("seating conditions sent");
}

std::string MainFrame::BankAccount() {
  const std::optional<flow::OwnUser>& me = loginFlow_.MyUser();
  // Without the login flow's user, the account stored at login is used.
  return me ? me->reply.account.Str() : ownAccount_;
}

net::Block<16> MainFrame::BankTicket() {
  const std::optional<flow::OwnUser>& me = loginFlow_.MyUser();
  // Without a user, a default-constructed block is returned.
  return me ? me->ticket : net::Block<16>();
}

bool MainFrame::BankInGameRoute() {
  // The in-game bank route applies only in a room whose catalogue entry has bank set.
  if (!room_->Flow().InRoom()) return false;
  const catalogue::GameEntry* game = gameCatalogue_.FindGame(room_->Flow().Current().gameId);
  return game && game->bank;
}

flow::Connection* MainFrame::BankRoomConnection() {
  // The room connection is given only while the room flow is in its own mode.
  return room_->Flow().Mode() == flow::RoomFlow::kMode ? connections_.MainConnection() : nullptr;
}

void MainFrame::SetOwnSilver(int64_t silver) {
  // The cached money is updated only when a user exists; the card is repainted either way.
  if (flow::OwnUser* me = loginFlow_.EditMyUser()) me->reply.money = silver;
  RefreshUserCard();
}

void MainFrame::OpenPage(const std::string& address) {
  if (!OpenInBrowser(Hwnd(), address)) app_.LogLine("page not opened: " + address, 3);
}

void MainFrame::UpdateStatusBar() {
  if (!statusBar_) return;
  // Part 0 shows the ready text and part 1 shows the account or the not-logged-in text.
  const std::wstring ready = Wide(LoadText(ProgramInstance(), IDS_READY));
  SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(ready.c_str()));
  const std::wstring who = Wide(LoggedIn() ? "帐号: " + ownAccount_ : std::string("未登录"));
  SendMessageW(statusBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(who.c_str()));
}

// ---------------------------------------------------------------- about box

namespace {

INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the system set the default focus.
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // Both OK and Cancel close the box, with the pressed id as its result.
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void MainFrame::ShowAbout() {
  // Modal over the frame; the result is not used.
  DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), Hwnd(), AboutProc, 0);
}

}  // namespace ui
