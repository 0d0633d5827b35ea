// mavogame.dat of any shape: the loader never fails badly, keeps its tables consistent,
// and never hands out an unsafe inter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "GameCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  catalogue::GameCatalogue catalogue([](int, const std::string&) {});
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  catalogue.LoadCatalogueText(xml, true);
  // A second load over the first: the tables are replaced, not merged.
  const bool whole = catalogue.LoadCatalogueText(xml, false);
  // The list is sorted once the servers are all read; a failure among them leaves it in
  // file order.
  int16_t order = 0;
  for (const auto& server : catalogue.LoginServers()) {
    if (server.lobbyorder < 1 || (whole && server.lobbyorder < order)) std::abort();
    order = server.lobbyorder;
  }
  for (const auto& [id, game] : catalogue.Games()) {
    if (game.id != id) std::abort();
    if (!game.inter.empty() && !catalogue::IsSafeInter(game.inter)) std::abort();
  }
  if (!catalogue.Games().empty() && catalogue.LargestGameId() != catalogue.Games().rbegin()->first) std::abort();
  catalogue::PackVersion(xml);
  return 0;
}
