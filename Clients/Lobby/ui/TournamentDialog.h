// The tournaments' windows: the list (367, "比赛") with its sign-up and prize buttons, the
// postal details (369, "报名") and the prize and result page (368, "赛事说明"). The dialogs
// show what services::TournamentFlow decides; the shop server is reached through the main
// window's ServiceHost on a connection that stays open while the list is. See
// docs/services.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "ServiceHost.h"

#include <windows.h>

#include <string>

#include "Tournaments.h"

namespace ui {

// Shows the tournaments modally over owner. account: the logged-in account (the sign-up
// names it); programDir: where qorvix.ini keeps the postal details.
void ShowTournaments(HWND owner, ServiceHost& host, const std::string& account, const std::string& programDir);

// The postal details dialog (369) over owner, prefilled with details; true with the
// trimmed details on OK (after its checks), false on cancel.
bool AskPostalDetails(HWND owner, services::PostalDetails& details);

// The prize and result page of a tournament (368) over owner: the page when its address
// is a web address (http:// or https://), else an empty dialog.
void ShowPrizePage(HWND owner, const std::string& name, const std::string& page);

// The local time as the sign-up rule reads it (Sunday is 7).
services::LocalTime LocalTimeNow();

}  // namespace ui
