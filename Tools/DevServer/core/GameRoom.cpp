/*
 * Keeps a game room's members and its tables of seats, and decides who may sit, watch, get ready,
 * and when a table's game starts and ends. Each table stores the account names in its seats, while
 * each member's info stores its state, table number and seat; the methods keep both in step, and
 * LeaveSeat clears the old seat before any move. Sit checks the requester's seating conditions
 * against every seated user, then each seated user's conditions against the requester, through one
 * ordered rule table. Populate fills a room with generated people, setting up games, waiting
 * tables and watchers before the rest stay in the room.
 */
#include "GameRoom.h"

#include <algorithm>

namespace devserver {

namespace {

// A rule of 0 means no address limit.
bool SameAddress(uint32_t a, uint32_t b, uint32_t rule) {
  if (rule == 0) return false;
  // The rule counts the address's leading bytes that must differ ("禁止IP地址前 N 位相同").
  const uint32_t bytes = std::min<uint32_t>(rule, 4);
  // Example: rule 2 gives bytes 2 and mask 0xFFFF0000, so only the top two bytes are compared.
  // Rules above 4 are clamped to a full compare. The bytes==4 case is spelled out because shifting
  // a uint32_t by 32 is undefined.
  const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> (8 * bytes));
  return (a & mask) == (b & mask);
}

// |a - b| without overflow.
unsigned __int128 Distance(int64_t a, int64_t b) {
  // Widening before subtracting keeps extreme pairs exact: INT64_MIN minus INT64_MAX is -(2^64-1),
  // which fits in 128 bits, and so does its negation.
  const __int128 d = static_cast<__int128>(a) - b;
  return static_cast<unsigned __int128>(d < 0 ? -d : d);
}

// One limit of a user's conditions: whether `other` breaks it, seen from `owner`.
using Limit = bool (*)(const Member& owner, const Member& other);

bool BreaksAddress(const Member& owner, const Member& other) {
  return SameAddress(owner.address, other.address, owner.conditions.sameAddressRule);
}
bool BreaksSpeed(const Member& owner, const Member& other) {
  // A minSpeed of 0 switches this limit off.
  return owner.conditions.minSpeed > 0 && other.info.networkSpeed < owner.conditions.minSpeed;
}
bool BreaksDisconnectRate(const Member& owner, const Member& other) {
  // A limit of 0 or below switches this check off.
  const float max = owner.conditions.MaxDisconnectRate();
  return max > 0 && DisconnectRate(other.info) > max;
}
bool BreaksLowScore(const Member& owner, const Member& other) {
  return (owner.conditions.flags & kLimitLowScore) && other.info.score < owner.conditions.lowScore;
}
bool BreaksScoreInterval(const Member& owner, const Member& other) {
  return (owner.conditions.flags & kLimitScoreInterval) &&
         Distance(other.info.score, owner.info.score) > static_cast<unsigned __int128>(owner.conditions.scoreInterval);
}
bool BreaksLowMoney(const Member& owner, const Member& other) {
  return (owner.conditions.flags & kLimitLowMoney) && other.info.money < owner.conditions.lowMoney;
}
bool BreaksMoneyInterval(const Member& owner, const Member& other) {
  return (owner.conditions.flags & kLimitMoneyInterval) &&
         Distance(other.info.money, owner.info.money) > static_cast<unsigned __int128>(owner.conditions.moneyInterval);
}

// Pairs one limit with the two refusal codes CheckConditions can return, depending on whose
// conditions are broken.
struct Rule {
  Limit limit;
  uint8_t own;     // the refusal when the requester's own limit is broken
  uint8_t theirs;  // ... when a seated user's limit is broken by the requester
};

// In the order they are checked.
constexpr Rule kRules[] = {
    {BreaksAddress, kOwnSameAddress, kTheirSameAddress},
    {BreaksSpeed, kOwnSpeed, kTheirSpeed},
    {BreaksDisconnectRate, kOwnDisconnectRate, kTheirDisconnectRate},
    {BreaksLowScore, kOwnLowScore, kTheirLowScore},
    {BreaksScoreInterval, kOwnScoreInterval, kTheirScoreInterval},
    {BreaksLowMoney, kOwnLowMoney, kTheirLowMoney},
    {BreaksMoneyInterval, kOwnMoneyInterval, kTheirMoneyInterval},
};

// Watching does not hold a seat, so it is not counted here.
bool OnSeat(uint16_t state) { return state == kStateSeated || state == kStateReady || state == kStatePlaying; }

}  // namespace

