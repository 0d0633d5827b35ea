// Recording fakes of the room's ports, on top of the login's (FakePorts.h): the same
// trace, sent packets and connection slot, plus the room views, the catalogue's games
// and servers, the table styles and the program starts. RoomRig plays the main window
// around a RoomFlow as Rig does around a LoginFlow.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakePorts.h"
#include "RoomFlow.h"

namespace flowtest {

// Implements every port a RoomFlow uses in one object built on FakePorts: the room UI, the
// environment, the browse connection and the table styles. The public maps and flags set what the
// fakes answer, while Note, starts, pluginCalls, lastRooms, the progress fields and
// browseConnections record what the flow did. RoomPortsOf hands this same object to the flow as
// each port. RoomRig owns one of these and the RoomFlow built on it. It turns packets, connects,
// closes and clock ticks into flow events, then shows queued message boxes the way a message loop
// would.
class RoomFakePorts : public FakePorts,
                      public flow::RoomUiPort,
                      public flow::RoomEnvironmentPort,
                      public flow::BrowsePort,
                      public room::TablePort {
 public:
  RoomFakePorts() {
    games[1] = {1, "斗地主", "ddz", 7101, 3, 0};
    games[3] = {3, "中国象棋", "xq", 7103, 2, 1};
    games[4] = {4, "连连看", "llk", 7104, -1, 0};
    servers[1] = {1, "127.0.0.1"};
    servers[2] = {2, "localhost"};
    installed[1] = 0x05000001;
    installed[3] = 0x0F010002;
    installed[4] = 0x00000001;
    seatRules.notPlaySpeed = 300;
    seatRules.notPlayEscape = 0.25f;
    partnerLimits.useMask = settings::PartnerLimits::kLowJF | settings::PartnerLimits::kIntervalMoney;
    partnerLimits.lowJF = -50;
    partnerLimits.intervalMoney = 100000;
    own.reply.account.Set("Demo");
    own.reply.nickname.Set("演示玩家");
    for (uint8_t i = 0; i < 16; ++i) own.ticket.bytes[i] = static_cast<uint8_t>(0xA0 + i);
  }

  // What the fakes answer.
  std::map<uint16_t, flow::RoomGame> games;
  std::map<uint16_t, flow::RoomServer> servers;
  std::map<uint16_t, uint32_t> installed;
  flow::OwnUser own;
  bool loggedIn = true;
  settings::SeatRules seatRules;
  settings::PartnerLimits partnerLimits;
  std::set<uint8_t> missingStyles;  // style numbers whose library is missing
  bool showRoomOk = true;
  bool programRunning = false;
  bool startOk = true;
  std::map<std::string, int> relations;
  catalogue::RoomDirectory rooms;
  catalogue::OnlineCounts onlineCounts;

  // What happened.
  struct Start {
    std::string program, commandLine, directory;
  };
  std::vector<Start> starts;
  std::vector<std::string> pluginCalls;
  std::vector<std::string> lastRooms;
  uint32_t progressDone = 0, progressTotal = 0;
  int browseConnections = 0;

  // Every port is this object, so all of the flow's calls end up in the same records. rooms and
  // onlineCounts go in as the directory and the counts.
  flow::RoomPorts RoomPortsOf() { return {*this, *this, *this, *this, *this, rooms, onlineCounts}; }

  // BrowsePort
  std::unique_ptr<flow::Connection> NewBrowseConnection() override {
    ++browseConnections;
    // The counter gives how many browse connections were made, and the note gives their place in
    // the trace.
    Note("browse-connection");
    return std::make_unique<FakeConnection>(*this);
  }

  // The calls both the login's and the room's ports have: FakePorts records them.
  int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) override {
    return FakePorts::ShowMessageBox(caption, text, style);
  }
  void ShowWaitBox(const std::string& text) override { FakePorts::ShowWaitBox(text); }
  void SetWaitText(const std::string& text) override { FakePorts::SetWaitText(text); }
  void CloseWaitBox() override { FakePorts::CloseWaitBox(); }
  void SetCancelMode(flow::CancelMode mode) override { FakePorts::SetCancelMode(mode); }
  void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    FakePorts::PostMainMessage(message, wParam, lParam);
  }
  void PostQuit(int exitCode) override { FakePorts::PostQuit(exitCode); }
  void ShowHomePage() override { FakePorts::ShowHomePage(); }
  std::string ProgramDir() override { return FakePorts::ProgramDir(); }
  void Log(int level, const std::string& text) override { FakePorts::Log(level, text); }
  int64_t NowMs() override { return FakePorts::NowMs(); }

  // RoomUiPort
  void SetWaitProgress(uint32_t done, uint32_t total) override {
    // Only the latest progress is kept.
    progressDone = done;
    progressTotal = total;
  }
  void StartUpdater(const std::string& arguments, bool quitLobby) override {
    Note("updater:" + arguments + (quitLobby ? ":quit" : ""));
  }
  bool ShowRoom(bool matchColumns) override {
    Note(std::string("show-room:") + (matchColumns ? "match" : "normal"));
    return showRoomOk;
  }
  void RoomLeft() override { Note("room-left"); }
  void OpenNoticePage(const std::string& address, bool embedded) override {
    Note(std::string(embedded ? "notice-dialog:" : "notice-browser:") + address);
  }
  void RoomRecordChanged(uint16_t, uint16_t, const net::RoomRecord&) override {}
  void RoomRecordRemoved(uint16_t gameId, uint16_t serverId, uint16_t room) override {
    Note("room-removed:" + std::to_string(gameId) + ":" + std::to_string(serverId) + ":" + std::to_string(room));
  }
  void RecountServer(uint16_t gameId, uint16_t serverId) override {
    Note("recount:" + std::to_string(gameId) + ":" + std::to_string(serverId));
  }
  void RefreshCounts() override {}
  void MarkCurrentRoom() override { Note("mark-room"); }
  void UserChanged(uint32_t) override {}
  void UserRemoved(uint32_t localId) override { Note("user-removed:" + std::to_string(localId)); }
  void TableChanged(uint16_t) override {}
  void UserListComplete() override { Note("list-complete"); }
  void SeatRequestAnswered() override { Note("seat-answered"); }
  void InvitationReceived(uint32_t localId) override { Note("invited-by:" + std::to_string(localId)); }
  void ChatSystemLine(const std::string& text) override { Note("chat:" + text); }
  void ChatReceived(const flow::ChatRecord& r) override {
    Note("chat-record:" + std::to_string(r.kind) + ":" + std::to_string(r.subKind) + ":" + r.first + ":" + r.second +
         ":" + r.text);
  }
  void SetBankButton(flow::BankButton state) override {
    Note(state == flow::BankButton::kUsable ? "bank:usable" : "bank:unusable");
  }
  void SetAutoMatchButton(bool enabled) override { Note(enabled ? "automatch:on" : "automatch:off"); }
  void AutoMatchStopped() override { Note("automatch-stopped"); }
  void AutoMatchStarted(uint16_t gameId) override {
    // One bare note and one with the game id, so a test can look for either.
    Note("automatch-started");
    Note("automatch-started:" + std::to_string(gameId));
  }
  void AutoMatchRoomEntered(const std::string& offered) override { Note("automatch-room:" + offered); }
  void AutoMatchEnded(uint16_t gameId) override { Note("automatch-ended:" + std::to_string(gameId)); }

  // RoomEnvironmentPort
  std::optional<flow::RoomGame> Game(uint16_t id) override {
    auto it = games.find(id);
    return it == games.end() ? std::nullopt : std::optional<flow::RoomGame>(it->second);
  }
  std::optional<flow::RoomServer> Server(uint16_t id) override {
    auto it = servers.find(id);
    return it == servers.end() ? std::nullopt : std::optional<flow::RoomServer>(it->second);
  }
  std::optional<uint32_t> InstalledVersion(uint16_t id) override {
    auto it = installed.find(id);
    return it == installed.end() ? std::nullopt : std::optional<uint32_t>(it->second);
  }
  // While loggedIn is true the flow gets the own user, and once it is cleared it gets null.
  flow::OwnUser* MyUser() override { return loggedIn ? &own : nullptr; }
  settings::SeatRules ReadSeatRules() override { return seatRules; }
  settings::PartnerLimits ReadPartnerLimits(const std::string&) override { return partnerLimits; }
  void WriteLastRoom(const std::string& inter, uint16_t serverId, uint16_t room) override {
    lastRooms.push_back(inter + ":" + std::to_string(serverId) + ":" + std::to_string(room));
  }
  int Relation(const std::string& account) override {
    auto it = relations.find(account);
    // Accounts missing from relations read as 0.
    return it == relations.end() ? 0 : it->second;
  }
  std::optional<std::string> PreloadClothing(uint16_t number) override {
    // Clothing numbers under 100 load. Any other number gets an error text naming it.
    if (number < 100) return std::nullopt;
    return "错误:无效的服装编号(" + std::to_string(number) + ")!";
  }
  bool StartProgram(const std::string& program, const std::string& commandLine, const std::string& directory,
                    std::string* error) override {
    // A failed start fills the error and records nothing in starts.
    if (!startOk) {
      *error = "file not found";
      return false;
    }
    starts.push_back({program, commandLine, directory});
    return true;
  }
  bool ProgramRunning() override { return programRunning; }

  // TablePort
  bool LoadStyle(const room::TableStyleRequest& r) override {
    // The attempt is noted before the missing check, so a failed load still shows in the trace.
    Note("style:" + std::to_string(r.gameId) + ":" + std::to_string(r.number));
    if (missingStyles.count(r.number)) return false;
    // A loaded style's seat count is its sitnumber when positive, and 4 otherwise. SeatCount
    // answers 0 until the style has loaded.
    loadedStyles_[{r.gameId, r.number}] = r.sitnumber == 2 ? 2 : (r.sitnumber > 0 ? r.sitnumber : 4);
    return true;
  }
  int SeatCount(uint16_t gameId, uint8_t number) const override {
    auto it = loadedStyles_.find({gameId, number});
    return it == loadedStyles_.end() ? 0 : it->second;
  }
  bool PluginLoaded(uint16_t gameId) const override {
    for (const auto& [key, seats] : loadedStyles_) {
      // Only game 3 reports a plugin, and only after one of its styles has loaded. ReleaseStyles
      // makes it false again.
      if (key.first == gameId && gameId == 3) return true;
    }
    return false;
  }
  void NotifyMessage(uint16_t gameId, uint16_t code, const uint8_t*, size_t length) override {
    pluginCalls.push_back("notify:" + std::to_string(gameId) + ":" + std::to_string(code) + ":" +
                          std::to_string(length));
  }
  void AddPlayer(uint16_t, const net::UserInfo& user, uint32_t localId, int flag) override {
    pluginCalls.push_back("player:" + user.account.Str() + ":" + std::to_string(localId) + ":" + std::to_string(flag));
  }
  void AddScore(uint16_t, const net::UserScoreUpdate& score, uint32_t localId) override {
    pluginCalls.push_back("score:" + score.account.Str() + ":" + std::to_string(localId));
  }
  void ReleaseStyles() override { loadedStyles_.clear(); }

 private:
  std::map<std::pair<uint16_t, uint8_t>, int> loadedStyles_;
};

