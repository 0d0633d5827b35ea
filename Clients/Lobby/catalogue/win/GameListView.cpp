/*
 * Puts the game list on a Win32 tree control. GameListModel decides the items, texts, images and
 * actions, and calls back into this view through the TreePort methods; these do nothing until
 * Create has made the control, and nothing again once it is destroyed. Create builds both
 * magenta-keyed image lists and the subclassed control, then lets the model insert its root.
 * RebuildInstalledGames probes each catalogue game's program, keeps the icons in icons_, writes
 * the small ones into the image list and hands the records to the model. The subclass procedure
 * turns double-clicks and context menus into model queries, and Perform carries out the ListAction
 * that comes back, through the host or by starting a replay.
 */
#include "GameListView.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace catalogue::win {

namespace {

// The mask colour for both image lists: pixels of exactly this colour become transparent.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// Pixels per tree row, set in Create.
constexpr int kItemHeight = 20;
// Used by both SetWindowSubclass and RemoveWindowSubclass, so the two calls match the same
// subclass.
constexpr UINT_PTR kSubclassId = 1;

// TreeItem carries the HTREEITEM as an integer. Zero means no item: InsertItem returns 0 without a
// control, and a zero parent means the root.
HTREEITEM ToHandle(TreeItem item) { return reinterpret_cast<HTREEITEM>(item); }
TreeItem ToItem(HTREEITEM handle) { return reinterpret_cast<TreeItem>(handle); }

// Little-endian reads of BMP header fields, safe on any alignment.
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// An image list of cx x cy images cut from a copy of the bitmap (ImageList_AddMasked may
// change the bitmap it is given), with at least `fixed` images; blank ones without a bitmap.
HIMAGELIST MakeImageList(HBITMAP bitmap, int cx, int cy, int fixed) {
  // Starts with room for `fixed` images and grows 8 at a time.
  HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, fixed, 8);
  if (!list) return nullptr;
  if (bitmap) {
    // AddMasked works on the copy, so the caller's bitmap is never touched. The copy is always
    // freed, and a failed copy leaves the list to be padded with blanks.
    if (HBITMAP copy = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
      ImageList_AddMasked(list, copy, kMagenta);
      DeleteObject(copy);
    }
  }
  // Pads with blank images so the fixed indices stay valid when the bitmap is null or has too few
  // cells. For example, an 8-cell 128 x 16 bitmap gives 8 images; a null one gives `fixed` blanks.
  if (ImageList_GetImageCount(list) < fixed) ImageList_SetImageCount(list, static_cast<UINT>(fixed));
  return list;
}

}  // namespace

HBITMAP BitmapFromBmpFile(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  constexpr size_t kFileHeader = 14;
  // At least the 14-byte file header and a 40-byte info header must be present.
  if (!p || size < kFileHeader + sizeof(BITMAPINFOHEADER) || p[0] != 'B' || p[1] != 'M') return nullptr;
  const uint32_t bitsOffset = U32(p + 10);
  const uint32_t headerSize = U32(p + 14);
  // A smaller header lacks the fields read below, and a larger one than the bytes hold would be
  // read past the end.
  if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size - kFileHeader) return nullptr;
  const auto width = static_cast<int32_t>(U32(p + 18));
  const auto height = static_cast<int32_t>(U32(p + 22));
  const uint16_t planes = U16(p + 26);
  const uint16_t bits = U16(p + 28);
  const uint32_t compression = U32(p + 30);
  const uint32_t coloursUsed = U32(p + 46);
  // A negative height means top-down rows. The limits keep the stride and pixel size calculations
  // far from overflow.
  if (width <= 0 || width > 32768 || height == 0 || height < -32768 || height > 32768 || planes != 1) return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  const bool bitfields = compression == BI_BITFIELDS && (bits == 16 || bits == 32);
  if (compression != BI_RGB && !bitfields) return nullptr;
  uint64_t colours = coloursUsed;
  // A palette bitmap with colours-used 0 has the full 2^bits table: 256 entries at 8 bits, 2 at 1
  // bit.
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  if (colours > 256) return nullptr;
  // With BI_BITFIELDS and a 40-byte header, three 4-byte colour masks follow the header, so they
  // are copied too.
  const uint64_t infoSize = headerSize + colours * 4 + (bitfields && headerSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
  if (infoSize > size - kFileHeader) return nullptr;
  // Rows are padded to 32 bits. For example, width 32 at 24 bits gives (768 + 31) / 32 * 4 = 96
  // bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t pixelBytes = stride * static_cast<uint64_t>(height < 0 ? -height : height);
  // The check is written as a subtraction so that offset plus size cannot overflow. A file one
  // byte short of its pixels fails here.
  if (bitsOffset > size || pixelBytes > size - bitsOffset) return nullptr;

  // The header and colour table, aligned for GDI.
  std::vector<uint32_t> info((infoSize + 3) / 4);
  // Copied into a vector of 32-bit words so the BITMAPINFO handed to GDI is DWORD-aligned,
  // whatever the alignment of the caller's bytes.
  std::memcpy(info.data(), p + kFileHeader, infoSize);
  void* pixels = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // Without a pixel pointer the bits cannot be filled in, so a half-made bitmap is deleted rather
  // than returned.
  if (!bitmap || !pixels) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  // Only pixelBytes are copied, which the check above keeps inside the given bytes.
  std::memcpy(pixels, p + bitsOffset, pixelBytes);
  GdiFlush();
  return bitmap;
}

