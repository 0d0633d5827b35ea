// The plain exports of MavoDraw.dll. Nothing is thrown across them: bad arguments are
// answered by the results the interface documents.
#include <new>
#include <vector>

#include "../core/DrawRules.h"
#include "Objects.h"

using mavodraw::CGDIRender;
using mavodraw::CGDISurface;

namespace {

// Refuses a null slot and a slot that already holds an object, so an existing pointer is never
// overwritten; otherwise stores a new Object through its Interface type.
template <typename Interface, typename Object>
HRESULT Create(Interface** out) {
  if (!out || *out) return MAVODRAW_E_BADARG;
  *out = new (std::nothrow) Object;  // null when memory runs out, still a success
  return MAVODRAW_OK;
}

// Releases through the interface's own Release, which deletes the object for both classes in
// Objects.h, then nulls the caller's pointer so a second Destroy on the same slot returns
// MAVODRAW_E_BADARG instead of releasing twice.
template <typename Interface>
HRESULT Destroy(Interface** in) {
  if (!in || !*in) return MAVODRAW_E_BADARG;
  (*in)->Release();
  *in = nullptr;
  return MAVODRAW_OK;
}

}  // namespace

// Passes lfHeight and the device's vertical dots per inch to PointFontDeviceHeight, maps that
// device height into logical units and creates the font with the negated magnitude, which GDI
// reads as a character height rather than a cell height.
MAVODRAW_API HFONT CreatePointFontIndirect(const LOGFONTA* logfont, HDC dc) {
  if (!logfont) return nullptr;
  LOGFONTA font = *logfont;
  // Without a caller's context the screen context is borrowed and released again only in that
  // case, since a caller's dc stays the caller's to release.
  HDC device = dc ? dc : GetDC(nullptr);
  if (!device) return nullptr;
  // Mapping two points and taking their difference converts a length rather than a position, so
  // any origin set on the context cancels out; the y axis may point either way under the mapping
  // mode, hence the absolute value below.
  POINT points[2] = {{0, mavodraw::PointFontDeviceHeight(GetDeviceCaps(device, LOGPIXELSY), font.lfHeight)}, {0, 0}};
  DPtoLP(device, points, 2);
  const LONG height = points[0].y - points[1].y;
  font.lfHeight = -(height < 0 ? -height : height);
  if (!dc) ReleaseDC(nullptr, device);
  return CreateFontIndirectA(&font);
}

// Draws one line per row, top to bottom-1, each in the colour GradientLineColour gives for row k
// of lines; top 10 and bottom 14 give four lines, k 0 to 3. A null context or a height of zero or
// less returns 0, otherwise 1.
MAVODRAW_API int DrawXPTileGradientRect(HDC dc, int left, int top, int right, int bottom, COLORREF from,
                                        COLORREF to) {
  const int lines = bottom - top;
  if (!dc || lines <= 0) return 0;
  for (int k = 0; k < lines; ++k) {
    HPEN pen = CreatePen(PS_SOLID, 1, mavodraw::GradientLineColour(from, to, lines, k));
    // The pen is selected out again before DeleteObject, since GDI does not delete a pen still
    // selected into a context.
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, left, top + k, nullptr);
    LineTo(dc, right, top + k);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  return 1;
}

MAVODRAW_API HBITMAP CreateDibBMP(HDC dc, int width, int height, int bitsPerPixel) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];  // also room for the three bit-field masks
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.header.biCompression = BI_RGB;
  // A request for 15 bits becomes a 16-bit BI_RGB header, while a request for 16 bits gets
  // explicit masks instead.
  if (bitsPerPixel == 15) {
    info.header.biBitCount = 16;  // plain 16 bits are 5-5-5
  } else if (bitsPerPixel == 16) {
    // BI_BITFIELDS takes three DWORD masks for red, green and blue, in that order, where the
    // colour table would start.
    info.header.biCompression = BI_BITFIELDS;
    DWORD* masks = reinterpret_cast<DWORD*>(info.colours);
    masks[0] = 0xF800;
    masks[1] = 0x07E0;
    masks[2] = 0x001F;
  }
  // Depths up to 8 get an all-black colour table: the zeroed entries.
  void* bits = nullptr;
  return CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Sets region to the mask's full rectangle and removes every black pixel from it. Masks under 8
// bits per pixel and any read or scan failure return 0, leaving region unchanged, except a failed
// ExtCreateRegion, which leaves it already set to the full rectangle.
MAVODRAW_API int GetRgnFromMask(HDC dc, HRGN region, IGDISurface* mask) {
  if (!dc || !region || !mask) return 0;
  HBITMAP bitmap = mask->GetBitmap();
  BITMAP b;
  if (!bitmap || !GetObjectA(bitmap, sizeof b, &b) || b.bmBitsPixel < 8) return 0;
  const int depth = b.bmBitsPixel;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = b.bmWidth;
  info.header.biHeight = b.bmHeight;  // bottom-up
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(depth);
  info.header.biCompression = BI_RGB;
  // Rows padded to whole 32-bit words, as DIBs store them: width 10 at 24 bits gives (240 + 31) /
  // 32 = 8 words, 32 bytes.
  const size_t stride = ((static_cast<size_t>(b.bmWidth) * static_cast<size_t>(depth) + 31) / 32) * 4;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(b.bmHeight));
  // GetDIBits also fills info's colour table, which is handed to FindBlackRuns with 256 entries
  // for 8-bit masks and with none for deeper ones.
  if (!GetDIBits(dc, bitmap, 0, static_cast<UINT>(b.bmHeight), bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                 DIB_RGB_COLORS)) {
    return 0;
  }
  std::vector<mavodraw::BlackRun> runs;
  const uint32_t colours = depth == 8 ? 256 : 0;
  if (!mavodraw::FindBlackRuns(bits.data(), bits.size(), stride, b.bmWidth, b.bmHeight, depth,
                               reinterpret_cast<const uint8_t*>(info.colours), colours, &runs)) {
    return 0;
  }
  SetRectRgn(region, 0, 0, b.bmWidth, b.bmHeight);
  // With no black runs the full rectangle is already the answer.
  if (runs.empty()) return 1;
  // All black cells as one region (rows in order, one row high each), taken out at once.
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(runs.size());
  header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header->rcBound = {0, 0, b.bmWidth, b.bmHeight};
  RECT* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  // Region rectangles exclude their right and bottom edges, so each run becomes a rectangle from
  // x0 to x1 covering row y only.
  for (size_t i = 0; i < runs.size(); ++i) rects[i] = {runs[i].x0, runs[i].y, runs[i].x1, runs[i].y + 1};
  HRGN black = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
  if (!black) return 0;
  // RGN_DIFF keeps what lies in region but not in black; the temporary region is deleted
  // afterwards.
  CombineRgn(region, region, black, RGN_DIFF);
  DeleteObject(black);
  return 1;
}

// Pointers from each Create call must come back through the matching Delete call, which releases
// the object and nulls the caller's pointer.
MAVODRAW_API HRESULT CreateGDIRender(IGDIRender** out) { return Create<IGDIRender, CGDIRender>(out); }
MAVODRAW_API HRESULT DeleteGDIRender(IGDIRender** in) { return Destroy(in); }
MAVODRAW_API HRESULT CreateGDISurface(IGDISurface** out) { return Create<IGDISurface, CGDISurface>(out); }
MAVODRAW_API HRESULT DeleteGDISurface(IGDISurface** in) { return Destroy(in); }
