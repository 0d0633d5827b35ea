/*
 * Turns a received ranking list into display rows and drives the rankings dialog. Show fills from
 * the cache when the game's list is there, otherwise sends one request, and the reply stores the
 * list under requested_ before filling from the cache.
 */
#include "Rankings.h"

#include <cstdio>
#include <utility>

namespace services {

std::vector<RankingRow> RankingRows(const net::RankingList& list) {
  std::vector<RankingRow> rows;
  // Bounded by both count and the entries held, so a count above entries.size() never reads past
  // them.
  for (size_t i = 0; i < list.count && i < list.entries.size(); ++i) {
    RankingRow row;
    char place[32];
    std::snprintf(place, sizeof place, "第%d名", static_cast<int>(i + 1));
    row.place = place;
    row.account = list.entries[i].account.Str();
    // "%d" of the score: its low 32 bits as a signed number.
    row.score = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(list.entries[i].score)));
    rows.push_back(std::move(row));
  }
  return rows;
}

RankingFlow::RankingFlow(flow::ServicePorts ports, RankingCache& cache, Fill fill)
    : service_(ports, flow::ServiceFlow::Variant::kOneRequest, "rankings"), cache_(cache), fill_(std::move(fill)) {
  service_.OnReply<net::RankingList>([this](const net::RankingList& m) {
    cache_.Store(requested_, m);
    fill_(RankingRows(*cache_.Find(requested_)));
  });
}

void RankingFlow::Show(uint16_t gameId) {
  if (const net::RankingList* cached = cache_.Find(gameId)) {
    fill_(RankingRows(*cached));
    return;
  }
  // A request already in flight is not replaced; this Show then fills nothing.
  if (service_.Busy()) return;
  net::RankingRequest request;
  request.gameId = gameId;
  requested_ = gameId;
  service_.Open(flow::ServiceFlow::Make(request, {net::RankingList::kCode}));
}

}  // namespace services
