// The GUI driver's test target: a dialog whose every reaction is visible from outside.
// The status line (IDC_STATUS) tells what happened; "显示" shows a message box with the
// name; "提问" asks a Yes/No question; a double click on a tree item names the item under
// the cursor; "退出" ends with exit code 7, Escape with 2 (IDCANCEL).
#include <windows.h>
#include <commctrl.h>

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
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TARGET), nullptr, DialogProc, 0));
}
