#include "PopupMenu.h"

#include <vector>

#include "WindowOps.h"

namespace guidriver {

HWND TopPopupMenu() {
  WindowQuery query;
  query.className = L"#32768";
  const std::vector<HWND> menus = FindTopLevel(query);
  return menus.empty() ? nullptr : menus.front();
}

bool ClosePopupMenu(HWND menuWindow, double seconds) {
  KeyStroke escape;
  escape.key = VK_ESCAPE;
  PostKey(menuWindow, escape);
  // The system may keep the window and only hide it.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  while (IsWindow(menuWindow) && IsWindowVisible(menuWindow)) {
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace guidriver
