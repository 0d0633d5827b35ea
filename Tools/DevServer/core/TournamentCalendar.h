// The shop role's tournaments: the calendar file of the data folder (tournaments.txt, see
// docs/devserver.md) and the sign-ups made while the server runs.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ServiceMessages.h"

namespace devserver {

// Reads the calendar: one tournament a line, fields separated by "|" (UTF-8; texts go out
// in GBK). False with a message naming the line for a line that cannot be read or holds
// a text longer than its field. A missing file is an empty calendar.
bool LoadTournaments(const std::string& path, std::vector<net::TournamentRecord>* tournaments, std::string* error);

// Who signed up for what, for the life of the process.
class SignUpBook {
 public:
  // The 13043 result of a sign-up for a tournament of the calendar: 0 signed up now, -1
  // already signed up, -3 a postal tournament without telephone or address.
  int8_t SignUp(const std::string& account, const net::TournamentRecord& tournament, const std::string& telephone,
                const std::string& address);

 private:
  std::set<std::pair<std::string, uint8_t>> signedUp_;  // (account key, tournament id)
};

}  // namespace devserver
