// The game settings dialog (282, "游戏设置"): the invitation and chat rules, the seating
// rules and, in a room, the partner limits of the room's game. The checks and the storing
// are services::ApplyGameSettings; the window only shows and reads the fields. See
// docs/services.md.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "GameSettings.h"

namespace ui {

// Shows the dialog modally over owner. game: the room's game when its limits can be
// edited (nullopt disables them); sameAddress: the process-wide value that preselects the
// combo. With "设定" every field is checked and stored, and the values come back for the
// caller to keep the new same-address value and send the seating conditions; nullopt for
// "取消".
std::optional<services::GameSettingsValues> ShowGameSettings(HWND owner, const std::string& programDir,
                                                             const std::optional<services::SettingsGame>& game,
                                                             int sameAddress);

}  // namespace ui
