/*
 * Drives an owner-data list view. The control holds only a row count, and rows_ (local ids in
 * display order) maps each index to a user in the shared RoomState. Each cell's text, icon and row
 * colours are fetched from that user whenever the control asks for them. Create makes the control
 * and its image list and sets the ordinary columns. Rebuild, UserChanged and UserRemoved edit
 * rows_, then Resort sorts it through order_ and hands the control the new count. The parent must
 * pass its WM_NOTIFY through OnNotify, which also turns clicks into the menu and double-click
 * callbacks and column clicks into new sort keys.
 */
#include "PlayerListView.h"

#include <algorithm>

#include "Text.h"
#include "Window.h"

namespace ui {

namespace {

// The colour ImageList_AddMasked treats as transparent in the status strip.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

}  // namespace

PlayerListView::~PlayerListView() {
  if (list_) DestroyWindow(list_);
  if (icons_) ImageList_Destroy(icons_);
}

// Returns false only when the control cannot be made; a null strip or a failed image list leaves a
// working list without icons.
bool PlayerListView::Create(HWND parent, const RECT& rect, int id, HBITMAP statusIcons) {
  // Registers the list-view classes before CreateWindowExW asks for WC_LISTVIEWW.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // LVS_OWNERDATA: the control stores no items, only the count set in Resort, and asks for every
  // cell through notifications answered from rows_.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                      LVS_SHOWSELALWAYS;
  list_ = CreateWindowExW(0, WC_LISTVIEWW, L"PlayerList", style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleW(nullptr), nullptr);
  if (!list_) return false;
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_DOUBLEBUFFER);
  icons_ = ImageList_Create(13, 13, ILC_COLOR24 | ILC_MASK, 9, 1);
  if (icons_ && statusIcons) {
    // A DIB-section copy is masked instead of the caller's bitmap, since ImageList_AddMasked
    // blackens the masked pixels of its source; the copy is deleted once added.
    if (HBITMAP copy = static_cast<HBITMAP>(CopyImage(statusIcons, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
      ImageList_AddMasked(icons_, copy, kMagenta);
      DeleteObject(copy);
    }
  }
  if (icons_) ListView_SetImageList(list_, icons_, LVSIL_SMALL);
  SetColumns(flow::ColumnSet::kOrdinary);
  return true;
}

// Does nothing before Create. ListView_DeleteColumn on index 0 fails once no column is left, which
// ends the loop; set_ then decides which key each subitem index stands for.
void PlayerListView::SetColumns(flow::ColumnSet set) {
  if (!list_) return;
  set_ = set;
  while (ListView_DeleteColumn(list_, 0)) {
  }
  const std::vector<flow::PlayerColumn>& columns = flow::PlayerColumns(set);
  for (size_t i = 0; i < columns.size(); ++i) {
    InsertListColumn(list_, static_cast<int>(i), columns[i].title, columns[i].width);
  }
  InvalidateRect(list_, nullptr, TRUE);
}

// Sorts rows_ in place by order_'s current rule, then gives the control the count; LVSICF_NOSCROLL
// keeps the scroll position and the repaint shows rows whose contents moved.
void PlayerListView::Resort() {
  order_.Sort(state_, rows_);
  if (list_) {
    ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    InvalidateRect(list_, nullptr, FALSE);
  }
}

// Refilling from state_ also drops any id that no longer exists.
void PlayerListView::Rebuild() {
  rows_.clear();
  for (const auto& [id, user] : state_.Users()) rows_.push_back(id);
  std::sort(rows_.begin(), rows_.end());  // the order of arrival, before the sort rules
  Resort();
}

// An id missing from state_ is ignored; one already shown is not added twice, so a change only
// resorts.
void PlayerListView::UserChanged(uint32_t localId) {
  if (!state_.Find(localId)) return;
  if (std::find(rows_.begin(), rows_.end(), localId) == rows_.end()) rows_.push_back(localId);
  Resort();
}

void PlayerListView::UserRemoved(uint32_t localId) {
  rows_.erase(std::remove(rows_.begin(), rows_.end(), localId), rows_.end());
  Resort();
}

// Selection is by row index, so the id is located in rows_ as last sorted; an unknown id or no
// control does nothing.
void PlayerListView::Select(uint32_t localId) {
  const auto it = std::find(rows_.begin(), rows_.end(), localId);
  if (!list_ || it == rows_.end()) return;
  const int index = static_cast<int>(it - rows_.begin());
  ListView_SetItemState(list_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list_, index, FALSE);
  SetFocus(list_);
}

// Returns false only for other windows' notifications; every code from this list is claimed, with
// *result 0 unless custom draw sets it.
bool PlayerListView::OnNotify(const NMHDR* header, LRESULT* result) {
  if (!list_ || header->hwndFrom != list_) return false;
  *result = 0;
  switch (header->code) {
    case LVN_GETDISPINFOW:
      OnGetDisplayInfo(reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
      return true;
    case NM_CUSTOMDRAW:
      *result = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(header)));
      return true;
    case NM_RCLICK:
      OnRightClick(reinterpret_cast<const NMITEMACTIVATE*>(header));
      return true;
    case NM_DBLCLK: {
      // iItem is -1 when the double click hits no row, which the range check drops.
      const int row = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
      if (row >= 0 && static_cast<size_t>(row) < rows_.size() && doubleClick_) doubleClick_(rows_[static_cast<size_t>(row)]);
      return true;
    }
    case LVN_COLUMNCLICK: {
      const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
      const std::vector<flow::PlayerColumn>& columns = flow::PlayerColumns(set_);
      if (click->iSubItem >= 0 && static_cast<size_t>(click->iSubItem) < columns.size()) {
        order_.Click(columns[static_cast<size_t>(click->iSubItem)].key);
        Resort();
      }
      return true;
    }
    default:
      return true;
  }
}

// The row becomes an id at once, and ptAction, in the list's client coordinates, is turned into a
// screen point for the popup.
void PlayerListView::OnRightClick(const NMITEMACTIVATE* click) {
  if (click->iItem < 0 || static_cast<size_t>(click->iItem) >= rows_.size()) return;
  const uint32_t localId = rows_[static_cast<size_t>(click->iItem)];
  Select(localId);
  POINT screen = click->ptAction;
  ClientToScreen(list_, &screen);
  // The menu runs its own loop: the rows may change under it, so only the id goes on.
  if (menuRequest_) menuRequest_(localId, screen);
}

// An index past rows_, an id gone from state_ or an unknown subitem leaves the item as the control
// sent it.
void PlayerListView::OnGetDisplayInfo(NMLVDISPINFOW* info) {
  LVITEMW& item = info->item;
  if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= rows_.size()) return;
  const flow::RoomUser* user = state_.Find(rows_[static_cast<size_t>(item.iItem)]);
  const std::vector<flow::PlayerColumn>& columns = flow::PlayerColumns(set_);
  if (!user || item.iSubItem < 0 || static_cast<size_t>(item.iSubItem) >= columns.size()) return;
  const int key = columns[static_cast<size_t>(item.iSubItem)].key;
  if (item.mask & LVIF_TEXT) {
    // text_ keeps the string alive after return; lstrcpynW cuts it to the control's buffer and
    // always terminates it.
    text_ = Wide(flow::PlayerCellText(*user, key));
    lstrcpynW(item.pszText, text_.c_str(), item.cchTextMax);
  }
  if (item.mask & LVIF_IMAGE) {
    // Only keys 0 and 1 carry icons: the member icon and the state icon.
    item.iImage = key == 0 ? flow::MemberIcon(*user) : key == 1 ? flow::StateIcon(*user) : I_IMAGENONE;
  }
}

// Asks for a notification per row at prepaint, then sets that row's text and background colours
// and lets the control draw; a row without a user keeps the defaults.
LRESULT PlayerListView::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const size_t row = static_cast<size_t>(draw->nmcd.dwItemSpec);
      const flow::RoomUser* user = row < rows_.size() ? state_.Find(rows_[row]) : nullptr;
      if (!user) return CDRF_DODEFAULT;
      const flow::RowColours colours = flow::ColoursOf(*user);
      draw->clrText = colours.text;
      draw->clrTextBk = colours.background;
      return CDRF_DODEFAULT;
    }
    default:
      return CDRF_DODEFAULT;
  }
}

}  // namespace ui
