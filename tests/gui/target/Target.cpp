// The GUI driver's test target: a dialog whose every reaction is visible from outside.
// The status line (IDC_STATUS) tells what happened; "显示" shows a message box with the
// name; "提问" asks a Yes/No question; a double click on a tree item names the item under
// the cursor; the virtual list names the row selected and the row clicked; the canvas logs
// the mouse buttons it gets, tells the cursor shape it chose in IDC_CURSOR and opens a
// popup menu on a right click; "退出" ends with exit code 7, Escape with 2 (IDCANCEL).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "TargetIds.h"

namespace {

// Leaf texts come through TVN_GETDISPINFO, as in trees filled from a model.
const wchar_t* const kLeaves[] = {L"斗地主", L"升级", L"五子棋"};

HTREEITEM AddItem(HWND tree, HTREEITEM parent, const wchar_t* text, LPARAM leaf) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = text ? const_cast<wchar_t*>(text) : LPSTR_TEXTCALLBACKW;
  insert.item.lParam = leaf;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void FillTree(HWND tree) {
  HTREEITEM root = AddItem(tree, TVI_ROOT, L"麦沃游戏", -1);
  HTREEITEM cards = AddItem(tree, root, L"棋牌", -1);
  AddItem(tree, cards, nullptr, 0);
  AddItem(tree, cards, nullptr, 1);
  HTREEITEM casual = AddItem(tree, root, L"休闲", -1);
  AddItem(tree, casual, nullptr, 2);
  AddItem(tree, TVI_ROOT, L"设置", -1);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(cards));
}

std::wstring ItemText(HWND tree, HTREEITEM item) {
  wchar_t text[128] = {};
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = 128;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return text;
}

void SetStatus(HWND dialog, const std::wstring& text) { SetDlgItemTextW(dialog, IDC_STATUS, text.c_str()); }

// ---------------------------------------------------------------- the virtual list

constexpr int kListRows = 30;

std::wstring ListCell(int row, int column) {
  wchar_t text[32];
  switch (column) {
    case 0: std::swprintf(text, 32, L"%d", row + 1); break;
    case 1: std::swprintf(text, 32, L"玩家%02d", row + 1); break;
    default: std::swprintf(text, 32, L"%d", row * 37 % 100); break;
  }
  return text;
}

void FillList(HWND list) {
  const wchar_t* const titles[] = {L"序号", L"名字", L"分数"};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(titles[i]);
    column.cx = i == 1 ? 140 : 80;
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // Owner data: the list keeps only the count and asks for every text.
  SendMessageW(list, LVM_SETITEMCOUNT, kListRows, 0);
}

INT_PTR OnListNotify(HWND dialog, NMHDR* header) {
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
      if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && item.iItem < kListRows)
        lstrcpynW(item.pszText, ListCell(item.iItem, item.iSubItem).c_str(), item.cchTextMax);
      return TRUE;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (change->iItem >= 0 && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
        SetStatus(dialog, L"选中: " + ListCell(change->iItem, 1));
      return TRUE;
    }
    case NM_CLICK: {
      // Only a real click (not a selection set by message) sends this.
      const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
      if (row >= 0) SetStatus(dialog, L"点击: " + ListCell(row, 1));
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- the canvas

// Two known colours: the "hot" left strip, where the cursor is a hand, and the rest.
constexpr int kHotWidth = 80;
constexpr COLORREF kHotColour = RGB(200, 30, 40);
constexpr COLORREF kColdColour = RGB(20, 120, 220);
constexpr wchar_t kCanvasClass[] = L"DriverCanvas";

// The mouse buttons since the last button went down: "ldown 30,20 mk=1; lup 30,20 mk=0".
std::wstring canvasLog;

void LogButton(HWND canvas, const wchar_t* what, WPARAM keys, LPARAM at, bool first) {
  wchar_t line[64];
  std::swprintf(line, 64, L"%ls %d,%d mk=%u", what, static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)),
                static_cast<unsigned>(keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)));
  canvasLog = first ? line : canvasLog + L"; " + line;
  SetStatus(GetParent(canvas), canvasLog);
}

void PaintCanvas(HWND canvas) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(canvas, &paint);
  RECT client;
  GetClientRect(canvas, &client);
  RECT hot = client, cold = client;
  hot.right = kHotWidth;
  cold.left = kHotWidth;
  HBRUSH hotBrush = CreateSolidBrush(kHotColour), coldBrush = CreateSolidBrush(kColdColour);
  FillRect(dc, &hot, hotBrush);
  FillRect(dc, &cold, coldBrush);
  DeleteObject(hotBrush);
  DeleteObject(coldBrush);
  EndPaint(canvas, &paint);
}

// The shape depends on where the cursor really is, as in a view that hit-tests it.
void ChooseCursor(HWND canvas) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(canvas, &at);
  const bool hot = at.x >= 0 && at.x < kHotWidth;
  SetCursor(LoadCursorA(nullptr, hot ? IDC_HAND : IDC_ARROW));  // the A names: no UNICODE here
  wchar_t text[64];
  std::swprintf(text, 64, L"光标: %ls %ld,%ld", hot ? L"手形" : L"箭头", at.x, at.y);
  SetDlgItemTextW(GetParent(canvas), IDC_CURSOR, text);
}

