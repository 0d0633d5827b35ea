// The automatic matching dialog (358, "自动(防作弊)配对"): one row of controls per game the
// room offers, made at run time, showing what services::AutoMatchBoard decides and
// forwarding the user's clicks and edits to it. See docs/services.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "ServiceHost.h"

#include <windows.h>

#include "AutoMatch.h"

namespace ui {

// Sent to the open dialog when the rows' states change (the playing flag, an end notice).
constexpr UINT kAutoMatchRowsChanged = 1535;

// Shows the dialog modally over owner for the board's rows; returns when it has closed.
void ShowAutoMatch(HWND owner, services::AutoMatchBoard& board);

}  // namespace ui
