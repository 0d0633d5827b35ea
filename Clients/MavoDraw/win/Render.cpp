// IGDIRender: the back buffer of one window and the copies into it.
#include "../core/DrawRules.h"
#include "GdiGuards.h"
#include "Objects.h"

namespace mavodraw {

namespace {

constexpr COLORREF kAttachBrush = 0x00FF0000;  // blue

// False for a null surface or when GetInfo reports failure, so callers test both in one step.
bool InfoOf(IGDISurface* picture, GDISurfaceInfo* info) { return picture && picture->GetInfo(info) != 0; }

}  // namespace

// Any previous window is released first, so Attach can move the renderer to another window; on a
// partial failure everything made so far is freed and the renderer stays detached.
int CGDIRender::Attach(HWND window) {
  Detach();
  if (!window) return 0;
  RECT client;
  if (!GetClientRect(window, &client)) return 0;
  HDC windowDc = GetDC(window);
  if (!windowDc) return 0;
  back_ = CreateCompatibleDC(windowDc);
  backBitmap_ = CreateCompatibleBitmap(windowDc, client.right - client.left, client.bottom - client.top);
  source_ = CreateCompatibleDC(windowDc);
  brush_ = CreateSolidBrush(kAttachBrush);
  ReleaseDC(window, windowDc);
  if (!back_ || !backBitmap_ || !source_ || !brush_) {
    Detach();
    return 0;
  }
  window_ = window;
  client_ = client;
  // The back bitmap goes in first, then the default GUI font and the blue brush, so Clear's
  // PATCOPY fills the new buffer with that brush.
  displaced_ = SelectObject(back_, backBitmap_);
  SelectObject(back_, GetStockObject(DEFAULT_GUI_FONT));
  SelectObject(back_, brush_);
  Clear();
  return 1;
}

// Callable at any time, including twice or before Attach, because each handle is checked and then
// nulled.
void CGDIRender::Detach() {
  if (back_) {
    if (displaced_) SelectObject(back_, displaced_);
    // The stock brush frees ours for deletion.
    SelectObject(back_, GetStockObject(WHITE_BRUSH));
    DeleteDC(back_);
  }
  if (backBitmap_) DeleteObject(backBitmap_);
  if (source_) DeleteDC(source_);
  if (brush_) DeleteObject(brush_);
  back_ = nullptr;
  backBitmap_ = nullptr;
  displaced_ = nullptr;
  source_ = nullptr;
  brush_ = nullptr;
  window_ = nullptr;
  client_ = RECT{};
}

// Copies the whole back buffer to dc at the client rectangle's origin, which GetClientRect reports
// as 0,0, using the size from Attach or the last Resize.
int CGDIRender::Present(HDC dc) {
  if (!back_ || !dc) return 0;
  return BitBlt(dc, client_.left, client_.top, client_.right - client_.left, client_.bottom - client_.top, back_, 0,
                0, SRCCOPY);
}

// Returns the previously selected object for the caller to put back; with no back buffer nothing
// is selected and null comes back.
HGDIOBJ CGDIRender::Select(HGDIOBJ object) { return back_ ? SelectObject(back_, object) : nullptr; }

void CGDIRender::Clear() {
  if (back_) PatBlt(back_, 0, 0, client_.right - client_.left, client_.bottom - client_.top, PATCOPY);
}

// The new bitmap is selected in before the old one is deleted, since GDI will not delete a bitmap
// still selected into a context; on any failure the old buffer and size stay in place.
int CGDIRender::Resize() {
  if (!back_ || !window_) return 0;
  RECT client;
  if (!GetClientRect(window_, &client)) return 0;
  HDC windowDc = GetDC(window_);
  if (!windowDc) return 0;
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, client.right - client.left, client.bottom - client.top);
  ReleaseDC(window_, windowDc);
  if (!bitmap) return 0;
  SelectObject(back_, bitmap);
  DeleteObject(backBitmap_);
  backBitmap_ = bitmap;
  client_ = client;
  return 1;
}

bool CGDIRender::Copy(int x, int y, int cx, int cy, HBITMAP bitmap, int sx, int sy, DWORD rop) {
  if (!back_ || !bitmap) return false;
  HGDIOBJ old = SelectObject(source_, bitmap);
  // SelectObject fails for a bitmap already selected into another context, and that ends the copy
  // before BitBlt.
  if (!old) return false;
  const bool ok = BitBlt(back_, x, y, cx, cy, source_, sx, sy, rop) != 0;
  SelectObject(source_, old);
  return ok;
}

int CGDIRender::Blt(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy, DWORD rop) {
  GDISurfaceInfo info;
  if (!InfoOf(picture, &info)) return 0;
  DefaultArea(&cx, &cy, info.width, info.height);
  return Copy(x, y, cx, cy, picture->GetBitmap(), sx, sy, rop);
}

