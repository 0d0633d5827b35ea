// The room machine's hot paths: a whole room entry with its user list (11121 batches)
// against copying the same bytes, and a stream of room updates in a full room. The
// entry's cost per user and an update's cost should stay flat as the room grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkMessages.h"
#include "LoginFlow.h"
#include "RoomFlow.h"

namespace {

// Ports that answer what the room asks and forget everything else.
class NullConnection final : public flow::Connection {
 public:
  // Every call reports success and keeps nothing: sent bytes are dropped and there is no cipher
  // object, so only the room flow's own work is timed.
  bool Create() override { return true; }
  bool Connect(const std::string&, uint16_t) override { return true; }
  bool Send(const uint8_t*, size_t) override { return true; }
  net::LinkCipher* Cipher() override { return nullptr; }
  void EnableCipher() override {}
  void SetCipherSeeds(uint32_t, uint32_t, uint32_t) override {}
  int LastError() const override { return 0; }
};

// One object fills every port role the room flow and its tables take; each notification is an
// empty body and each query returns a fixed answer.
class NullPorts final : public flow::ConnectionPort,
                        public flow::BrowsePort,
                        public flow::RoomUiPort,
                        public flow::RoomEnvironmentPort,
                        public room::TablePort {
 public:
  NullPorts() {
    // The own account is the same one UserList gives user 0, so the own user arrives first in the
    // list.
    own.reply.account.Set("demo");
    counts.Clear();
  }
  catalogue::RoomDirectory rooms;
  catalogue::OnlineCounts counts;
  flow::OwnUser own;

  // Only RegisterMainConnection stores a connection; MainConnection returns null until then and
  // again after CloseMainConnection.
  std::unique_ptr<flow::Connection> NewConnection() override { return std::make_unique<NullConnection>(); }
  void RegisterMainConnection(std::unique_ptr<flow::Connection> c) override { main_ = std::move(c); }
  flow::Connection* MainConnection() override { return main_.get(); }
  void CloseMainConnection() override { main_.reset(); }
  std::unique_ptr<flow::Connection> NewBrowseConnection() override { return std::make_unique<NullConnection>(); }

  int ShowMessageBox(const std::string&, const std::string&, uint32_t) override { return 0; }
  void ShowWaitBox(const std::string&) override {}
  void SetWaitText(const std::string&) override {}
  void SetWaitProgress(uint32_t, uint32_t) override {}
  void CloseWaitBox() override {}
  void SetCancelMode(flow::CancelMode) override {}
  void PostMainMessage(uint32_t, uintptr_t, intptr_t) override {}
  void PostQuit(int) override {}
  void ShowHomePage() override {}
  void StartUpdater(const std::string&, bool) override {}
  bool ShowRoom(bool) override { return true; }
  void RoomLeft() override {}
  void OpenNoticePage(const std::string&, bool) override {}
  void RoomRecordChanged(uint16_t, uint16_t, const net::RoomRecord&) override {}
  void RoomRecordRemoved(uint16_t, uint16_t, uint16_t) override {}
  void RecountServer(uint16_t, uint16_t) override {}
  void RefreshCounts() override {}
  void MarkCurrentRoom() override {}
  void UserChanged(uint32_t) override {}
  void UserRemoved(uint32_t) override {}
  void TableChanged(uint16_t) override {}
  void UserListComplete() override {}
  void SeatRequestAnswered() override {}
  void InvitationReceived(uint32_t) override {}
  void ChatSystemLine(const std::string&) override {}
  void ChatReceived(const flow::ChatRecord&) override {}
  void SetBankButton(flow::BankButton) override {}
  void SetAutoMatchButton(bool) override {}
  void AutoMatchStopped() override {}
  void AutoMatchStarted(uint16_t) override {}
  void AutoMatchRoomEntered(const std::string&) override {}
  void AutoMatchEnded(uint16_t) override {}

  // Every game, server and version query succeeds for any ID, so whatever the room flow asks about
  // is found.
  std::optional<flow::RoomGame> Game(uint16_t) override { return flow::RoomGame{1, "ddz", "ddz", 7101, 3, 0}; }
  std::optional<flow::RoomServer> Server(uint16_t) override { return flow::RoomServer{1, "127.0.0.1"}; }
  std::optional<uint32_t> InstalledVersion(uint16_t) override { return 1; }
  flow::OwnUser* MyUser() override { return &own; }
  settings::SeatRules ReadSeatRules() override { return {}; }
  settings::PartnerLimits ReadPartnerLimits(const std::string&) override { return {}; }
  void WriteLastRoom(const std::string&, uint16_t, uint16_t) override {}
  int Relation(const std::string&) override { return 0; }
  std::optional<std::string> PreloadClothing(uint16_t) override { return std::nullopt; }
  std::string ProgramDir() override { return "C:\\Qorvix\\"; }
  bool StartProgram(const std::string&, const std::string&, const std::string&, std::string*) override { return true; }
  bool ProgramRunning() override { return false; }
  void Log(int, const std::string&) override {}
  int64_t NowMs() override { return 0; }

  bool LoadStyle(const room::TableStyleRequest&) override { return true; }
  // Three seats for every table, matching the three seat numbers UserList fills.
  int SeatCount(uint16_t, uint8_t) const override { return 3; }
  bool PluginLoaded(uint16_t) const override { return false; }
  void NotifyMessage(uint16_t, uint16_t, const uint8_t*, size_t) override {}
  void AddPlayer(uint16_t, const net::UserInfo&, uint32_t, int) override {}
  void AddScore(uint16_t, const net::UserScoreUpdate&, uint32_t) override {}
  void ReleaseStyles() override {}

  // All five port roles refer to this same object, with the rooms and counts members beside them.
  flow::RoomPorts Ports() { return {*this, *this, *this, *this, *this, rooms, counts}; }

 private:
  std::unique_ptr<flow::Connection> main_;
};

// A message as OnPacket takes it: the code apart from the body bytes.
struct Packet {
  uint16_t code;
  std::vector<uint8_t> body;
};

template <typename T>
Packet Body(const T& record) {
  std::vector<uint8_t> frame = net::EncodeMessage(record);
  // The encoded frame starts with one byte, or three when that byte is 255, then two more; all are
  // dropped so only the body remains. A first byte of 40 gives a skip of 3, a first byte of 255 a
  // skip of 5.
  const size_t skip = (frame[0] == 255 ? 3 : 1) + 2;
  return {T::kCode, std::vector<uint8_t>(frame.begin() + static_cast<long>(skip), frame.end())};
}

// Every user index maps onto tables 1 to 999, the table count Handshake announces.
constexpr uint16_t kTables = 999;

std::string Account(int i) { return "p" + std::to_string(i); }

// The link, the ticket and the room list of a room with 999 three-seat tables.
std::vector<Packet> Handshake() {
  // In the order they are fed: the version accepted with result 1, cipher parameters, game
  // version, ticket, the room entry, the same entry marked as the end of the list, and the entry
  // result for room 1.
  std::vector<Packet> out;
  net::VersionResult accepted;
  accepted.result = 1;
  out.push_back(Body(accepted));
  out.push_back(Body(net::CipherParameters{}));
  out.push_back(Body(net::GameVersionResult{}));
  out.push_back(Body(net::TicketReply{}));
  net::RoomListEntry room;
  room.serverId = 1;
  room.gameId = 1;
  room.room.roomNumber = 1;
  room.room.tableCount = kTables;
  out.push_back(Body(room));
  room.operation = net::RoomListEntry::kEndOfList;
  out.push_back(Body(room));
  net::EnterRoomResult entered;
  entered.roomNumber = 1;
  out.push_back(Body(entered));
  return out;
}

// users users, the own one first, two in three seated, in batches of ten.
std::vector<Packet> UserList(int users) {
  std::vector<Packet> out;
  net::UserListTransfer t;
  t.listCode = net::UserBatch::kCode;
  t.total = static_cast<uint32_t>(users);
  out.push_back(Body(t));
  // The transfer header with the total first, then one batch per ten users, then the header again
  // with phase 1; 25 users give batches of 10, 10 and 5, five packets in all.
  for (int i = 0; i < users; i += 10) {
    net::UserBatch b;
    b.count = static_cast<uint8_t>(std::min(10, users - i));
    for (int k = 0; k < b.count; ++k) {
      net::UserInfo& u = b.users[static_cast<size_t>(k)];
      const int n = i + k;
      u.account.Set(n == 0 ? std::string("demo") : Account(n));
      u.nickname.Set("玩家" + std::to_string(n));
      if (n % 3 != 0) {
        u.state = 1;
        // Users whose index is not a multiple of three sit at table 1 + (n / 3) % 999 in seat 1 or
        // 2: user 4 takes table 2, seat 1, while user 0, the own one, stays standing.
        u.tableNumber = static_cast<uint16_t>(1 + n / 3 % kTables);
        u.seat = static_cast<uint16_t>(n % 3);
      }
    }
    out.push_back(Body(b));
  }
  t.phase = 1;
  out.push_back(Body(t));
  return out;
}

void Feed(flow::RoomFlow& room, const std::vector<Packet>& packets) {
  for (const Packet& p : packets) room.OnPacket(p.code, p.body.data(), p.body.size());
}

size_t Bytes(const std::vector<Packet>& packets) {
  size_t n = 0;
  // Each body plus two bytes per packet, the size BM_RoomEntryCopy lays out, so both report
  // throughput over the same byte count.
  for (const Packet& p : packets) n += p.body.size() + 2;
  return n;
}

void BM_RoomEntry(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  const std::vector<Packet> handshake = Handshake();
  const std::vector<Packet> list = UserList(users);
  for (auto _ : state) {
    // A fresh ports object and room flow on every pass, so each iteration times a whole entry from
    // the room request to the last user batch.
    NullPorts ports;
    flow::RoomFlow room(ports.Ports());
    room.RequestRoom(1, 1, 1);
    room.OnConnect(0);
    Feed(room, handshake);
    Feed(room, list);
    // A room that lost users could still run fast; the error keeps such a run from counting as a
    // result.
    if (room.State().UserCount() != static_cast<size_t>(users)) state.SkipWithError("users missing");
    benchmark::DoNotOptimize(room.State().UserCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes(handshake) + Bytes(list)));
  // An iteration-invariant rate gives users per second over all iterations; inverting it gives
  // seconds per user, the figure that should stay flat as the argument grows.
  state.counters["per_user"] =
      benchmark::Counter(double(users), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoomEntry)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same bytes copied once, for the ratio.
void BM_RoomEntryCopy(benchmark::State& state) {
  // Only the user list is copied, not the handshake that BM_RoomEntry also feeds.
  const std::vector<Packet> packets = UserList(static_cast<int>(state.range(0)));
  std::vector<uint8_t> into(Bytes(packets));
  for (auto _ : state) {
    size_t at = 0;
    for (const Packet& p : packets) {
      std::memcpy(into.data() + at, p.body.data(), p.body.size());
      // Advancing two bytes past each body leaves a gap per packet, so the buffer sized by Bytes
      // is filled exactly.
      at += p.body.size() + 2;
    }
    benchmark::DoNotOptimize(into.data());
    // Together these keep the copies from being dropped as unused writes.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(into.size()));
}
BENCHMARK(BM_RoomEntryCopy)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// 10 000 updates (seat changes, scores, locks, table information) in a room of n users.
void BM_RoomUpdates(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  // The room is entered once, before timing, so only the updates are measured; every pass applies
  // them again to the same room.
  NullPorts ports;
  flow::RoomFlow room(ports.Ports());
  room.RequestRoom(1, 1, 1);
  room.OnConnect(0);
  Feed(room, Handshake());
  Feed(room, UserList(users));
  std::vector<Packet> updates;
  for (int i = 0; i < 10000; ++i) {
    // The stride 7919 spreads the targets over users 1 to users - 1 and never reaches the own user
    // 0: with 500 users, i = 3 gives 23757 % 499 = 304, so user 305.
    const int n = 1 + i * 7919 % (users - 1);
    // The four kinds take turns, 2500 of each.
    switch (i % 4) {
      case 0: {
        net::UserStateChange m;
        m.account.Set(Account(n));
        m.inRoom = 1;
        m.state = 1;
        m.tableNumber = static_cast<uint16_t>(1 + i % kTables);
        m.seat = static_cast<uint8_t>(i % 3);
        updates.push_back(Body(m));
        break;
      }
      case 1: {
        net::UserScoreUpdate m;
        m.account.Set(Account(n));
        m.money = i;
        updates.push_back(Body(m));
        break;
      }
      case 2: {
        net::TableKindAndLock m;
        m.tableNumber = static_cast<uint16_t>(1 + i % kTables);
        m.locked = i & 1;
        updates.push_back(Body(m));
        break;
      }
      default: {
        net::TableInformation m;
        m.tableNumber = static_cast<uint16_t>(1 + i % kTables);
        m.gameId = 1;
        updates.push_back(Body(m));
        break;
      }
    }
  }
  // All 10 000 updates per pass; items per second counts updates.
  for (auto _ : state) Feed(room, updates);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(updates.size()));
}
BENCHMARK(BM_RoomUpdates)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
