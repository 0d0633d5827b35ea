// The lobby server (port 7020): the lobby version answer, the login against the data
// folder's accounts, the catalogue file list and download, and the online counts that
// end the login. See docs/devserver.md for the data folder and the options.
#pragma once

#include <memory>

#include "Role.h"

namespace devserver {

std::unique_ptr<Role> MakeLobbyRole(const RoleContext& context);

}  // namespace devserver
