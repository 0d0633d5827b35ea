// The room's wiring into the main window: RoomFlow with its ports on Win32 (the main
// window's boxes, waiting box, game list and tool bar; the catalogue, the settings, the
// clothing sets, program starts; browsing sockets), the table styles and the room view in
// the centre. The main frame owns one and forwards the room's events to Flow().
#pragma once

// The connection port first: it brings winsock2.h before windows.h.
#include "SocketConnection.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "ChatRules.h"
#include "ChatView.h"
#include "ClientSocket.h"
#include "PlayerListView.h"
#include "PrivateChats.h"
#include "RoomChatPane.h"
#include "Relations.h"
#include "RoomFlow.h"
#include "RoomView.h"
#include "TableStyles.h"

namespace ui {

class LobbyApp;
class MainFrame;

class RoomHost final : public flow::RoomUiPort,
                       public flow::RoomEnvironmentPort,
                       public flow::BrowsePort,
                       public RoomViewHost,
                       public RoomChatHost,
                       public PrivateChatHost,
                       private net::ClientSocketSink {
 public:
  RoomHost(MainFrame& frame, LobbyApp& app, flow::ConnectionPort& connections, room::win::TableStyles& tables,
           catalogue::RoomDirectory& rooms, catalogue::OnlineCounts& counts);
  ~RoomHost();
  RoomHost(const RoomHost&) = delete;
  RoomHost& operator=(const RoomHost&) = delete;

  flow::RoomFlow& Flow() { return flow_; }
  // The player menu for a player, at a screen point: from a row of the player list, or
  // from a seat of the table view. The chosen command runs after the menu has closed.
  void OpenPlayerMenu(uint32_t localId, POINT screen, bool fromTableView);
  // kShowInvitation: the question of an invitation InvitationReceived put off.
  void ShowInvitation(uint32_t localId);
  // The main window's "导出玩家列表": the list as shown, where the user chooses.
  void ExportUserList();
  // The main window was enabled or disabled (a modal box): the conversations follow.
  void MainWindowEnabled(bool enabled) { privates_.EnableAll(enabled); }
  // The room's pieces, for the tests and the benchmarks.
  RoomView& View() { return view_; }
  RoomChatPane& Chat() { return chat_; }
  PrivateChats& Privates() { return privates_; }

  // A notification from the main window's WM_NOTIFY; true when it was the room's.
  bool OnNotify(const NMHDR* header, LRESULT* result) { return players_.OnNotify(header, result); }

  // flow::RoomUiPort
  int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) override;
  void ShowWaitBox(const std::string& text) override;
  void SetWaitText(const std::string& text) override;
  void SetWaitProgress(uint32_t done, uint32_t total) override;
  void CloseWaitBox() override;
  void SetCancelMode(flow::CancelMode mode) override;
  void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  void PostQuit(int exitCode) override;
  void ShowHomePage() override;
  void StartUpdater(const std::string& arguments, bool quitLobby) override;
  bool ShowRoom(bool matchColumns) override;
  void RoomLeft() override;
  void OpenNoticePage(const std::string& address, bool embedded) override;
  void RoomRecordChanged(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room) override;
  void RoomRecordRemoved(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) override;
  void RecountServer(uint16_t gameId, uint16_t serverId) override;
  void RefreshCounts() override;
  void MarkCurrentRoom() override;
  void UserChanged(uint32_t localId) override;
  void UserRemoved(uint32_t localId) override;
  bool CreatePlayerList();
  void TableChanged(uint16_t tableNumber) override;
  void UserListComplete() override;
  void SeatRequestAnswered() override {}
  void InvitationReceived(uint32_t localId) override;
  void ChatSystemLine(const std::string& text) override;
  void ChatReceived(const flow::ChatRecord& record) override;
  void SetBankButton(flow::BankButton state) override;
  void SetAutoMatchButton(bool enabled) override { view_.SetAutoMatchEnabled(enabled); }
  void AutoMatchStopped() override;
  void AutoMatchStarted(uint16_t gameId) override;
  void AutoMatchRoomEntered(const std::string& offered) override;
  void AutoMatchEnded(uint16_t gameId) override;