// Loops rule by rule, then user by user, so an earlier rule's refusal wins whichever seated user
// breaks it. With no seated users, both passes are empty and kSeatOk is returned.
uint8_t CheckConditions(const Member& me, const std::vector<const Member*>& seated) {
  // A user who never sent conditions (flags 0) has none.
  if (me.conditions.flags != 0) {
    for (const Rule& rule : kRules) {
      for (const Member* other : seated) {
        if (rule.limit(me, *other)) return rule.own;
      }
    }
  }
  for (const Rule& rule : kRules) {
    for (const Member* other : seated) {
      // Here the seated user is the owner and the requester is checked against that user's
      // conditions. Seated users with flags 0 are skipped.
      if (other->conditions.flags != 0 && rule.limit(*other, me)) return rule.theirs;
    }
  }
  return kSeatOk;
}

// A negative seat count is clamped to 0 before it sizes each table. Locked numbers are 1-based,
// and ones outside the table count are ignored through TableAt.
GameRoom::GameRoom(RoomSetup setup, int seatsPerTable) : setup_(std::move(setup)), seats_(std::max(seatsPerTable, 0)) {
  tables_.resize(setup_.tables);
  for (Table& t : tables_) t.seats.resize(static_cast<size_t>(seats_));
  for (uint16_t n : setup_.locked) {
    if (Table* t = TableAt(n)) t->locked = true;
  }
}

// Linear search by account name. It returns the first match, but Add keeps names unique.
Member* GameRoom::Find(std::string_view account) {
  for (Member& m : members_) {
    if (m.info.account.View() == account) return &m;
  }
  return nullptr;
}

const Member* GameRoom::Find(std::string_view account) const {
  return const_cast<GameRoom*>(this)->Find(account);
}

Table* GameRoom::TableAt(uint16_t table) {
  // Table numbers are 1-based. With 5 tables, 5 maps to tables_[4], while 0 and 6 give null.
  return table >= 1 && table <= tables_.size() ? &tables_[table - 1] : nullptr;
}

const Table* GameRoom::GetTable(uint16_t table) const { return const_cast<GameRoom*>(this)->TableAt(table); }

bool GameRoom::SetLocked(uint16_t table, bool locked) {
  Table* t = TableAt(table);
  if (!t) return false;
  t->locked = locked;
  return true;
}

bool GameRoom::Add(Member member) {
  // A second member with the same account is refused, and nothing changes.
  if (Find(member.info.account.View())) return false;
  net::UserInfo& u = member.info;
  Table* t = TableAt(u.tableNumber);
  const std::string account = u.account.Str();
  // A seated, ready or playing member keeps the seat only if the table exists, the seat is in
  // range and the seat is free. A playing one also marks the table as playing. A watcher keeps the
  // table and seat given if the table exists. Everyone else is reset to in-room.
  if (OnSeat(u.state) && t && u.seat < t->seats.size() && t->seats[u.seat].empty()) {
    t->seats[u.seat] = account;
    if (u.state == kStatePlaying) t->playing = true;
  } else if (!(u.state == kStateWatching && t)) {
    u.state = kStateInRoom;
    u.tableNumber = 0;
    u.seat = 0;
  }
  members_.push_back(std::move(member));
  return true;
}

// The seat is cleared only if it still holds this account. The state reset below applies to
// watchers and in-room users too.
void GameRoom::LeaveSeat(Member& m) {
  net::UserInfo& u = m.info;
  if (OnSeat(u.state)) {
    if (Table* t = TableAt(u.tableNumber)) {
      if (u.seat < t->seats.size() && t->seats[u.seat] == u.account.View()) t->seats[u.seat].clear();
      // A game that has lost all its players is over.
      if (std::all_of(t->seats.begin(), t->seats.end(), [](const std::string& s) { return s.empty(); })) {
        // A table stays playing while any seat is still filled.
        t->playing = false;
      }
    }
  }
  u.state = kStateInRoom;
  u.tableNumber = 0;
  u.seat = 0;
}

bool GameRoom::Remove(std::string_view account, Member* removed) {
  for (auto it = members_.begin(); it != members_.end(); ++it) {
    if (it->info.account.View() != account) continue;
    LeaveSeat(*it);
    // The copy is taken after LeaveSeat, so it shows the member in the room at table 0.
    if (removed) *removed = *it;
    members_.erase(it);
    return true;
  }
  return false;
}

// Accounts come in seat order, and empty seats are skipped.
std::vector<const Member*> GameRoom::Seated(uint16_t table) const {
  std::vector<const Member*> out;
  const Table* t = GetTable(table);
  if (!t) return out;
  for (const std::string& account : t->seats) {
    if (!account.empty()) out.push_back(Find(account));
  }
  return out;
}

