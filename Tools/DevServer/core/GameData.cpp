/*
 * Loads the dev server's game list from the catalogue and its room list from a text file.
 * LoadGames passes the catalogue text to the catalogue reader and copies each game it found into a
 * GameInfo. LoadRooms converts a rooms file to GBK and reads one room per line: six fixed words,
 * then key=value fields that SetRoomField applies. Number, NumberList and Text hold the range and
 * length rules that both kinds of field share. Each error starts with the path and, for rooms, the
 * line number.
 */
#include "GameData.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "DataFiles.h"
#include "GameCatalogue.h"
#include "Numbers.h"
#include "ServerOptions.h"

namespace devserver {

namespace {

bool Number(const std::string& text, uint64_t min, uint64_t max, uint64_t* out) {
  // ParseNumber enforces max; min is checked here.
  return tools::ParseNumber(text, max, out) && *out >= min;
}

// "3,1,2": numbers in [min, max], sorted, without repeats.
bool NumberList(const std::string& text, uint64_t min, uint64_t max, std::vector<uint16_t>* out) {
  out->clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    uint64_t v;
    // On the last item comma is npos, so npos - start takes the rest of the text.
    if (!Number(text.substr(start, comma - start), min, max, &v)) return false;
    out->push_back(static_cast<uint16_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(out->begin(), out->end());
  // Example: "3,1,2" becomes {1,2,3}, while "1,1" is rejected as a repeat.
  return std::adjacent_find(out->begin(), out->end()) == out->end();
}

// A text field that must fit its wire capacity (the terminator counted).
bool Text(const std::string& value, size_t capacity, std::string* out) {
  // Example: capacity 201 allows up to 200 bytes, counted in GBK because the line was converted
  // before this.
  if (value.size() >= capacity) return false;
  *out = value;
  return true;
}

bool SetRoomField(RoomSetup* r, const std::string& key, const std::string& value) {
  uint64_t n;
  // A known key whose number does not read falls through to the final else and fails like an
  // unknown key.
  if (key == "kind" && Number(value, 0, 255, &n)) {
    r->tableKind = static_cast<uint8_t>(n);
  } else if (key == "value" && Number(value, 0, 255, &n)) {
    r->value = static_cast<uint8_t>(n);
  } else if (key == "notice") {
    return Text(value, 201, &r->notice);
  } else if (key == "mode" && Number(value, 0, 255, &n)) {
    r->mode = static_cast<uint8_t>(n);
  } else if (key == "offer") {
    return Text(value, 64, &r->offer);
  } else if (key == "locked") {
    // Locked table numbers are checked against r->tables, which comes from the fixed words before
    // any field is read, so "locked=4" needs at least four tables.
    return NumberList(value, 1, r->tables, &r->locked);
  } else if (key == "password") {
    return Text(value, 22, &r->password);
  } else if (key == "crowd" && Number(value, 0, 5000, &n)) {
    r->crowd = static_cast<int>(n);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool LoadGames(const std::string& dataDir, std::vector<GameInfo>* games, std::string* error) {
  games->clear();
  const std::string path = dataDir + "/catalogue/mavogame.dat";
  std::string text;
  if (!ReadWhole(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  // The games come before the parts that the lobby needs and a server does not (the
  // lobby configuration): the reader keeps what it read up to a failure.
  catalogue::GameCatalogue catalogue;
  catalogue.LoadCatalogueText(text, false);
  for (const auto& [id, g] : catalogue.Games()) {
    GameInfo info;
    info.id = id;
    info.name = g.name;
    info.inter = g.inter;
    info.port = g.port;
    info.seats = g.sitnumber;
    games->push_back(info);
  }
  if (games->empty()) {
    *error = path + ": no game";
    return false;
  }
  return true;
}

bool LoadRooms(const std::string& path, std::vector<RoomSetup>* rooms, std::string* error) {
  rooms->clear();
  std::string utf8, text;
  // A rooms file that cannot be read is not an error: the result is simply no rooms.
  if (!ReadWhole(path, &utf8)) return true;
  if (!Utf8ToGbk(utf8, &text)) {
    *error = path + ": not UTF-8, or a character GBK lacks";
    return false;
  }
  // GBK is split safely at ASCII blanks, '=' and ',': no trail byte is below 0x40.
  std::istringstream lines(text);
  std::string line;
  // Line numbers include blank and comment lines, so errors point at the file's own lines.
  for (int number = 1; std::getline(lines, line); ++number) {
    // Words cuts off a "#" comment first, so a line with only a comment is skipped like a blank
    // one.
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    const std::string where = path + ":" + std::to_string(number);
    RoomSetup r;
    uint64_t game, room, tables, capacity;
    if (words.size() < 6 || !Number(words[0], 1, 32767, &game) || !NumberList(words[1], 1, 65535, &r.servers) ||
        !Number(words[2], 1, 255, &room) || !Text(words[3], 51, &r.name) || !Number(words[4], 0, 1000, &tables) ||
        !Number(words[5], 0, 65535, &capacity)) {
      *error = where + ": expected \"GAME SERVERS ROOM NAME TABLES CAPACITY [key=value ...]\"";
      return false;
    }
    r.game = static_cast<uint16_t>(game);
    r.number = static_cast<uint8_t>(room);
    r.tables = static_cast<uint16_t>(tables);
    r.capacity = static_cast<uint16_t>(capacity);
    for (size_t i = 6; i < words.size(); ++i) {
      const size_t eq = words[i].find('=');
      if (eq == std::string::npos || !SetRoomField(&r, words[i].substr(0, eq), words[i].substr(eq + 1))) {
        *error = where + ": cannot read \"" + words[i] + "\"";
        return false;
      }
    }
    // Rooms are told apart by game and room number together; the same room number under another
    // game is allowed.
    for (const RoomSetup& other : *rooms) {
      if (other.game == r.game && other.number == r.number) {
        *error = where + ": game " + std::to_string(game) + " has a room " + std::to_string(room) + " already";
        return false;
      }
    }
    rooms->push_back(std::move(r));
  }
  return true;
}

}  // namespace devserver
