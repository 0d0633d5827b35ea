// The room: entering a room on a game server, the room's live state, seating and the
// game launch. See docs/rooms.md.
//
// To enter a room the lobby connects to the game server of the chosen game and server
// (the server's ip, the game's port) as the process's main connection, runs the link
// handshake, reports the game client's version, presents the login ticket, reads the
// server's room list, asks for the room and receives its users and tables. In the room it
// follows the server's messages and sends a heartbeat; it sends seat requests and starts
// the game's client program when the server says so.
//
// The main window owns one RoomFlow and forwards to it the main connection's events
// while Mode() is 2, the browsing connections' events, the waiting box's cancel while the
// room holds the box, a second timer (OnTick), the heartbeat timer and the posted message
// that shows the queued boxes. Replies are accepted only in the order of the
// conversation (net::LinkSequence) until the room is entered; in the room only the
// room's messages are accepted, and a seat result only while a seat request waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BoxQueue.h"
#include "ChatMessages.h"
#include "LinkMessages.h"
#include "LinkSequence.h"
#include "LoginMessages.h"
#include "RoomMessages.h"
#include "RoomPorts.h"
#include "RoomState.h"

namespace flow {

// A seat request's kind, as the views make it.
enum class SeatKind : uint8_t { kSitDown = 1, kStandUp = 2, kWatch = 3, kReady = 4 };
// The wire operation of a kind: watch goes as 4 and ready as 3.
uint8_t SeatOperationOf(SeatKind kind);

// The text of a refused seat request; empty for a result that shows nothing.
std::string SeatResultText(int result);

// The login ticket as the game client expects it: the 16 bytes read as a GUID,
// "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}".
std::string TicketText(const net::Block<16>& ticket);

// A game server's address as the catalogue gives it, usable on a command line: a dotted
// IPv4 address or a host name of letters, digits, "." and "-", at most 253 bytes.
bool IsPlainHost(std::string_view host);

// How a room notice is shown: nothing (empty), the rest of the text in a box ("dlgmsg"
// in any case), the rest as a page in the notice dialog ("dlgie"), or the whole text as a
// page in the browser.
struct RoomNotice {
  enum Kind { kNone, kBox, kDialogPage, kBrowserPage } kind = kNone;
  std::string text;
};
RoomNotice ClassifyNotice(const std::string& notice);

// The seating conditions message built from the seating rules and the game's limits.
net::SeatingConditions BuildSeatingConditions(const settings::SeatRules& rules,
                                              const settings::PartnerLimits& limits);

class RoomFlow {
 public:
  // The main connection's mode while the room holds it.
  static constexpr int kMode = 2;
  // Room numbers a failed browse forgets.
  static constexpr uint16_t kMaxBrowsedRoom = 1024;
  // Longest program path the lobby starts (MAX_PATH less the terminator).
  static constexpr size_t kMaxPath = 259;

  explicit RoomFlow(RoomPorts ports);
  RoomFlow(const RoomFlow&) = delete;
  RoomFlow& operator=(const RoomFlow&) = delete;

  // The game list's double-click on a room, and the room remembered at login.
  void RequestRoom(uint16_t serverId, uint16_t gameId, uint16_t roomNumber);
  // Connects to the pending target's game server, or to the last room's.
  void ConnectToGameServer();
  // Leaves the room (the caller has closed the main connection, or LeaveRoom closes it
  // when the room still holds it).
  void LeaveRoom();
  // The game list expands a server: its rooms are read over a connection of their own.
  void BrowseRooms(uint16_t serverId, uint16_t gameId);

  // The main connection's events while Mode() is 2.
  void OnConnect(int result);
  void OnClose(int error);
  void OnPacket(uint16_t code, const uint8_t* body, size_t length);
  // The browsing connection's events.
  void OnBrowseConnect(int result);
  void OnBrowseClose(int error);
  void OnBrowsePacket(uint16_t code, const uint8_t* body, size_t length);

  void OnWaitBoxCancel(CancelMode mode);
  // About every second: a step that waited too long ends as a lost connection.
  void OnTick();
  // Every 60 s: the heartbeat while in the room.
  void OnHeartbeat();
  // kMsgShowQueuedBoxes.
  void ShowQueuedBoxes() { boxes_.ShowAll(); }
  size_t QueuedBoxes() const { return boxes_.Size(); }

  // Seating (the table view and the player list). True when the request went out; false
  // outside a room, when it could not be sent, or while an earlier one waits for its
  // answer (for up to kSeatAnswerWaitMs: a server that never answers blocks no longer).
  bool SeatAction(SeatKind kind, uint16_t table, uint16_t seat, const std::string& password);
  static constexpr int64_t kSeatAnswerWaitMs = 10000;
  // The table view was rebuilt: nothing waits any more.
  void ForgetSeatRequest() { seatPending_ = false; }
  void InvitePlayer(uint32_t localId);
  // A chat record from the user (his account as the sender), the text cut to 500 bytes
  // between characters. False outside a room or without the main connection.
  bool SendChat(uint8_t kind, const std::string& target, const std::string& text);
  // The player menu's call: a kind 6 record naming the player; never the user himself.
  bool Call(uint32_t localId);
  // The user made a player his friend or unwelcome, or neither (the player menu): the
  // player's record says so until an update reads the relation from the port again.
  void SetRelation(uint32_t localId, int relation);
  // The game settings dialog's "设定": the seating conditions from these rules and limits
  // over the room's main connection. False when the room does not hold it.
  bool SendChangedConditions(const settings::SeatRules& rules, const settings::PartnerLimits& limits);
  // The room view's "复盘": the game's client with "-r".
  void StartReplayViewer();
  // Automatic matching is running (set by the matching dialog).
  void SetAutoMatchRunning(bool running) { autoMatchRunning_ = running; }