// Copies the mask with maskRop, then the picture with pictureRop, both at x, y; PlanMaskedCopies
// derives separate source points and sizes for the two copies from the request and the mask's flag
// and size. A picture without a mask, or a failed mask copy, returns 0 before the picture is
// drawn.
int CGDIRender::Masked(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy, DWORD maskRop,
                       DWORD pictureRop, bool maskSizeForZero) {
  if (!picture || !back_) return 0;
  IGDISurface* mask = picture->GetMask();
  GDISurfaceInfo maskInfo;
  if (!InfoOf(mask, &maskInfo)) return 0;
  if (maskSizeForZero) DefaultArea(&cx, &cy, maskInfo.width, maskInfo.height);
  const MaskedCopies plan = PlanMaskedCopies(cx, cy, sx, sy, mask->GetMaskFlag(), maskInfo.width, maskInfo.height);
  // The colours object lives until the function returns, so it covers both copies.
  winutil::MonoColours colours(back_);
  if (!Copy(x, y, plan.mask.cx, plan.mask.cy, mask->GetBitmap(), plan.mask.sx, plan.mask.sy, maskRop)) return 0;
  return Copy(x, y, plan.picture.cx, plan.picture.cy, picture->GetBitmap(), plan.picture.sx, plan.picture.sy,
              pictureRop);
}

// Mask ORed in, then the picture ANDed, the reverse pairing of BltMask; neither call fills a zero
// size from the mask.
int CGDIRender::BltMaskInverse(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) {
  return Masked(x, y, cx, cy, picture, sx, sy, SRCPAINT, SRCAND, false);
}

// Mask ANDed in first, then the picture ORed over it.
int CGDIRender::BltMask(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) {
  return Masked(x, y, cx, cy, picture, sx, sy, SRCAND, SRCPAINT, false);
}

// Builds a mask from the colour key for the cx by cy area, then draws through it with three
// copies; the temporary context and bitmap are freed on every path once they exist.
int CGDIRender::KeyTransparent(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) {
  GDISurfaceInfo info;
  if (!InfoOf(picture, &info) || !back_) return 0;
  HBITMAP bitmap = picture->GetBitmap();
  if (!bitmap) return 0;
  DefaultArea(&cx, &cy, info.width, info.height);

  // The mask: white where the picture has the key colour, black elsewhere.
  HDC maskDc = CreateCompatibleDC(nullptr);
  // A bitmap compatible with a fresh memory context is monochrome, which the colour-to-mask copy
  // needs.
  HBITMAP maskBitmap = maskDc ? CreateCompatibleBitmap(maskDc, cx, cy) : nullptr;
  if (!maskBitmap) {
    if (maskDc) DeleteDC(maskDc);
    return 0;
  }
  HGDIOBJ oldMask = SelectObject(maskDc, maskBitmap);
  HGDIOBJ oldSource = SelectObject(source_, bitmap);
  // In a colour-to-monochrome BitBlt, source pixels equal to the source context's background
  // colour become white and all others black, so the key colour decides the mask.
  const COLORREF oldBackground = SetBkColor(source_, picture->GetColorKey());
  bool ok = BitBlt(maskDc, 0, 0, cx, cy, source_, sx, sy, SRCCOPY) != 0;
  SetBkColor(source_, oldBackground);

  // Picture XOR, mask AND, picture XOR: under white mask pixels the back buffer comes back
  // unchanged; under black ones it becomes the picture.
  {
    winutil::MonoColours colours(back_);
    ok = ok && BitBlt(back_, x, y, cx, cy, source_, sx, sy, SRCINVERT);
    ok = ok && BitBlt(back_, x, y, cx, cy, maskDc, 0, 0, SRCAND);
    ok = ok && BitBlt(back_, x, y, cx, cy, source_, sx, sy, SRCINVERT);
  }
  // Both contexts get their previous bitmaps back before maskBitmap is deleted.
  SelectObject(source_, oldSource);
  SelectObject(maskDc, oldMask);
  DeleteObject(maskBitmap);
  DeleteDC(maskDc);
  return ok;
}

// A colour key, once set, takes precedence over any mask; otherwise this is BltMask's order with
// the mask's size filling zero sizes.
int CGDIRender::BltTransparent(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) {
  if (!picture) return 0;
  if (picture->HasColorKey()) return KeyTransparent(x, y, cx, cy, picture, sx, sy);
  return Masked(x, y, cx, cy, picture, sx, sy, SRCAND, SRCPAINT, true);
}

// Same choice of key over mask, and the keyed path matches BltTransparent's; the mask path uses
// BltMaskInverse's order.
int CGDIRender::BltTransparentInverse(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) {
  if (!picture) return 0;
  if (picture->HasColorKey()) return KeyTransparent(x, y, cx, cy, picture, sx, sy);
  return Masked(x, y, cx, cy, picture, sx, sy, SRCPAINT, SRCAND, true);
}

}  // namespace mavodraw
