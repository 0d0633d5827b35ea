// IGDISurface: one picture and its loads.
#include <cstring>
#include <vector>

#include "../core/Bmp.h"
#include "../core/DrawRules.h"
#include "Objects.h"
#include "ReadableMemory.h"

namespace mavodraw {

namespace {

// The screen's bits per pixel.
int ScreenBits() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits;
}

// A DIB section made from the image's own header and colour table, with its rows.
HBITMAP DibFromImage(const BmpImage& image) {
  std::vector<unsigned char> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = image.width;
  info->bmiHeader.biHeight = image.bottomUp ? image.height : -image.height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = image.bitsPerPixel;
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biClrUsed = image.colours;
  if (image.colours) std::memcpy(info->bmiColors, image.colourTable, image.colours * sizeof(RGBQUAD));
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib) DeleteObject(dib);
    return nullptr;
  }
  // Both strides are the 4-byte-padded row of the same width and depth.
  std::memcpy(bits, image.rows, image.stride * static_cast<size_t>(image.height));
  return dib;
}

// A bitmap compatible with the screen holding the converted pixels.
HBITMAP ScreenBitmapFromImage(const BmpImage& image, int screenBits) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, image.width, image.height);
  bool ok = bitmap != nullptr;
  std::vector<uint8_t> pixels;
  if (ok && ConvertForScreen(image, screenBits, &pixels)) {
    ok = SetBitmapBits(bitmap, static_cast<DWORD>(pixels.size()), pixels.data()) != 0;
  } else if (ok) {
    // A screen of another depth: let GDI convert from 32 bits, top row first.
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint32_t> rgb(count);
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x)
        rgb[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] = image.Rgb(x, y);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ok = SetDIBits(screen, bitmap, 0, static_cast<UINT>(image.height), rgb.data(), &info, DIB_RGB_COLORS) != 0;
  }
  ReleaseDC(nullptr, screen);
  if (!ok && bitmap) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  return bitmap;
}

}  // namespace

void CGDISurface::FreeBitmap() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
}

int CGDISurface::GetInfo(GDISurfaceInfo* info) {
  if (!info) return 0;
  info->width = width_;
  info->height = height_;
  info->bitsPerPixel = bits_;
  info->tag = tag_;
  return 1;
}

int CGDISurface::SetInfo(const GDISurfaceInfo* info) {
  if (!info) return 0;
  width_ = info->width;
  height_ = info->height;
  bits_ = info->bitsPerPixel;
  tag_ = info->tag;
  return 1;
}

int CGDISurface::LoadFile(const char* name, int fromMemory) {
  if (!name) return 0;
  const char* dot = std::strrchr(name, '.');
  if (dot && lstrcmpiA(dot, ".bmp") == 0) return LoadBMP(name, fromMemory);
  // ".tga", ".jpg" and ".png" are known kinds that this library does not read.
  return 0;
}

int CGDISurface::LoadBMP(const void* source, int fromMemory) {
  FreeBitmap();
  if (!source) return 0;
  if (fromMemory) {
    if (!LoadFromMemory(source)) FreeBitmap();
    return bitmap_ != nullptr;
  }
  const UINT flags = LR_LOADFROMFILE | (dib_ ? LR_CREATEDIBSECTION : 0);
  bitmap_ = static_cast<HBITMAP>(
      LoadImageA(nullptr, static_cast<const char*>(source), IMAGE_BITMAP, width_, height_, flags));
  if (bitmap_) UpdateInfo();
  return bitmap_ != nullptr;
}

bool CGDISurface::LoadFromMemory(const void* image) {
  // The caller gives no size: the image's file-size field bounds what is read, and the
  // memory map bounds that.
  const size_t head = winutil::ReadableBytes(image, kBmpFileHeaderSize);
  const uint32_t declared = BmpDeclaredSize(static_cast<const uint8_t*>(image), head);
  const size_t size = winutil::ReadableBytes(image, declared);
  BmpImage bmp;
  if (ParseBmp(static_cast<const uint8_t*>(image), size, &bmp) != BmpStatus::kOk) return false;

  int bits;
  if (dib_) {
    // A DIB section in the picture's own format (the choice this library makes for the
    // DIB flag with memory images).
    bitmap_ = DibFromImage(bmp);
    bits = bmp.bitsPerPixel;
  } else {
    bits = ScreenBits();
    bitmap_ = ScreenBitmapFromImage(bmp, bits);
    BITMAP b;
    if (bitmap_ && GetObjectA(bitmap_, sizeof b, &b)) bits = b.bmBitsPixel;
  }
  if (!bitmap_) return false;
  width_ = bmp.width;
  height_ = bmp.height;
  bits_ = bits;
  return true;
}

IGDISurface* CGDISurface::Unload() {
  FreeBitmap();
  IGDISurface* mask = mask_;
  mask_ = nullptr;
  return mask;
}

void CGDISurface::UpdateInfo() {
  BITMAP b;
  if (!bitmap_ || !GetObjectA(bitmap_, sizeof b, &b)) return;
  width_ = b.bmWidth;
  height_ = b.bmHeight;
  bits_ = b.bmBitsPixel;
}

int CGDISurface::SetMask(IGDISurface* mask) {
  if (!mask || !mask->GetBitmap()) return 0;
  mask_ = mask;
  return 1;
}

int CGDISurface::LoadFromResource(HMODULE module, const char* name) {
  FreeBitmap();
  bitmap_ = static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, dib_ ? LR_CREATEDIBSECTION : 0));
  if (!bitmap_) return 0;
  UpdateInfo();
  return 1;
}

void CGDISurface::SetColorKey(COLORREF colour) {
  key_ = colour;
  hasKey_ = 1;
}

void CGDISurface::SetMaskFlag(int value) { maskFlag_ = MaskFlagOf(value); }

}  // namespace mavodraw
