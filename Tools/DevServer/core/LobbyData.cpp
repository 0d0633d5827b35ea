/*
 * Parses the lobby role's data files into plain structures: account lines with key=value fields,
 * online count lines, and the catalogue folder, whose files are read, checksummed and compressed
 * in advance where needed. Each loader clears its output first and stops at the first line or file
 * it cannot read, returning false with the place in *error. Entries added before that point stay
 * in the output. Number fields go through tools::ParseNumber, and Signed adds the leading minus
 * and the range check.
 */
#include "LobbyData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Crc32.h"
#include "DataFiles.h"
#include "Lzari.h"
#include "Numbers.h"
#include "ServerOptions.h"

namespace devserver {

namespace fs = std::filesystem;

namespace {

// Parses the digits after an optional '-' with the magnitude limit of that sign, then checks the
// signed value against [min, max]. For example, "-5" with min -32768 parses "5" with limit 32768
// and gives -5.
bool Signed(const std::string& text, int64_t min, int64_t max, int64_t* out) {
  uint64_t v;
  const bool negative = !text.empty() && text[0] == '-';
  // min is never below -INT64_MAX, so its negation and the value fit.
  if (!tools::ParseNumber(negative ? text.substr(1) : text, negative ? uint64_t(-min) : uint64_t(max), &v)) {
    return false;
  }
  const int64_t value = negative ? -int64_t(v) : int64_t(v);
  if (value < min || value > max) return false;
  *out = value;
  return true;
}

// A known key whose value is out of range falls through to the last branch just like an unknown
// key, so the caller sees both as an unreadable word. The value is everything after the first '=',
// so "message=a=b" sets "a=b".
bool SetField(Account* a, const std::string& key, const std::string& value) {
  int64_t n;
  if (key == "nickname") {
    a->nickname = value;
  } else if (key == "message") {
    a->message = value;
  } else if (key == "id" && Signed(value, 0, 0xFFFFFFFFll, &n)) {
    a->id = static_cast<uint32_t>(n);
  } else if (key == "sex" && Signed(value, 0, 1, &n)) {
    a->sex = static_cast<uint8_t>(n);
  } else if (key == "money" && Signed(value, -INT64_MAX, INT64_MAX, &n)) {
    a->money = n;
  } else if (key == "deposit" && Signed(value, 0, INT64_MAX, &n)) {
    a->deposit = n;
  } else if (key == "flags" && Signed(value, 0, 0xFFFFFFFFll, &n)) {
    a->memberFlags = static_cast<uint32_t>(n);
  } else if (key == "clothing" && Signed(value, 0, 65535, &n)) {
    a->clothing = static_cast<uint16_t>(n);
  } else if (key == "result" && Signed(value, -32768, 32767, &n)) {
    a->result = static_cast<int>(n);
  } else if (key == "last") {
    // For "last=3,12" the part before the comma becomes lastServer 3 and the rest becomes lastGame
    // 12; both must fit int16_t.
    const size_t comma = value.find(',');
    int64_t server, game;
    if (comma == std::string::npos || !Signed(value.substr(0, comma), -32768, 32767, &server) ||
        !Signed(value.substr(comma + 1), -32768, 32767, &game)) {
      return false;
    }
    a->lastServer = static_cast<int16_t>(server);
    a->lastGame = static_cast<int16_t>(game);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool LoadAccounts(const std::string& path, std::map<std::string, Account>* accounts, std::string* error) {
  accounts->clear();
  std::string utf8, text;
  if (!ReadWhole(path, &utf8)) {
    *error = path + ": cannot be read";
    return false;
  }
  if (!Utf8ToGbk(utf8, &text)) {
    *error = path + ": not UTF-8, or a character GBK lacks";
    return false;
  }
  // GBK is split safely at ASCII blanks and '=': no trail byte is below 0x40.
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string where = path + ":" + std::to_string(number);
    if (words.size() < 2) {
      *error = where + ": an account needs a password";
      return false;
    }
    Account a;
    a.name = words[0];
    a.password = words[1];
    // The nickname is the account name unless a nickname= field replaces it.
    a.nickname = a.name;
    for (size_t i = 2; i < words.size(); ++i) {
      const size_t eq = words[i].find('=');
      if (eq == std::string::npos || !SetField(&a, words[i].substr(0, eq), words[i].substr(eq + 1))) {
        *error = where + ": cannot read \"" + words[i] + "\"";
        return false;
      }
    }
    // emplace keeps the first line when an account name repeats, and later lines with that name
    // are ignored.
    accounts->emplace(a.name, a);
  }
  return true;
}

bool LoadCounts(const std::string& path, std::vector<GameCount>* counts, std::string* error) {
  counts->clear();
  std::string text;
  // An unreadable counts file counts as empty, not as an error.
  if (!ReadWhole(path, &text)) return true;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    uint64_t game, server, players;
    if (words.size() != 3 || !tools::ParseNumber(words[0], 32767, &game) ||
        !tools::ParseNumber(words[1], 65535, &server) || !tools::ParseNumber(words[2], 65535, &players)) {
      *error = path + ":" + std::to_string(number) + ": expected \"game server players\"";
      return false;
    }
    // The game limit of 32767 keeps the later cast to the int16_t game id of the online counts
    // non-negative.
    counts->push_back({static_cast<uint16_t>(game), static_cast<uint16_t>(server), static_cast<uint16_t>(players)});
  }
  return true;
}

bool LoadCatalogue(const std::string& dir, uint32_t compressAbove, std::vector<ServedFile>* files, std::string* error) {
  files->clear();
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // The generic form puts '/' between folders on every platform, which the sort and the '+'
    // replacement below rely on.
    const std::string relative = fs::relative(it->path(), dir, ec).generic_string();
    if (ec) break;
    const std::string leaf = it->path().filename().string();
    // A name starting with '.' is skipped, and for a folder nothing inside it is visited.
    if (!leaf.empty() && leaf[0] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) names.push_back(relative);
  }
  if (ec) {
    *error = dir + ": " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  // The cut comes after sorting, so the first 50 names in byte order are kept.
  if (names.size() > 50) names.resize(50);  // what one list can carry
  for (const std::string& name : names) {
    ServedFile f;
    std::string bytes;
    if (!ReadWhole(dir + "/" + name, &bytes)) {
      *error = dir + "/" + name + ": cannot be read";
      return false;
    }
    // Ids follow the sorted position, so the first kept file gets id 1.
    f.id = static_cast<int16_t>(files->size() + 1);
    f.wireName = name;
    std::replace(f.wireName.begin(), f.wireName.end(), '/', '+');
    // Only exact relative names match, so a mavogame.dat inside a subfolder is kind 3.
    const uint8_t kind = name == "mavogame.dat" ? 1 : name == "gamelist.dat" ? 2 : 3;
    // With compressAbove 4096, a 4096-byte ordinary file goes plain and a 4097-byte one is
    // compressed; gamelist.dat, always compressed, gets flags 0x12.
    const bool compress = kind != 3 || bytes.size() > compressAbove;
    f.flags = static_cast<uint8_t>(kind | (compress ? 0x10 : 0));
    f.crc = codec::Crc32(bytes.data(), bytes.size());
    f.plainSize = static_cast<uint32_t>(bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    f.payload = compress ? codec::LzariEncode(data, bytes.size()) : std::vector<uint8_t>(data, data + bytes.size());
    files->push_back(std::move(f));
  }
  return true;
}

}  // namespace devserver
