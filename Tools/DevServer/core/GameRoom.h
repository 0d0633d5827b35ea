// One room of the game role: its users, its tables and the seating rules. No sockets: the
// role turns the outcomes into messages, and tests drive it directly.
//
// Tables are numbered from 1, seats from 0, as on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Crowd.h"
#include "GameData.h"

namespace devserver {

// The seating conditions' flags (message 11117) for the four partner limits; the speed and
// disconnect-rate limits are in use when they are not 0.
constexpr uint16_t kLimitLowScore = 8;
constexpr uint16_t kLimitScoreInterval = 16;
constexpr uint16_t kLimitLowMoney = 32;
constexpr uint16_t kLimitMoneyInterval = 64;

// User states of the room messages.
enum UserState : uint16_t {
  kStateInRoom = 0,
  kStateSeated = 1,
  kStatePlaying = 2,
  kStateWatching = 3,
  kStateReady = 5,
  kStateMatching = 6,  // waiting for automatic matching
};

// Seat request results (11114) that the rules give.
enum SeatRefusal : uint8_t {
  kSeatOk = 0,
  kUserStateError = 3,  // not in the room
  kRequesterPlays = 5,
  kRequesterWatches = 6,  // and asks to sit
  kOwnSameAddress = 7,
  kOwnSpeed = 8,
  kOwnDisconnectRate = 9,
  kOwnLowScore = 10,
  kOwnLowMoney = 11,
  kTheirSpeed = 12,
  kTheirDisconnectRate = 13,
  kTheirLowScore = 14,
  kTheirLowMoney = 15,
  kWrongPassword = 16,
  kSeatTaken = 17,
  kNoSuchSeat = 18,     // no such table or seat, or nobody to watch (the lobby shows nothing)
  kOwnScoreInterval = 20,
  kOwnMoneyInterval = 21,
  kTheirScoreInterval = 22,
  kTheirMoneyInterval = 23,
  kTheirSameAddress = 24,
};

// The refusal when `me` joins the users `seated` at a table, by `me`'s own conditions
// first (7 to 11, 20, 21), then by theirs (24, 12 to 15, 22, 23); kSeatOk when none.
uint8_t CheckConditions(const Member& me, const std::vector<const Member*>& seated);

struct Table {
  std::vector<std::string> seats;  // the account on each seat, "" when free
  bool locked = false;
  bool playing = false;
  uint32_t game = 0;  // counts the games started, so that a late end is told from a new game
};

class GameRoom {
 public:
  // seatsPerTable below 1 gives tables without seats (a game without a room list).
  GameRoom(RoomSetup setup, int seatsPerTable);

  const RoomSetup& Setup() const { return setup_; }
  uint8_t Number() const { return setup_.number; }
  int Seats() const { return seats_; }
  uint16_t TableCount() const { return static_cast<uint16_t>(tables_.size()); }
  size_t Count() const { return members_.size(); }
  bool Full() const { return setup_.capacity > 0 && members_.size() >= setup_.capacity; }

  // Users in the order they came.
  const std::vector<Member>& Members() const { return members_; }
  Member* Find(std::string_view account);
  const Member* Find(std::string_view account) const;

  // Adds a user with its state, table and seat: a seated or playing user takes its seat
  // (which must exist and be free; else it comes in standing), a watcher needs its table.
  // False when the account is in the room already.
  bool Add(Member member);
  // Takes the user out, off its seat. False when it is not here.
  bool Remove(std::string_view account, Member* removed = nullptr);

  // Null for a table that does not exist.
  const Table* GetTable(uint16_t table) const;
  bool SetLocked(uint16_t table, bool locked);
  // The users on the seats of a table (not its watchers).
  std::vector<const Member*> Seated(uint16_t table) const;
  // The users watching a table.
  std::vector<const Member*> Watchers(uint16_t table) const;

  // Seat requests; the result as 11114 carries it. On kSeatOk the user's state, table and
  // seat are the new ones.
  uint8_t Sit(std::string_view account, uint16_t table, uint16_t seat, std::string_view password);
  uint8_t Stand(std::string_view account);
  uint8_t Ready(std::string_view account);
  uint8_t Watch(std::string_view account, uint16_t table, uint16_t seat, std::string_view password);

  // Every seat taken, everyone on them ready, and no game running.
  bool ReadyToStart(uint16_t table) const;
  // The players of the table play (state 2); returns their accounts.
  std::vector<std::string> StartGame(uint16_t table);
  // The players of a running table are seated again (state 1); returns their accounts.
  std::vector<std::string> EndGame(uint16_t table);

 private:
  Table* TableAt(uint16_t table);
  void LeaveSeat(Member& m);
  // Whether the user may take a place at the table (sit or watch) with that password.
  bool PasswordFits(const Table& t, const Member& m, std::string_view password) const;

  RoomSetup setup_;
  int seats_;
  std::vector<Table> tables_;
  std::vector<Member> members_;
};

// Fills a room with count generated users (serials from *serial on): table 1 stays free,
// some tables play (with a watcher or two), some wait with a free seat left (their users
// seated or ready), locked tables stay empty, and about a third of the users stand. When
// the crowd is large enough for it (fifteen users), every state is there: the first free
// table plays with a watcher, and the next is one player short of a game, with a ready
// user and seated ones without seating conditions (a game of two seats: a ready user
// there, a seated one at the table after).
void Populate(GameRoom& room, Random& random, uint32_t* serial, size_t count);

}  // namespace devserver
