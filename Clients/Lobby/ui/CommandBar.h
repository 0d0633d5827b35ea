// The command bar: the window menu drawn as a flat tool bar of text buttons, each
// dropping its menu's popup below it. The frame's menu is removed and kept here, so the
// frame's commands arrive as from a menu bar.
#pragma once

#include <windows.h>

#include "Guards.h"

namespace ui {

class CommandBar {
 public:
  CommandBar() = default;
  CommandBar(const CommandBar&) = delete;
  CommandBar& operator=(const CommandBar&) = delete;

  // Builds the bar in `frame` from `menu` (one button per top-level item, its text with
  // the mnemonic) and takes the menu over.
  bool Create(HWND frame, int id, HMENU menu);
  HWND Hwnd() const { return bar_; }
  HMENU Menu() const { return menu_.Get(); }
  int Height() const;

  // The frame forwards its notifications here; true when the bar handled one.
  bool OnNotify(const NMHDR* header, LRESULT* result);
  // A posted request to open a popup (kOpenMenuMessage, wParam = index).
  void OpenMenu(int index);
  // Alt with a key: opens the popup whose mnemonic it is; true when one matched.
  bool OpenByMnemonic(wchar_t key);
  // Ticks or clears an item of the popups.
  void Check(UINT command, bool checked);

 private:
  HWND frame_ = nullptr;
  HWND bar_ = nullptr;
  ui::Menu menu_;
  int count_ = 0;
};

}  // namespace ui
