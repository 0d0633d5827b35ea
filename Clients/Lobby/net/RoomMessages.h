// Messages of the game-server connection: the heartbeat, the game client's version check,
// the ticket, the room list, room entry, the room's users and tables, seating, invitations
// and game launch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DirectedMessages.h"
#include "Fields.h"

namespace net {

// c→s 2: sent every 60 s while in a room.
struct Heartbeat {
  static constexpr uint16_t kCode = 2;
  static constexpr const char* kName = "Heartbeat";
  static constexpr Direction kDirection = Direction::kToServer;
  uint16_t value = 1;
  template <class V>
  constexpr void Fields(V& v) {
    v("value", value);
  }
};

// c→s 11105: the installed version of the game's client (`PackVersion`; 0 when unknown).
struct GameVersionReport {
  static constexpr uint16_t kCode = 11105;
  static constexpr const char* kName = "GameVersionReport";
  static constexpr Direction kDirection = Direction::kToServer;
  uint32_t version = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("version", version);
  }
};

// s→c 11106: 0 and 1 accepted, 2 the game client is too old, 3 the server is older.
struct GameVersionResult {
  static constexpr uint16_t kCode = 11106;
  static constexpr const char* kName = "GameVersionResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  uint32_t value = 0;     // ignored
  ShortString<201> text;  // ignored
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("value", value);
    v("text", text);
  }
};

// c→s 11101: the login ticket of `LoginReply`.
struct LoginTicket {
  static constexpr uint16_t kCode = 11101;
  static constexpr const char* kName = "LoginTicket";
  static constexpr Direction kDirection = Direction::kToServer;
  Block<16> ticket;
  template <class V>
  constexpr void Fields(V& v) {
    v("ticket", ticket);
  }
};

// s→c 11102: the ticket reply. The lobby keeps the ticket, the member flags and one
// 32-bit value; the other fields are named after the user record they mirror.
struct TicketReply {
  static constexpr uint16_t kCode = 11102;
  static constexpr const char* kName = "TicketReply";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  Block<16> ticket;
  ShortString<11> account;
  ShortString<11> nickname;
  uint32_t memberFlags = 0;
  uint8_t sex = 0;
  int64_t money = 0;
  int64_t score = 0;
  ShortString<22> scoreTitle;
  uint32_t experience = 0;
  std::array<uint32_t, 5> values{};
  uint32_t valueQ = 0;
  ShortString<21> textR;
  ShortString<21> textT;
  ShortString<3> textS;
  uint16_t clothingNumber = 0;
  ShortString<101> message;  // shown for result 1
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("ticket", ticket);
    v("account", account);
    v("nickname", nickname);
    v("memberFlags", memberFlags);
    v("sex", sex);
    v("money", money);
    v("score", score);
    v("scoreTitle", scoreTitle);
    v("experience", experience);
    v.Items("values", values, values.size());
    v("valueQ", valueQ);
    v("textR", textR);
    v("textT", textT);
    v("textS", textS);
    v("clothingNumber", clothingNumber);
    v("message", message);
  }
};

// c→s 11103: send the room list.
struct RoomListRequest {
  static constexpr uint16_t kCode = 11103;
  static constexpr const char* kName = "RoomListRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  uint16_t zero = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
  }
};

// `RoomRecord` as the room list carries it: the notice comes before the player count.
struct RoomRecord {
  uint8_t roomNumber = 0;
  ShortString<51> name;
  uint8_t tableKind = 0;  // the kind of all the room's tables
  uint8_t value = 0;      // carried as received
  uint16_t tableCount = 0;
  uint16_t capacity = 0;
  ShortString<201> notice;  // shown on entry; empty for none
  uint16_t playerCount = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("roomNumber", roomNumber);
    v("name", name);
    v("tableKind", tableKind);
    v("value", value);
    v("tableCount", tableCount);
    v("capacity", capacity);
    v("notice", notice);
    v("playerCount", playerCount);
  }
};

