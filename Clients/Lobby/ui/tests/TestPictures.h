// Pictures for the Wine drawing tests, made in memory instead of read from the archive.
#pragma once

#include <windows.h>

#include "MavoDraw.h"

namespace ui {

// A keyed picture as the archive's pictures are: a magenta edge two pixels wide around
// a square of one colour (16 x 16 unless told).
class SquarePicture : public IGDISurface {
 public:
  explicit SquarePicture(COLORREF colour, int size = 16) : size_(size) {
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, size, size);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap_);
    RECT all{0, 0, size, size}, inner{2, 2, size - 2, size - 2};
    HBRUSH key = CreateSolidBrush(RGB(255, 0, 255)), fill = CreateSolidBrush(colour);
    FillRect(dc, &all, key);
    FillRect(dc, &inner, fill);
    DeleteObject(key);
    DeleteObject(fill);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  ~SquarePicture() { DeleteObject(bitmap_); }
  int GetInfo(GDISurfaceInfo* info) override {
    *info = {size_, size_, 32, 0};
    return 1;
  }
  HBITMAP GetBitmap() override { return bitmap_; }
  // What the painter does not use.
  int SetInfo(const GDISurfaceInfo*) override { return 0; }
  int GetTag() override { return 0; }
  int LoadFile(const char*, int) override { return 0; }
  int LoadBMP(const void*, int) override { return 0; }
  int GetDIBFlag() override { return 0; }
  void SetDIBFlag(int) override {}
  IGDISurface* Unload() override { return nullptr; }
  void UpdateInfo() override {}
  int SetMask(IGDISurface*) override { return 0; }
  IGDISurface* GetMask() override { return nullptr; }
  int LoadFromResource(HMODULE, const char*) override { return 0; }
  int HasColorKey() override { return 1; }
  void SetColorKey(COLORREF) override {}
  COLORREF GetColorKey() override { return RGB(255, 0, 255); }
  void SetMaskFlag(int) override {}
  int GetMaskFlag() override { return 0; }
  void Release() override {}

 private:
  int size_;
  HBITMAP bitmap_ = nullptr;
};

}  // namespace ui
