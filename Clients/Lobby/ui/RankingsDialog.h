// The rankings dialog (362, "积分排行榜"): the best players of the current room's game,
// from the process-wide cache or fetched once from the shop server (services::RankingFlow)
// through the main window's ServiceHost. See docs/services.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "ServiceHost.h"

#include <windows.h>

#include <cstdint>

#include "Rankings.h"

namespace ui {

// Shows the rankings of gameId (0 outside a room) modally over owner.
void ShowRankings(HWND owner, ServiceHost& host, services::RankingCache& cache, uint16_t gameId);

}  // namespace ui
