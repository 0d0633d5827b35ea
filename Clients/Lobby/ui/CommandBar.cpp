/*
 * Turns the top-level items of a menu into a flat, list-style tool bar of text buttons and keeps
 * the menu itself. A press on a button is not handled on the spot: OnNotify posts kOpenMenuMessage
 * to the frame with the button's index, and OpenMenu, called for that message, drops the item's
 * popup below the button while the button is held pressed. Button ids are the item index plus
 * kFirstButton, which is how a notification is mapped back to a menu position. OpenByMnemonic
 * finds an item by the letter after its '&', and Check ticks popup items by command id in the kept
 * menu.
 */
#include "CommandBar.h"

#include <commctrl.h>

#include <cwctype>
#include <string>
#include <vector>

#include "Messages.h"
#include "Window.h"

namespace ui {

namespace {
// Buttons carry these command numbers; they never reach the frame as commands.
constexpr int kFirstButton = 0xE700;
}

bool CommandBar::Create(HWND frame, int id, HMENU menu) {
  frame_ = frame;
  menu_.Reset(menu);
  ControlArgs args;
  args.className = TOOLBARCLASSNAMEW;
  args.style = TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
  args.id = id;
  bar_ = CreateControl(frame, args);
  if (!bar_) return false;
  // The structure size has to be given before any button is added; the bitmap size is zero because
  // every button is text only (I_IMAGENONE).
  SendMessageW(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(bar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  SendMessageW(bar_, TB_SETPADDING, 0, MAKELPARAM(14, 6));
  count_ = GetMenuItemCount(menu);
  std::vector<std::wstring> texts;
  for (int i = 0; i < count_; ++i) {
    wchar_t text[128] = {};
    // Texts are cut at 127 characters; the '&' mnemonic stays in, so the button shows the
    // underlined letter.
    GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    texts.emplace_back(text);
  }
  // All texts are collected before any c_str pointer is taken, so no later emplace_back can move a
  // string whose pointer a button already holds.
  std::vector<TBBUTTON> buttons(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) {
    TBBUTTON& b = buttons[static_cast<size_t>(i)];
    b.iBitmap = I_IMAGENONE;
    // For example the third item gets 0xE702, and OnNotify subtracts kFirstButton to get index 2
    // back.
    b.idCommand = kFirstButton + i;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    b.iString = reinterpret_cast<INT_PTR>(texts[static_cast<size_t>(i)].c_str());
  }
  SendMessageW(bar_, TB_ADDBUTTONSW, static_cast<WPARAM>(count_), reinterpret_cast<LPARAM>(buttons.data()));
  SendMessageW(bar_, TB_AUTOSIZE, 0, 0);
  return true;
}

int CommandBar::Height() const {
  if (!bar_) return 0;
  RECT r = {};
  SendMessageW(bar_, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // Height comes from the first button's rectangle plus two pixels; it is 0 before Create
  // succeeds.
  return ui::Height(r) + 2;
}

bool CommandBar::OnNotify(const NMHDR* header, LRESULT* result) {
  if (!bar_ || header->hwndFrom != bar_) return false;
  if (header->code == NM_LDOWN) {
    const auto* mouse = reinterpret_cast<const NMMOUSE*>(header);
    // A press outside any of this bar's buttons gives an index out of range and falls through
    // unhandled.
    const int index = static_cast<int>(mouse->dwItemSpec) - kFirstButton;
    if (index >= 0 && index < count_) {
      // Opened after the click's message returns, so the tool bar does not hold the mouse.
      PostMessageW(frame_, kOpenMenuMessage, static_cast<WPARAM>(index), 0);
      *result = TRUE;
      return true;
    }
  }
  return false;
}

void CommandBar::OpenMenu(int index) {
  if (index < 0 || index >= count_) return;
  HMENU popup = GetSubMenu(menu_.Get(), index);
  if (!popup) return;
  RECT button = {};
  SendMessageW(bar_, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
  // The button rectangle goes to screen coordinates because TrackPopupMenuEx works in them; as
  // rcExclude it keeps the popup from covering the button.
  MapWindowPoints(bar_, nullptr, reinterpret_cast<POINT*>(&button), 2);
  TPMPARAMS params = {};
  params.cbSize = sizeof params;
  params.rcExclude = button;
  SendMessageW(bar_, TB_PRESSBUTTON, static_cast<WPARAM>(kFirstButton + index), TRUE);
  // TrackPopupMenuEx returns only when the popup closes, so the button shows pressed for exactly
  // that time; chosen commands go to frame_.
  TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_LEFTBUTTON, button.left,
                   button.bottom, frame_, &params);
  SendMessageW(bar_, TB_PRESSBUTTON, static_cast<WPARAM>(kFirstButton + index), FALSE);
}

bool CommandBar::OpenByMnemonic(wchar_t key) {
  for (int i = 0; i < count_; ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu_.Get(), static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    const wchar_t* amp = wcschr(text, L'&');
    // The letter is compared case-insensitively, so Alt+F and Alt+f both open "&File".
    if (amp && amp[1] && std::towlower(amp[1]) == std::towlower(key)) {
      OpenMenu(i);
      return true;
    }
  }
  return false;
}

void CommandBar::Check(UINT command, bool checked) {
  CheckMenuItem(menu_.Get(), command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace ui
