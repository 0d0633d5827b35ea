// The rankings without their window: the request for a game's best players, the rows of
// the list, and a process-wide cache of the lists by game. A game's list is fetched once
// and kept for the life of the process, under the game the request was sent for (the
// user may have changed rooms while it travelled). See docs/services.md.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ServiceFlow.h"
#include "ServiceMessages.h"

namespace services {

struct RankingRow {
  std::string place;    // "第%d名"
  std::string account;
  std::string score;    // the score's low 32 bits, signed
};
std::vector<RankingRow> RankingRows(const net::RankingList& list);

// The lists fetched so far, by game id; never refreshed.
class RankingCache {
 public:
  const net::RankingList* Find(uint16_t gameId) const {
    const auto it = lists_.find(gameId);
    return it == lists_.end() ? nullptr : &it->second;
  }
  // Keeps the first list stored for a game.
  void Store(uint16_t gameId, const net::RankingList& list) { lists_.emplace(gameId, list); }

 private:
  std::map<uint16_t, net::RankingList> lists_;
};

// The rankings dialog's machine: fills the list from the cache, or asks the shop server
// (13038) and fills it from the reply (13039).
class RankingFlow {
 public:
  using Fill = std::function<void(const std::vector<RankingRow>& rows)>;
  RankingFlow(flow::ServicePorts ports, RankingCache& cache, Fill fill);

  // The dialog opens for the game of the current room (0 when none).
  void Show(uint16_t gameId);
  flow::ServiceFlow& Service() { return service_; }

 private:
  flow::ServiceFlow service_;
  RankingCache& cache_;
  Fill fill_;
  uint16_t requested_ = 0;  // the game of the request in flight
};

}  // namespace services
