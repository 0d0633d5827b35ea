// The common control classes the lobby's windows use (lists, trees, bars, tabs, progress),
// registered once before the first window. Header-only, so that the start-up benchmark's
// baseline starts exactly the same set.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace ui {

inline void StartCommonControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES |
                                                         ICC_TAB_CLASSES | ICC_COOL_CLASSES | ICC_PROGRESS_CLASS |
                                                         ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

}  // namespace ui
