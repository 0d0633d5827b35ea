// The game role's data (docs/devserver.md): the games of the data folder's catalogue and
// the rooms of "rooms.txt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

// A game as the catalogue (catalogue/mavogame.dat) gives it.
struct GameInfo {
  uint16_t id = 0;
  std::string name;   // GBK
  std::string inter;
  uint16_t port = 0;
  int seats = 4;      // sitnumber; -1: a game without a room list
};

// The games of DIR/catalogue/mavogame.dat, by id. False with *error when the file cannot
// be read or holds no game.
bool LoadGames(const std::string& dataDir, std::vector<GameInfo>* games, std::string* error);

// One room of a game server. A listener plays one game server: every catalogue server of
// its game reaches it at the same address, and the lobby's room request carries only a
// room number, so a room number names one room of the game. The room is announced under
// each server id of its line, with its one set of users.
struct RoomSetup {
  uint16_t game = 0;
  std::vector<uint16_t> servers;  // ascending, at least one
  uint8_t number = 0;             // 1 to 255
  std::string name;               // GBK, at most 50 bytes
  uint16_t tables = 0;
  uint16_t capacity = 0;          // 0: no limit
  uint8_t tableKind = 1;
  uint8_t value = 0;              // the room record's second 8-bit value
  std::string notice;             // GBK, at most 200 bytes; shown on entry
  uint8_t mode = 0;               // 1 match room, 2 automatic matching offered: entry answers 11127
  std::string offer;              // GBK, at most 63 bytes: the offered-games text of mode 2
  std::vector<uint16_t> locked;   // tables that need the password
  std::string password = "1234";  // of the locked tables (also those locked later)
  int crowd = -1;                 // generated users; -1: --crowd
};

// "rooms.txt": UTF-8 lines "GAME SERVERS ROOM NAME TABLES CAPACITY [key=value ...]",
// SERVERS a comma list, '#' starts a comment, texts without blanks. Keys: kind, value,
// notice, mode, offer, locked (a comma list of tables), password, crowd. A room number
// appears once per game. False with *error (file and line) for a line it cannot read; a
// missing file is no rooms.
bool LoadRooms(const std::string& path, std::vector<RoomSetup>* rooms, std::string* error);

}  // namespace devserver
