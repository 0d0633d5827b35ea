// A game server (one listener per game): the game's version check, the ticket against
// those the lobby role handed out, the room list of "rooms.txt", room entry with the user list,
// a generated crowd that lives on a schedule, seating by the rules of the seating
// conditions, game launch, invitations, speed probes and the room chat (with a chat
// script and generated users who answer). See docs/devserver.md ("The game
// role") and docs/protocol.md ("Game server conversation").
#pragma once

#include <cstdint>
#include <memory>

#include "Role.h"

namespace devserver {

std::unique_ptr<Role> MakeGameRole(const RoleContext& context, uint16_t gameId);

}  // namespace devserver