void ShowCanvasMenu(HWND canvas, LPARAM where) {
  POINT at = {static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  if (where == -1) GetCursorPos(&at);
  HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_CANVAS_MENU));
  HMENU popup = GetSubMenu(bar, 0);
  SetForegroundWindow(GetParent(canvas));
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, canvas, nullptr));
  DestroyMenu(bar);
  const wchar_t* name = L"取消";
  switch (chosen) {
    case IDM_RED: name = L"红色"; break;
    case IDM_GREEN: name = L"绿色"; break;
  }
  SetStatus(GetParent(canvas), std::wstring(L"菜单: ") + name);
}

LRESULT CALLBACK CanvasProc(HWND canvas, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintCanvas(canvas); return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      ChooseCursor(canvas);
      return TRUE;
    case WM_LBUTTONDOWN: LogButton(canvas, L"ldown", wParam, lParam, true); return 0;
    case WM_LBUTTONUP: LogButton(canvas, L"lup", wParam, lParam, false); return 0;
    case WM_LBUTTONDBLCLK: LogButton(canvas, L"ldouble", wParam, lParam, false); return 0;
    case WM_RBUTTONDOWN: LogButton(canvas, L"rdown", wParam, lParam, true); return 0;
    case WM_RBUTTONUP:
      LogButton(canvas, L"rup", wParam, lParam, false);
      break;  // DefWindowProc follows with WM_CONTEXTMENU
    case WM_RBUTTONDBLCLK: LogButton(canvas, L"rdouble", wParam, lParam, false); return 0;
    case WM_CONTEXTMENU: ShowCanvasMenu(canvas, lParam); return 0;
  }
  return DefWindowProcW(canvas, message, wParam, lParam);
}

// The item under the cursor where the double click happened.
void OnDoubleClick(HWND dialog, HWND tree) {
  const DWORD pos = GetMessagePos();
  TVHITTESTINFO hit = {};
  hit.pt.x = static_cast<short>(LOWORD(pos));
  hit.pt.y = static_cast<short>(HIWORD(pos));
  ScreenToClient(tree, &hit.pt);
  HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (item && (hit.flags & TVHT_ONITEM)) {
    SetStatus(dialog, L"双击: " + ItemText(tree, item));
  } else {
    SetStatus(dialog, L"双击: (光标下没有项目)");
  }
}

INT_PTR OnNotify(HWND dialog, NMHDR* header) {
  if (header->idFrom == IDC_LIST) {
    const INT_PTR handled = OnListNotify(dialog, header);
    if (handled) SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    return handled;
  }
  if (header->idFrom != IDC_TREE) return FALSE;
  if (header->code == TVN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
    const LPARAM leaf = info->item.lParam;
    if ((info->item.mask & TVIF_TEXT) && leaf >= 0 && leaf < 3) {
      lstrcpynW(info->item.pszText, kLeaves[leaf], info->item.cchTextMax);
    }
    return TRUE;
  }
  if (header->code == NM_DBLCLK) {
    OnDoubleClick(dialog, header->hwndFrom);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  return FALSE;
}

void OnCommand(HWND dialog, int id, int code) {
  switch (id) {
    case IDC_SHOW: {
      wchar_t name[128] = {};
      GetDlgItemTextW(dialog, IDC_NAME, name, 128);
      MessageBoxW(dialog, (std::wstring(L"你好, ") + name + L"!").c_str(), L"提示", MB_OK | MB_ICONINFORMATION);
      SetStatus(dialog, L"显示过了");
      break;
    }
    case IDC_ASK: {
      const int answer = MessageBoxW(dialog, L"要继续吗?", L"提问", MB_YESNO | MB_ICONQUESTION);
      SetStatus(dialog, answer == IDYES ? L"回答: 是" : L"回答: 否");
      break;
    }
    case IDC_COLOUR:
      if (code == CBN_SELCHANGE) {
        HWND combo = GetDlgItem(dialog, IDC_COLOUR);
        const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        wchar_t text[64] = {};
        if (index >= 0 && SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) < 64)
          SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        SetStatus(dialog, std::wstring(L"颜色: ") + text);
      }
      break;
    case IDC_QUIT:
      EndDialog(dialog, 7);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
  }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      FillTree(GetDlgItem(dialog, IDC_TREE));
      FillList(GetDlgItem(dialog, IDC_LIST));
      HWND combo = GetDlgItem(dialog, IDC_COLOUR);
      for (const wchar_t* colour : {L"红色", L"绿色", L"蓝色"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
      return TRUE;
    }
    case WM_NOTIFY:
      return OnNotify(dialog, reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSW canvas = {};
  canvas.style = CS_DBLCLKS;  // double clicks arrive as WM_xBUTTONDBLCLK, as the driver posts them
  canvas.lpfnWndProc = CanvasProc;
  canvas.hInstance = instance;
  canvas.lpszClassName = kCanvasClass;
  RegisterClassW(&canvas);
  return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TARGET), nullptr, DialogProc, 0));
}
