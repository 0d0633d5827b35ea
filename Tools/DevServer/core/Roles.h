// The roles a listener can play: "lobby" (port 7020), "shop" (7021), "game" (one per game
// server port) and "echo" (tests: sends back every packet it receives, enciphered as the
// link stands at that moment).
#pragma once

#include <memory>
#include <string>

#include "Role.h"

namespace devserver {

// The role of a listener; null for an unknown role name.
std::unique_ptr<Role> MakeRole(const ListenerOption& listener, const RoleContext& context);

}  // namespace devserver
