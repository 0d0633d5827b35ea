/*
 * Paints the player's card with GDI and GDI+. DrawUserCard clips to the rect and fills it white.
 * DrawHead then puts either the pre-login bitmap, stretched, or the player's head picture into the
 * 74-pixel square, and DrawFrame outlines that square in grey. For a known player, three text
 * lines are written, each placed below the last by its measured height. The helpers put back and
 * delete each GDI object they select, and SaveDC/RestoreDC around the whole paint undo the clip
 * and background mode.
 */
#include "UserCard.h"

#include <cstdio>

#include "ClothingWin.h"

namespace room::win {

namespace {

// The head covers pixels 1 through 74 of the rect, so the frame at 75 on the right and bottom lies
// just outside the picture.
constexpr int kHeadLeft = 1, kHeadTop = 1, kHeadSize = 74;
constexpr int kFrameLast = 75;  // the frame runs through (1,1) and (75,75)
constexpr int kTextLeft = 82, kTextTop = 7, kTextGap = 12;
constexpr COLORREF kFrameColour = RGB(192, 192, 192);

void DrawHead(HDC dc, int x, int y, const UserCardData& data) {
  if (!data.known) {
    if (!data.beforeLogin) return;
    BITMAP info = {};
    // GetObject supplies the bitmap's own size, so StretchBlt scales the whole resource; a 100 x
    // 100 bitmap is shrunk to 74 x 74.
    GetObject(data.beforeLogin, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, data.beforeLogin);
    // The resource fills the head's place whatever its size.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, kHeadSize, kHeadSize, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The old object goes back into the memory DC before DeleteDC, so the caller's bitmap is no
    // longer selected there when the DC is deleted.
    SelectObject(source, old);
    DeleteDC(source);
    return;
  }
  // When BitmapOf yields nothing, the square keeps the white fill from DrawUserCard.
  if (Gdiplus::Bitmap* head = BitmapOf(data.head)) {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(head, x, y, kHeadSize, kHeadSize);
  }
}

void DrawFrame(HDC dc, int x, int y) {
  HPEN pen = CreatePen(PS_SOLID, 1, kFrameColour);
  HGDIOBJ old = SelectObject(dc, pen);
  // A closed polyline draws every corner, the last one included.
  const POINT corners[5] = {{x + kHeadLeft, y + kHeadTop},
                            {x + kFrameLast, y + kHeadTop},
                            {x + kFrameLast, y + kFrameLast},
                            {x + kHeadLeft, y + kFrameLast},
                            {x + kHeadLeft, y + kHeadTop}};
  Polyline(dc, corners, 5);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

void DrawUserCard(HDC dc, const RECT& rect, const UserCardData& data) {
  const int saved = SaveDC(dc);
  // SaveDC comes first, so RestoreDC later removes this clip; text wider than the rect is cut at
  // its edge.
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &rect, white);
  DeleteObject(white);

  DrawHead(dc, rect.left + kHeadLeft, rect.top + kHeadTop, data);
  DrawFrame(dc, rect.left, rect.top);

  if (data.known) {
    char money[64];
    // The balance printed is always 0.
    std::snprintf(money, sizeof money, "%s:%d", "麦沃币", 0);
    const std::string lines[3] = {std::string("帐号") + ":" + data.account, std::string("昵称") + ":" + data.nickname,
                                  money};
    SetBkMode(dc, TRANSPARENT);
    int y = rect.top + kTextTop;
    for (const std::string& line : lines) {
      // The GBK lines are converted to UTF-16 for the wide TextOutW.
      const std::wstring text = WideFromGbk(line);
      SIZE extent = {};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      TextOutW(dc, rect.left + kTextLeft, y, text.c_str(), static_cast<int>(text.size()));
      // With a text height of 12, the lines start at y = 7, 31 and 55.
      y += extent.cy + kTextGap;
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace room::win
