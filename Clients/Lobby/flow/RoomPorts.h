// What the room needs from the rest of the program: the connections (the main-connection
// slot of the login's ports, and browsing connections of its own), the main window and
// its views, the machine, and the table styles (room/TablePort.h). The Win32 layer
// implements them over ClientSocket, the main frame and the settings; tests with
// recorders. GUI thread only; texts are GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ChatText.h"
#include "LobbySettings.h"
#include "LoginPorts.h"
#include "OnlineCounts.h"
#include "RoomMessages.h"
#include "TablePort.h"

namespace flow {

struct OwnUser;

// A browsing connection's events go to RoomFlow::OnBrowseConnect, OnBrowseClose and
// OnBrowsePacket. Destroying it ends it; a destroyed connection delivers nothing more
// (the program's sockets defer their own freeing until their dispatch has unwound).
class BrowsePort {
 public:
  virtual std::unique_ptr<Connection> NewBrowseConnection() = 0;

 protected:
  ~BrowsePort() = default;
};

// The main tool bar's bank button.
enum class BankButton { kUsable, kUnusable };

class RoomUiPort {
 public:
  // A modal box (box:: styles); the room calls it only from RoomFlow::ShowQueuedBoxes.
  virtual int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) = 0;
  virtual void ShowWaitBox(const std::string& text) = 0;
  virtual void SetWaitText(const std::string& text) = 0;
  // The waiting box's progress bar: done of total; total 0 hides it.
  virtual void SetWaitProgress(uint32_t done, uint32_t total) = 0;
  virtual void CloseWaitBox() = 0;
  virtual void SetCancelMode(CancelMode mode) = 0;
  virtual void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual void PostQuit(int exitCode) = 0;
  virtual void ShowHomePage() = 0;
  // Starts "Freshen.exe" of the program folder with arguments (working directory the
  // program folder); with quitLobby the lobby then ends.
  virtual void StartUpdater(const std::string& arguments, bool quitLobby) = 0;

  // The room became current: close the room's private windows, reset the chat panel,
  // show the room view. matchColumns: the player list uses its match-room columns. False
  // when the room view cannot be shown.
  virtual bool ShowRoom(bool matchColumns) = 0;
  // The room was left: clear the table view, the player list, the chat panel and the
  // room's private windows; the game list marks no room.
  virtual void RoomLeft() = 0;
  // A room notice that is a page: in the embedded notice dialog ("dlgie"), else in the
  // browser. The address comes from the server: open it only when it is a web address.
  virtual void OpenNoticePage(const std::string& address, bool embedded) = 0;

  // The game list: a room record changed or went, a server's rooms were counted again,
  // the counts changed, the current room changed.
  virtual void RoomRecordChanged(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room) = 0;
  virtual void RoomRecordRemoved(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) = 0;
  virtual void RecountServer(uint16_t gameId, uint16_t serverId) = 0;
  virtual void RefreshCounts() = 0;
  virtual void MarkCurrentRoom() = 0;

  // The room views: one user changed (or arrived), one left, one table changed, the
  // whole list arrived. The views read RoomFlow::State().
  virtual void UserChanged(uint32_t localId) = 0;
  virtual void UserRemoved(uint32_t localId) = 0;
  virtual void TableChanged(uint16_t tableNumber) = 0;
  virtual void UserListComplete() = 0;
  // The table view's pending seat request has its answer.
  virtual void SeatRequestAnswered() = 0;
  // Another player invites the own user to his table.
  virtual void InvitationReceived(uint32_t localId) = 0;
  // A system notice for the room's chat panel (the notice view).
  virtual void ChatSystemLine(const std::string& text) = 0;
  // A chat record (11001) of the room: room chat, notices, calls and private messages.
  virtual void ChatReceived(const ChatRecord& record) = 0;

  // Tool bar buttons: the main tool bar's bank button, the room tool bar's automatic
  // matching button.
  virtual void SetBankButton(BankButton state) = 0;
  virtual void SetAutoMatchButton(bool enabled) = 0;
  // Automatic matching: its playing flag cleared and its dialog told (state 0), or the
  // matched game has started (11125; the game whose client starts).
  virtual void AutoMatchStopped() = 0;
  virtual void AutoMatchStarted(uint16_t gameId) = 0;
  // An 11127 entry: the playing flag cleared, an open matching dialog closed as
  // cancelled, the offered games (empty outside mode 2) listed anew.
  virtual void AutoMatchRoomEntered(const std::string& offered) = 0;
  // The server's end notice (11126 with action 0) in a room with automatic matching.
  virtual void AutoMatchEnded(uint16_t gameId) = 0;

 protected:
  ~RoomUiPort() = default;
};

// The parts of a catalogue game and server the room uses.
struct RoomGame {
  uint16_t id = 0;
  std::string name;
  std::string inter;  // checked safe at load; empty when the entry has none
  uint16_t port = 0;
  int32_t sitnumber = 4;
  int32_t appPlus = 0;
};

struct RoomServer {
  uint16_t id = 0;
  std::string ip;
};

class RoomEnvironmentPort {
 public:
  virtual std::optional<RoomGame> Game(uint16_t gameId) = 0;
  virtual std::optional<RoomServer> Server(uint16_t serverId) = 0;
  // The installed version of the game's client (packed), or none when not installed.
  virtual std::optional<uint32_t> InstalledVersion(uint16_t gameId) = 0;
  // The own user of the last login, or null before one.
  virtual OwnUser* MyUser() = 0;

  virtual settings::SeatRules ReadSeatRules() = 0;
  virtual settings::PartnerLimits ReadPartnerLimits(const std::string& inter) = 0;
  virtual void WriteLastRoom(const std::string& inter, uint16_t serverId, uint16_t roomNumber) = 0;
  // The own user's relation to an account (kRelationNone, kRelationFriend,
  // kRelationUnwelcome).
  virtual int Relation(const std::string& account) = 0;
  // Reads a player's clothing set (numbers above 1) when it is not cached yet; the chat
  // line to show when it could not be read, else nothing.
  virtual std::optional<std::string> PreloadClothing(uint16_t number) = 0;

  // The program folder with its trailing "\".
  virtual std::string ProgramDir() = 0;
  // Starts program (a full path, also the application name) with commandLine, in
  // directory, without inheriting handles and without a shell. False when it could not
  // be started; error() then says why.
  virtual bool StartProgram(const std::string& program, const std::string& commandLine,
                            const std::string& directory, std::string* error) = 0;
  // Whether the last program StartProgram started is still running.
  virtual bool ProgramRunning() = 0;

  virtual void Log(int level, const std::string& text) = 0;
  virtual int64_t NowMs() = 0;

 protected:
  ~RoomEnvironmentPort() = default;
};

struct RoomPorts {
  ConnectionPort& connections;
  BrowsePort& browsing;
  RoomUiPort& ui;
  RoomEnvironmentPort& environment;
  room::TablePort& tables;
  // The rooms known to the lobby and the online counts, shared with the game list.
  catalogue::RoomDirectory& rooms;
  catalogue::OnlineCounts& counts;
};

}  // namespace flow
