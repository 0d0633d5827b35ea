// Reading and clicking the tree view of another process. Tree-view messages carry
// pointers the system does not translate between processes, so their structures live in
// memory allocated inside the target (VirtualAllocEx) and are copied in and out.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace guidriver {

struct TreeItem {
  HTREEITEM handle;
  int depth;            // 0 for the roots
  std::wstring text;
  std::wstring path;    // the texts from the root down, joined by ">"
};

// Every item, depth first in display order. False with a reason when the tree cannot be
// read (a target of another word size, a hung target, memory refused).
bool ReadTree(HWND tree, std::vector<TreeItem>* items, std::string* error);

// Makes the item visible, selects it, puts the cursor on it and posts a double click
// (button down, up, double click, up) at its centre.
bool DoubleClickItem(HWND tree, HTREEITEM item, std::string* error);

}  // namespace guidriver