// The caller owns the returned menu and must destroy it. Null when no menu can be created.
HMENU BuildPopupMenu(const std::vector<MenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const MenuEntry& e : entries) {
    UINT flags = MF_STRING;
    // Grayed and disabled stay distinct flags, so each entry's state shows up exactly as given.
    switch (e.state) {
      case MenuState::kEnabled: flags |= MF_ENABLED; break;
      case MenuState::kGrayed: flags |= MF_GRAYED; break;
      case MenuState::kDisabled: flags |= MF_DISABLED; break;
    }
    AppendMenuW(menu, flags, e.command, Wide(e.text).c_str());
  }
  return menu;
}

// The model gets this view as its TreePort. It is declared after catalogue_ and host_, so those
// references are set before it is built.
GameListView::GameListView(const GameCatalogue& catalogue, OnlineCounts& counts, const RoomDirectory& rooms,
                           GameListHost& host)
    : catalogue_(catalogue), host_(host), model_(catalogue, counts, rooms, *this) {}

GameListView::~GameListView() {
  if (tree_) {
    // The subclass is removed first, so destroying the control sends no messages back into a view
    // being destroyed. When the parent already destroyed the control, WM_NCDESTROY has cleared
    // tree_ and this block is skipped.
    RemoveWindowSubclass(tree_, TreeProc, kSubclassId);
    DestroyWindow(tree_);
    tree_ = nullptr;
  }
  if (images_) ImageList_Destroy(images_);
  if (states_) ImageList_Destroy(states_);
}

bool GameListView::Create(HWND parent, const RECT& rect, int controlId, HBITMAP gameList, HBITMAP gameListState,
                          const Settings& settings) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // The settings are stored before anything that reads them: the model's web base here, and the
  // program folder in later probes.
  settings_ = settings;
  model_.SetWebBase(settings.webBase);

  images_ = MakeImageList(gameList, 16, 16, kFixedImages);
  states_ = MakeImageList(gameListState, 8, 16, 3);
  // On false the lists made so far are kept, and the destructor frees them.
  if (!images_ || !states_) return false;

  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_HASBUTTONS | TVS_HASLINES |
                      TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_INFOTIP;
  // The window text is the control's name.
  tree_ = CreateWindowExW(0, WC_TREEVIEWW, L"GameList", style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                          GetModuleHandleW(nullptr), nullptr);
  if (!tree_) return false;
  // The view's address goes in as reference data; TreeProc turns it back into the view for every
  // message.
  SetWindowSubclass(tree_, TreeProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
  SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(states_));
  SendMessageW(tree_, TVM_SETITEMHEIGHT, kItemHeight, 0);

  // The root text carries this program's own version.
  wchar_t self[MAX_PATH] = {};
  FileVersion own;
  // When the path or the version cannot be read, the root shows a default-constructed FileVersion.
  if (GetModuleFileNameW(nullptr, self, MAX_PATH)) ReadFileVersion(self, own);
  model_.SetLobbyVersion(own);
  // Must come last: the model inserts the root through InsertItem, which needs tree_.
  model_.Initialize();
  return true;
}

// ---------------------------------------------------------------- installed games

void GameListView::PutIcon(uint16_t gameId, HICON smallIcon) {
  // Game id 0 and a missing icon leave the list unchanged.
  if (!images_ || gameId == 0 || !smallIcon) return;
  const int slot = GameImage(gameId);
  // Grows the list when a game's slot lies beyond the current count, for example an id above the
  // largest id seen at the last rebuild.
  if (slot >= ImageList_GetImageCount(images_)) ImageList_SetImageCount(images_, static_cast<UINT>(slot + 1));
  ImageList_ReplaceIcon(images_, slot, smallIcon);
}

