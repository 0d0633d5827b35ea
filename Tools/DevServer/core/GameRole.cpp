#include "GameRole.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AccountNames.h"
#include "ChatMessages.h"
#include "ChatScript.h"
#include "Crowd.h"
#include "GameData.h"
#include "GameRoom.h"
#include "LoginMessages.h"
#include "PacketLog.h"
#include "PosixNet.h"
#include "RoomMessages.h"
#include "ServiceMessages.h"
#include "ShopRole.h"

namespace devserver {

namespace {

// The message of ticket refusal 1, which the lobby shows as it comes.
const char kTicketRefusalText[] = "对不起,服务器正在维护,请稍后再来!";
// How long generated users take to get ready, one after the other, once a real user at
// their table is.
constexpr int64_t kGeneratedReadyMs = 800;
// The network speed of every real client.
constexpr uint16_t kRealClientSpeed = 100;
// How long a generated user takes to answer a private message, and how much of it the
// answer quotes.
constexpr int64_t kGeneratedAnswerMs = 1500;
constexpr size_t kAnswerQuoteBytes = 40;
// --drop-in-room and --invite-after strike once per process (one dev server is one
// process, whatever its game listeners).
bool dropDone = false;
bool inviteDone = false;

// One client connection of this listener.
struct Client {
  Connection* connection = nullptr;  // null once closed
  bool ticketed = false;
  Account account;
  uint8_t room = 0;  // 0: in no room
  uint32_t entry = 0;  // counts the room entries: a timer of an earlier stay finds it changed
  net::SeatingConditions conditions;
  uint32_t conditionsEntry = 0;  // the entry whose conditions came last
  int64_t probeSentAt = -1;
};

net::UserStateChange StateOf(const Member& m) {
  net::UserStateChange s;
  s.state = static_cast<uint8_t>(m.info.state);
  s.inRoom = 1;
  s.tableNumber = m.info.tableNumber;
  s.seat = static_cast<uint8_t>(m.info.seat);
  s.account = m.info.account;
  return s;
}

// Each real client counts as a machine of its own in one subnet: 127.0.0.N. The lobby's
// default same-address rule (4 bytes) never matches two lobbies, a rule of 3 always does.
uint32_t ClientAddress(uint64_t connection) {
  return 0x7F000000u | static_cast<uint32_t>((connection - 1) % 254 + 1);
}

class GameRole final : public HandlerRole {
 public:
  GameRole(const RoleContext& context, uint16_t gameId)
      : context_(context),
        behaviour_(context.options.game),
        gameId_(gameId),
        random_(uint64_t(context.options.game.seed) << 16 ^ gameId ^ 0x5EA7ull << 48) {
    Load();
    On<net::Heartbeat>([](Connection&, const net::Heartbeat&) {});  // the packet line is enough
    On<net::GameVersionReport>([this](Connection& c, const net::GameVersionReport&) { OnVersion(c); });
    On<net::LoginTicket>([this](Connection& c, const net::LoginTicket& m) { OnTicket(c, m); });
    On<net::RoomListRequest>([this](Connection& c, const net::RoomListRequest&) { OnRoomList(c); });
    On<net::EnterRoom>([this](Connection& c, const net::EnterRoom& m) { OnEnter(c, m); });
    On<net::SeatingConditions>([this](Connection& c, const net::SeatingConditions& m) { OnConditions(c, m); });
    On<net::SeatOperation>([this](Connection& c, const net::SeatOperation& m) { OnSeat(c, m); });
    On<net::TableInvitationToServer>(
        [this](Connection& c, const net::TableInvitationToServer& m) { OnInvitation(c, m); });
    On<net::NetworkSpeedToServer>([this](Connection& c, const net::NetworkSpeedToServer& m) { OnSpeed(c, m); });
    On<net::ChatMessageToServer>([this](Connection& c, const net::ChatMessageToServer& m) { OnChat(c, m); });
    On<net::RoomBankRequest>([this](Connection& c, const net::RoomBankRequest& m) { OnBank(c, m); });
    On<net::AutoMatchToServer>([this](Connection& c, const net::AutoMatchToServer& m) { OnAutoMatch(c, m); });
    if (behaviour_.probeMs) After(behaviour_.probeMs, [this] { ProbeTick(); });
    if (behaviour_.liveMs) After(behaviour_.liveMs, [this] { LiveTick(); });
  }

  const char* Name() const override { return "game"; }

  void OnPacket(Connection& c, const net::Packet& p) override {
    Sweep();
    HandlerRole::OnPacket(c, p);
  }

  void OnAccept(Connection& c) override {
    Sweep();
    Client client;
    client.connection = &c;
    client.conditions.flags = 0;  // none until the client sends its own
    clients_[c.Id()] = client;
  }

  // A connection may close while a handler sends to it or to others (a failed write), so
  // its client is only marked here and removed by Sweep, outside any handler.
  void OnClose(Connection& c) override {
    Client* client = ClientOf(c.Id());
    if (!client) return;
    if (client->room) LeaveRoom(*client);
    client->ticketed = false;
    client->connection = nullptr;
  }

  int64_t NextWake() const override { return timers_.empty() ? -1 : timers_.begin()->first; }

  void OnTimer(int64_t now) override {
    Sweep();
    while (!timers_.empty() && timers_.begin()->first <= now) {
      std::function<void()> action = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      action();
    }
  }

 private:
  // ---------------------------------------------------------------- data

