#include "Screenshot.h"

#include <gdiplus.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Text.h"

namespace guidriver {

namespace {

bool EndsWithNoCase(const std::wstring& s, const wchar_t* suffix) {
  const size_t n = wcslen(suffix);
  return s.size() >= n && _wcsicmp(s.c_str() + s.size() - n, suffix) == 0;
}

class ScreenCopy {
 public:
  ScreenCopy(const RECT& r) : width_(r.right - r.left), height_(r.bottom - r.top) {
    screen_ = GetDC(nullptr);
    memory_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, width_, height_);
    old_ = SelectObject(memory_, bitmap_);
    ok_ = BitBlt(memory_, 0, 0, width_, height_, screen_, r.left, r.top, SRCCOPY | CAPTUREBLT) != 0;
    SelectObject(memory_, old_);
  }
  ~ScreenCopy() {
    DeleteObject(bitmap_);
    DeleteDC(memory_);
    ReleaseDC(nullptr, screen_);
  }
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;

  bool Ok() const { return ok_ && bitmap_; }
  HBITMAP Bitmap() const { return bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bottom-up rows of 24-bit BGR pixels, each padded to 4 bytes.
  bool Rows(std::vector<uint8_t>* pixels) const {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    pixels->assign(static_cast<size_t>(Stride()) * static_cast<size_t>(height_), 0);
    return GetDIBits(memory_, bitmap_, 0, static_cast<UINT>(height_), pixels->data(), &info, DIB_RGB_COLORS) ==
           height_;
  }
  int Stride() const { return (width_ * 3 + 3) & ~3; }

 private:
  int width_, height_;
  HDC screen_ = nullptr, memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  bool ok_ = false;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteBmp(const std::wstring& file, const ScreenCopy& copy, std::string* error) {
  std::vector<uint8_t> pixels;
  if (!copy.Rows(&pixels)) {
    *error = "reading the copied pixels failed";
    return false;
  }
  // BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40), written field by field.
  std::vector<uint8_t> header;
  const uint32_t offset = 14 + 40;
  header.push_back('B');
  header.push_back('M');
  Put32(header, offset + static_cast<uint32_t>(pixels.size()));
  Put32(header, 0);
  Put32(header, offset);
  Put32(header, 40);
  Put32(header, static_cast<uint32_t>(copy.Width()));
  Put32(header, static_cast<uint32_t>(copy.Height()));
  Put16(header, 1);
  Put16(header, 24);
  Put32(header, 0);  // BI_RGB
  Put32(header, static_cast<uint32_t>(pixels.size()));
  Put32(header, 2835);  // 72 dpi
  Put32(header, 2835);
  Put32(header, 0);
  Put32(header, 0);
  FILE* f = _wfopen(file.c_str(), L"wb");
  if (!f) {
    *error = "cannot create " + Utf8(file);
    return false;
  }
  const bool ok = fwrite(header.data(), 1, header.size(), f) == header.size() &&
                  fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  if (fclose(f) != 0 || !ok) {
    *error = "writing " + Utf8(file) + " failed";
    return false;
  }
  return true;
}

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<uint8_t> storage(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
  if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

bool WritePng(const std::wstring& file, const ScreenCopy& copy, std::string* error) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
    *error = "GDI+ did not start";
    return false;
  }
  bool ok = false;
  {
    CLSID png;
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(copy.Bitmap(), nullptr));
    if (!PngEncoder(&png)) {
      *error = "GDI+ has no PNG encoder";
    } else if (!image || image->GetLastStatus() != Gdiplus::Ok) {
      *error = "GDI+ could not take the bitmap";
    } else if (image->Save(file.c_str(), &png, nullptr) != Gdiplus::Ok) {
      *error = "GDI+ could not write " + Utf8(file);
    } else {
      ok = true;
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return ok;
}

}  // namespace

bool SaveScreenshot(const std::wstring& file, HWND window, std::string* size, std::string* error) {
  const bool png = EndsWithNoCase(file, L".png");
  if (!png && !EndsWithNoCase(file, L".bmp")) {
    *error = "the file must end in .png or .bmp: " + Utf8(file);
    return false;
  }
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT area = screen;
  if (window) {
    RECT r;
    if (!GetWindowRect(window, &r) || !IntersectRect(&area, &r, &screen)) {
      *error = "the window is not on the screen";
      return false;
    }
  }
  if (area.right <= area.left || area.bottom <= area.top) {
    *error = "nothing to copy: an empty rectangle";
    return false;
  }
  ScreenCopy copy(area);
  if (!copy.Ok()) {
    *error = "copying the screen failed: " + ErrorText(GetLastError());
    return false;
  }
  *size = std::to_string(copy.Width()) + "x" + std::to_string(copy.Height());
  return png ? WritePng(file, copy, error) : WriteBmp(file, copy, error);
}

}  // namespace guidriver
