/*
 * Runs the modal item bag window on top of ModalDialog, which drives OnInit and Handle. Each
 * dialog owns a ServiceDialogPort bound to its window and an ItemBagFlow that works through the
 * host and that port; the flow calls Fill back whenever the bag changes. OnInit attaches the
 * flow's service to the host and starts a one-second tick timer, and WM_DESTROY undoes both and
 * clears the caller's opened handle. The list view shows one row per bag entry with a 32 x 32
 * picture cached per name, and the selected row's item id drives the use button and the line OnUse
 * sends.
 */
#include "ItemBagDialog.h"  // first: it brings winsock2.h before windows.h

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "LobbyApp.h"
#include "ModalDialog.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

constexpr int kPictureSize = 32;

class ItemBagDialog : private ModalDialog<ItemBagDialog> {
  friend class ModalDialog<ItemBagDialog>;

 public:
  // flow_ is built from port_ and surroundings_, declared before it, so both exist when its
  // constructor runs. The bag is dereferenced here; ShowItemBag returns before construction when
  // it is null.
  ItemBagDialog(ServiceHost& host, ItemBagSurroundings surroundings, HWND* opened)
      : host_(host),
        port_(host),
        surroundings_(std::move(surroundings)),
        flow_({host, port_}, *surroundings_.app.Bag(), surroundings_.account, [this] { Fill(); }),
        opened_(opened) {}
  ItemBagDialog(const ItemBagDialog&) = delete;
  ItemBagDialog& operator=(const ItemBagDialog&) = delete;
  // The dialog object outlives RunModal, so the image list is destroyed only after the list view
  // using it is gone.
  ~ItemBagDialog() {
    if (images_) ImageList_Destroy(images_);
  }

  void Run(HWND owner) {
    RunModal(IDD_ITEM_BAG, owner);
  }