// s→c 11104: one room added or updated, removed, or the end of the list.
struct RoomListEntry {
  static constexpr uint16_t kCode = 11104;
  static constexpr const char* kName = "RoomListEntry";
  static constexpr Direction kDirection = Direction::kToClient;
  enum : uint8_t { kAddOrUpdate = 0, kRemove = 1, kEndOfList = 2 };
  uint8_t operation = 0;
  uint16_t serverId = 0;
  uint16_t gameId = 0;
  uint16_t unused = 0;  // ignored
  RoomRecord room;
  template <class V>
  constexpr void Fields(V& v) {
    v("operation", operation);
    v("serverId", serverId);
    v("gameId", gameId);
    v("unused", unused);
    v("room", room);
  }
};

// c→s 11107: enter this room.
struct EnterRoom {
  static constexpr uint16_t kCode = 11107;
  static constexpr const char* kName = "EnterRoom";
  static constexpr Direction kDirection = Direction::kToServer;
  uint16_t roomNumber = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("roomNumber", roomNumber);
  }
};

// s→c 11108: the room entry result; without keepConnection a failure ends the connection.
struct EnterRoomResult {
  static constexpr uint16_t kCode = 11108;
  static constexpr const char* kName = "EnterRoomResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  uint8_t keepConnection = 0;
  uint16_t roomNumber = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("keepConnection", keepConnection);
    v("roomNumber", roomNumber);
  }
};

// s→c 11127: as 11108, then the room mode (1 match room, 2 automatic matching offered) and
// the offered-games text.
struct EnterRoomModeResult {
  static constexpr uint16_t kCode = 11127;
  static constexpr const char* kName = "EnterRoomModeResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  uint8_t keepConnection = 0;
  uint16_t roomNumber = 0;
  uint8_t roomMode = 0;
  ShortString<64> offeredGames;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("keepConnection", keepConnection);
    v("roomNumber", roomNumber);
    v("roomMode", roomMode);
    v("offeredGames", offeredGames);
  }
};

// s→c 106: begin (phase 0) or end (phase 1) of a user list sent as 11109 or 11121.
struct UserListTransfer {
  static constexpr uint16_t kCode = 106;
  static constexpr const char* kName = "UserListTransfer";
  static constexpr Direction kDirection = Direction::kToClient;
  uint16_t phase = 0;
  uint16_t listCode = 0;
  uint32_t total = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("phase", phase);
    v("listCode", listCode);
    v("total", total);
  }
};

// `UserInfo`: one user of a room, as the game server sends it.
struct UserInfo {
  ShortString<11> account;
  ShortString<11> nickname;
  uint32_t memberFlags = 0;  // bit 0 administrator, bit 1 member
  uint8_t sex = 0;           // 1 male, 0 female
  int64_t money = 0;
  int64_t score = 0;
  ShortString<21> scoreTitle;
  uint32_t experience = 0;
  uint32_t wins = 0;
  uint32_t losses = 0;
  uint32_t draws = 0;
  uint32_t disconnects = 0;
  uint32_t valueQ = 0;
  ShortString<21> textR;
  ShortString<21> textT;
  ShortString<3> textS;
  uint16_t clothingNumber = 0;
  uint16_t state = 0;  // 0 in the room, 1 seated, 5 ready, 2 playing, 3 watching, 6 matching
  uint16_t tableNumber = 0;
  uint16_t seat = 0;
  uint16_t networkSpeed = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("nickname", nickname);
    v("memberFlags", memberFlags);
    v("sex", sex);
    v("money", money);
    v("score", score);
    v("scoreTitle", scoreTitle);
    v("experience", experience);
    v("wins", wins);
    v("losses", losses);
    v("draws", draws);
    v("disconnects", disconnects);
    v("valueQ", valueQ);
    v("textR", textR);
    v("textT", textT);
    v("textS", textS);
    v("clothingNumber", clothingNumber);
    v("state", state);
    v("tableNumber", tableNumber);
    v("seat", seat);
    v("networkSpeed", networkSpeed);
  }
};

