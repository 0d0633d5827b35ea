// The roles a listener can play: "lobby" (port 7020), "shop" (7021), "game" (one per game
// server port) and "echo" (tests: sends back every packet it receives, enciphered as the
// link stands at that moment).
#pragma once

#include <memory>
#include <string>

#include "Role.h"

namespace devserver {

// Null for an unknown name.
std::unique_ptr<Role> MakeRole(const std::string& name, const RoleContext& context);

}  // namespace devserver