  // The room's refusal of a room change, closing the lobby or the bank while the own
  // user plays, matches or watches: the text, or empty when nothing stands in the way.
  std::string RoomChangeRefusal() const;

  int Mode() const { return mode_; }
  bool InRoom() const { return inRoom_; }
  // The room has been entered (its users may still be arriving).
  bool Entered() const { return phase_ >= Phase::kEntered; }
  const catalogue::Location& Current() const { return ports_.rooms.Current(); }
  const catalogue::Location& Last() const { return last_; }
  const RoomState& State() const { return state_; }
  // The own user's state in the room; 0 outside a room.
  int OwnState() const;
  uint8_t RoomMode() const { return roomMode_; }
  const std::string& OfferedGames() const { return offeredGames_; }
  bool SeatRequestPending() const;
  // A user list transfer (106 phase 0 to phase 1) is under way.
  bool Listing() const { return listing_; }

 private:
  enum class Phase { kNone, kConnecting, kLinking, kVersion, kTicket, kRoomList, kEntering, kEntered };
  struct Target {
    uint16_t serverId = 0;
    uint16_t gameId = 0;
    uint16_t roomNumber = 0;
  };

  Connection* Link() { return connecting_ ? connecting_ : ports_.connections.MainConnection(); }
  template <typename T>
  void Send(const T& record);
  void Log(int level, const std::string& text);
  int64_t Now() { return ports_.environment.NowMs(); }
  void Info(const std::string& text, std::function<void(int)> then = {});
  void Ask(const std::string& text, std::function<void()> yes);
  void OfferUpdate(const std::string& text, const std::string& inter);
  // Ends the connection and the room: the connection closed, mode 0.
  void Drop();
  void EntryFailed();

  bool TargetGame(RoomGame* game) const;
  Target Destination() const;

  void HandleInStep(uint16_t code, const uint8_t* body, size_t length);
  void HandleInRoom(uint16_t code, const uint8_t* body, size_t length);

  void OnVersionResult(const net::VersionResult& m);
  void OnCipherParameters(const net::CipherParameters& m);
  void OnGameVersion(const net::GameVersionResult& m);
  void OnTicketReply(const net::TicketReply& m);
  void OnRoomList(const net::RoomListEntry& m);
  void OnEnterResult(uint8_t result, uint8_t keepConnection, uint16_t roomNumber, std::optional<uint8_t> roomMode,
                     const std::string& offered, const uint8_t* body, size_t length);
  void OnUserListTransfer(const net::UserListTransfer& m);
  void OnUser(const net::UserInfo& info, bool partOfBatch);
  void OnUserState(const net::UserStateChange& m);
  void OnUserScore(const net::UserScoreUpdate& m, const uint8_t* body, size_t length);
  void OnRoomCount(const net::RoomPlayerCount& m);
  void OnTableLock(const net::TableKindAndLock& m, const uint8_t* body, size_t length);
  void OnTableInformation(const net::TableInformation& m, const uint8_t* body, size_t length);
  void OnNetworkSpeed(const net::NetworkSpeedToClient& m);
  void OnInvitation(const net::TableInvitationToClient& m);
  void OnSeatResult(const net::SeatResult& m);
  void OnLaunch(const net::LaunchGame& m);
  void OnMatchedLaunch(const net::LaunchMatchedGame& m);
  void OnMatchData(const net::MatchData& m);
  void OnOnlineCounts(const net::OnlineCounts& m);
  void OnChat(const net::ChatMessageToClient& m);

  // A room record of the list; false when it is not for the (server, game) asked.
  bool ApplyRoomRecord(const net::RoomListEntry& m, uint16_t serverId, uint16_t gameId);
  void SendSeatingConditions();
  // A table plays while one of its seated users plays.
  void RefreshPlaying(uint16_t table);
  void ShowNotice(const std::string& text);
  void StartGameClient(const RoomGame& game, const RoomServer& server, const std::string& commandLine);
  bool PluginGame(uint16_t gameId) const;
  net::RoomRecord* CurrentRoom();
  void SetRoomCount(int64_t count);

  void CloseBrowse();
  void BrowseFailed();

  RoomPorts ports_;
  BoxQueue boxes_;
  RoomState state_;

  int mode_ = 0;
  Phase phase_ = Phase::kNone;
  bool inRoom_ = false;
  std::optional<Target> pending_;
  catalogue::Location last_;
  Target connectedTo_;  // the (server, game) the main connection was opened for
  Connection* connecting_ = nullptr;
  net::LinkSequence link_;

  bool pluginRoom_ = false;  // the room's game has its table plug-in loaded
  uint8_t roomMode_ = 0;
  std::string offeredGames_;
  bool listing_ = false;
  uint32_t listTotal_ = 0;
  uint32_t listDone_ = 0;

  bool seatPending_ = false;
  int64_t seatSentAt_ = 0;
  SeatKind lastKind_ = SeatKind::kSitDown;
  uint16_t lastTable_ = 0;
  uint16_t lastSeat_ = 0;
  bool autoMatchRunning_ = false;

  std::unique_ptr<Connection> browse_;
  Target browsing_;
  net::LinkSequence browseLink_;
};

}  // namespace flow
