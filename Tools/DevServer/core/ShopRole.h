// The shop server's role on port 7021 (docs/devserver.md): the personal bank (13031,
// 13035, 13033, 13036) on the data folder's bank file, the rankings (13038), the item
// list (13123) of the item shop (ItemStore), the tournaments (13040, 13042) of the data
// folder's calendar and the account services (AccountStore).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Role.h"
#include "ServiceMessages.h"

namespace devserver {

std::unique_ptr<Role> MakeShopRole(const RoleContext& context);

// The in-game bank route of the game servers: the answer to an 11122 of a ticketed
// client (the holder). Results: 0 done (a query: no bank password), 1 a query with a bank
// password, 2 refused (wrong password, not enough silver or deposit, no such target, no
// bank). note receives a line for the log.
net::RoomBankReply RoomBank(const ServerOptions& options, const Account& holder, const net::RoomBankRequest& m,
                            std::string* note);

// A game's rankings, generated from its id alone (game 0: empty).
net::RankingList RankingsFor(uint16_t gameId);

}  // namespace devserver
