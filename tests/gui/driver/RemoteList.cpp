#include "RemoteList.h"

#include <commctrl.h>

#include "RemoteMemory.h"
#include "WindowOps.h"

namespace guidriver {

namespace {

constexpr size_t kTextChars = 1024;
// How long a posted click may take to select its row before the selection is set directly.
constexpr ULONGLONG kClickSettleMs = 2000;

int ColumnCount(HWND list) {
  LRESULT header = 0;
  if (!SendWithTimeout(list, LVM_GETHEADER, 0, 0, &header) || !header) return 1;
  LRESULT columns = 0;
  if (!SendWithTimeout(reinterpret_cast<HWND>(header), HDM_GETITEMCOUNT, 0, 0, &columns) || columns < 1) return 1;
  return static_cast<int>(columns);
}

bool CellText(HWND list, const RemoteBlock& block, int row, int column, std::wstring* text) {
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = reinterpret_cast<wchar_t*>(block.At(sizeof(LVITEMW)));
  item.cchTextMax = kTextChars;
  const wchar_t none = 0;
  if (!block.Write(sizeof(LVITEMW), &none, sizeof none) || !block.Write(0, &item, sizeof item)) return false;
  LRESULT length = 0;
  if (!SendWithTimeout(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.At(0)),
                       &length)) {
    return false;
  }
  std::wstring buffer(kTextChars, L'\0');
  if (!block.Read(sizeof(LVITEMW), &buffer[0], kTextChars * sizeof(wchar_t))) return false;
  buffer[kTextChars - 1] = L'\0';
  *text = buffer.c_str();
  return true;
}

// LVM_SETITEMSTATE for one row (or every row with -1).
bool SetRowState(HWND list, const RemoteBlock& block, int row, UINT state, UINT mask) {
  LVITEMW item = {};
  item.state = state;
  item.stateMask = mask;
  LRESULT ok = 0;
  return block.Write(0, &item, sizeof item) &&
         SendWithTimeout(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.At(0)), &ok) &&
         ok;
}

}  // namespace

bool ListRowCount(HWND list, int* count, std::string* error) {
  LRESULT n = 0;
  if (!SendWithTimeout(list, LVM_GETITEMCOUNT, 0, 0, &n) || n < 0) {
    *error = "the list view did not tell its row count";
    return false;
  }
  *count = static_cast<int>(n);
  return true;
}

bool ReadList(HWND list, std::vector<std::vector<std::wstring>>* rows, std::string* error) {
  rows->clear();
  int count = 0;
  if (!ListRowCount(list, &count, error)) return false;
  RemoteBlock block(list, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
  if (!block.Usable("the list view", error)) return false;
  const int columns = ColumnCount(list);
  for (int row = 0; row < count; ++row) {
    std::vector<std::wstring> cells(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
      if (!CellText(list, block, row, column, &cells[static_cast<size_t>(column)])) {
        *error = "reading row " + std::to_string(row) + " of the list failed (the target did not answer)";
        return false;
      }
    }
    rows->push_back(std::move(cells));
  }
  return true;
}

int SelectedRow(HWND list) {
  LRESULT row = -1;
  if (!SendWithTimeout(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED, &row)) return -1;
  return static_cast<int>(row);
}

bool SelectRow(HWND list, int index, std::string* error, POINT* clicked) {
  int count = 0;
  if (!ListRowCount(list, &count, error)) return false;
  if (index < 0 || index >= count) {
    *error = "the list has " + std::to_string(count) + " rows, no row " + std::to_string(index);
    return false;
  }
  RemoteBlock block(list, sizeof(LVITEMW));
  if (!block.Usable("the list view", error)) return false;
  LRESULT r = 0;
  SendWithTimeout(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE, &r);
  // LVM_GETITEMRECT takes the kind of rectangle in the RECT it fills.
  RECT rect = {};
  rect.left = LVIR_LABEL;
  if (!block.Write(0, &rect, sizeof rect) ||
      !SendWithTimeout(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block.At(0)), &r) ||
      !r || !block.Read(0, &rect, sizeof rect)) {
    *error = "the list did not give row " + std::to_string(index) + "'s rectangle";
    return false;
  }
  // The middle of the row's first column, kept inside the client area (a wide column).
  RECT client = {};
  GetClientRect(list, &client);
  POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  if (at.x >= client.right) at.x = (rect.left + client.right) / 2;
  if (clicked) *clicked = at;
  PostClick(list, at, MouseButton::kLeft, false);
  const ULONGLONG end = GetTickCount64() + kClickSettleMs;
  while (SelectedRow(list) != index && GetTickCount64() < end) Sleep(20);
  if (SelectedRow(list) == index) return true;
  SetRowState(list, block, -1, 0, LVIS_SELECTED);
  if (!SetRowState(list, block, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED) ||
      SelectedRow(list) != index) {
    *error = "row " + std::to_string(index) + " could not be selected";
    return false;
  }
  return true;
}

}  // namespace guidriver
