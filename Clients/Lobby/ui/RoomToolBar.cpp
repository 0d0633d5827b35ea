/*
 * Builds the room window's tool bar as a common-control tool bar, puts the three images from one
 * bitmap strip into an image list it owns, and adds one list-style button per entry of kButtons.
 * The setters then enable or disable a button by its command id. Create must run first: each
 * member checks bar_ and does nothing while it is null.
 */
#include "RoomToolBar.h"

#include <string>

#include "Guards.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

constexpr int kImageSize = 16;

// In the order of the images in bitmap 361.
const struct {
  // The WM_COMMAND id the button sends to the parent.
  int command;
  // The string resource with the button's caption.
  UINT text;
} kButtons[] = {
    {ID_ROOM_RANKINGS, IDS_ROOM_RANKINGS},
    {ID_ROOM_AUTOMATCH, IDS_ROOM_AUTOMATCH},
    {ID_ROOM_REPLAY, IDS_ROOM_REPLAY},
};

}  // namespace

RoomToolBar::~RoomToolBar() {
  // The bar may outlive this object inside its parent; it must not keep a freed list.
  if (bar_ && IsWindow(bar_)) SendMessageW(bar_, TB_SETIMAGELIST, 0, 0);
  if (images_) ImageList_Destroy(images_);
}

bool RoomToolBar::Create(HWND parent) {
  ControlArgs args;
  args.className = TOOLBARCLASSNAMEW;
  args.style = TBSTYLE_LIST | TBSTYLE_FLAT | CCS_TOP | CCS_NODIVIDER;
  args.id = IDC_ROOM_TOOLBAR;
  bar_ = CreateControl(parent, args);
  if (!bar_) return false;
  // Must be sent before TB_ADDBUTTONSW so the control reads the TBBUTTON array with the right
  // size.
  SendMessageW(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);

  // Bitmap 361: three 16-pixel images on magenta.
  images_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24 | ILC_MASK, 3, 0);
  Bitmap strip(static_cast<HBITMAP>(
      LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDB_ROOM_TOOLBAR), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // If either the image list or the bitmap fails, the bar is still built, only without images, and
  // Create still returns true.
  if (images_ && strip) ImageList_AddMasked(images_, strip.Get(), RGB(255, 0, 255));
  SendMessageW(bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));

  // The captions live outside the loop because iString points into them, and they must stay valid
  // until TB_ADDBUTTONSW returns.
  std::wstring texts[3];
  TBBUTTON buttons[3] = {};
  for (int i = 0; i < 3; ++i) {
    texts[i] = Wide(LoadText(ProgramInstance(), kButtons[i].text));
    // Button i takes image i of the strip, so kButtons must keep the strip's order.
    buttons[i].iBitmap = i;
    buttons[i].idCommand = kButtons[i].command;
    // Only the rankings button starts enabled; state 0 leaves the other two disabled until the
    // room calls SetAutoMatchEnabled or SetReplayEnabled.
    buttons[i].fsState = kButtons[i].command == ID_ROOM_RANKINGS ? TBSTATE_ENABLED : 0;
    buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    buttons[i].iString = reinterpret_cast<INT_PTR>(texts[i].c_str());
  }
  SendMessageW(bar_, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
  SendMessageW(bar_, TB_AUTOSIZE, 0, 0);
  return true;
}

int RoomToolBar::Height() const {
  if (!bar_) return 0;
  RECT r = {};
  // The outer window rectangle, so the height includes the bar's border.
  GetWindowRect(bar_, &r);
  return ui::Height(r);
}

void RoomToolBar::SetAutoMatchEnabled(bool enabled) {
  if (bar_) SendMessageW(bar_, TB_ENABLEBUTTON, ID_ROOM_AUTOMATCH, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

void RoomToolBar::SetReplayEnabled(bool enabled) {
  if (bar_) SendMessageW(bar_, TB_ENABLEBUTTON, ID_ROOM_REPLAY, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

}  // namespace ui