void GameListView::RebuildInstalledGames() {
  // Icons of games no longer installed, or no longer in the catalogue, are dropped.
  icons_.clear();
  std::map<uint16_t, InstalledGame> records;
  for (const auto& [id, game] : catalogue_.Games()) {
    InstalledGame record;
    record.id = id;
    record.name = game.name;
    IconPair icons;
    uint32_t version = 0;
    // A game counts as installed only when the probe succeeds. Otherwise its record keeps
    // installed false and version 0, and it gets no icons.
    if (ProbeInstalledGame(settings_.programDir, game.inter, icons, version)) {
      record.installed = true;
      record.version = version;
      icons_[id] = std::move(icons);
    }
    records[id] = std::move(record);
  }
  if (images_) {
    // Resets the list to the fixed images plus one slot per id up to the largest. With 8 fixed
    // images and ids up to 5, that is 13. Each slot is then refilled from icons_, leaving
    // uninstalled slots blank.
    ImageList_SetImageCount(images_, static_cast<UINT>(kFixedImages + catalogue_.LargestGameId()));
    for (const auto& [id, icons] : icons_) PutIcon(id, icons.Small());
  }
  // Handed over last, so by the time the model reads the records the icons are already in place.
  model_.SetInstalledGames(std::move(records));
}

void GameListView::OnInstallNotify() {
  // A copy, because SetInstalled changes the model's map while this loop runs.
  const std::map<uint16_t, InstalledGame> records = model_.InstalledGames();
  for (const auto& [id, record] : records) {
    const GameEntry* game = catalogue_.FindGame(id);
    if (!game) continue;
    IconPair icons;
    uint32_t version = 0;
    // Games still not found keep their record and item unchanged; nothing here marks a game as
    // uninstalled.
    if (!ProbeInstalledGame(settings_.programDir, game->inter, icons, version)) continue;
    PutIcon(id, icons.Small());
    icons_[id] = std::move(icons);
    // The record is updated before RefreshGame, so the refreshed item shows the new version and
    // icon.
    model_.SetInstalled(id, version);
    model_.RefreshGame(id);
  }
}

HICON GameListView::LargeIcon(uint16_t gameId) const {
  const auto it = icons_.find(gameId);
  // Null for any game without icons in icons_, which holds only games found installed.
  return it == icons_.end() ? nullptr : it->second.Large();
}

HICON GameListView::SmallIcon(uint16_t gameId) const {
  const auto it = icons_.find(gameId);
  return it == icons_.end() ? nullptr : it->second.Small();
}

// ---------------------------------------------------------------- actions

void GameListView::Perform(const ListAction& action) {
  switch (action.kind) {
    case ListAction::Kind::kNone:
      break;
    case ListAction::Kind::kRequestRoom:
      host_.RequestRoom(action.serverId, action.gameId, action.roomNumber);
      break;
    case ListAction::Kind::kBrowseRooms:
      host_.BrowseRooms(action.serverId, action.gameId);
      break;
    case ListAction::Kind::kStartUpdater:
      host_.StartUpdater(action.text, action.quitLobby);
      break;
    case ListAction::Kind::kOpenWebAddress:
      // Only addresses accepted by IsWebAddress reach the host.
      if (IsWebAddress(action.text)) host_.OpenWebAddress(action.text);
      break;
    case ListAction::Kind::kStartReplay:
      StartReplay(action.gameId, action.text);
      break;
  }
}

