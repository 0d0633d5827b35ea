// Scope guards for device-context state.
#pragma once

#include <windows.h>

namespace winutil {

// Black text on white for the span of a monochrome blit: with a 1-bit source GDI maps 0
// and 1 through the target's text and background colours, so the caller's colours must
// not leak into masks.
class MonoColours {
 public:
  explicit MonoColours(HDC dc)
      : dc_(dc), text_(SetTextColor(dc, RGB(0, 0, 0))), background_(SetBkColor(dc, RGB(255, 255, 255))) {}
  ~MonoColours() {
    SetTextColor(dc_, text_);
    SetBkColor(dc_, background_);
  }
  MonoColours(const MonoColours&) = delete;
  MonoColours& operator=(const MonoColours&) = delete;

 private:
  HDC dc_;
  COLORREF text_, background_;
};

}  // namespace winutil
