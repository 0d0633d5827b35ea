// The lobby's main window: the command bar, the main tool bar, the user panel, the top
// advertising strip, the four titled panes ("游戏列表", "服务列表", "玩家列表", "聊天模块"),
// the centre view that shows the home page or the room, and the status bar. It owns the
// waiting box, the login (LoginFlow with its ports), the game list and the clothing sets,
// receives the private messages that sequence the login and room steps, and offers the
// places where the other parts of the lobby plug in:
//
//   - the game catalogue: GameCatalogue() (loaded at creation and on message 1527),
//     ApplyCatalogue (title, pages, advertisements, login servers);
//   - the panes: GameListPane() (holding the game list view) etc., Pane::SetContent(view);
//   - the login's view port (flow::UiPort) and the main connection's events
//     (net::ClientSocketSink), which go to the LoginFlow;
//   - the user card: SetUserCardPainter, RefreshUserCard;
//   - the room: RoomHost (its machine, ports and view), ShowRoomView, OwnRoomStatus;
//   - the shop-server services: ServiceHost (the service connection and the waiting box the
//     service dialogs share), the bank (which it hands the room connection's 11123) and the
//     rankings with their cache.
#pragma once

// The login's connection port first: it brings winsock2.h before windows.h.
#include "SocketConnection.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccountServices.h"
#include "AutoMatch.h"
#include "BankDialog.h"
#include "ClothingSetCache.h"
#include "ClothingWin.h"
#include "CommandBar.h"
#include "GameCatalogue.h"
#include "GameListView.h"
#include "GameSettings.h"
#include "Guards.h"
#include "InstallWatcher.h"
#include "LobbyEnvironment.h"
#include "LoginDialog.h"
#include "LoginFlow.h"
#include "OnlineCounts.h"
#include "Pane.h"
#include "Rankings.h"
#include "RankingsDialog.h"
#include "ItemBagDialog.h"
#include "RoomHost.h"
#include "TableStyles.h"
#include "UserPanel.h"
#include "WaitDialog.h"
#include "WebView.h"
#include "Window.h"

namespace ui {

class LobbyApp;

// What the frame shows of the game catalogue.
struct FrameCatalogue {
  // A page of the lobby configuration ("homepage", "topbaradv").
  struct Page {
    bool present = false;
    std::string name;
    std::string url;
    bool embed = false;
    int width = 600, height = 480, time = 0;
  };
  struct Ad {
    std::string img;  // a file name in the "ad" folder
    std::string url;
  };