// Matches on table number alone, and the watched seat is ignored.
std::vector<const Member*> GameRoom::Watchers(uint16_t table) const {
  std::vector<const Member*> out;
  for (const Member& m : members_) {
    if (m.info.state == kStateWatching && m.info.tableNumber == table) out.push_back(&m);
  }
  return out;
}

// Unlocked tables need no password. Locked ones compare against the room-wide password from the
// setup.
bool GameRoom::PasswordFits(const Table& t, const Member& m, std::string_view password) const {
  // Administrators and holders of the 0x10 right need no password, as the lobby sends none.
  return !t.locked || password == setup_.password || (m.info.memberFlags & 0x11) != 0;
}

// Every refusal returns before LeaveSeat, so a refused request leaves the old seat and state
// untouched.
uint8_t GameRoom::Sit(std::string_view account, uint16_t table, uint16_t seat, std::string_view password) {
  Member* m = Find(account);
  if (!m) return kUserStateError;
  if (m->info.state == kStatePlaying) return kRequesterPlays;
  if (m->info.state == kStateWatching) return kRequesterWatches;
  Table* t = TableAt(table);
  if (!t || seat >= t->seats.size()) return kNoSuchSeat;
  // Asking for the seat already held succeeds without checking the password or conditions again.
  if (t->seats[seat] == account) return kSeatOk;
  if (!t->seats[seat].empty() || t->playing) return kSeatTaken;
  if (!PasswordFits(*t, *m, password)) return kWrongPassword;
  std::vector<const Member*> others;
  // The requester is left out so that moving seats at the same table is not judged against itself,
  // for example by the address rule.
  for (const Member* o : Seated(table)) {
    if (o != m) others.push_back(o);
  }
  if (const uint8_t refusal = CheckConditions(*m, others)) return refusal;
  LeaveSeat(*m);
  t->seats[seat] = std::string(account);
  m->info.state = kStateSeated;
  m->info.tableNumber = table;
  m->info.seat = seat;
  return kSeatOk;
}

// Succeeds for users who hold no seat too, and resets them to in-room.
uint8_t GameRoom::Stand(std::string_view account) {
  Member* m = Find(account);
  if (!m) return kUserStateError;
  if (m->info.state == kStatePlaying) return kRequesterPlays;
  LeaveSeat(*m);
  return kSeatOk;
}

// Only a seated user becomes ready. Asking again while ready succeeds, and in-room users and
// watchers get kNoSuchSeat.
uint8_t GameRoom::Ready(std::string_view account) {
  Member* m = Find(account);
  if (!m) return kUserStateError;
  switch (m->info.state) {
    case kStatePlaying: return kRequesterPlays;
    case kStateSeated: m->info.state = kStateReady; return kSeatOk;
    case kStateReady: return kSeatOk;
    default: return kNoSuchSeat;
  }
}

// Needs at least one seated user other than the requester, playing or not. A watcher may switch
// straight to another table or seat.
uint8_t GameRoom::Watch(std::string_view account, uint16_t table, uint16_t seat, std::string_view password) {
  Member* m = Find(account);
  if (!m) return kUserStateError;
  if (m->info.state == kStatePlaying) return kRequesterPlays;
  const Table* t = GetTable(table);
  if (!t || seat >= t->seats.size()) return kNoSuchSeat;
  const bool players = std::any_of(t->seats.begin(), t->seats.end(),
                                   [&](const std::string& s) { return !s.empty() && s != account; });
  if (!players) return kNoSuchSeat;
  if (!PasswordFits(*t, *m, password)) return kWrongPassword;
  LeaveSeat(*m);
  m->info.state = kStateWatching;
  m->info.tableNumber = table;
  m->info.seat = seat;
  return kSeatOk;
}

// Every seat must be filled by a ready member, so one empty seat blocks the start. A table with
// zero seats never starts.
bool GameRoom::ReadyToStart(uint16_t table) const {
  const Table* t = GetTable(table);
  if (!t || t->playing || t->seats.empty()) return false;
  for (const std::string& account : t->seats) {
    const Member* m = account.empty() ? nullptr : Find(account);
    if (!m || m->info.state != kStateReady) return false;
  }
  return true;
}