// s→c 11109: one user, who entered the room or is one entry of a list transfer.
struct SingleUser : UserInfo {
  static constexpr uint16_t kCode = 11109;
  static constexpr const char* kName = "SingleUser";
  static constexpr Direction kDirection = Direction::kToClient;
};

// s→c 11121: up to 10 users. The wire carries the count, then each `UserInfo` field as a
// column: the n values of the first field, the n values of the second, and so on.
struct UserBatch {
  static constexpr uint16_t kCode = 11121;
  static constexpr const char* kName = "UserBatch";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxUsers = 10;
  uint8_t count = 0;
  std::array<UserInfo, kMaxUsers> users{};

  template <class V>
  constexpr void Fields(V& v) {
    v.Count("count", count, kMaxUsers);
    // Same order as UserInfo::Fields; a batch of one has exactly a SingleUser's layout.
    Column(v, "account", [](UserInfo& u) -> auto& { return u.account; });
    Column(v, "nickname", [](UserInfo& u) -> auto& { return u.nickname; });
    Column(v, "memberFlags", [](UserInfo& u) -> auto& { return u.memberFlags; });
    Column(v, "sex", [](UserInfo& u) -> auto& { return u.sex; });
    Column(v, "money", [](UserInfo& u) -> auto& { return u.money; });
    Column(v, "score", [](UserInfo& u) -> auto& { return u.score; });
    Column(v, "scoreTitle", [](UserInfo& u) -> auto& { return u.scoreTitle; });
    Column(v, "experience", [](UserInfo& u) -> auto& { return u.experience; });
    Column(v, "wins", [](UserInfo& u) -> auto& { return u.wins; });
    Column(v, "losses", [](UserInfo& u) -> auto& { return u.losses; });
    Column(v, "draws", [](UserInfo& u) -> auto& { return u.draws; });
    Column(v, "disconnects", [](UserInfo& u) -> auto& { return u.disconnects; });
    Column(v, "valueQ", [](UserInfo& u) -> auto& { return u.valueQ; });
    Column(v, "textR", [](UserInfo& u) -> auto& { return u.textR; });
    Column(v, "textT", [](UserInfo& u) -> auto& { return u.textT; });
    Column(v, "textS", [](UserInfo& u) -> auto& { return u.textS; });
    Column(v, "clothingNumber", [](UserInfo& u) -> auto& { return u.clothingNumber; });
    Column(v, "state", [](UserInfo& u) -> auto& { return u.state; });
    Column(v, "tableNumber", [](UserInfo& u) -> auto& { return u.tableNumber; });
    Column(v, "seat", [](UserInfo& u) -> auto& { return u.seat; });
    Column(v, "networkSpeed", [](UserInfo& u) -> auto& { return u.networkSpeed; });
  }

 private:
  // Visits one field of every user as one counted array, so that readers, writers,
  // printers and the size count all see the column form.
  template <class V, class Get>
  constexpr void Column(V& v, const char* name, Get get) {
    using E = std::remove_reference_t<decltype(get(users[0]))>;
    std::array<E, kMaxUsers> column{};
    for (size_t i = 0; i < kMaxUsers; ++i) column[i] = get(users[i]);
    v.Items(name, column, count);
    for (size_t i = 0; i < kMaxUsers; ++i) get(users[i]) = column[i];
  }
};

// s→c 11119: a user's new state, table and seat; without the in-room flag the user left.
struct UserStateChange {
  static constexpr uint16_t kCode = 11119;
  static constexpr const char* kName = "UserStateChange";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t state = 0;
  uint8_t inRoom = 0;
  uint16_t tableNumber = 0;
  uint8_t seat = 0;
  ShortString<11> account;
  template <class V>
  constexpr void Fields(V& v) {
    v("state", state);
    v("inRoom", inRoom);
    v("tableNumber", tableNumber);
    v("seat", seat);
    v("account", account);
  }
};