  std::string gridName = "麦沃游戏";                 // the window's title
  Page homepage;
  Page topBarAdvert;
  std::vector<LoginServerItem> loginServers;         // in login order
  std::map<uint16_t, std::string> serverHomePages;   // login server id -> its url
  std::vector<Ad> loginAds;                          // location "login"
  std::vector<Ad> toolbarAds;                        // location "toolbar"
};

// What the frame shows of a loaded catalogue.
FrameCatalogue FrameCatalogueOf(const catalogue::GameCatalogue& catalogue);

class MainFrame : public Window,
                  public flow::UiPort,
                  public net::ClientSocketSink,
                  public catalogue::GameListHost,
                  private BankSurroundings,
                  private services::AutoMatchBoardPort,
                  private AccountSurroundings {
 public:
  explicit MainFrame(LobbyApp& app);
  ~MainFrame() override;

  // Creates the window over the desktop's work area; false when its creation step
  // failed (the program then ends).
  bool Create();
  // The message loop's filter: keyboard handling of the modeless boxes. True when the
  // message was used up.
  bool PreTranslate(MSG& message);

  // ---- The game catalogue.
  // The catalogue the frame loaded (mavogame.dat, ad/ad.xml, and gamelist.dat after the
  // first login); the game list borrows it.
  catalogue::GameCatalogue& GameCatalogue() { return gameCatalogue_; }
  // Title, home and top-bar pages, advertisements and the login servers, from a loaded
  // catalogue. The default value is the state before any load.
  void ApplyCatalogue(const FrameCatalogue& catalogue);
  const FrameCatalogue& Catalogue() const { return catalogue_; }

  // ---- Panes: their content windows are placed with Pane::SetContent.
  Pane& GameListPane() { return gameList_; }
  Pane& ServiceListPane() { return serviceList_; }
  Pane& PlayerListPane() { return playerList_; }
  Pane& ChatPane() { return chat_; }
  // The game list in its pane; null before creation.
  catalogue::win::GameListView* GameList() { return gameListView_.get(); }

  // ---- The user card.
  void SetUserCardPainter(UserCardPainter painter);
  void RefreshUserCard();

  // ---- Centre view and areas.
  // Switches the centre to the home page and navigates it: the current area's page, else
  // the catalogue's home page, else the service's web site.
  void ShowHomePage() override;
  // Shows a room's table view in the centre (a window the room part made); null goes
  // back to the home page.
  void ShowRoomView(HWND roomView);
  // The login server whose home page is shown (0: none).
  void SetCurrentArea(uint16_t serverId) { currentArea_ = serverId; }

  // ---- Boxes and the waiting box.
  int Ask(const std::string& text, const std::string& caption, UINT style);
  // The waiting box with this text, or the open box given the text.
  void ShowWaitBox(const std::string& text, bool cancellable);
  // The waiting box's progress bar at done of total (the box is opened again with its
  // bar when it has none); total 0: nothing.
  void SetWaitProgress(uint32_t done, uint32_t total);
  // A main tool bar button usable, or shown in its unusable (indeterminate) state.
  void SetToolButtonUsable(int id, bool usable);
  // The clothing sets and the rooms the lobby knows.
  room::ClothingSetCache& ClothingSets() { return *clothing_; }
  const catalogue::RoomDirectory& Rooms() const { return rooms_; }
  void PostToSelf(UINT message, WPARAM wParam, LPARAM lParam);
  // The chat controls' rich-edit library, loaded once: by the deferred start-up step, or
  // by the room when it is entered before that step ran (a login submitted before the
  // login dialog first painted).
  void LoadRichEdit();
  // The login dialog, modally; on OK the login starts.
  void OpenLoginDialog(bool autoSubmit);

  // ---- Login and room state.
  flow::LoginFlow& Login() { return loginFlow_; }
  // The lobby holds a login ticket for this account (empty: none).
  void SetLoggedInAccount(const std::string& account);
  bool LoggedIn() const { return !ownAccount_.empty(); }
  // The main connection's mode: 0 none, 1 login, 2 room.
  int ConnectionMode() const;
  // The own user's state in the current room: 0 when not in a room, 2 while playing, 3
  // while watching, ...
  int OwnRoomStatus() const;

  // ---- flow::UiPort: what the login shows and asks.
  int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) override;
  void ShowWaitBox(const std::string& text) override;
  void SetWaitText(const std::string& text) override;
  void CloseWaitBox() override;
  void SetCancelMode(flow::CancelMode mode) override;
  void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  // Starts the updater with the arguments and ends the message loop.
  void RunUpdater(const std::string& arguments) override;
  void PostQuit(int exitCode) override;
  void DropRoom() override;
  void StoreOnlineCounts(const net::OnlineCounts& counts) override;
  void ForgetOnlineCounts() override;
  void SetServerTime(uint32_t time) override { serverTime_ = time; }
  // The server's time of the last 105, 0 before one.
  uint32_t ServerTime() const { return serverTime_; }
  // The web site's address: the catalogue's "homepage" entry, else the service's.
  std::string HomepageAddress() const;

  // ---- net::ClientSocketSink: the main connection's events, by connection mode.
  void OnConnect(net::ClientSocket* socket, int result) override;
  void OnClose(net::ClientSocket* socket, int error) override;
  void OnReceive(net::ClientSocket* socket, const uint8_t* data, size_t length) override;

  // ---- catalogue::GameListHost: what the game list asks of the lobby.
  void RequestRoom(uint16_t serverId, uint16_t gameId, uint16_t roomNumber) override;
  void BrowseRooms(uint16_t serverId, uint16_t gameId) override;
  void StartUpdater(const std::string& parameters, bool quitLobby) override;
  void OpenWebAddress(const std::string& address) override;

  // ---- The shop-server services.
  ServiceHost& Services() { return *services_; }
  // The personal bank, modally (logged in).
  void OpenBank();
  // The rankings of the current room's game, modally.
  void OpenRankings();
  // Automatic matching: the process's list of offered games, and its dialog, modally (in
  // a room that offers it, while the user plays no game).
  services::AutoMatch& AutoMatching() { return autoMatch_; }
  void OpenAutoMatch();
  // The game settings dialog, modally; "设定" tells the room's server the new conditions.
  void OpenGameSettings();
  // The item bag, modally (logged in).
  void OpenItemBag();
  // The room chat used an item of the bag: an open item bag fills its list again.
  void ItemBagChanged();

