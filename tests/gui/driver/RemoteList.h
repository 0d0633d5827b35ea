// Reading and clicking the list view (report view) of another process, through memory
// allocated in the target (RemoteMemory.h). A virtual list (LVS_OWNERDATA) answers the
// same messages by asking its owner (LVN_GETDISPINFO) in its own process, so it reads the
// same way.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace guidriver {

// The number of rows; false with a reason when the list does not answer.
bool ListRowCount(HWND list, int* count, std::string* error);

// Every row, each with the text of every column (one column without a header).
bool ReadList(HWND list, std::vector<std::vector<std::wstring>>* rows, std::string* error);

// Selects and focuses row `index` as a user's click does: scrolls it into view and clicks
// the middle of its first column, so that the owner gets the notifications of a click.
// When the click leaves the row unselected (a list that ignores posted clicks), the
// selection is set with LVM_SETITEMSTATE, which still tells the owner (LVN_ITEMCHANGED).
// *clicked (when given) is the point clicked, in the list's client coordinates.
bool SelectRow(HWND list, int index, std::string* error, POINT* clicked = nullptr);

// The selected row, or -1.
int SelectedRow(HWND list);

}  // namespace guidriver
