// The player counts and room records that the game list shows: per game the players on
// each server and the game's total, the rooms known to the lobby, and where the lobby is.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "LoginMessages.h"
#include "RoomMessages.h"

namespace catalogue {

class OnlineCounts {
 public:
  // Replaces one game's counts by an online-counts message (104). The message that ends
  // the login (game id -1) carries no counts: false, nothing changes.
  bool Replace(const net::OnlineCounts& message);
  int32_t PlayersInGame(uint16_t gameId) const;
  int32_t PlayersOnServer(uint16_t gameId, uint16_t serverId) const;
  // Stores a new total for one server of a game and returns by how much it changed.
  int32_t SetServerTotal(uint16_t gameId, uint16_t serverId, int32_t total);
  // Recomputes every game's total from its servers' counts (the game list does this
  // before it builds; the server counts stay).
  void ResetGameTotals();
  void Clear() { games_.clear(); }

 private:
  struct Game {
    std::map<uint16_t, int32_t> servers;
    int32_t total = 0;
  };
  std::map<uint16_t, Game> games_;
};

// Where the lobby is: all 0 outside a room.
struct Location {
  uint16_t gameId = 0;
  uint16_t serverId = 0;
  uint16_t roomNumber = 0;
  bool operator==(const Location& o) const {
    return gameId == o.gameId && serverId == o.serverId && roomNumber == o.roomNumber;
  }
};

// The rooms known to the lobby, keyed by (game id, server id, room number), and the
// lobby's current room. Every operation takes the key in that order.
class RoomDirectory {
 public:
  // Adds or replaces a room; the key's room number is the record's.
  void Put(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room);
  bool Remove(uint16_t gameId, uint16_t serverId, uint16_t roomNumber);
  const net::RoomRecord* Find(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) const;
  void Clear() { rooms_.clear(); }

  const Location& Current() const { return current_; }
  void SetCurrent(const Location& location) { current_ = location; }

 private:
  std::map<std::tuple<uint16_t, uint16_t, uint16_t>, net::RoomRecord> rooms_;
  Location current_;
};

}  // namespace catalogue