// s→c 11120: a user's money, score and results after a game.
struct UserScoreUpdate {
  static constexpr uint16_t kCode = 11120;
  static constexpr const char* kName = "UserScoreUpdate";
  static constexpr Direction kDirection = Direction::kToClient;
  int64_t money = 0;
  int64_t score = 0;
  ShortString<21> scoreTitle;
  uint32_t experience = 0;
  uint32_t wins = 0;
  uint32_t losses = 0;
  uint32_t draws = 0;
  uint32_t disconnects = 0;
  ShortString<11> account;
  template <class V>
  constexpr void Fields(V& v) {
    v("money", money);
    v("score", score);
    v("scoreTitle", scoreTitle);
    v("experience", experience);
    v("wins", wins);
    v("losses", losses);
    v("draws", draws);
    v("disconnects", disconnects);
    v("account", account);
  }
};

// s→c 11110: a room's player count; -1 asks the lobby to recount the server.
struct RoomPlayerCount {
  static constexpr uint16_t kCode = 11110;
  static constexpr const char* kName = "RoomPlayerCount";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr int16_t kRecount = -1;
  uint8_t roomNumber = 0;
  int16_t playerCount = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("roomNumber", roomNumber);
    v("playerCount", playerCount);
  }
};

// s→c 11112: a table's kind and whether a password is needed to sit down.
struct TableKindAndLock {
  static constexpr uint16_t kCode = 11112;
  static constexpr const char* kName = "TableKindAndLock";
  static constexpr Direction kDirection = Direction::kToClient;
  uint16_t tableNumber = 0;
  uint8_t tableKind = 0;
  uint8_t locked = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("tableNumber", tableNumber);
    v("tableKind", tableKind);
    v("locked", locked);
  }
};

// s→c 11124: a table's game, style and required client version. The unnamed values are
// carried as received.
struct TableInformation {
  static constexpr uint16_t kCode = 11124;
  static constexpr const char* kName = "TableInformation";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t value1 = 0;
  uint16_t tableNumber = 0;
  uint8_t tableKind = 0;
  uint8_t tableStyle = 0;
  uint8_t status = 0;  // with table style 1, status 3 means playing
  uint16_t gameId = 0;
  uint32_t requiredVersion = 0;  // `PackVersion`
  uint16_t value2 = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("value1", value1);
    v("tableNumber", tableNumber);
    v("tableKind", tableKind);
    v("tableStyle", tableStyle);
    v("status", status);
    v("gameId", gameId);
    v("requiredVersion", requiredVersion);
    v("value2", value2);
  }
};

// 11116 both ways: the server probes with an empty account and the lobby answers at once
// with speed 0 and an empty account; with an account it reports that user's speed.
struct NetworkSpeed {
  static constexpr uint16_t kCode = 11116;
  static constexpr const char* kName = "NetworkSpeed";
  uint16_t speed = 0;
  ShortString<11> account;
  template <class V>
  constexpr void Fields(V& v) {
    v("speed", speed);
    v("account", account);
  }
};
using NetworkSpeedToServer = Directed<NetworkSpeed, Direction::kToServer>;
using NetworkSpeedToClient = Directed<NetworkSpeed, Direction::kToClient>;

// s→c 11128: match data; only the result is used.
struct MatchData {
  static constexpr uint16_t kCode = 11128;
  static constexpr const char* kName = "MatchData";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  ShortString<11> name;
  uint8_t value = 0;
  std::array<uint32_t, 2> pair{};
  std::array<uint32_t, 6> data{};
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("name", name);
    v("value", value);
    v.Items("pair", pair, pair.size());
    v.Items("data", data, data.size());
  }
};

