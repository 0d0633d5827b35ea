// The live state of the room the lobby is in: its users with their local ids, the account
// map, and its tables with the seat occupants. The views (table view, player list) read
// it; RoomFlow changes it from the game server's messages.
//
// Every change is O(1) or O(log n) in the users and tables: users are found by local id
// or account through hash maps, tables by number through a vector, and a user knows his
// seat, so no message walks the whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "RoomMessages.h"

namespace flow {

// The own user's state values (UserInfo::state).
enum UserStateValue : uint16_t {
  kStateInRoom = 0,
  kStateSeated = 1,
  kStatePlaying = 2,
  kStateWatching = 3,
  kStateReady = 5,
  kStateMatching = 6
};

// Relation to the own user.
enum Relation : int { kRelationNone = 0, kRelationFriend = 1, kRelationUnwelcome = 2, kRelationSelf = 3 };

struct RoomUser {
  uint32_t localId = 0;
  net::UserInfo info;  // state, table and seat as the server last said
  uint16_t roomNumber = 0;
  int relation = kRelationNone;
  // The seat the user occupies in the table records (table 0: none). It can differ from
  // info's when the server named a seat that does not exist.
  uint16_t seatedTable = 0;
  uint16_t seatedSeat = 0;
};

struct TableRecord {
  uint16_t number = 0;
  uint8_t kind = 0;
  uint8_t style = 0;  // with the game id it selects the table style
  uint16_t gameId = 0;
  uint32_t requiredVersion = 0;
  bool playing = false;
  bool locked = false;
  std::vector<uint32_t> seats;  // local id of each seat's occupant, 0 empty
};

class RoomState {
 public:
  static constexpr uint32_t kOwnLocalId = 1001;
  // Users kept per room; a server that sends more is not followed past this.
  static constexpr size_t kMaxUsers = 5000;
  // Tables per room; a room record with more is refused.
  static constexpr uint16_t kMaxTables = 999;

  // A new room: no users, tables 1 to count of the given kind, game and seat count; local
  // ids start again at 1.
  void Reset(uint16_t tableCount, uint8_t kind, uint16_t gameId, int seatCount);
  // No room.
  void Clear();

  // Adds a user or replaces the record of the same account; the own account gets the own
  // local id. Returns the user, or null when the room is full (kMaxUsers). The seat is
  // not touched: Seat() does that.
  RoomUser* Put(const net::UserInfo& info, bool isOwn, uint16_t roomNumber);
  // Removes a user (and frees his seat).
  void Remove(uint32_t localId);

  RoomUser* Find(uint32_t localId);
  const RoomUser* Find(uint32_t localId) const;
  RoomUser* FindAccount(std::string_view account);
  const RoomUser* FindAccount(std::string_view account) const;

  // Frees the user's seat, when the table record still holds him there.
  void Unseat(RoomUser& user);
  // Puts the user on table/seat (1-based table, 0-based seat) after freeing his old seat.
  // False, and the user stays unseated, when the table or seat does not exist.
  bool Seat(RoomUser& user, uint16_t table, uint16_t seat);

  TableRecord* Table(uint16_t number);
  const TableRecord* Table(uint16_t number) const;
  // A table's seat count changes: occupants past the new count lose their seats.
  void ResizeSeats(TableRecord& table, int seatCount);

  size_t UserCount() const { return users_.size(); }
  uint16_t TableCount() const { return static_cast<uint16_t>(tables_.size()); }
  const std::unordered_map<uint32_t, RoomUser>& Users() const { return users_; }

 private:
  uint32_t NextLocalId();

  std::unordered_map<uint32_t, RoomUser> users_;
  std::unordered_map<std::string, uint32_t> accounts_;  // AccountKey -> local id
  std::vector<TableRecord> tables_;
  uint32_t nextLocalId_ = 1;
};

}  // namespace flow
