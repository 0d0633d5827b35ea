// The player list's baseline: the least a Win32 program does to show a room's users in an
// owner-data list view, so that the lobby's entry into a large room can be quoted as a
// ratio to it. A window with a report list view of the lobby's ordinary columns (the same
// count and widths), texts handed out from the display callback; each repetition empties
// the list, then sets the item count and paints the list, timed with the performance
// counter from the count to the end of the paint. It appends one line per repetition,
// "sample bare MS", to the file given first on the command line.
//
//   room_list_bare.exe OUT_FILE [ROWS [WIDTH HEIGHT [REPETITIONS]]]
//
// Defaults: 2000 rows, a list of 298 x 451 pixels, 3 repetitions. Exit code 0, or 1 when a
// window or the output file could not be made.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The lobby's ordinary columns' widths: two icon columns, then the texts.
constexpr int kColumnWidths[] = {13, 13, 73, 78, 68, 60, 70, 70, 70, 50, 50, 50, 50, 50, 50, 50, 50};
constexpr int kColumns = static_cast<int>(sizeof kColumnWidths / sizeof kColumnWidths[0]);

wchar_t g_cell[64];

void OnGetDisplayInfo(NMLVDISPINFOW* info) {
  LVITEMW& item = info->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  if (item.iSubItem < 2) {
    item.pszText[0] = L'\0';
    return;
  }
  // Something of the length of an account, a nickname or a number.
  if (item.iSubItem == 2) {
    std::swprintf(g_cell, 64, L"\u738B\u4F1F%04d", item.iItem);
  } else {
    std::swprintf(g_cell, 64, L"%d", item.iItem * 37 + item.iSubItem * 1009);
  }
  lstrcpynW(item.pszText, g_cell, item.cchTextMax);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == LVN_GETDISPINFOW) OnGetDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Lets the window manager's and the list's own messages through, without waiting.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int Argument(int argc, wchar_t** argv, int index, int fallback) {
  if (index >= argc) return fallback;
  const int value = _wtoi(argv[index]);
  return value > 0 ? value : fallback;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 1;
  const int rows = Argument(argc, argv, 2, 2000);
  const int width = Argument(argc, argv, 3, 298), height = Argument(argc, argv, 4, 451);
  const int repetitions = Argument(argc, argv, 5, 3);

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"RoomListBare";
  if (!RegisterClassW(&wc)) return 1;
  RECT frame = {0, 0, width, height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowW(L"RoomListBare", L"\u73A9\u5BB6\u5217\u8868\u57FA\u51C6", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                              nullptr);
  if (!window) return 1;
  HWND list = CreateWindowW(WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL, 0, 0,
                            width, height, window, nullptr, instance, nullptr);
  if (!list) return 1;
  for (int i = 0; i < kColumns; ++i) {
    wchar_t title[8];
    std::swprintf(title, 8, L"%d", i);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title;
    column.cx = kColumnWidths[i];
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  UpdateWindow(window);
  Pump();

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> samples;
  for (int r = 0; r < repetitions; ++r) {
    ListView_SetItemCountEx(list, 0, 0);
    UpdateWindow(list);
    Pump();
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    ListView_SetItemCountEx(list, rows, 0);
    UpdateWindow(list);
    QueryPerformanceCounter(&after);
    samples.push_back(static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 /
                      static_cast<double>(frequency.QuadPart));
    Pump();
  }
  DestroyWindow(window);

  FILE* out = _wfopen(argv[1], L"ab");
  if (!out) return 1;
  for (double ms : samples) std::fprintf(out, "sample bare %.3f\n", ms);
  const bool written = std::fclose(out) == 0;
  LocalFree(argv);
  return written ? 0 : 1;
}
