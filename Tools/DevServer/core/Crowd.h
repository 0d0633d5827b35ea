// The game role's generated users: Chinese accounts and nicknames, results, money and
// seating conditions, and where they sit, all drawn from a seeded generator so that the
// same seed gives the same crowd and the same live changes.
#pragma once

#include <cstdint>
#include <string>

#include "RoomMessages.h"

namespace devserver {

// A small generator of our own (splitmix64): its sequence is fixed for a seed on every
// platform and standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t Next();
  // 0 to n - 1 (0 when n is 0).
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
  // lo to hi, both included.
  int64_t Between(int64_t lo, int64_t hi);
  bool Percent(uint32_t p) { return Below(100) < p; }

 private:
  uint64_t state_;
};

// A user of a room: generated (connection 0) or a real client.
struct Member {
  net::UserInfo info;
  uint32_t address = 0;                // IPv4, host order, for the same-address rule
  net::SeatingConditions conditions;   // its own; flags 0: none
  uint64_t connection = 0;             // the real client's connection; 0 generated
  bool Real() const { return connection != 0; }
};

// The title that goes with a score (GBK).
std::string ScoreTitle(int64_t score);

// A generated user, in the room (state 0). serial makes the account unique ("王伟0042"):
// at most six digits are used.
Member MakePerson(Random& random, uint32_t serial);

// Disconnects per hundred games (0 without games).
float DisconnectRate(const net::UserInfo& user);

}  // namespace devserver