// Sets every occupied seat's member to playing whatever their state, increments the table's game
// counter and returns the accounts in seat order.
std::vector<std::string> GameRoom::StartGame(uint16_t table) {
  std::vector<std::string> players;
  Table* t = TableAt(table);
  if (!t) return players;
  t->playing = true;
  ++t->game;
  for (const std::string& account : t->seats) {
    if (account.empty()) continue;
    Find(account)->info.state = kStatePlaying;
    players.push_back(account);
  }
  return players;
}

// Players go back to seated, not ready, so they must get ready again before the next game. Seated
// members who are not playing are left alone and not returned.
std::vector<std::string> GameRoom::EndGame(uint16_t table) {
  std::vector<std::string> players;
  Table* t = TableAt(table);
  if (!t || !t->playing) return players;
  t->playing = false;
  for (const std::string& account : t->seats) {
    if (account.empty()) continue;
    Member* m = Find(account);
    if (m->info.state != kStatePlaying) continue;
    m->info.state = kStateSeated;
    players.push_back(account);
  }
  return players;
}

// The serial number advances by count. About two thirds of the people may take seats: count 10
// gives onSeats 6. Tables start at 2, so table 1 is left empty here.
void Populate(GameRoom& room, Random& random, uint32_t* serial, size_t count) {
  std::vector<Member> people;
  people.reserve(count);
  for (size_t i = 0; i < count; ++i) people.push_back(MakePerson(random, (*serial)++));
  size_t next = 0;
  auto place = [&](uint16_t state, uint16_t table, uint16_t seat) {
    net::UserInfo& u = people[next].info;
    u.state = state;
    u.tableNumber = table;
    u.seat = seat;
    room.Add(people[next++]);
  };
  const int seats = room.Seats();
  const size_t onSeats = count * 2 / 3;
  // Until each has been shown once, the tables are not left to chance: a game with a
  // watcher first, then a table one player short of a game (a ready user, the others
  // seated, none particular about partners, so that any client completes it), then, for a
  // game of two seats, one more waiting table for a seated user.
  bool shownPlaying = false, shownReady = false, shownSeated = false;
  for (uint16_t t = 2; seats > 0 && t <= room.TableCount() && next < count; ++t) {
    if (room.GetTable(t)->locked) continue;
    const bool forced = !shownPlaying || !shownReady || !shownSeated;
    // The first table is forced to roll 0, which makes a game. Later tables are forced to roll 3
    // until both the ready and the seated cases have been shown. After that, 0-2 makes a game, 3-5
    // makes a waiting table and 6-9 leaves the table empty.
    const uint32_t roll = !shownPlaying ? 0 : forced ? 3 : random.Below(10);
    // A game needs a full table within the seat budget. With 4 seats and onSeats 6, the first game
    // fits (0+4≤6) but a second does not (4+4>6).
    if (roll < 3 && next + static_cast<size_t>(seats) <= onSeats) {
      for (int s = 0; s < seats; ++s) place(kStatePlaying, t, static_cast<uint16_t>(s));
      uint32_t watchers = random.Below(3);
      if (!shownPlaying) watchers = std::max<uint32_t>(watchers, 1);
      // Watchers may come from the people beyond the seat budget, up to count.
      for (; watchers > 0 && next < count; --watchers) {
        place(kStateWatching, t, static_cast<uint16_t>(random.Below(static_cast<uint32_t>(seats))));
      }
      shownPlaying = true;
    } else if (roll < 6 && seats > 1 && next < onSeats) {
      // At least one seat stays free, wherever the others sit.
      std::vector<uint16_t> order(static_cast<size_t>(seats));
      for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(i);
      // Fisher–Yates shuffle, so the free seat can be anywhere.
      for (size_t i = order.size() - 1; i > 0; --i) {
        std::swap(order[i], order[random.Below(static_cast<uint32_t>(i + 1))]);
      }
      // A forced table is filled to one short of full. Otherwise between 1 and seats-1 people sit.
      // With 2 seats both cases place exactly one person.
      const size_t n = forced ? static_cast<size_t>(seats - 1) : 1 + random.Below(static_cast<uint32_t>(seats - 1));
      for (size_t i = 0; i < n && next < onSeats; ++i) {
        // The first person placed is ready, and later ones are seated until a seated user has been
        // shown. With 4 seats a forced table gets one ready and two seated. With 2 seats it takes
        // two tables: one ready, then one seated.
        const bool ready = !shownReady ? true : !shownSeated ? false : random.Percent(50);
        if (forced) people[next].conditions.flags = 0;
        place(ready ? kStateReady : kStateSeated, t, order[i]);
        (ready ? shownReady : shownSeated) = true;
      }
    }
  }
  while (next < count) place(kStateInRoom, 0, 0);
}

}  // namespace devserver
