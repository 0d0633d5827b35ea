// The room's wiring into the main window: RoomFlow with its ports on Win32 (the main
// window's boxes, waiting box, game list and tool bar; the catalogue, the settings, the
// clothing sets, program starts; browsing sockets), the table styles and the room view in
// the centre. The main frame owns one and forwards the room's events to Flow().
#pragma once

// The connection port first: it brings winsock2.h before windows.h.
#include "SocketConnection.h"

#include <windows.h>

#include <memory>
#include <string>

#include "ClientSocket.h"
#include "PlayerListView.h"
#include "RoomFlow.h"
#include "RoomView.h"
#include "TablePort.h"

namespace ui {

class LobbyApp;
class MainFrame;

class RoomHost final : public flow::RoomUiPort,
                       public flow::RoomEnvironmentPort,
                       public flow::BrowsePort,
                       public RoomViewHost,
                       private net::ClientSocketSink {
 public:
  RoomHost(MainFrame& frame, LobbyApp& app, flow::ConnectionPort& connections, room::TablePort& tables,
           catalogue::RoomDirectory& rooms, catalogue::OnlineCounts& counts);
  ~RoomHost();
  RoomHost(const RoomHost&) = delete;
  RoomHost& operator=(const RoomHost&) = delete;

  flow::RoomFlow& Flow() { return flow_; }
  // The main window's "导出玩家列表": the list as shown, where the user chooses.
  void ExportUserList();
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
  void SetBankButton(flow::BankButton state) override;
  void SetAutoMatchButton(bool) override {}
  void AutoMatchStopped() override {}
  void AutoMatchStarted() override {}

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
  void SitAt(uint16_t table) override;
  void WatchAt(uint16_t table) override;
  void GetReady() override;
  void StandUp() override;
  void Replay() override { flow_.StartReplayViewer(); }

 private:
  // The browsing sockets' events.
  void OnConnect(net::ClientSocket* socket, int result) override;
  void OnClose(net::ClientSocket* socket, int error) override;
  void OnReceive(net::ClientSocket* socket, const uint8_t* data, size_t length) override;

  MainFrame& frame_;
  LobbyApp& app_;
  flow::RoomFlow flow_;
  RoomView view_;
  PlayerListView players_;
  HANDLE lastProgram_ = nullptr;  // the game client started last, until it has ended
};

}  // namespace ui
