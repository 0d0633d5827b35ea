/*
 * Keeps the room's users in a map by local id, with a second map from account key to local id, and
 * its tables in a vector where table n sits at index n-1. Put gives each account a local id, or
 * reuses the one it already has. Seat and Unseat keep a user's seatedTable/seatedSeat and the
 * table's seat slot in agreement, and Remove and ResizeSeats clear both sides together. Reset or
 * Clear restarts the local id numbering, so one of them comes before a new room's users are put.
 */
#include "RoomState.h"

#include <algorithm>

#include "AccountNames.h"

namespace flow {

// Clear runs first, so the users, the account map and the id counter start again with the tables.
// The count is capped: a tableCount of 1200 gives tables 1 to 999. A negative seatCount gives
// tables without seats.
void RoomState::Reset(uint16_t tableCount, uint8_t kind, uint16_t gameId, int seatCount) {
  Clear();
  tables_.resize(std::min(tableCount, kMaxTables));
  for (size_t i = 0; i < tables_.size(); ++i) {
    TableRecord& table = tables_[i];
    table.number = static_cast<uint16_t>(i + 1);
    table.kind = kind;
    table.style = kind;
    table.gameId = gameId;
    table.seats.assign(static_cast<size_t>(std::max(seatCount, 0)), 0);
  }
}

void RoomState::Clear() {
  users_.clear();
  accounts_.clear();
  tables_.clear();
  nextLocalId_ = 1;
}

// Ids run 1, 2, … 1000, then 1002, because the own id is skipped. A stranger therefore never
// shares the own user's id.
uint32_t RoomState::NextLocalId() {
  // The own id belongs to the own user for the lobby's life.
  if (nextLocalId_ == kOwnLocalId) ++nextLocalId_;
  return nextLocalId_++;
}

// The kMaxUsers check applies only to new accounts, so a known user is still updated in a full
// room. Only a new own account takes kOwnLocalId; a known one keeps its id. operator[] reuses the
// existing record, so seatedTable and seatedSeat survive the update.
RoomUser* RoomState::Put(const net::UserInfo& info, bool isOwn, uint16_t roomNumber) {
  const std::string key = net::AccountKey(info.account.View());
  auto known = accounts_.find(key);
  uint32_t id = 0;
  if (known != accounts_.end()) {
    id = known->second;
  } else {
    if (users_.size() >= kMaxUsers) return nullptr;
    id = isOwn ? kOwnLocalId : NextLocalId();
    accounts_.emplace(key, id);
  }
  RoomUser& user = users_[id];
  user.localId = id;
  user.info = info;
  user.roomNumber = roomNumber;
  return &user;
}

// The seat is freed before the record goes, so no table keeps the local id of a removed user.
void RoomState::Remove(uint32_t localId) {
  auto it = users_.find(localId);
  if (it == users_.end()) return;
  Unseat(it->second);
  accounts_.erase(net::AccountKey(it->second.info.account.View()));
  users_.erase(it);
}

RoomUser* RoomState::Find(uint32_t localId) {
  auto it = users_.find(localId);
  return it == users_.end() ? nullptr : &it->second;
}

const RoomUser* RoomState::Find(uint32_t localId) const {
  auto it = users_.find(localId);
  return it == users_.end() ? nullptr : &it->second;
}

// The lookup goes through AccountKey, the same key Put stores, so it matches however Put saw the
// account.
RoomUser* RoomState::FindAccount(std::string_view account) {
  auto it = accounts_.find(net::AccountKey(account));
  return it == accounts_.end() ? nullptr : Find(it->second);
}

const RoomUser* RoomState::FindAccount(std::string_view account) const {
  auto it = accounts_.find(net::AccountKey(account));
  return it == accounts_.end() ? nullptr : Find(it->second);
}

void RoomState::Unseat(RoomUser& user) {
  if (TableRecord* table = Table(user.seatedTable)) {
    // Someone else may have been put there since: only the user's own seat is freed.
    if (user.seatedSeat < table->seats.size() && table->seats[user.seatedSeat] == user.localId) {
      table->seats[user.seatedSeat] = 0;
    }
  }
  user.seatedTable = 0;
  user.seatedSeat = 0;
}

bool RoomState::Seat(RoomUser& user, uint16_t table, uint16_t seat) {
  Unseat(user);
  TableRecord* record = Table(table);
  // The earlier Unseat has already run, so a table or seat that does not exist leaves the user
  // with no seat at all.
  if (!record || seat >= record->seats.size()) return false;
  record->seats[seat] = user.localId;
  user.seatedTable = table;
  user.seatedSeat = seat;
  return true;
}

// Table 0 means none and gives null, as does any number past the count. Table 3 is tables_[2].
TableRecord* RoomState::Table(uint16_t number) {
  return number >= 1 && number <= tables_.size() ? &tables_[number - 1] : nullptr;
}

const TableRecord* RoomState::Table(uint16_t number) const {
  return number >= 1 && number <= tables_.size() ? &tables_[number - 1] : nullptr;
}

// Shrinking from 4 seats to 2 clears the seat fields of the occupants of seats 2 and 3, but only
// where their own fields still point at that seat. A negative count gives 0 seats.
void RoomState::ResizeSeats(TableRecord& table, int seatCount) {
  const size_t count = static_cast<size_t>(std::max(seatCount, 0));
  for (size_t seat = count; seat < table.seats.size(); ++seat) {
    if (RoomUser* user = Find(table.seats[seat])) {
      if (user->seatedTable == table.number && user->seatedSeat == seat) {
        user->seatedTable = 0;
        user->seatedSeat = 0;
      }
    }
  }
  table.seats.resize(count, 0);
}

}  // namespace flow