 private:
  // BankSurroundings
  std::string BankAccount() override;
  net::Block<16> BankTicket() override;
  bool BankInGameRoute() override;
  flow::Connection* BankRoomConnection() override;
  bool BankTransferFlag() override { return gameCatalogue_.TransferAllowed(); }
  bool BankTransferRecordFlag() override { return gameCatalogue_.TransferRecordAllowed(); }
  void SetOwnSilver(int64_t silver) override;
  void AskBankLogin() override { PostToSelf(kOpenLoginDialog, 0, 0); }
  // AccountSurroundings (MainFrameAccounts.cpp)
  bool AccountsLoggedIn() override;
  std::string AccountsName() override { return BankAccount(); }
  net::Block<16> AccountsTicket() override { return BankTicket(); }
  std::string AccountsNickname() override;
  void AccountsSetNickname(const std::string& nickname) override;
  void AccountsAskLogin() override { PostToSelf(kOpenLoginDialog, 0, 0); }
  void AccountsLoginWith(const std::string& account, const std::string& password) override;
  // The service area and the account services (MainFrameAccounts.cpp).
  bool CreateAccountServices();
  AccountEnvironment MakeAccountEnvironment();

  // services::AutoMatchBoardPort
  std::optional<Game> MatchGame(uint16_t gameId) override;
  flow::Connection* MatchConnection() override { return BankRoomConnection(); }
  void MatchLog(int level, const std::string& text) override;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Messages, in the order the window tests them.
  bool OnCreate();
  void OnCloseRequest();
  void OnCompleteCommandBar();
  void OnDestroy();
  void OnTimer(UINT_PTR id);
  // The start-up work that waits for the login dialog to be on the screen: armed once,
  // when the dialog first paints; a timer runs it after the rest of the painting.
  void ArmDeferredStart();
  void OnDeferredStart();
  void OnWaitBoxCancelled();
  void OnInstallNotify();
  void OnReloadCatalogue(WPARAM changes);
  void OnEnterRememberedRoom();
  void OnCommand(int id, int code, HWND from);

  bool LoadClothing();
  void LoadCatalogueFiles();
  bool CreateToolBar();
  bool CreateViews();
  bool CreateGameList();
  void Layout();
  void FillLoginDialogData(LoginDialogData& data);
  void OnLoginAccepted(const LoginDialogData& data);
  bool PaintUserCard(HDC dc, const RECT& area);
  void OnToolCommand(int id);
  void OpenPage(const std::string& address);
  void ShowAbout();
  void UpdateStatusBar();
  std::string AdPath(const std::string& img) const;

  LobbyApp& app_;
  // The catalogue and what the game list shows of it come first: the environment, the
  // login and the view refer to them.
  catalogue::GameCatalogue gameCatalogue_;
  catalogue::OnlineCounts onlineCounts_;
  catalogue::RoomDirectory rooms_;
  FrameCatalogue catalogue_;
  bool layoutLoaded_ = false;  // gamelist.dat read since start-up

  // The login and its ports.
  LobbyEnvironment environment_;
  flow::SocketConnectionPort connections_;
  flow::LoginFlow loginFlow_;
  // The room: the table styles of the open room, then the room's machine and view.
  room::win::TableStyles tableStyles_;
  std::unique_ptr<RoomHost> room_;
  flow::CancelMode cancelMode_ = flow::kCancelNone;
  uint32_t serverTime_ = 0;
  std::string ownAccount_;
  uint16_t currentArea_ = 0;
  std::string homeAddress_;
  bool loginDialogOpen_ = false;

  // The clothing sets (0 and 1 from creation on); their pictures are GDI+ bitmaps, gone
  // with the frame, before GDI+ stops.
  room::win::ProfileSettings clothingSettings_;
  room::win::GdiPlusPictureLoader pictureLoader_;
  std::unique_ptr<room::ClothingSetCache> clothing_;

  CommandBar commandBar_;
  HWND toolBar_ = nullptr;
  HIMAGELIST toolImages_ = nullptr;
  HWND statusBar_ = nullptr;
  bool showToolBar_ = true;
  bool showStatusBar_ = true;
  WebView topStrip_;
  UserCard userCard_;
  LinkPicture toolbarAd_;
  Pane gameList_, serviceList_, playerList_, chat_;
  std::unique_ptr<catalogue::win::GameListView> gameListView_;
  WebView homeView_;
  HWND roomView_ = nullptr;
  WaitDialog waitBox_;
  // The shop-server services: the host, the bank while it is open, the rankings fetched.
  std::unique_ptr<ServiceHost> services_;
  BankDialog* openBank_ = nullptr;
  HWND openItemBag_ = nullptr;
  std::unique_ptr<AccountServices> accounts_;
  services::RankingCache rankings_;
  // Automatic matching and its remembered options, kept per account and game in the item
  // database's match_option table.
  services::AutoMatch autoMatch_;
  services::MatchOptionAdapter<services::ItemDatabase> matchOptions_;
  // The same-address rule chosen last in the game settings (config.dat always keeps 4).
  int sameAddressRule_ = services::kSameAddressAtStart;
  settings::InstallWatcher installWatcher_;
  // The rich-edit library of the chat controls, loaded by the deferred start-up step.
  Library richEdit_;
  bool deferredStartArmed_ = false;
};

}  // namespace ui
