/*
 * Draws a pane with a gradient title strip and hosts one content window below it. ContentRect
 * gives the area under the title, SetContent hides the old content, reparents the new one and fits
 * it there, and WM_SIZE keeps it fitted. Notifications from the content are forwarded to the
 * pane's own parent.
 */
#include "Pane.h"

#include <algorithm>

#include "Guards.h"
#include "Text.h"

namespace ui {

bool Pane::Create(HWND parent, int id, const std::string& title) {
  title_ = title;
  CreateArgs args;
  args.className = kPaneClass;
  args.title = title;
  args.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  args.parent = parent;
  args.id = id;
  return CreateFrom(args);
}

int Pane::TitleHeight() {
  // The title's text height and a little air.
  static const int height = [] {
    HDC dc = GetDC(nullptr);
    TEXTMETRICW metrics = {};
    {
      Selected font(dc, InterfaceBoldFont());
      GetTextMetricsW(dc, &metrics);
    }
    ReleaseDC(nullptr, dc);
    return static_cast<int>(metrics.tmHeight) + 10;
  }();
  return height;
}

RECT Pane::ContentRect() const {
  RECT r = ClientRect(Hwnd());
  // The min keeps the content's top from passing its bottom when the pane is shorter than the
  // title; the one-pixel insets on the left, right and bottom leave the frame lines visible.
  r.top = std::min<LONG>(r.bottom, TitleHeight());
  InflateRect(&r, -1, 0);
  r.bottom -= 1;
  return r;
}

void Pane::SetContent(HWND content) {
  // The old content is hidden only while it is still this pane's child, so a window that has moved
  // elsewhere is left as it is.
  if (content_ && content_ != content && GetParent(content_) == Hwnd()) ShowWindow(content_, SW_HIDE);
  content_ = content;
  if (!content_) return;
  // The child is reparented before it is moved, because ContentRect is in the pane's client
  // coordinates.
  if (GetParent(content_) != Hwnd()) SetParent(content_, Hwnd());
  MoveTo(content_, ContentRect());
  ShowWindow(content_, SW_SHOW);
}

LRESULT Pane::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (content_) MoveTo(content_, ContentRect());
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_CONTEXTMENU:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Notifications of the content belong to the frame that placed it.
      return SendMessageW(GetParent(Hwnd()), message, wParam, lParam);
    default:
      return Window::Handle(message, wParam, lParam);
  }
}

void Pane::OnPaint() {
  PaintScope paint(Hwnd());
  HDC dc = paint.Dc();
  const RECT client = ClientRect(Hwnd());
  // The title strip: a soft vertical gradient with a line below.
  RECT title = client;
  title.bottom = TitleHeight();
  const COLORREF top = RGB(0xF4, 0xF8, 0xFC), bottom = RGB(0xDC, 0xE6, 0xF2);
  for (int y = title.top; y < title.bottom; ++y) {
    const int t = title.bottom - title.top > 1 ? (y - title.top) * 255 / (title.bottom - title.top - 1) : 0;
    const COLORREF c = RGB(GetRValue(top) + (GetRValue(bottom) - GetRValue(top)) * t / 255,
                           GetGValue(top) + (GetGValue(bottom) - GetGValue(top)) * t / 255,
                           GetBValue(top) + (GetBValue(bottom) - GetBValue(top)) * t / 255);
    RECT line = {title.left, y, title.right, y + 1};
    SetBkColor(dc, c);
    // With ETO_OPAQUE and no text, the call only fills the one-line rectangle in the background
    // colour.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
  }
  // The frame around the pane and under the title.
  Brush border(CreateSolidBrush(RGB(0xA0, 0xB4, 0xCC)));
  FrameRect(dc, &client, border.Get());
  RECT under = {client.left, title.bottom - 1, client.right, title.bottom};
  FillRect(dc, &under, border.Get());
  // The title text.
  RECT text = title;
  text.left += 8;
  text.bottom -= 1;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x1E, 0x3A, 0x5F));
  Selected font(dc, InterfaceBoldFont());
  const std::wstring wide = Wide(title_);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // Without content, the pane's area stays the window colour.
  if (!content_ || !IsWindowVisible(content_)) {
    RECT rest = ContentRect();
    FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
  }
}

}  // namespace ui
