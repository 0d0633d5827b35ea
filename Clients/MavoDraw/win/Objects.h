// The objects behind MavoDraw's interfaces.
#pragma once

#include "MavoDraw.h"

namespace mavodraw {

// Holds one bitmap handle with its recorded size and depth, an optional colour key and a mask
// surface that it never releases; copying is deleted because the destructor deletes the bitmap,
// and Release deletes the object, so instances must come from new.
class CGDISurface final : public IGDISurface {
 public:
  CGDISurface() = default;
  CGDISurface(const CGDISurface&) = delete;
  CGDISurface& operator=(const CGDISurface&) = delete;
  ~CGDISurface() { FreeBitmap(); }

  int GetInfo(GDISurfaceInfo* info) override;
  int SetInfo(const GDISurfaceInfo* info) override;
  int GetTag() override { return tag_; }
  int LoadFile(const char* name, int fromMemory) override;
  int LoadBMP(const void* source, int fromMemory) override;
  int GetDIBFlag() override { return dib_; }
  void SetDIBFlag(int value) override { dib_ = value; }
  IGDISurface* Unload() override;
  void UpdateInfo() override;
  int SetMask(IGDISurface* mask) override;
  IGDISurface* GetMask() override { return mask_; }
  HBITMAP GetBitmap() override { return bitmap_; }
  int LoadFromResource(HMODULE module, const char* name) override;
  int HasColorKey() override { return hasKey_; }
  void SetColorKey(COLORREF colour) override;
  COLORREF GetColorKey() override { return key_; }
  void SetMaskFlag(int value) override;
  int GetMaskFlag() override { return maskFlag_; }
  void Release() override { delete this; }

 private:
  void FreeBitmap();
  bool LoadFromMemory(const void* image);

  int tag_ = 0;
  HBITMAP bitmap_ = nullptr;
  // Nonzero makes later loads produce DIB sections; it must be set before LoadBMP, LoadFile or
  // LoadFromResource to take effect.
  int dib_ = 0;
  // Size and depth from the last successful load, UpdateInfo or SetInfo; a file load also passes
  // width_ and height_ to LoadImageA as the wanted size, so zero keeps the file's own size.
  int width_ = 0, height_ = 0, bits_ = 0;
  IGDISurface* mask_ = nullptr;
  // Once SetColorKey has run, hasKey_ stays 1 for the object's life.
  int hasKey_ = 0;
  COLORREF key_ = 0;
  int maskFlag_ = 0;
};

// Owns an off-screen context and bitmap sized to one window's client area, a second context for
// selecting source bitmaps, and a brush; Attach creates them, Detach and the destructor free them,
// and drawing calls return 0 until Attach succeeds.
class CGDIRender final : public IGDIRender {
 public:
  CGDIRender() = default;
  CGDIRender(const CGDIRender&) = delete;
  CGDIRender& operator=(const CGDIRender&) = delete;
  ~CGDIRender() { Detach(); }

  int Attach(HWND window) override;
  void Detach() override;
  int Present(HDC dc) override;
  HDC GetBackDC() override { return back_; }
  HWND GetWnd() override { return window_; }
  HGDIOBJ Select(HGDIOBJ object) override;
  void Clear() override;
  int Resize() override;
  int Blt(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy, DWORD rop) override;
  int BltMaskInverse(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) override;
  int BltMask(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) override;
  int BltTransparent(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) override;
  int BltTransparentInverse(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy) override;
  void Release() override { delete this; }

 private:
  // One copy of a bitmap into the back buffer through the source context.
  bool Copy(int x, int y, int cx, int cy, HBITMAP bitmap, int sx, int sy, DWORD rop);
  // Mask then picture, with the two raster operations given.
  int Masked(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy, DWORD maskRop, DWORD pictureRop,
             bool maskSizeForZero);
  int KeyTransparent(int x, int y, int cx, int cy, IGDISurface* picture, int sx, int sy);

  HWND window_ = nullptr;
  RECT client_ = {};
  HDC back_ = nullptr;
  HBITMAP backBitmap_ = nullptr;
  // The bitmap the back context held before backBitmap_ went in, put back by Detach so backBitmap_
  // is no longer selected when it is deleted.
  HGDIOBJ displaced_ = nullptr;
  // Shared by every copy: each copy selects a bitmap into it only for the length of that copy.
  HDC source_ = nullptr;
  HBRUSH brush_ = nullptr;
};

}  // namespace mavodraw