// c→s 11117: the user's seating conditions, 48 bytes. Limits not in use are 0.
struct SeatingConditions {
  static constexpr uint16_t kCode = 11117;
  static constexpr const char* kName = "SeatingConditions";
  static constexpr Direction kDirection = Direction::kToServer;
  static constexpr uint16_t kAlwaysSet = 1 | 2 | 4;
  // The partner limits in use: lowest score, score difference, lowest money, money
  // difference (the speed and the disconnect rate count when they are not 0).
  static constexpr uint16_t kUseLowScore = 8;
  static constexpr uint16_t kUseScoreInterval = 16;
  static constexpr uint16_t kUseLowMoney = 32;
  static constexpr uint16_t kUseMoneyInterval = 64;
  uint16_t flags = kAlwaysSet;
  uint16_t zero = 0;
  uint32_t sameAddressRule = 4;
  uint32_t maxDisconnectRate = 0;  // the bits of a 32-bit float; see the accessors
  uint32_t minSpeed = 0;
  int64_t lowScore = 0;
  int64_t scoreInterval = 0;
  int64_t lowMoney = 0;
  int64_t moneyInterval = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("flags", flags);
    v("zero", zero);
    v("sameAddressRule", sameAddressRule);
    v("maxDisconnectRate", maxDisconnectRate);
    v("minSpeed", minSpeed);
    v("lowScore", lowScore);
    v("scoreInterval", scoreInterval);
    v("lowMoney", lowMoney);
    v("moneyInterval", moneyInterval);
  }
  // The rate travels as the IEEE single of the same value, little-endian like any 32 bits.
  float MaxDisconnectRate() const {
    float f;
    std::memcpy(&f, &maxDisconnectRate, sizeof f);
    return f;
  }
  void SetMaxDisconnectRate(float f) { std::memcpy(&maxDisconnectRate, &f, sizeof f); }
};
static_assert(sizeof(float) == 4, "the disconnect rate is a 32-bit float");

// c→s 11113: a seat request. The wire operation differs from `SeatRequest`'s kind: watch
// is sent as 4 and ready as 3.
struct SeatOperation {
  static constexpr uint16_t kCode = 11113;
  static constexpr const char* kName = "SeatOperation";
  static constexpr Direction kDirection = Direction::kToServer;
  enum : uint8_t { kSitDown = 1, kStandUp = 2, kReady = 3, kWatch = 4 };
  uint8_t operation = 0;
  uint16_t tableNumber = 0;
  uint8_t seat = 0;
  ShortString<22> password;  // empty for none
  template <class V>
  constexpr void Fields(V& v) {
    v("operation", operation);
    v("tableNumber", tableNumber);
    v("seat", seat);
    v("password", password);
  }
};

// s→c 11114: the seat request's result; 0 accepted.
struct SeatResult {
  static constexpr uint16_t kCode = 11114;
  static constexpr const char* kName = "SeatResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

// 11115 both ways: to the server the invited player's account, from the server the
// inviting player's account.
struct TableInvitation {
  static constexpr uint16_t kCode = 11115;
  static constexpr const char* kName = "TableInvitation";
  ShortString<11> account;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
  }
};
using TableInvitationToServer = Directed<TableInvitation, Direction::kToServer>;
using TableInvitationToClient = Directed<TableInvitation, Direction::kToClient>;

// s→c 11111: start the game client; kind 2 starts it whatever the own state.
struct LaunchGame {
  static constexpr uint16_t kCode = 11111;
  static constexpr const char* kName = "LaunchGame";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t kind = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("kind", kind);
  }
};

// s→c 11125: start the client of a game found by automatic matching.
struct LaunchMatchedGame {
  static constexpr uint16_t kCode = 11125;
  static constexpr const char* kName = "LaunchMatchedGame";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t value1 = 0;
  uint8_t value2 = 0;
  uint16_t gameId = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("value1", value1);
    v("value2", value2);
    v("gameId", gameId);
  }
};

}  // namespace net
