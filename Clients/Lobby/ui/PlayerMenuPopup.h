// The player menu on the screen: the popup of menu 217 shaped by flow::BuildPlayerMenu's
// result (the player's texts written over the resource's, the items that do not apply to
// him removed with the separators they leave doubled, ticks, greys, the default item),
// run where the mouse was. What a chosen command does is the room's (RoomHost).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "Guards.h"
#include "PlayerMenu.h"

namespace ui {

// Menu 217 of instance with its popup (GetSubMenu(menu, 0)) shaped for menu; empty when
// the resource is missing.
Menu LoadPlayerMenu(HINSTANCE instance, const flow::PlayerMenu& menu);

// Shows the shaped popup at a screen point, owned by owner, and returns the command
// chosen (0: none) once the menu has closed. The menu's loop dispatches other messages,
// socket events among them: the caller looks up again whatever the command acts on.
uint16_t RunPlayerMenu(HWND owner, const flow::PlayerMenu& menu, POINT screen);

// A text as a menu item shows it literally: "&" would otherwise underline the next
// character and vanish (accounts and nicknames may hold one).
std::wstring MenuText(std::string_view gbk);

}  // namespace ui
