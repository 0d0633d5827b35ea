// MavoCard.dll: DllMain and the five exports. The pictures are the DLL's own bitmap
// resources, numbered as CardRules.h says.
#include "MavoCard.h"

#include "../core/CardRules.h"
#include "GdiGuards.h"

namespace {

HINSTANCE g_module = nullptr;
// Loaded pictures by resource number (all numbers are below 256).
HBITMAP g_pictures[256] = {};
HBRUSH g_blackBrush = nullptr;
// The area saved by mode 14: a 32-bit bottom-up DIB section and its size.
HBITMAP g_saved = nullptr;
int g_savedWidth = 0, g_savedHeight = 0;

// The mask ORed in (the card's inside turns white, the corners keep the background), then
// the picture ANDed over it (its white corners keep the background too).
BOOL DrawMasked(HDC dc, int x, int y, const mavocard::DrawPlan& plan) {
  HBITMAP mask = g_pictures[plan.mask], picture = g_pictures[plan.picture];
  if (!dc || !mask || !picture) return FALSE;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  BOOL ok;
  {
    winutil::MonoColours colours(dc);
    HGDIOBJ old = SelectObject(memory, mask);
    ok = BitBlt(dc, x, y, plan.width, plan.height, memory, 0, 0, SRCPAINT);
    SelectObject(memory, picture);
    ok = BitBlt(dc, x, y, plan.width, plan.height, memory, 0, 0, SRCAND) && ok;
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  return ok;
}

BOOL Fill(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return FALSE;
  RECT r = {x, y, x + width, y + height};
  const BOOL ok = FillRect(dc, &r, brush) != 0;
  DeleteObject(brush);
  return ok;
}

BOOL Save(HDC dc, int x, int y, int width, int height) {
  if (!g_saved || width != g_savedWidth || height != g_savedHeight) {
    if (g_saved) DeleteObject(g_saved);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    g_saved = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    g_savedWidth = g_saved ? width : 0;
    g_savedHeight = g_saved ? height : 0;
    if (!g_saved) return FALSE;
  }
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  HGDIOBJ old = SelectObject(memory, g_saved);
  const BOOL ok = BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  return ok;
}

// Copies the saved area back only when the size asked for is the size saved.
BOOL Restore(HDC dc, int x, int y, int width, int height) {
  if (!g_saved || width != g_savedWidth || height != g_savedHeight) return TRUE;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  HGDIOBJ old = SelectObject(memory, g_saved);
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

MAVOCARD_API BOOL cdtInit(int) {
  cdtTerm();  // a second call starts from nothing rather than leaking the first set
  int ids[128];
  const int count = mavocard::PicturesToLoad(ids, 128);
  for (int i = 0; i < count && i < 128; ++i) {
    if (i == 4) g_blackBrush = CreateSolidBrush(RGB(0, 0, 0));  // after the masks, as loading goes
    g_pictures[ids[i]] = LoadBitmapA(g_module, MAKEINTRESOURCEA(ids[i]));
    if (!g_pictures[ids[i]]) return FALSE;
  }
  return TRUE;
}

MAVOCARD_API void cdtTerm() {
  for (HBITMAP& b : g_pictures) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
  if (g_blackBrush) DeleteObject(g_blackBrush);
  g_blackBrush = nullptr;
  if (g_saved) DeleteObject(g_saved);
  g_saved = nullptr;
  g_savedWidth = g_savedHeight = 0;
}

MAVOCARD_API BOOL cdtGetSize(int* width, int* height) {
  if (!width || !height) return FALSE;
  *width = mavocard::kCardWidth;
  *height = mavocard::kCardHeight;
  return TRUE;
}

MAVOCARD_API BOOL cdtDraw(HDC dc, int x, int y, int card, int mode, COLORREF colour) {
  const mavocard::DrawPlan plan = mavocard::PlanDraw(card, mode);
  if (!dc) return FALSE;
  switch (plan.kind) {
    case mavocard::DrawKind::kMasked: return DrawMasked(dc, x, y, plan);
    case mavocard::DrawKind::kFill: return Fill(dc, x, y, plan.width, plan.height, colour);
    case mavocard::DrawKind::kSave: return Save(dc, x, y, plan.width, plan.height);
    case mavocard::DrawKind::kRestore: return Restore(dc, x, y, plan.width, plan.height);
    default: return FALSE;
  }
}

MAVOCARD_API BOOL cdtBlt(HDC dc, int x, int y, int number) {
  const int picture = mavocard::BltPicture(number);
  if (!picture) return FALSE;
  mavocard::DrawPlan plan;
  plan.kind = mavocard::DrawKind::kMasked;
  plan.picture = picture;
  plan.mask = mavocard::kMaskUpright;
  plan.width = mavocard::kCardWidth;
  plan.height = mavocard::kCardHeight;
  return DrawMasked(dc, x, y, plan);
}
