/*
 * Builds the player popup from the menu resource and a portable flow::PlayerMenu. LoadPlayerMenu
 * walks the resource popup, deletes each command the shape does not list, and writes the shape's
 * text, tick and grey state over the rest. TidySeparators then removes the separators that
 * deletion left leading, trailing or doubled. RunPlayerMenu loads a fresh copy for each showing
 * and returns the chosen command, 0 for none.
 */
#include "PlayerMenuPopup.h"

#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

// The shape is looked up by resource command id, so a mismatch between the two numberings stops
// the build.
static_assert(ID_PLAYER_NAME == flow::kMenuPlayerName && ID_PLAYER_MONEY == flow::kMenuMoney &&
                  ID_PLAYER_RESULTS == flow::kMenuResults && ID_PLAYER_DISCONNECTS == flow::kMenuDisconnects &&
                  ID_PLAYER_STATE == flow::kMenuState && ID_PLAYER_CALL == flow::kMenuCall &&
                  ID_PLAYER_PRIVATE_CHAT == flow::kMenuPrivateChat && ID_PLAYER_FRIEND == flow::kMenuFriend &&
                  ID_PLAYER_UNWELCOME == flow::kMenuUnwelcome && ID_PLAYER_INVITE == flow::kMenuInvite &&
                  ID_PLAYER_WATCH == flow::kMenuWatch && ID_PLAYER_JOIN == flow::kMenuJoin,
              "the resource and the portable menu use the same command numbers");

namespace {

bool IsSeparator(HMENU popup, int position) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  return GetMenuItemInfoW(popup, static_cast<UINT>(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

// No separator first, last or right after another one.
void TidySeparators(HMENU popup) {
  // Starts true so a leading separator is dropped; after a deletion i stays put because the next
  // item has moved into its place. For [sep, A, sep, sep, B, sep] the loop leaves [A, sep, B,
  // sep], and the last check drops the trailing one.
  bool afterSeparator = true;
  for (int i = 0; i < GetMenuItemCount(popup);) {
    const bool separator = IsSeparator(popup, i);
    if (separator && afterSeparator) {
      DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
      continue;
    }
    afterSeparator = separator;
    ++i;
  }
  const int count = GetMenuItemCount(popup);
  if (count > 0 && IsSeparator(popup, count - 1)) DeleteMenu(popup, static_cast<UINT>(count - 1), MF_BYPOSITION);
}

}  // namespace

// Doubles each '&': "A&B" becomes "A&&B", which the menu shows as A&B.
std::wstring MenuText(std::string_view gbk) {
  std::wstring text;
  for (wchar_t c : Wide(gbk)) {
    if (c == L'&') text += L'&';
    text += c;
  }
  return text;
}

Menu LoadPlayerMenu(HINSTANCE instance, const flow::PlayerMenu& shape) {
  Menu menu(LoadMenuW(instance, MAKEINTRESOURCEW(IDR_ROOM_MENU)));
  HMENU popup = menu ? GetSubMenu(menu.Get(), 0) : nullptr;
  if (!popup) return Menu();
  // Walks from the end so a deletion does not shift the positions still to visit.
  for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) {
    if (IsSeparator(popup, i)) continue;
    const UINT command = GetMenuItemID(popup, i);
    // Ids above 0xFFFF cannot be a shape command and are deleted like any command the shape lacks.
    const flow::PlayerMenuItem* item = command <= 0xFFFF ? shape.Find(static_cast<uint16_t>(command)) : nullptr;
    if (!item) {
      DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
      continue;
    }
    std::wstring text = MenuText(item->text);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text.data();
    info.fState = (item->checked ? MFS_CHECKED : MFS_UNCHECKED) | (item->grayed ? MFS_GRAYED : MFS_ENABLED);
    SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info);
  }
  TidySeparators(popup);
  // A zero default command sets no default item.
  if (shape.defaultCommand) SetMenuDefaultItem(popup, shape.defaultCommand, FALSE);
  return menu;
}

uint16_t RunPlayerMenu(HWND owner, const flow::PlayerMenu& shape, POINT screen) {
  Menu menu = LoadPlayerMenu(ProgramInstance(), shape);
  if (!menu) return 0;
  // TPM_NONOTIFY: the owner's menu handlers are for the window menu, not for this one.
  const BOOL chosen = TrackPopupMenu(GetSubMenu(menu.Get(), 0),
                                     TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                     screen.x, screen.y, 0, owner, nullptr);
  // Anything outside 1..0xFFFF, including a cancelled menu, comes back as 0.
  return chosen > 0 && chosen <= 0xFFFF ? static_cast<uint16_t>(chosen) : 0;
}

}  // namespace ui
