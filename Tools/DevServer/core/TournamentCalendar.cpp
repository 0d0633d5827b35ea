/*
 * Parses the tournament calendar file into TournamentRecord values and keeps the sign-ups made
 * while the process runs. LoadTournaments reads the whole file and skips blank lines and lines
 * starting with "#". It splits each remaining line on "|" into 9 or 10 trimmed fields, checks the
 * numbers against their ranges and converts each text from UTF-8 into a fixed-size GBK field. It
 * stops at the first bad line with an error that starts "path:line: ". SignUpBook::SignUp refuses
 * postal tournaments that lack contact details, then stores one entry per (account key, tournament
 * id) pair, so a repeat sign-up reports -1.
 */
#include "TournamentCalendar.h"

#include <cstdint>
#include <sstream>

#include "AccountNames.h"
#include "DataFiles.h"
#include "ServerOptions.h"

namespace devserver {

namespace {

// Keeps every piece, empty ones included: "a||b" gives {"a", "", "b"}, "" gives {""}, and a
// trailing separator gives a final empty piece. The result therefore always has at least one
// element.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    const size_t stop = text.find(sep, at);
    parts.push_back(text.substr(at, stop == std::string::npos ? std::string::npos : stop - at));
    if (stop == std::string::npos) return parts;
    at = stop + 1;
  }
}

// Strips blanks, tabs and CRs from both ends, and gives "" for an all-blank string. The CR matters
// because getline leaves the '\r' of a CRLF line end in place.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Succeeds only when stoll consumes the whole text and the value lies in [low, high]. "12x" fails
// because used < size. Text that is out of the long long range or has no number makes stoll throw,
// and that turns into false. *out may already be written when the range check fails.
bool Number(const std::string& text, long long low, long long high, long long* out) {
  if (text.empty()) return false;
  size_t used = 0;
  try {
    *out = std::stoll(text, &used);
  } catch (...) {
    return false;
  }
  return used == text.size() && *out >= low && *out <= high;
}

// A GBK result of exactly C bytes is refused, so C - 1 bytes is the longest text that goes into a
// ShortString<C>. The field is left untouched on failure.
template <size_t C>
bool SetText(const std::string& utf8, net::ShortString<C>* field) {
  std::string gbk;
  if (!Utf8ToGbk(utf8, &gbk) || gbk.size() >= C) return false;
  field->Set(gbk);
  return true;
}

}  // namespace

// A file that ReadWhole cannot read counts as an empty calendar and returns true. On an error, the
// vector keeps the records of the lines parsed before the bad one.
bool LoadTournaments(const std::string& path, std::vector<net::TournamentRecord>* tournaments, std::string* error) {
  tournaments->clear();
  std::string text;
  if (!ReadWhole(path, &text)) return true;
  std::istringstream lines(text);
  std::string line;
  // Comment and blank lines are counted too, so the number in an error matches the line in the
  // file.
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // For example, "data/tournaments.txt:4: ", which prefixes every error for this line.
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // Split before converting: "|" may be the second byte of a GBK character.
    std::vector<std::string> f = Split(line, '|');
    for (std::string& field : f) field = Trim(field);
    if (f.size() != 9 && f.size() != 10) {
      *error = where + "a tournament has 9 or 10 fields separated by \"|\"";
      return false;
    }
    net::TournamentRecord t;
    long long n = 0;
    if (!Number(f[0], 0, 255, &n)) {
      *error = where + "the id is a number from 0 to 255";
      return false;
    }
    t.id = static_cast<uint8_t>(n);
    // Field order is 1 name, 2 period, 3 start, 4 end, 5 time, 8 page. Field 6 is the postal flag,
    // field 7 is the fee and field 9 holds the prizes.
    if (!SetText(f[1], &t.name) || !SetText(f[2], &t.period) || !SetText(f[3], &t.start) ||
        !SetText(f[4], &t.end) || !SetText(f[5], &t.time) || !SetText(f[8], &t.page)) {
      *error = where + "a text is not UTF-8, has a character GBK lacks, or is longer than its field";
      return false;
    }
    if (f[6] != "postal" && f[6] != "-") {
      *error = where + "the seventh field is \"postal\" or \"-\"";
      return false;
    }
    t.needsAddress = f[6] == "postal" ? 1 : 0;
    if (!Number(f[7], INT32_MIN, INT32_MAX, &n)) {
      *error = where + "the fee is a 32-bit number";
      return false;
    }
    t.fee = static_cast<int32_t>(n);
    // A tenth field that is present but empty counts the same as no prizes.
    if (f.size() == 10 && !f[9].empty()) {
      const std::vector<std::string> prizes = Split(f[9], ',');
      // The count is checked before any prize is stored, so the loop stores at most kMaxPrizes
      // entries.
      if (prizes.size() > net::TournamentRecord::kMaxPrizes) {
        *error = where + "at most 5 prizes";
        return false;
      }
      for (const std::string& prize : prizes) {
        // The error message calls the three parts PLACE:KIND:AMOUNT; they go into value1, value2
        // and value3 in that order, so "1:3:500" gives 1, 3, 500.
        const std::vector<std::string> v = Split(Trim(prize), ':');
        long long a = 0, b = 0, c = 0;
        if (v.size() != 3 || !Number(v[0], 0, 255, &a) || !Number(v[1], 0, 255, &b) ||
            !Number(v[2], INT32_MIN, INT32_MAX, &c)) {
          *error = where + "a prize is PLACE:KIND:AMOUNT";
          return false;
        }
        net::TournamentPrize& p = t.prizes[t.prizeCount++];
        p.value1 = static_cast<uint8_t>(a);
        p.value2 = static_cast<uint8_t>(b);
        p.value3 = static_cast<int32_t>(c);
      }
    }
    // A record is added only after every field of its line has passed its checks.
    tournaments->push_back(t);
  }
  return true;
}

// The postal check runs before the insert, so a refused postal sign-up leaves no entry and can be
// tried again. The same account may sign up for different tournament ids.
int8_t SignUpBook::SignUp(const std::string& account, const net::TournamentRecord& tournament,
                          const std::string& telephone, const std::string& address) {
  if (tournament.needsAddress && (telephone.empty() || address.empty())) return -3;
  // emplace reports false in .second when the (key, id) pair is already present; that case returns
  // -1 and leaves the set unchanged.
  return signedUp_.emplace(net::AccountKey(account), tournament.id).second ? 0 : -1;
}

}  // namespace devserver
