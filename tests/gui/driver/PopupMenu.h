// The popup menu another program shows (TrackPopupMenu): its window of class #32768.
// Its items are not read: under Wine 8 a menu handle is usable only in the process that
// made it (GetMenuItemCount on another process's menu fails with error 1400), so the
// driver only finds the menu window and closes it as a user does.
#pragma once

#include <windows.h>

namespace guidriver {

// The most recently opened visible popup menu window (a submenu before its parent), or null.
HWND TopPopupMenu();

// Escape to the menu window; true when it has closed within `seconds`.
bool ClosePopupMenu(HWND menuWindow, double seconds);

}  // namespace guidriver