// The game's program, with the command line as given (no program name in front of it)
// and the program's folder as working directory.
void GameListView::StartReplay(uint16_t gameId, const std::string& commandLine) {
  const GameEntry* game = catalogue_.FindGame(gameId);
  if (!game) return;
  const std::wstring program = GameProgramPath(settings_.programDir, game->inter);
  const std::wstring folder = GameFolder(settings_.programDir, game->inter);
  // An empty program path means no usable inter, and nothing is started.
  if (program.empty()) return;
  std::wstring line = Wide(commandLine);
  // CreateProcessW may write to its command line, so it gets a zero-terminated copy it is allowed
  // to change.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The program is named separately, so the game sees exactly the given command line. The working
  // directory is its own folder.
  if (CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                     &process)) {
    // Not waited on: both handles are closed at once and the game runs on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

LRESULT CALLBACK GameListView::TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR self) {
  auto* view = reinterpret_cast<GameListView*>(self);
  switch (message) {
    case WM_LBUTTONDBLCLK: {
      // The control handles the double-click first, so its own selection and expansion happen
      // before the model's action.
      const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
      view->OnDoubleClick(lParam);
      return result;
    }
    case WM_CONTEXTMENU:
      // Handled here rather than passed on, so the default handling does not send it on to the
      // parent.
      view->OnContextMenu(lParam);
      return 0;
    case WM_NCDESTROY:
      // The last message the control gets. Clearing tree_ turns every later TreePort call and the
      // destructor's cleanup into no-ops.
      RemoveWindowSubclass(hwnd, TreeProc, id);
      view->tree_ = nullptr;
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

void GameListView::OnDoubleClick(LPARAM lParam) {
  if (!tree_) return;
  TVHITTESTINFO hit = {};
  // A double-click's position comes in client coordinates, as the hit test needs.
  hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const HTREEITEM item = TreeView_HitTest(tree_, &hit);
  // Only hits on an item's icon, label or state image count; clicks on buttons, indentation or
  // empty space do nothing.
  if (item && (hit.flags & TVHT_ONITEM)) Perform(model_.DoubleClick(ToItem(item)));
}

// At the mouse position, or for a keyboard request (-1, -1) below the selected item when
// it is in view. The item is selected; the menu's command goes to the model.
void GameListView::OnContextMenu(LPARAM lParam) {
  POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HTREEITEM item = nullptr;
  // Shift+F10 and the menu key send (-1, -1). The menu then opens at the bottom-left of the
  // selected label, and only while that label is at least partly visible.
  if (at.x == -1 && at.y == -1) {
    item = TreeView_GetSelection(tree_);
    RECT itemRect = {}, client = {}, visible = {};
    if (!item || !TreeView_GetItemRect(tree_, item, &itemRect, TRUE)) return;
    GetClientRect(tree_, &client);
    if (!IntersectRect(&visible, &itemRect, &client)) return;
    at = {itemRect.left, itemRect.bottom};
    ClientToScreen(tree_, &at);
  } else {
    TVHITTESTINFO hit = {};
    hit.pt = at;
    // Mouse requests come in screen coordinates, but the hit test needs client ones. The original
    // screen point is kept for the menu.
    ScreenToClient(tree_, &hit.pt);
    item = TreeView_HitTest(tree_, &hit);
    if (!item || !(hit.flags & TVHT_ONITEM)) return;
  }
  // The item is selected first, so the user sees which item the menu belongs to.
  TreeView_SelectItem(tree_, item);
  const std::vector<MenuEntry> entries = model_.OpenMenu(ToItem(item));
  // An item with no entries opens no menu.
  if (entries.empty()) return;
  HMENU menu = BuildPopupMenu(entries);
  if (!menu) return;
  const auto command = static_cast<uint32_t>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y, 0, tree_, nullptr));
  DestroyMenu(menu);
  // The menu is destroyed before the command is carried out, and MenuCommand applies the command
  // to the item just passed to OpenMenu.
  Perform(model_.MenuCommand(command));
}

// ---------------------------------------------------------------- TreePort

TreeItem GameListView::InsertItem(TreeItem parent, const std::string& text, int image, std::intptr_t data) {
  if (!tree_) return 0;
  // The wide text must stay alive until the send returns, since the control copies it then.
  std::wstring wide = Wide(text);
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent ? ToHandle(parent) : TVI_ROOT;
  // TVI_LAST keeps items in the order the model inserts them.
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  insert.item.pszText = wide.data();
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  // The model's data goes in as the item's lParam.
  insert.item.lParam = data;
  return ToItem(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
}

void GameListView::SetText(TreeItem item, const std::string& text) {
  if (!tree_) return;
  std::wstring wide = Wide(text);
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = ToHandle(item);
  tv.pszText = wide.data();
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

void GameListView::SetImage(TreeItem item, int image) {
  if (!tree_) return;
  TVITEMW tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = ToHandle(item);
  tv.iImage = image;
  tv.iSelectedImage = image;
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

void GameListView::SetStateImage(TreeItem item, int state) {
  if (!tree_) return;
  TVITEMW tv = {};
  tv.mask = TVIF_STATE;
  tv.hItem = ToHandle(item);
  tv.stateMask = TVIS_STATEIMAGEMASK;
  // The index goes into bits 12 to 15 of the state; 0 removes the state image.
  tv.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(state));
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

void GameListView::SetBold(TreeItem item, bool bold) {
  if (!tree_) return;
  TVITEMW tv = {};
  tv.mask = TVIF_STATE;
  tv.hItem = ToHandle(item);
  tv.stateMask = TVIS_BOLD;
  tv.state = bold ? TVIS_BOLD : 0;
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

void GameListView::DeleteItem(TreeItem item) {
  if (tree_) SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(ToHandle(item)));
}

void GameListView::DeleteAll() {
  // TVI_ROOT deletes every item in the control.
  if (tree_) SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void GameListView::Expand(TreeItem item) {
  if (tree_) SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(ToHandle(item)));
}

void GameListView::Select(TreeItem item) {
  // TVGN_CARET makes the item the selection and scrolls it into view.
  if (tree_) SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ToHandle(item)));
}

}  // namespace catalogue::win