  // flow::RoomEnvironmentPort
  std::optional<flow::RoomGame> Game(uint16_t gameId) override;
  std::optional<flow::RoomServer> Server(uint16_t serverId) override;
  std::optional<uint32_t> InstalledVersion(uint16_t gameId) override;
  flow::OwnUser* MyUser() override;
  settings::SeatRules ReadSeatRules() override;
  settings::PartnerLimits ReadPartnerLimits(const std::string& inter) override;
  void WriteLastRoom(const std::string& inter, uint16_t serverId, uint16_t roomNumber) override;
  int Relation(const std::string& account) override;
  std::optional<std::string> PreloadClothing(uint16_t number) override;
  std::string ProgramDir() override;
  bool StartProgram(const std::string& program, const std::string& commandLine, const std::string& directory,
                    std::string* error) override;
  bool ProgramRunning() override;
  void Log(int level, const std::string& text) override;
  int64_t NowMs() override;

  // flow::BrowsePort
  std::unique_ptr<flow::Connection> NewBrowseConnection() override;

  // RoomViewHost
  const flow::RoomState& RoomState() const override { return flow_.State(); }
  std::string RoomTitle() const override;
  uint16_t RoomGameId() override;
  int RoomAppPlus() override;
  std::string GameName(uint16_t gameId) override;
  bool SeatRequest(flow::SeatKind kind, uint16_t table, int seat, const std::string& password) override;
  bool SeatRequestPending() override { return flow_.SeatRequestPending(); }
  void SelectPlayer(uint32_t localId) override { players_.Select(localId); }
  void OpenPlayerMenu(uint32_t localId, POINT screen) override;
  std::optional<std::string> AskTablePassword(uint16_t table) override;
  void ShowInfo(const std::string& text) override;
  settings::SeatRules SeatRules() override { return ReadSeatRules(); }

  // RoomChatHost
  bool SendRoomChat(const std::string& text) override;
  bool CanChat() override { return flow_.InRoom(); }
  void ChatLinkClicked(const flow::ChatRun& link) override;
  void RunChatCommand(flow::ChatCommand command) override;

  // PrivateChatHost
  bool SendPrivate(const std::string& peerAccount, const std::string& text) override;
  std::string OwnNickname() override;
  std::string ChatDate() override;

  // The table view's commands for the player menu and invitations.
  void JoinPlayer(uint32_t localId) { view_.Tables().JoinPlayer(localId); }
  void WatchPlayer(uint32_t localId) { view_.Tables().WatchPlayer(localId); }
  void PointOut(uint16_t table, int seat) { view_.Tables().PointOut(table, seat); }

 private:
  // The browsing sockets' events.
  void OnConnect(net::ClientSocket* socket, int result) override;
  void OnClose(net::ClientSocket* socket, int error) override;
  void OnReceive(net::ClientSocket* socket, const uint8_t* data, size_t length) override;

  void RunPlayerCommand(uint16_t command, uint32_t localId, const std::string& account, bool fromTableView);
  // The player becomes a friend or unwelcome, or neither when he was already that.
  void ToggleRelation(uint32_t localId, int relation);
  // The chat in its pane of the main window ("聊天模块"), made with the room view.
  bool CreateChat();
  void FlashIfInBackground();
  std::string OwnAccount();
  flow::RelationFile Relations();
  // The conversation with a player of the room, opened (and shown) when there is none.
  PrivateChatWindow* OpenPrivateChat(const std::string& peerAccount);
  void ReceivePrivate(const flow::ChatRecord& record);
  // Closes the conversations and empties the chat (another room, or none).
  void ResetChat();

  MainFrame& frame_;
  LobbyApp& app_;
  flow::RoomFlow flow_;
  EmoticonPictures pictures_;
  RoomView view_;
  PlayerListView players_;
  RoomChatPane chat_;
  HANDLE lastProgram_ = nullptr;  // the game client started last, until it has ended
  // The user's relations for this room visit, by net::AccountKey: relation.dat read once
  // when the first player arrives (not once per player), then the menu's changes, kept
  // here also when the file could not take them.
  std::optional<std::unordered_map<std::string, int>> relations_;
  flow::CallBeeper beeper_;
  PrivateChats privates_;
  bool invitationOpen_ = false;  // an invitation's question is on the screen
};

}  // namespace ui
