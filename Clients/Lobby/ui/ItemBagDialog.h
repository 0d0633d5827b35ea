// The item bag (dialog 351, "我的虚拟物品"): the items of the logged-in account with their
// pictures, "刷新" from the shop server (services::ItemBagFlow through the main window's
// ServiceHost) and "使用", which says the item's "/use" line in the room's chat. See
// docs/services.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "ServiceHost.h"

#include <windows.h>

#include <functional>
#include <string>

#include "ItemBagFlow.h"

namespace ui {

class LobbyApp;

// What the item bag needs of the lobby.
struct ItemBagSurroundings {
  LobbyApp& app;                 // the bag, its database, the archive's pictures, the log
  std::string account;           // the logged-in account
  // Says text in the current room's chat over the room's main connection; false outside
  // a room or without it.
  std::function<bool(const std::string& text)> sayInRoom;
};

// Shows the item bag modally over owner. opened receives the dialog's window while it is
// open (null when it closes), so that the room chat can tell it to refresh (message 1532,
// kItemBagRefresh).
void ShowItemBag(HWND owner, ServiceHost& host, ItemBagSurroundings surroundings, HWND* opened);

}  // namespace ui
