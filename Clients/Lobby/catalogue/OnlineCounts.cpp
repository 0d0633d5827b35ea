/*
 * Holds the player counts and room records behind the game list. Replace rebuilds one game from a
 * counts message and sums its servers into the game's total. SetServerTotal patches a single
 * server, moves the total by the difference and returns that difference so callers can pass it on.
 * ResetGameTotals re-sums every game from its servers. RoomDirectory keys rooms by (game, server,
 * room number).
 */
#include "OnlineCounts.h"

#include <algorithm>

namespace catalogue {

bool OnlineCounts::Replace(const net::OnlineCounts& message) {
  // Checked first, so the end-of-login message never replaces a game's counts.
  if (message.gameId == net::OnlineCounts::kEndOfLogin) return false;
  Game game;
  // A count larger than the array is clamped, so no more than kMaxServers entries are read.
  const size_t n = std::min<size_t>(message.count, net::OnlineCounts::kMaxServers);
  // A server id repeated in the message keeps its last count and is summed only once.
  for (size_t i = 0; i < n; ++i) game.servers[message.servers[i].serverId] = message.servers[i].players;
  for (const auto& [id, players] : game.servers) game.total += players;
  games_[static_cast<uint16_t>(message.gameId)] = std::move(game);
  return true;
}

int32_t OnlineCounts::PlayersInGame(uint16_t gameId) const {
  const auto it = games_.find(gameId);
  return it == games_.end() ? 0 : it->second.total;
}

int32_t OnlineCounts::PlayersOnServer(uint16_t gameId, uint16_t serverId) const {
  const auto it = games_.find(gameId);
  if (it == games_.end()) return 0;
  const auto s = it->second.servers.find(serverId);
  return s == it->second.servers.end() ? 0 : s->second;
}

int32_t OnlineCounts::SetServerTotal(uint16_t gameId, uint16_t serverId, int32_t total) {
  Game& game = games_[gameId];
  int32_t& players = game.servers[serverId];
  // An unknown game or server starts at 0. For example, a stored 5 and a new total of 8 give a
  // change of 3, and the game total rises by 3.
  const int32_t change = total - players;
  players = total;
  game.total += change;
  return change;
}

void OnlineCounts::ResetGameTotals() {
  for (auto& [id, game] : games_) {
    game.total = 0;
    for (const auto& [server, players] : game.servers) game.total += players;
  }
}

void RoomDirectory::Put(uint16_t gameId, uint16_t serverId, const net::RoomRecord& room) {
  rooms_[{gameId, serverId, room.roomNumber}] = room;
}

bool RoomDirectory::Remove(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) {
  return rooms_.erase({gameId, serverId, roomNumber}) > 0;
}

const net::RoomRecord* RoomDirectory::Find(uint16_t gameId, uint16_t serverId, uint16_t roomNumber) const {
  const auto it = rooms_.find({gameId, serverId, roomNumber});
  return it == rooms_.end() ? nullptr : &it->second;
}

}  // namespace catalogue
