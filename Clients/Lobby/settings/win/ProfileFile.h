// The Windows side of the settings: the profile-string functions behind ProfileStore, the
// folder maker, and the lobby's settings objects wired to them.
#pragma once

#include <memory>
#include <string>

#include "LobbySettings.h"
#include "ProfileStore.h"

namespace settings {

// GetPrivateProfileStringA / WritePrivateProfileStringA on a full path.
std::unique_ptr<ProfileStore> OpenProfileFile(const std::string& path);

// CreateDirectoryA; true when the folder exists afterwards.
bool MakeDirectory(const std::string& path);

// config.dat and qorvix.ini of programDir through the profile functions.
LobbySettings OpenLobbySettings(const std::string& programDir);

// "%sservice.ini" of programDir, section "Service".
ServiceSettings LoadServiceSettings(const std::string& programDir);

}  // namespace settings