  void Load() {
    const std::string data = DataFolder(context_.options);
    std::vector<GameInfo> games;
    std::string error;
    if (!LoadGames(data, &games, &error)) Note(error);
    for (const GameInfo& g : games) {
      if (g.id == gameId_) game_ = g;
    }
    std::vector<RoomSetup> setups;
    if (!LoadRooms(data + "/rooms.txt", &setups, &error)) Note(error);
    size_t people = 0;
    for (RoomSetup& setup : setups) {
      if (setup.game != gameId_) continue;
      size_t crowd = behaviour_.crowd;
      // A real client always finds a place, unless the room asks for its own crowd.
      if (setup.capacity > 0) crowd = std::min<size_t>(crowd, setup.capacity - 1u);
      if (setup.crowd >= 0) crowd = static_cast<size_t>(setup.crowd);
      const uint8_t number = setup.number;
      GameRoom& room = rooms_.emplace(number, GameRoom(std::move(setup), game_.seats)).first->second;
      Random random(uint64_t(behaviour_.seed) << 24 ^ uint64_t(gameId_) << 8 ^ number);
      Populate(room, random, &serial_, crowd);
      people += room.Count();
    }
    Note("game " + std::to_string(gameId_) + " (" + game_.inter + "): " + std::to_string(rooms_.size()) +
         " rooms, " + std::to_string(people) + " generated users");
    // The lobby lists a server's rooms from number 1 up to the first one missing.
    std::map<uint16_t, std::vector<uint8_t>> numbers;
    for (const auto& [number, room] : rooms_) {
      for (uint16_t server : room.Setup().servers) numbers[server].push_back(number);
    }
    for (const auto& [server, list] : numbers) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != i + 1) {
          Note("game " + std::to_string(gameId_) + ", server " + std::to_string(server) + ": room " +
               std::to_string(i + 1) + " is missing, so the lobby will not list room " + std::to_string(list[i]));
          break;
        }
      }
    }
  }

  void Note(const std::string& text) { context_.log.Note(text); }

  GameRoom* RoomOf(uint8_t number) {
    const auto it = rooms_.find(number);
    return it == rooms_.end() ? nullptr : &it->second;
  }

  // Null for a connection that has closed.
  Client* ClientOf(uint64_t id) {
    const auto it = clients_.find(id);
    return it == clients_.end() || !it->second.connection ? nullptr : &it->second;
  }

  void Sweep() {
    for (auto it = clients_.begin(); it != clients_.end();) {
      it = it->second.connection ? std::next(it) : clients_.erase(it);
    }
  }

  // The real user's record, kept across connections and rooms (scores change in games).
  net::UserInfo& Record(const Account& a) {
    auto it = records_.find(a.name);
    if (it != records_.end()) return it->second;
    net::UserInfo u;
    u.account.Set(a.name);
    u.nickname.Set(a.nickname);
    u.memberFlags = a.memberFlags;
    u.sex = a.sex;
    u.money = a.money;
    u.scoreTitle.Set(ScoreTitle(0));
    u.clothingNumber = a.clothing;
    u.networkSpeed = kRealClientSpeed;
    return records_.emplace(a.name, u).first->second;
  }

  // ---------------------------------------------------------------- sending

  template <typename T>
  void ToRoom(uint8_t room, const T& record, uint64_t except = 0) {
    for (auto& [id, client] : clients_) {
      if (client.room == room && id != except) client.connection->Send(record);
    }
  }
  // Every client in a room, whichever: the game list shows the counts of all rooms. (A
  // client on its way in gets them with the room list, and would take them as out of step.)
  template <typename T>
  void ToEveryRoom(const T& record) {
    for (auto& [id, client] : clients_) {
      if (client.room) client.connection->Send(record);
    }
  }
  void AnnounceState(const GameRoom& room, const Member& m) { ToRoom(room.Number(), StateOf(m)); }
  void AnnounceCount(const GameRoom& room) {
    net::RoomPlayerCount count;
    count.roomNumber = room.Number();
    count.playerCount = static_cast<int16_t>(std::min<size_t>(room.Count(), 32767));
    ToEveryRoom(count);
  }

  using Action = std::function<void()>;
  void After(int64_t ms, Action action) { timers_.emplace(posixnet::NowMs() + ms, std::move(action)); }

  // ---------------------------------------------------------------- the way in

  void OnVersion(Connection& c) {
    net::GameVersionResult reply;
    reply.result = behaviour_.versionResult;
    c.Send(reply);
  }

  // The in-game bank route, for a client that presented its ticket.
  void OnBank(Connection& c, const net::RoomBankRequest& m) {
    const Client& client = clients_[c.Id()];
    if (!client.ticketed) {
      c.Log("an in-game bank request before a ticket: not answered");
      return;
    }
    std::string note;
    const net::RoomBankReply reply = RoomBank(context_.options, client.account, m, &note);
    if (!note.empty()) c.Log(note);
    c.Send(reply);
  }

  void OnTicket(Connection& c, const net::LoginTicket& m) {
    Client& client = clients_[c.Id()];
    net::TicketReply reply;
    reply.ticket = m.ticket;
    const Account* account = context_.tickets.Find(m.ticket.bytes);
    if (behaviour_.ticketResult > 0) {
      reply.result = static_cast<uint8_t>(behaviour_.ticketResult);
      c.Log("refusing the ticket with " + std::to_string(reply.result) + " (--ticket-result)");
    } else if (!account) {
      reply.result = 2;
      c.Log("a ticket the lobby server did not hand out: result 2");
    }
    if (reply.result != 0) {
      if (reply.result == 1) reply.message.Set(kTicketRefusalText);
      c.Send(reply);
      return;
    }
    client.ticketed = true;
    client.account = *account;
    const net::UserInfo& u = Record(*account);
    reply.account = u.account;
    reply.nickname = u.nickname;
    reply.memberFlags = u.memberFlags;
    reply.sex = u.sex;
    reply.money = u.money;
    reply.score = u.score;
    reply.scoreTitle.Set(u.scoreTitle.View());
    reply.experience = u.experience;
    reply.values = {u.wins, u.losses, u.draws, u.disconnects, account->id};
    reply.valueQ = u.valueQ;
    reply.clothingNumber = u.clothingNumber;
    c.Send(reply);
  }

  void OnRoomList(Connection& c) {
    // Every room under every server id of its line: the lobby keeps those of the server
    // it opened. One end record closes the list for all of them.
    c.Hold();
    uint16_t first = 0;
    for (const auto& [number, room] : rooms_) {
      for (uint16_t server : room.Setup().servers) {
        net::RoomListEntry e = RoomEntry(room);
        e.serverId = server;
        c.Send(e);
        if (first == 0 || server < first) first = server;
      }
    }
    net::RoomListEntry end;
    end.operation = net::RoomListEntry::kEndOfList;
    end.serverId = first;
    end.gameId = gameId_;
    c.Send(end);
    c.Release();
  }

  net::RoomListEntry RoomEntry(const GameRoom& room) const {
    const RoomSetup& setup = room.Setup();
    net::RoomListEntry e;
    e.operation = net::RoomListEntry::kAddOrUpdate;
    e.gameId = gameId_;
    e.room.roomNumber = setup.number;
    e.room.name.Set(setup.name);
    e.room.tableKind = setup.tableKind;
    e.room.value = setup.value;
    e.room.tableCount = setup.tables;
    e.room.capacity = setup.capacity;
    e.room.notice.Set(setup.notice);
    e.room.playerCount = static_cast<uint16_t>(std::min<size_t>(room.Count(), 65535));
    return e;
  }

  void ReplyEntry(Connection& c, uint8_t result, bool keep, uint16_t number, const GameRoom* room) {
    if (room && room->Setup().mode != 0) {
      net::EnterRoomModeResult reply;
      reply.result = result;
      reply.keepConnection = keep;
      reply.roomNumber = number;
      reply.roomMode = room->Setup().mode;
      reply.offeredGames.Set(room->Setup().offer);
      c.Send(reply);
    } else {
      net::EnterRoomResult reply;
      reply.result = result;
      reply.keepConnection = keep;
      reply.roomNumber = number;
      c.Send(reply);
    }
  }

  void OnEnter(Connection& c, const net::EnterRoom& m) {
    Client& client = clients_[c.Id()];
    GameRoom* room = m.roomNumber <= 255 ? RoomOf(static_cast<uint8_t>(m.roomNumber)) : nullptr;
    auto refuse = [&](uint8_t result, bool keep, const std::string& why) {
      c.Log("room " + std::to_string(m.roomNumber) + " refused with " + std::to_string(result) + ": " + why);
      ReplyEntry(c, result, keep, m.roomNumber, room);
    };
    if (!client.ticketed) return refuse(3, false, "no ticket yet");
    if (behaviour_.roomResult > 0) {
      return refuse(static_cast<uint8_t>(behaviour_.roomResult), behaviour_.roomKeep, "--room-result");
    }
    if (!room) return refuse(2, false, "no such room");
    const std::string account = client.account.name;
    if (client.room) {
      const Member* me = rooms_.at(client.room).Find(account);
      if (me && me->info.state == kStatePlaying) {
        return refuse(3, true, "the user plays in room " + std::to_string(client.room));
      }
    }
    if (client.room != room->Number() && room->Full()) return refuse(1, false, "the room is full");

    // The account enters from one connection at a time: an older one is put out.
    for (auto& [id, other] : clients_) {
      if (id == c.Id() || other.account.name != account || !other.room) continue;
      LeaveRoom(other);
      other.connection->CloseWhenSent("closing: the account entered a room from connection #" + std::to_string(c.Id()));
    }
    if (client.room) LeaveRoom(client);

    Member me;
    me.info = Record(client.account);
    me.address = ClientAddress(c.Id());
    me.conditions = client.conditions;
    me.connection = c.Id();
    room->Add(me);
    client.room = room->Number();
    ++client.entry;

    c.Hold();
    ReplyEntry(c, 0, false, m.roomNumber, room);
    SendUserList(c, *room);
    for (uint16_t t = 1; t <= room->TableCount(); ++t) {
      if (!room->GetTable(t)->locked) continue;
      net::TableKindAndLock lock;
      lock.tableNumber = t;
      lock.tableKind = room->Setup().tableKind;
      lock.locked = 1;
      c.Send(lock);
    }
    c.Send(Counts());
    c.Release();

    net::SingleUser arrived;
    static_cast<net::UserInfo&>(arrived) = room->Find(account)->info;
    ToRoom(room->Number(), arrived, c.Id());
    AnnounceCount(*room);
    ArmDrop(c.Id());
    ArmInvite(c.Id());
    if (!behaviour_.chatScript.empty()) ScheduleScriptLine(c.Id(), client.entry, 0);
  }

  void SendUserList(Connection& c, const GameRoom& room) {
    const std::vector<Member>& members = room.Members();
    const bool single = behaviour_.userList == UserListForm::kSingle;
    net::UserListTransfer transfer;
    transfer.phase = 0;
    transfer.listCode = single ? net::SingleUser::kCode : net::UserBatch::kCode;
    transfer.total = static_cast<uint32_t>(members.size());
    c.Send(transfer);
    if (single) {
      for (const Member& m : members) {
        net::SingleUser user;
        static_cast<net::UserInfo&>(user) = m.info;
        c.Send(user);
      }
    } else {
      for (size_t i = 0; i < members.size(); i += net::UserBatch::kMaxUsers) {
        net::UserBatch batch;
        batch.count = static_cast<uint8_t>(std::min(net::UserBatch::kMaxUsers, members.size() - i));
        for (size_t k = 0; k < batch.count; ++k) batch.users[k] = members[i + k].info;
        c.Send(batch);
      }
    }
    transfer.phase = 1;
    c.Send(transfer);
  }

  // The players of this game on each server id: the sum of the rooms listed under it.
  net::OnlineCounts Counts() const {
    std::map<uint16_t, size_t> players;
    for (const auto& [number, room] : rooms_) {
      for (uint16_t server : room.Setup().servers) players[server] += room.Count();
    }
    net::OnlineCounts counts;
    counts.gameId = static_cast<int16_t>(gameId_);
    for (const auto& [server, n] : players) {
      if (counts.count == net::OnlineCounts::kMaxServers) break;
      counts.servers[counts.count++] = {server, static_cast<uint16_t>(std::min<size_t>(n, 65535))};
    }
    return counts;
  }

  void LeaveRoom(Client& client) {
    if (client.connection) matching_.erase(client.connection->Id());
    GameRoom& room = rooms_.at(client.room);
    client.room = 0;
    if (!room.Remove(client.account.name)) return;
    net::UserStateChange gone;
    gone.account.Set(client.account.name);
    ToRoom(room.Number(), gone);
    AnnounceCount(room);
  }

  // Runs `act` on the first client that entered a room, `seconds` after its entry, once
  // per process; if it has left its room by then, the next entry gets the turn.
  void ArmOnce(uint64_t id, uint32_t seconds, bool& done, bool& armed, std::function<void(Client&)> act) {
    if (!seconds || done || armed) return;
    armed = true;
    After(int64_t(seconds) * 1000, [this, id, &done, &armed, act = std::move(act)] {
      armed = false;
      Client* client = ClientOf(id);
      if (!client || !client->room) return;
      done = true;
      act(*client);
    });
  }

  // Closes the first connection that entered a room once --drop-in-room has passed.
  void ArmDrop(uint64_t id) {
    ArmOnce(id, behaviour_.dropInRoomSeconds, dropDone, dropArmed_, [this](Client& client) {
      LeaveRoom(client);
      client.connection->CloseWhenSent("closing " + std::to_string(behaviour_.dropInRoomSeconds) +
                                       " s after the room entry (--drop-in-room)");
    });
  }

  // Once --invite-after has passed since a client entered a room, a generated user waiting
  // at a table with a free seat invites it, as another lobby would (11115 with the
  // inviter's account).
  void ArmInvite(uint64_t id) {
    ArmOnce(id, behaviour_.inviteAfterSeconds, inviteDone, inviteArmed_,
            [this](Client& client) { Invite(client, "--invite-after"); });
  }

  // A generated user waiting at a table with a free seat invites the client; the log
  // names the option that asked for it.
  void Invite(Client& client, const std::string& option) {
    GameRoom& room = rooms_.at(client.room);
    const Member* me = room.Find(client.account.name);
    const std::string inviter = me ? Inviter(room, *me) : std::string();
    if (inviter.empty()) {
      client.connection->Log("no generated user can invite (" + option + "): no free seat at a table that waits");
      return;
    }
    const Member& who = *room.Find(inviter);
    net::TableInvitationToClient invitation;
    invitation.account.Set(inviter);
    client.connection->Send(invitation);
    client.connection->Log("invitation from the generated user " + inviter + " at table " +
                           std::to_string(who.info.tableNumber) + " (" + option + ")");
  }

  // A generated user seated or ready at a table that waits with a free seat, where the
  // client would be let in by everyone's seating conditions; the first by table number.
  // When no table waits so, a standing generated user without conditions sits down at the
  // first empty table first. "" when neither can be.
  std::string Inviter(GameRoom& room, const Member& client) {
    auto waitsWithRoom = [](const Table& t) {
      return !t.locked && !t.playing &&
             std::any_of(t.seats.begin(), t.seats.end(), [](const std::string& s) { return s.empty(); });
    };
    for (uint16_t n = 1; n <= room.TableCount(); ++n) {
      if (!waitsWithRoom(*room.GetTable(n))) continue;
      const std::vector<const Member*> seated = room.Seated(n);
      if (seated.empty() || CheckConditions(client, seated) != kSeatOk) continue;
      for (const Member* m : seated) {
        if (!m->Real()) return m->info.account.Str();
      }
    }
    std::string standing;
    for (const Member& m : room.Members()) {
      if (!m.Real() && m.info.state == kStateInRoom && m.conditions.flags == 0) {
        standing = m.info.account.Str();
        break;
      }
    }
    for (uint16_t n = 1; n <= room.TableCount() && !standing.empty(); ++n) {
      if (!waitsWithRoom(*room.GetTable(n)) || !room.Seated(n).empty() || !room.Watchers(n).empty()) continue;
      if (room.Sit(standing, n, 0, "") != kSeatOk) continue;
      AnnounceState(room, *room.Find(standing));
      return standing;
    }
    return std::string();
  }

  // ---------------------------------------------------------------- in the room

  void OnConditions(Connection& c, const net::SeatingConditions& m) {
    Client& client = clients_[c.Id()];
    client.conditions = m;
    if (!client.room) return;
    if (Member* me = rooms_.at(client.room).Find(client.account.name)) me->conditions = m;
    // The conditions of the entry itself are not a change.
    const bool changed = client.conditionsEntry == client.entry;
    client.conditionsEntry = client.entry;
    if (changed && behaviour_.inviteOnConditions) Invite(client, "--invite-on-conditions");
  }

  void OnSeat(Connection& c, const net::SeatOperation& m) {
    Client& client = clients_[c.Id()];
    net::SeatResult reply;
    if (!client.room) {
      reply.result = kUserStateError;
      c.Log("seat request outside a room");
      c.Send(reply);
      return;
    }
    if (behaviour_.seatResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.seatResult);
      c.Log("answering the seat request with " + std::to_string(reply.result) + " (--seat-result)");
      c.Send(reply);
      return;
    }
    GameRoom& room = rooms_.at(client.room);
    const std::string& account = client.account.name;
    switch (m.operation) {
      case net::SeatOperation::kSitDown:
        reply.result = room.Sit(account, m.tableNumber, m.seat, m.password.View());
        break;
      case net::SeatOperation::kStandUp:
        reply.result = room.Stand(account);
        break;
      case net::SeatOperation::kReady:
        reply.result = room.Ready(account);
        break;
      case net::SeatOperation::kWatch:
        reply.result = room.Watch(account, m.tableNumber, m.seat, m.password.View());
        break;
      default:
        reply.result = kNoSuchSeat;
        c.Log("unknown seat operation " + std::to_string(m.operation));
    }
    c.Send(reply);
    if (reply.result != kSeatOk) return;
    const Member& me = *room.Find(account);
    AnnounceState(room, me);
    const uint16_t table = me.info.tableNumber;
    if (m.operation == net::SeatOperation::kReady) TableReady(room, table);
    // A watcher of a running game starts the game's client too.
    const Table* t = room.GetTable(table);
    if (m.operation == net::SeatOperation::kWatch && t && t->playing) c.Send(net::LaunchGame{1});
  }

  // A user at the table got ready: the game starts when everyone is, else the generated
  // users there follow, one after the other.
  // A user who gets ready is not left waiting alone: generated users standing about in
  // the room take the table's free seats (and get ready in their turn below).
  void FillTable(GameRoom& room, uint16_t table) {
    const Table* t = room.GetTable(table);
    if (!t || t->playing) return;
    for (uint16_t seat = 0; seat < t->seats.size(); ++seat) {
      if (!room.GetTable(table)->seats[seat].empty()) continue;
      for (const Member& m : room.Members()) {
        if (m.Real() || m.info.state != kStateInRoom) continue;
        const std::string account = m.info.account.Str();
        if (room.Sit(account, table, seat, room.Setup().password) != kSeatOk) continue;
        AnnounceState(room, *room.Find(account));
        break;
      }
    }
  }

  void TableReady(GameRoom& room, uint16_t table) {
    FillTable(room, table);
    if (room.ReadyToStart(table)) return StartGame(room, table);
    int64_t delay = 0;
    for (const Member* m : room.Seated(table)) {
      if (m->Real() || m->info.state != kStateSeated) continue;
      delay += kGeneratedReadyMs;
      After(delay, [this, number = room.Number(), table, account = m->info.account.Str()] {
        GameRoom* r = RoomOf(number);
        const Member* g = r ? r->Find(account) : nullptr;
        if (!g || g->info.state != kStateSeated || g->info.tableNumber != table) return;
        r->Ready(account);
        AnnounceState(*r, *r->Find(account));
        if (r->ReadyToStart(table)) StartGame(*r, table);
      });
    }
  }

  void StartGame(GameRoom& room, uint16_t table) {
    const std::vector<std::string> players = room.StartGame(table);
    Note("game " + std::to_string(gameId_) + ", room " + std::to_string(room.Number()) + ": a game starts at table " +
         std::to_string(table));
    // The launch first, while the players are still ready; then everyone sees them play.
    std::vector<uint64_t> launch;
    for (const std::string& account : players) {
      if (const Member* m = room.Find(account); m->Real()) launch.push_back(m->connection);
    }
    for (const Member* w : room.Watchers(table)) {
      if (w->Real()) launch.push_back(w->connection);
    }
    for (uint64_t id : launch) {
      if (Client* client = ClientOf(id)) client->connection->Send(net::LaunchGame{1});
    }
    for (const std::string& account : players) AnnounceState(room, *room.Find(account));
    const uint32_t game = room.GetTable(table)->game;
    After(int64_t(behaviour_.gameSeconds) * 1000,
          [this, number = room.Number(), table, game] { EndGame(number, table, game); });
  }

  void EndGame(uint8_t number, uint16_t table, uint32_t game) {
    GameRoom* room = RoomOf(number);
    const Table* t = room ? room->GetTable(table) : nullptr;
    if (!t || !t->playing || t->game != game) return;
    const std::vector<std::string> players = room->EndGame(table);
    const size_t winner = random_.Below(static_cast<uint32_t>(players.size()));
    for (size_t i = 0; i < players.size(); ++i) {
      Member& m = *room->Find(players[i]);
      AnnounceState(*room, m);
      net::UserInfo& u = m.info;
      const int64_t others = static_cast<int64_t>(players.size()) - 1;
      if (i == winner) {
        ++u.wins;
        u.score += 10 * others;
        u.money += 1000 * others;
      } else {
        ++u.losses;
        u.score -= 10;
        u.money = std::max<int64_t>(0, u.money - 1000);
      }
      u.experience += 10;
      u.scoreTitle.Set(ScoreTitle(u.score));
      if (m.Real()) records_[u.account.Str()] = u;
      net::UserScoreUpdate update;
      update.money = u.money;
      update.score = u.score;
      update.scoreTitle = u.scoreTitle;
      update.experience = u.experience;
      update.wins = u.wins;
      update.losses = u.losses;
      update.draws = u.draws;
      update.disconnects = u.disconnects;
      update.account = u.account;
      ToRoom(number, update);
    }
    // A table that automatic matching filled is one game only: its players stand up.
    if (matchedTables_.erase({number, table}) != 0) {
      for (const std::string& account : players) {
        if (room->Stand(account) == kSeatOk) AnnounceState(*room, *room->Find(account));
      }
    }
  }

  void OnInvitation(Connection& c, const net::TableInvitation& m) {
    Client& client = clients_[c.Id()];
    if (!client.room) return c.Log("invitation outside a room: not forwarded");
    for (auto& [id, other] : clients_) {
      if (id == c.Id() || !other.room || other.account.name != m.account.View()) continue;
      net::TableInvitationToClient invitation;
      invitation.account.Set(client.account.name);
      other.connection->Send(invitation);
      return c.Log("invitation forwarded to connection #" + std::to_string(id));
    }
    c.Log(rooms_.at(client.room).Find(m.account.View()) ? "invitation to a generated user: not forwarded"
                                                        : "invitation to nobody in the rooms: not forwarded");
  }

  void OnSpeed(Connection& c, const net::NetworkSpeed& m) {
    Client& client = clients_[c.Id()];
    if (!m.account.View().empty()) return c.Log("the client reports a speed for " + m.account.Str());
    if (client.probeSentAt < 0) return c.Log("a speed answer without a probe");
    c.Log("the speed probe answered after " + std::to_string(posixnet::NowMs() - client.probeSentAt) + " ms");
    client.probeSentAt = -1;
  }

  void ProbeTick() {
    After(behaviour_.probeMs, [this] { ProbeTick(); });
    for (auto& [id, client] : clients_) {
      if (!client.room) continue;
      client.connection->Send(net::NetworkSpeedToClient{});
      client.probeSentAt = posixnet::NowMs();
    }
  }

  // ---------------------------------------------------------------- automatic matching

  struct MatchRequest {
    uint16_t game = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    bool told = false;  // its "no partner yet" is in the log
  };

  // 11126 from a client: start (1) or stop (0) matching for a game of its room's offer.
  void OnAutoMatch(Connection& c, const net::AutoMatchToServer& m) {
    Client& client = clients_[c.Id()];
    GameRoom* room = client.room ? RoomOf(client.room) : nullptr;
    Member* me = room ? room->Find(client.account.name) : nullptr;
    const std::string game = "game " + std::to_string(m.gameId);
    if (!me) return c.Log("automatic matching outside a room: ignored");
    if (room->Setup().mode != 2) {
      c.Log("automatic matching in room " + std::to_string(room->Number()) + ", which offers none: ended");
      return EndMatching(c, m.gameId);
    }
    if (m.action == 0) return StopMatching(c, *room, m.gameId);
    if (m.action != 1) return c.Log("automatic matching action " + std::to_string(m.action) + ": ignored");
    std::string refusal;
    if (!Offered(room->Setup().offer, m.gameId)) {
      refusal = game + " is not offered here";
    } else if (m.minSilver < 0 || m.maxSilver < m.minSilver) {
      refusal = "the range " + std::to_string(m.minSilver) + " to " + std::to_string(m.maxSilver) + " is unusable";
    } else if (me->info.state != kStateInRoom && me->info.state != kStateMatching) {
      refusal = "the user is in state " + std::to_string(me->info.state);
    }
    if (!refusal.empty()) {
      c.Log("automatic matching for " + game + " refused: " + refusal);
      return EndMatching(c, m.gameId);
    }
    std::vector<MatchRequest>& requests = matching_[c.Id()];
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [&](const MatchRequest& r) { return r.game == m.gameId; }),
                   requests.end());
    requests.push_back({m.gameId, m.minSilver, m.maxSilver, false});
    c.Log("automatic matching for " + game + " from " + std::to_string(m.minSilver) + " to " +
          std::to_string(m.maxSilver) + " waits" + (behaviour_.matchMs ? "" : " (--match-ms 0: never paired)"));
    if (me->info.state != kStateMatching) {
      me->info.state = kStateMatching;
      AnnounceState(*room, *me);
    }
    ArmMatch();
  }

  // The offered-games text holds the game as the first field of a record.
  static bool Offered(const std::string& offer, uint16_t gameId) {
    size_t start = 0;
    while (start <= offer.size()) {
      size_t end = offer.find(';', start);
      if (end == std::string::npos) end = offer.size();
      const std::string record = offer.substr(start, end - start);
      if (gameId != 0 && record.substr(0, record.find(',')) == std::to_string(gameId)) return true;
      start = end + 1;
    }
    return false;
  }

  // The end notice: the pairing for that game has ended (0: every game).
  static void EndMatching(Connection& c, uint16_t gameId) {
    net::AutoMatchToClient notice;
    notice.gameId = gameId;
    notice.account.Set("");
    c.Send(notice);
  }

  void StopMatching(Connection& c, GameRoom& room, uint16_t gameId) {
    const auto it = matching_.find(c.Id());
    size_t stopped = 0;
    if (it != matching_.end()) {
      std::vector<MatchRequest>& requests = it->second;
      const size_t before = requests.size();
      requests.erase(std::remove_if(requests.begin(), requests.end(),
                                    [&](const MatchRequest& r) { return gameId == 0 || r.game == gameId; }),
                     requests.end());
      stopped = before - requests.size();
      if (requests.empty()) matching_.erase(it);
    }
    c.Log("automatic matching for game " + std::to_string(gameId) + " stopped (" + std::to_string(stopped) +
          " waiting)");
    if (matching_.count(c.Id())) return;
    Member* me = room.Find(clients_[c.Id()].account.name);
    if (me && me->info.state == kStateMatching) {
      me->info.state = kStateInRoom;
      AnnounceState(room, *me);
    }
  }

  // Pairing runs --match-ms after a start, and again as long as anyone waits.
  void ArmMatch() {
    if (behaviour_.matchMs == 0 || matchArmed_) return;
    matchArmed_ = true;
    After(behaviour_.matchMs, [this] {
      matchArmed_ = false;
      PairWaiting();
      if (!matching_.empty()) ArmMatch();
    });
  }

  void PairWaiting() {
    // Each waiting request in the order the clients came; a client paired once is done.
    std::vector<uint64_t> ids;
    for (const auto& [id, requests] : matching_) ids.push_back(id);
    for (uint64_t id : ids) {
      const auto it = matching_.find(id);
      Client* client = ClientOf(id);
      if (it == matching_.end()) continue;
      if (!client || !client->room) {
        matching_.erase(it);
        continue;
      }
      for (MatchRequest& request : it->second) {
        if (PairOne(*client, request)) break;
      }
    }
  }

  // Seats the client and partners for one request at a free table and starts the game;
  // false (with one log line per request) when it cannot yet.
  bool PairOne(Client& client, MatchRequest& request) {
    GameRoom& room = rooms_.at(client.room);
    const Member* me = room.Find(client.account.name);
    if (!me || me->info.state != kStateMatching) return false;
    const uint64_t myId = client.connection->Id();
    const size_t need = static_cast<size_t>(std::max(room.Seats(), 2)) - 1;
    auto inRange = [](const Member& m, const MatchRequest& r) {
      return m.info.money >= r.minimum && m.info.money <= r.maximum;
    };
    std::vector<const Member*> group{me};
    std::vector<uint64_t> reals;  // the partners that are clients
    auto fits = [&](const Member& m) { return CheckConditions(m, group) == kSeatOk; };
    // Other clients waiting for the same game, each within the other's range...
    for (const auto& [otherId, requests] : matching_) {
      if (group.size() > need || otherId == myId) continue;
      const Client* other = ClientOf(otherId);
      const Member* m = other && other->room == client.room ? room.Find(other->account.name) : nullptr;
      if (!m || m->info.state != kStateMatching) continue;
      for (const MatchRequest& r : requests) {
        if (r.game == request.game && inRange(*m, request) && inRange(*me, r) && fits(*m)) {
          group.push_back(m);
          reals.push_back(otherId);
          break;
        }
      }
    }
    // ...then generated users standing about with silver in the range.
    for (const Member& m : room.Members()) {
      if (group.size() > need) break;
      if (!m.Real() && m.info.state == kStateInRoom && inRange(m, request) && fits(m)) group.push_back(&m);
    }
    const std::string who = client.account.name + " in game " + std::to_string(request.game);
    if (group.size() <= need) {
      if (!request.told) client.connection->Log("automatic matching: no partner yet for " + who);
      request.told = true;
      return false;
    }
    uint16_t table = 0;
    for (uint16_t n = 1; n <= room.TableCount() && !table; ++n) {
      const Table& t = *room.GetTable(n);
      const bool empty = std::all_of(t.seats.begin(), t.seats.end(), [](const std::string& s) { return s.empty(); });
      if (!t.locked && !t.playing && empty && room.Watchers(n).empty()) table = n;
    }
    if (!table) {
      if (!request.told) client.connection->Log("automatic matching: no free table for " + who);
      request.told = true;
      return false;
    }
    const uint16_t matchedGame = request.game;  // the request goes with the waiting below
    std::vector<std::string> accounts;
    for (const Member* m : group) accounts.push_back(m->info.account.Str());
    std::vector<uint64_t> clients{myId};
    clients.insert(clients.end(), reals.begin(), reals.end());
    // Whatever else they waited for ends with the pairing.
    std::map<uint64_t, std::vector<uint16_t>> ended;
    for (uint64_t id : clients) {
      for (const MatchRequest& r : matching_[id]) ended[id].push_back(r.game);
      matching_.erase(id);
    }
    for (size_t seat = 0; seat < accounts.size(); ++seat) {
      Member& m = *room.Find(accounts[seat]);
      if (m.info.state == kStateMatching) m.info.state = kStateInRoom;
      room.Sit(accounts[seat], table, static_cast<uint16_t>(seat), room.Setup().password);
      room.Ready(accounts[seat]);
    }
    if (!room.ReadyToStart(table)) {
      client.connection->Log("automatic matching: the table " + std::to_string(table) + " could not start for " + who);
      for (const std::string& account : accounts) {
        room.Stand(account);
        AnnounceState(room, *room.Find(account));
      }
      return true;
    }
    std::string names;
    for (const std::string& account : accounts) names += (names.empty() ? "" : ", ") + account;
    Note("game " + std::to_string(gameId_) + ", room " + std::to_string(room.Number()) + ": automatic matching seats " +
         names + " at table " + std::to_string(table) + " for game " + std::to_string(matchedGame));
    const std::vector<std::string> players = room.StartGame(table);
    matchedTables_.insert({room.Number(), table});
    // The launch first, while the clients still match; then the end of their waiting, and
    // everyone sees the table play.
    for (uint64_t id : clients) {
      Client* c = ClientOf(id);
      if (!c) continue;
      net::LaunchMatchedGame launch;
      launch.gameId = matchedGame;
      c->connection->Send(launch);
      for (uint16_t game : ended[id]) EndMatching(*c->connection, game);
    }
    for (const std::string& account : players) AnnounceState(room, *room.Find(account));
    const uint32_t game = room.GetTable(table)->game;
    After(int64_t(behaviour_.gameSeconds) * 1000,
          [this, number = room.Number(), table, game] { EndGame(number, table, game); });
    return true;
  }

  // ---------------------------------------------------------------- chat

  // The member of the room with that account as accounts compare (ASCII letters fold,
  // double-byte characters exact); null for none.
  static const Member* MemberNamed(const GameRoom& room, std::string_view account) {
    if (account.empty()) return nullptr;
    for (const Member& m : room.Members()) {
      if (net::SameAccount(m.info.account.View(), account)) return &m;
    }
    return nullptr;
  }

  static net::ChatMessageToClient ChatRecord(uint8_t kind, std::string_view from, std::string_view to,
                                             std::string_view text, uint8_t subKind = 0) {
    net::ChatMessageToClient out;
    out.kind = kind;
    out.subKind = subKind;
    out.firstName.Set(from);
    out.secondName.Set(to);
    out.text.Set(text);
    return out;
  }

  // A line a client says in its room. The names it writes are never trusted: the sender is
  // the connection's account, and a target is a member of the room under its own spelling.
  // Names and texts are copied out of the room first: a send that fails closes its
  // connection, which takes its user out of the room.
  void OnChat(Connection& c, const net::ChatMessage& m) {
    Client& client = clients_[c.Id()];
    if (!client.room) return c.Log("chat outside a room: dropped");
    const GameRoom& room = rooms_.at(client.room);
    const Member* me = room.Find(client.account.name);
    if (!me) return c.Log("chat from a user the room lacks: dropped");
    const std::string sender = me->info.account.Str();
    const std::string text = CutGbk(m.text.View(), net::ChatMessage::kMaxText);
    const Member* target = MemberNamed(room, m.secondName.View());
    const std::string targetAccount = target ? target->info.account.Str() : std::string();
    const uint64_t targetConnection = target ? target->connection : 0;
    switch (m.kind) {
      case net::ChatMessage::kRoom: {
        if (m.subKind != 0) return c.Log("room chat of sub-kind " + std::to_string(m.subKind) + ": dropped");
        if (text.empty()) return c.Log("empty room chat: dropped");
        // An item use comes back to the room only when the item shop says the sender owns a
        // piece, which it then takes out.
        if (const int32_t item = ItemUse(text)) {
          if (!context_.items.UseOne(sender, item)) {
            return c.Log("an item use of item " + std::to_string(item) + ", which the sender does not own: dropped");
          }
        }
        // The nickname lets a client that does not know the sender show it; an item use
        // keeps the member it aims at.
        const std::string second = ItemUse(text) ? targetAccount : CutGbk(me->info.nickname.View(), 10);
        return ToRoom(room.Number(), ChatRecord(net::ChatMessage::kRoom, sender, second, text));
      }
      case net::ChatMessage::kCall:
        if (!target) return c.Log("a call to " + GbkToUtf8(m.secondName.View()) + ", who is not in the room: dropped");
        return ToRoom(room.Number(), ChatRecord(net::ChatMessage::kCall, sender, targetAccount, ""));
      case net::ChatMessage::kPrivate: {
        if (!target) {
          return c.Log("a private message to " + GbkToUtf8(m.secondName.View()) + ", who is not in the room: dropped");
        }
        if (text.empty()) return c.Log("an empty private message: dropped");
        const net::ChatMessageToClient out = ChatRecord(net::ChatMessage::kPrivate, sender, targetAccount, text);
        // The sender's window shows the server's copy.
        c.Send(out);
        if (targetConnection == c.Id()) return;
        if (targetConnection) {
          if (Client* other = ClientOf(targetConnection)) other->connection->Send(out);
          return;
        }
        return ArmAnswer(c.Id(), targetAccount, text);
      }
      default:
        c.Log("chat of kind " + std::to_string(m.kind) + ": dropped");
    }
  }

  // "/use N": an item use, as the lobby writes it; its item id (1 to 2^31-1), or 0 for
  // any other text.
  static int32_t ItemUse(std::string_view text) {
    if (text.size() < 6 || text[4] != ' ') return 0;
    for (size_t i = 0; i < 4; ++i) {
      const char c = text[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != "/use"[i]) return 0;
    }
    const size_t digits = text.find_first_not_of(' ', 4);
    if (digits == std::string_view::npos || text.find_first_not_of("0123456789", digits) != std::string_view::npos ||
        text.size() - digits > 10) {
      return 0;
    }
    int64_t id = 0;
    for (size_t i = digits; i < text.size(); ++i) id = id * 10 + (text[i] - '0');
    return id > 0 && id <= INT32_MAX ? static_cast<int32_t>(id) : 0;
  }

  // A generated user answers a private message a moment later, quoting its start: one
  // answer per message, and none while an answer to the same sender is on its way.
  void ArmAnswer(uint64_t id, const std::string& who, const std::string& said) {
    Client& client = clients_.at(id);
    const std::pair<uint64_t, std::string> key(id, net::AccountKey(who));
    if (!pendingAnswers_.insert(key).second) {
      return client.connection->Log("an answer of " + GbkToUtf8(who) + " is on its way already: none for this one");
    }
    After(kGeneratedAnswerMs, [this, key, entry = client.entry, number = client.room, who, said] {
      pendingAnswers_.erase(key);
      Client* sender = ClientOf(key.first);
      if (!sender || sender->room != number || sender->entry != entry) return;
      const Member* g = MemberNamed(rooms_.at(number), who);
      if (!g || g->Real()) return;
      sender->connection->Send(ChatRecord(net::ChatMessage::kPrivate, g->info.account.View(), sender->account.name,
                                          "收到:" + CutGbk(said, kAnswerQuoteBytes)));
    });
  }

  // Plays line `index` of the chat script to one client after its pause, for as long as the
  // client stays in the room it entered (`entry` counts its entries); the next line follows.
  void ScheduleScriptLine(uint64_t id, uint32_t entry, size_t index) {
    After(behaviour_.chatScript[index].delayMs, [this, id, entry, index] {
      Client* client = ClientOf(id);
      if (!client || !client->room || client->entry != entry) return;
      PlayScriptLine(*client, behaviour_.chatScript[index]);
      size_t next = index + 1;
      if (next == behaviour_.chatScript.size()) {
        if (!behaviour_.chatRepeat) return;
        next = 0;
      }
      ScheduleScriptLine(id, entry, next);
    });
  }

  // $u1 to $u3 are the first generated users of the room at the moment the line plays.
  void PlayScriptLine(Client& client, const ChatScriptLine& line) {
    std::vector<std::string> generated;
    for (const Member& m : rooms_.at(client.room).Members()) {
      if (generated.size() == 3) break;
      if (!m.Real()) generated.push_back(m.info.account.Str());
    }
    std::string from, to;
    if (!ResolveChatName(line.from, client.account.name, generated, &from) ||
        !ResolveChatName(line.to, client.account.name, generated, &to)) {
      return client.connection->Log("chat script line " + std::to_string(line.lineNumber) +
                                    " skipped: the room has " + std::to_string(generated.size()) +
                                    " generated users, fewer than it names");
    }
    client.connection->Send(ChatRecord(line.kind, from, to, line.text, line.subKind));
  }

  // ---------------------------------------------------------------- live changes

  // One change in a room with real users (any room when they are all outside one), tried
  // kind after kind until one can happen.
  void LiveTick() {
    After(behaviour_.liveMs, [this] { LiveTick(); });
    if (rooms_.empty() || std::none_of(clients_.begin(), clients_.end(),
                                       [](const auto& c) { return c.second.ticketed; })) {
      return;
    }
    std::vector<uint8_t> candidates;
    for (const auto& [id, client] : clients_) {
      if (client.room && std::find(candidates.begin(), candidates.end(), client.room) == candidates.end()) {
        candidates.push_back(client.room);
      }
    }
    if (candidates.empty()) {
      for (const auto& [number, room] : rooms_) candidates.push_back(number);
    }
    std::sort(candidates.begin(), candidates.end());
    GameRoom& room = rooms_.at(candidates[random_.Below(static_cast<uint32_t>(candidates.size()))]);
    const uint32_t kinds = 10;
    const uint32_t start = random_.Below(kinds);
    for (uint32_t k = 0; k < kinds; ++k) {
      if (LiveChange(room, (start + k) % kinds)) return;
    }
  }

  // A generated user of the room for which pick holds, chosen at random; "" for none.
  template <typename Pred>
  std::string AnyGenerated(const GameRoom& room, Pred pick) {
    std::vector<std::string> found;
    for (const Member& m : room.Members()) {
      if (!m.Real() && pick(m)) found.push_back(m.info.account.Str());
    }
    return found.empty() ? std::string() : found[random_.Below(static_cast<uint32_t>(found.size()))];
  }

  // Tables of the room for which pick holds.
  template <typename Pred>
  std::vector<uint16_t> TablesWhere(const GameRoom& room, Pred pick) {
    std::vector<uint16_t> found;
    for (uint16_t t = 1; t <= room.TableCount(); ++t) {
      if (pick(*room.GetTable(t), t)) found.push_back(t);
    }
    return found;
  }

  bool LiveChange(GameRoom& room, uint32_t kind) {
    const uint8_t number = room.Number();
    auto state = [](uint16_t s) { return [s](const Member& m) { return m.info.state == s; }; };
    switch (kind) {
      case 0: {  // someone arrives
        if (room.Full()) return false;
        const Member person = MakePerson(random_, serial_++);
        if (!room.Add(person)) return false;
        net::SingleUser arrived;
        static_cast<net::UserInfo&>(arrived) = person.info;
        ToRoom(number, arrived);
        AnnounceCount(room);
        return true;
      }
      case 1: {  // someone standing leaves
        const std::string account = AnyGenerated(room, state(kStateInRoom));
        if (account.empty() || !room.Remove(account)) return false;
        net::UserStateChange gone;
        gone.account.Set(account);
        ToRoom(number, gone);
        AnnounceCount(room);
        return true;
      }
      case 2: {  // someone sits down at a table that waits
        const std::string account = AnyGenerated(room, state(kStateInRoom));
        const std::vector<uint16_t> tables = TablesWhere(room, [](const Table& t, uint16_t) {
          return !t.locked && !t.playing &&
                 std::any_of(t.seats.begin(), t.seats.end(), [](const std::string& s) { return s.empty(); });
        });
        if (account.empty() || tables.empty()) return false;
        const uint16_t table = tables[random_.Below(static_cast<uint32_t>(tables.size()))];
        const Table& t = *room.GetTable(table);
        const uint16_t seat = static_cast<uint16_t>(std::find(t.seats.begin(), t.seats.end(), "") - t.seats.begin());
        if (room.Sit(account, table, seat, "") != kSeatOk) return false;
        AnnounceState(room, *room.Find(account));
        return true;
      }
      case 3: {  // someone seated gets ready
        const std::string account = AnyGenerated(room, state(kStateSeated));
        if (account.empty() || room.Ready(account) != kSeatOk) return false;
        const Member& m = *room.Find(account);
        AnnounceState(room, m);
        if (room.ReadyToStart(m.info.tableNumber)) StartGame(room, m.info.tableNumber);
        return true;
      }
      case 4: {  // someone waiting stands up
        const std::string account = AnyGenerated(room, [](const Member& m) {
          return m.info.state == kStateSeated || m.info.state == kStateReady;
        });
        if (account.empty() || room.Stand(account) != kSeatOk) return false;
        AnnounceState(room, *room.Find(account));
        return true;
      }
      case 5: {  // someone starts watching a game (not behind a password: generated users know none)
        const std::string account = AnyGenerated(room, state(kStateInRoom));
        const std::vector<uint16_t> tables =
            TablesWhere(room, [](const Table& t, uint16_t) { return t.playing && !t.locked; });
        if (account.empty() || tables.empty()) return false;
        const uint16_t table = tables[random_.Below(static_cast<uint32_t>(tables.size()))];
        const uint16_t seat = static_cast<uint16_t>(random_.Below(static_cast<uint32_t>(room.Seats())));
        if (room.Watch(account, table, seat, "") != kSeatOk) return false;
        AnnounceState(room, *room.Find(account));
        return true;
      }
      case 6: {  // a watcher leaves the table
        const std::string account = AnyGenerated(room, state(kStateWatching));
        if (account.empty() || room.Stand(account) != kSeatOk) return false;
        AnnounceState(room, *room.Find(account));
        return true;
      }
      case 7: {  // a game among generated users ends (real players' games end by their own clock)
        const std::vector<uint16_t> tables = TablesWhere(room, [&room](const Table& t, uint16_t n) {
          const std::vector<const Member*> seated = room.Seated(n);
          return t.playing && std::none_of(seated.begin(), seated.end(), [](const Member* m) { return m->Real(); });
        });
        if (tables.empty()) return false;
        const uint16_t table = tables[random_.Below(static_cast<uint32_t>(tables.size()))];
        EndGame(number, table, room.GetTable(table)->game);
        return true;
      }
      case 8: {  // an empty table is locked or unlocked
        const std::vector<uint16_t> tables = TablesWhere(room, [&room](const Table&, uint16_t n) {
          return room.Seated(n).empty() && room.Watchers(n).empty();
        });
        if (tables.empty()) return false;
        const uint16_t table = tables[random_.Below(static_cast<uint32_t>(tables.size()))];
        const bool locked = !room.GetTable(table)->locked;
        room.SetLocked(table, locked);
        net::TableKindAndLock lock;
        lock.tableNumber = table;
        lock.tableKind = room.Setup().tableKind;
        lock.locked = locked;
        ToRoom(number, lock);
        return true;
      }
      case 9: {  // someone's network speed changes
        const std::string account = AnyGenerated(room, [](const Member&) { return true; });
        if (account.empty()) return false;
        Member& m = *room.Find(account);
        m.info.networkSpeed = static_cast<uint16_t>(random_.Between(20, 250));
        net::NetworkSpeedToClient speed;
        speed.speed = m.info.networkSpeed;
        speed.account = m.info.account;
        ToRoom(number, speed);
        return true;
      }
    }
    return false;
  }

  const RoleContext& context_;
  const GameBehaviour& behaviour_;
  const uint16_t gameId_;
  GameInfo game_;
  std::map<uint8_t, GameRoom> rooms_;
  std::map<uint64_t, Client> clients_;
  std::map<std::string, net::UserInfo> records_;
  std::multimap<int64_t, Action> timers_;
  Random random_;
  uint32_t serial_ = 1;
  bool dropArmed_ = false;
  bool inviteArmed_ = false;
  // Automatic matching: the waiting requests by connection, and the tables it filled.
  std::map<uint64_t, std::vector<MatchRequest>> matching_;
  bool matchArmed_ = false;
  std::set<std::pair<uint8_t, uint16_t>> matchedTables_;  // (room, table)
  std::set<std::pair<uint64_t, std::string>> pendingAnswers_;  // (connection, AccountKey of the generated user)
};

}  // namespace

std::unique_ptr<Role> MakeGameRole(const RoleContext& context, uint16_t gameId) {
  return std::make_unique<GameRole>(context, gameId);
}

}  // namespace devserver
