// Private window messages, timers and registered messages of the main frame, in one
// place.
#pragma once

#include <windows.h>

namespace ui {

// Posted once by the creation step: completes the command bar.
constexpr UINT kCompleteCommandBar = (WM_USER + 2);  // 1026
// Enter the room remembered at login.
constexpr UINT kEnterRememberedRoom = (WM_USER + 501);  // 1525
// Received and ignored.
constexpr UINT kIgnoredMessage = (WM_USER + 502);  // 1526
// Reload the catalogue files: wParam 2 when "mavogame.dat" changed plus 1 when
// "gamelist.dat" changed, lParam 1.
constexpr UINT kReloadCatalogue = (WM_USER + 503);  // 1527
// Open the login dialog; wParam non-zero asks it to submit at once.
constexpr UINT kOpenLoginDialog = (WM_USER + 504);  // 1528
// Sent to the open item bag: the bag changed (an item was used), fill the list again.
constexpr UINT kItemBagRefresh = (WM_USER + 508);  // 1532
// The command bar asks for one of its popups (wParam: the index).
constexpr UINT kOpenMenuMessage = (WM_APP + 1);
// Show the boxes the login queued during a socket event (LoginFlow::ShowQueuedBoxes).
constexpr UINT kShowQueuedBoxes = (WM_APP + 2);
// Ask about an invitation that arrived during a socket event (wParam: the inviter's
// local id in the room).
constexpr UINT kShowInvitation = (WM_APP + 3);
// Posted by a service dialog (bank, rankings) to itself: show the boxes its flow queued
// during a socket event (ServiceFlow::ShowQueuedBoxes).
constexpr UINT kServiceShowBoxes = (WM_APP + 4);
// A double click on an item of the service area, posted to the main window so that the
// service's dialog opens after the tree's notification: wParam the service number.
constexpr UINT kAccountServiceActivate = (WM_APP + 41);

// Timers of the main frame.
constexpr UINT_PTR kSecondTimer = 1000;     // every second: the time-out of a login step
constexpr UINT_PTR kHeartbeatTimer = 1001;  // every 60 seconds: the room heartbeat
constexpr UINT_PTR kTopStripTimer = 1002;   // once, 5 seconds after start: the top strip's page
// Once, set when the login dialog first paints (timers come after painting): the
// start-up work the login dialog does not need.
constexpr UINT_PTR kDeferredStartTimer = 1003;
// A service dialog's timer: its flow's tick, about every second.
constexpr UINT_PTR kServiceTickTimer = 2000;

// Names of the registered messages.
inline constexpr wchar_t kWaitCancelMessageName[] = L"MavoGame_WaitDlgCancelMsg";
inline constexpr wchar_t kInstallNotifyMessageName[] = L"GameMavoInstallNewGameNotify";

// The registered message numbers (registered on first use; the same in every process).
UINT WaitCancelMessage();
UINT InstallNotifyMessage();

}  // namespace ui