 private:
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The flow's service sees every message first; only what it does not take reaches the switch.
    if (HandleServiceMessage(flow_.Service(), message)) return TRUE;
    switch (message) {
      case kItemBagRefresh:
        Fill();
        return TRUE;
      case WM_TIMER:
        if (wParam == kServiceTickTimer) flow_.Service().OnTick();
        return TRUE;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Returning FALSE leaves the notification to the default handling after the selection is
        // re-read.
        if (header->idFrom == IDC_BAG_LIST && header->code == LVN_ITEMCHANGED) OnSelection();
        return FALSE;
      }
      case WM_DESTROY:
        // Teardown reverses OnInit: stop the tick, tell the service, drop the wait box, detach
        // from the host, clear the caller's handle, and forget the window so a later Fill from the
        // flow returns at once.
        KillTimer(port_.Dialog(), kServiceTickTimer);
        flow_.Service().OnDialogDestroyed();
        host_.WaitBox().Destroy();
        host_.Detach(&flow_.Service());
        if (opened_) *opened_ = nullptr;
        port_.SetDialog(nullptr);
        return FALSE;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDC_BAG_USE:
            OnUse();
            return TRUE;
          case IDC_BAG_REFRESH:
            flow_.Refresh();
            return TRUE;
          case IDCANCEL:
            EndDialog(port_.Dialog(), IDCANCEL);
            return TRUE;
          default:
            return FALSE;
        }
      default:
        return FALSE;
    }
  }

  // The port gets the window first, because List, the timer and the flow all go through
  // port_.Dialog().
  void OnInit(HWND dialog) {
    port_.SetDialog(dialog);
    SetSmallIcon(dialog);
    HWND list = List();
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    InsertListColumn(list, 0, "虚拟物品名称", 100);
    InsertListColumn(list, 1, "数量", 60);
    InsertListColumn(list, 2, "说明", 256);
    images_ = ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR24 | ILC_MASK, 16, 8);
    if (images_) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
    if (opened_) *opened_ = port_.Dialog();
    host_.Attach(&flow_.Service());
    SetTimer(port_.Dialog(), kServiceTickTimer, 1000, nullptr);
    // Open runs only once the service is attached and the tick timer is running.
    flow_.Open();
    // The use button starts disabled; OnSelection enables it once a row with an item id is
    // selected.
    EnableWindow(GetDlgItem(port_.Dialog(), IDC_BAG_USE), FALSE);
  }

  HWND List() const { return GetDlgItem(port_.Dialog(), IDC_BAG_LIST); }

  // The image of an archive picture in the list's image list, or I_IMAGENONE when the
  // archive lacks it or it is not a 32 x 32 picture.
  int ImageOf(const std::string& picture) {
    // Results, including I_IMAGENONE, are cached per name, so a missing or wrongly sized picture
    // is tried only once.
    if (picture.empty() || !images_) return I_IMAGENONE;
    const auto known = imageIndex_.find(picture);
    if (known != imageIndex_.end()) return known->second;
    int index = I_IMAGENONE;
    LobbyApp& app = surroundings_.app;
    if (app.LoadArchivePicture(picture, true)) {
      HBITMAP bitmap = app.Picture(picture) ? app.Picture(picture)->GetBitmap() : nullptr;
      BITMAP info = {};
      if (bitmap && GetObjectW(bitmap, sizeof info, &info) && info.bmWidth == kPictureSize &&
          info.bmHeight == kPictureSize) {
        // The image list blackens the key colour in the bitmap it is given: a copy.
        if (HBITMAP copy = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
          // Magenta is the mask colour, the same key the archive's keyed pictures use.
          index = ImageList_AddMasked(images_, copy, RGB(255, 0, 255));
          DeleteObject(copy);
        }
      }
    }
    // ImageList_AddMasked gives -1 on failure, which becomes I_IMAGENONE.
    if (index < 0) index = I_IMAGENONE;
    imageIndex_[picture] = index;
    return index;
  }

  // Every entry of the bag, in order: its picture and name, its count, its description;
  // the row's data is the item id.
  void Fill() {
    // The flow may call back after WM_DESTROY has cleared the port's window; then there is no list
    // to fill.
    if (!port_.Dialog()) return;
    HWND list = List();
    // The selected item stays selected while the bag still holds it (after a use).
    const int32_t keep = selectedItem_;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Deleting and re-selecting rows raise LVN_ITEMCHANGED, whose OnSelection overwrites
    // selectedItem_; keep holds the id across that.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const std::vector<services::ItemBagRow> rows = services::ItemBagRows(*surroundings_.app.Bag());
    for (size_t r = 0; r < rows.size(); ++r) {
      const services::ItemBagRow& row = rows[r];
      std::wstring name = Wide(row.name);
      LVITEMW item = {};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
      item.iItem = static_cast<int>(r);
      item.pszText = name.data();
      item.lParam = row.itemId;
      item.iImage = ImageOf(row.picture);
      // The index the list view returns is the row's actual position, used for its subitems and
      // state.
      const auto at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
      const std::string texts[] = {row.count, row.description};
      for (int c = 0; c < 2; ++c) {
        std::wstring text = Wide(texts[c]);
        LVITEMW sub = {};
        sub.iSubItem = c + 1;
        sub.pszText = text.data();
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
      }
      // Item id 0 means nothing was selected, so it never restores a row.
      if (keep != 0 && row.itemId == keep) {
        LVITEMW state = {};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&state));
      }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    // Re-reads the selection so selectedItem_ and the button match the rebuilt list; an item that
    // left the bag leaves the button disabled.
    OnSelection();
  }

  // "使用" is enabled with a row selected, whose item id is remembered.
  void OnSelection() {
    HWND list = List();
    // Starting from -1 searches from the first row; -1 comes back when no row is selected.
    const auto selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    selectedItem_ = 0;
    if (selected >= 0) {
      LVITEMW item = {};
      item.mask = LVIF_PARAM;
      item.iItem = selected;
      if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        selectedItem_ = static_cast<int32_t>(item.lParam);
      }
    }
    EnableWindow(GetDlgItem(port_.Dialog(), IDC_BAG_USE), selectedItem_ != 0);
  }

  // The item's line goes to the room's chat; the count changes when the server's echo
  // comes back (the room chat takes the piece out and sends kItemBagRefresh).
  void OnUse() {
    const std::optional<std::string> text = flow_.UseText(selectedItem_);
    // Without a text nothing is logged or sent.
    if (!text) return;
    surroundings_.app.LogLine(*text);
    // A missing callback and a refused send are both logged the same way, as kind 1.
    if (!surroundings_.sayInRoom || !surroundings_.sayInRoom(*text)) {
      surroundings_.app.LogLine("item use not sent: not in a room", 1);
    }
  }

  ServiceHost& host_;
  ServiceDialogPort port_;
  ItemBagSurroundings surroundings_;
  services::ItemBagFlow flow_;
  HWND* opened_;
  HIMAGELIST images_ = nullptr;
  std::map<std::string, int> imageIndex_;
  int32_t selectedItem_ = 0;
};

}  // namespace

void ShowItemBag(HWND owner, ServiceHost& host, ItemBagSurroundings surroundings, HWND* opened) {
  // Before LobbyApp::Load there is no bag, and the dialog is not shown at all.
  if (!surroundings.app.Bag()) return;
  ItemBagDialog dialog(host, std::move(surroundings), opened);
  dialog.Run(owner);
}

}  // namespace ui