class RoomRig {
 public:
  template <typename T>
  void Feed(const T& record) {
    // The record is encoded with BodyOf and sent under its type's kCode.
    Packet(T::kCode, BodyOf(record));
  }
  void Packet(uint16_t code, const std::vector<uint8_t>& body) {
    // The lambda holds body by reference, and Event runs it at once, while body is still alive.
    Event([&] { flow.OnPacket(code, body.data(), body.size()); });
  }
  void Connect(int result) {
    Event([&] { flow.OnConnect(result); });
  }
  void Close(int error) {
    Event([&] { flow.OnClose(error); });
  }
  template <typename T>
  void FeedBrowse(const T& record) {
    const std::vector<uint8_t> body = BodyOf(record);
    Event([&] { flow.OnBrowsePacket(T::kCode, body.data(), body.size()); });
  }
  void ConnectBrowse(int result) {
    Event([&] { flow.OnBrowseConnect(result); });
  }
  void Tick(int64_t ms) {
    // The fake clock moves before OnTick, so the flow sees the new time.
    ports.now += ms;
    Event([&] { flow.OnTick(); });
  }
  // A call made by the window (a click, a menu, a posted message), then the message loop.
  template <typename F>
  void Do(F&& f) {
    f();
    Pump();
  }
  void Pump() {
    // The flag is cleared before the boxes are shown, so a box queued while they are shown starts
    // another round. The loop ends once a round queues nothing.
    while (ports.boxesPosted) {
      ports.boxesPosted = false;
      flow.ShowQueuedBoxes();
    }
  }

  RoomFakePorts ports;
  // flow is declared after ports, so ports is fully built before RoomPortsOf hands references to
  // it.
  flow::RoomFlow flow{ports.RoomPortsOf()};

 private:
  template <typename F>
  void Event(F&& f) {
    // insideEvent is true only while the handler runs. Queued boxes are shown after it returns, by
    // Pump.
    ports.insideEvent = true;
    f();
    ports.insideEvent = false;
    Pump();
  }
};

}  // namespace flowtest
