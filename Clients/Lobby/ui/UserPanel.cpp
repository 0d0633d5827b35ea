/*
 * Paints the two pictures of the user panel. UserCard fills its client white and lets the painter
 * set by SetPainter draw the card. When there is no painter, or it returns false, the card shows
 * the bitmap loaded in Create. The edge is framed last. Refresh only invalidates, so the drawing
 * happens in the next WM_PAINT. LinkPicture loads a BMP file in Show and paints it centred, shrunk
 * only when it does not fit. It turns the hand cursor and left clicks into opening its link when
 * that is a web address.
 */
#include "UserPanel.h"

#include <algorithm>
#include <utility>

#include "FrameRules.h"
#include "Shell.h"
#include "Text.h"
#include "resource.h"

namespace ui {

// ---------------------------------------------------------------- user card

bool UserCard::Create(HWND parent, int id) {
  // Loaded before the window exists, so the first WM_PAINT already has it; when loading fails, a
  // card without a painter shows only white and its edge.
  beforeLogin_.Reset(static_cast<HBITMAP>(
      LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDB_USER_CARD), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  CreateArgs args;
  args.className = kUserCardClass;
  args.style = WS_CHILD | WS_VISIBLE;
  args.parent = parent;
  args.id = id;
  return CreateFrom(args);
}

void UserCard::SetPainter(UserCardPainter painter) {
  painter_ = std::move(painter);
  Refresh();
}

void UserCard::Refresh() {
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, TRUE);
}

LRESULT UserCard::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // OnPaint fills the whole client, so erasing here would only add a flash of background.
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return Window::Handle(message, wParam, lParam);
  }
}

void UserCard::OnPaint() {
  // Off screen first: painters draw in several steps.
  BufferedPaint paint(Hwnd());
  const RECT& client = paint.Client();
  HDC dc = paint.Dc();
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const bool drawn = painter_ && painter_(dc, client);
  if (!drawn && beforeLogin_) {
    // The picture of before login in the head picture's place, framed as it is.
    MemoryDc picture(dc);
    Selected selected(picture.Dc(), beforeLogin_.Get());
    BitBlt(dc, 1, 1, 74, 74, picture.Dc(), 0, 0, SRCCOPY);
    Brush grey(CreateSolidBrush(RGB(192, 192, 192)));
    RECT frame = {1, 1, 76, 76};
    FrameRect(dc, &frame, grey.Get());
  }
  // The card's edge.
  Brush edge(CreateSolidBrush(RGB(0xA0, 0xB4, 0xCC)));
  FrameRect(dc, &client, edge.Get());
}

// ---------------------------------------------------------------- link picture

bool LinkPicture::Create(HWND parent, int id) {
  CreateArgs args;
  args.className = kPictureClass;
  args.style = WS_CHILD | WS_VISIBLE;
  args.parent = parent;
  args.id = id;
  return CreateFrom(args);
}

bool LinkPicture::Show(const std::string& picturePath, const std::string& link) {
  picture_.Reset();
  link_.clear();
  if (!picturePath.empty()) {
    picture_.Reset(static_cast<HBITMAP>(
        LoadImageW(nullptr, WidePath(picturePath).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
    // The link is kept only with a loaded picture: a failed load leaves neither the hand cursor
    // nor the click.
    if (picture_) link_ = link;
  }
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, TRUE);
  // True for a loaded picture and for an empty path, where nothing was asked for; false only when
  // a file was named but could not be read.
  return HasPicture() || picturePath.empty();
}

SIZE LinkPicture::PictureSize() const {
  BITMAP info = {};
  if (picture_) GetObjectW(picture_.Get(), sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

LRESULT LinkPicture::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && IsWebAddress(link_)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONUP:
      if (IsWebAddress(link_)) OpenInBrowser(Hwnd(), link_);
      return 0;
    default:
      break;
  }
  return Window::Handle(message, wParam, lParam);
}

void LinkPicture::OnPaint() {
  PaintScope paint(Hwnd());
  HDC dc = paint.Dc();
  const RECT client = ClientRect(Hwnd());
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (!picture_) return;
  // At its own size, centred; scaled down only when it does not fit.
  const SIZE size = PictureSize();
  int w = size.cx, h = size.cy;
  // Example: a 400x100 picture in a 200x100 client gives scale min(0.5, 1.0) = 0.5, so it is drawn
  // 200x50 at (0, 25); a 100x50 picture stays 100x50, centred.
  if (w > Width(client) || h > Height(client)) {
    const double scale = std::min(static_cast<double>(Width(client)) / w, static_cast<double>(Height(client)) / h);
    w = static_cast<int>(w * scale);
    h = static_cast<int>(h * scale);
  }
  MemoryDc memory(dc);
  Selected selected(memory.Dc(), picture_.Get());
  // HALFTONE keeps a shrunk picture smooth; at its own size StretchBlt copies it pixel for pixel.
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, (Width(client) - w) / 2, (Height(client) - h) / 2, w, h, memory.Dc(), 0, 0, size.cx, size.cy,
             SRCCOPY);
}

}  // namespace ui
