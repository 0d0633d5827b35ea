// The room window's tool bar: a flat tool bar docked at the top of the room window, with
// the three buttons "积分排行榜", "防作弊自动配对" and "复盘" (images from bitmap 361).
// Clicks reach the parent as WM_COMMAND with ID_ROOM_RANKINGS, ID_ROOM_AUTOMATCH or
// ID_ROOM_REPLAY; the room window passes them on to the main window unchanged.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace ui {

class RoomToolBar {
 public:
  RoomToolBar() = default;
  ~RoomToolBar();
  RoomToolBar(const RoomToolBar&) = delete;
  RoomToolBar& operator=(const RoomToolBar&) = delete;

  // Builds the bar (control IDC_ROOM_TOOLBAR) in `parent`. Automatic matching and replay
  // start disabled: the room enables them when its mode and game allow. The parent keeps
  // the bar docked by sending it TB_AUTOSIZE when it changes size.
  bool Create(HWND parent);
  HWND Hwnd() const { return bar_; }
  // The bar's height, for laying out what lies below it; 0 before Create.
  int Height() const;

  // "防作弊自动配对": a room with automatic matching, while the own user is not playing.
  void SetAutoMatchEnabled(bool enabled);
  // "复盘": the current game can save its games.
  void SetReplayEnabled(bool enabled);

 private:
  HWND bar_ = nullptr;
  HIMAGELIST images_ = nullptr;  // owned; the bar only borrows it
};

}  // namespace ui
