// MavoDraw.dll as the lobby and the game clients use it: bound by name, objects called
// through their slot tables, pixels checked on memory contexts and DIB sections.
// Runs under wine64.
#include <gtest/gtest.h>
#include <windows.h>

#include "DibCanvas.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Bmp.h"
#include "MavoDraw.h"

namespace {

HMODULE g_dll = nullptr;

template <typename Fn>
Fn Bind(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

void** Slots(void* object) { return *static_cast<void***>(object); }

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

struct Api {
  PFN_CreatePointFontIndirect font = Bind<PFN_CreatePointFontIndirect>("CreatePointFontIndirect");
  PFN_DrawXPTileGradientRect gradient = Bind<PFN_DrawXPTileGradientRect>("DrawXPTileGradientRect");
  PFN_CreateDibBMP dib = Bind<PFN_CreateDibBMP>("CreateDibBMP");
  PFN_GetRgnFromMask region = Bind<PFN_GetRgnFromMask>("GetRgnFromMask");
  PFN_CreateGDIRender createRender = Bind<PFN_CreateGDIRender>("CreateGDIRender");
  PFN_DeleteGDIRender deleteRender = Bind<PFN_DeleteGDIRender>("DeleteGDIRender");
  PFN_CreateGDISurface createSurface = Bind<PFN_CreateGDISurface>("CreateGDISurface");
  PFN_DeleteGDISurface deleteSurface = Bind<PFN_DeleteGDISurface>("DeleteGDISurface");
};

// A picture made by the library from a 24-bit BMP image of the given pixels (top row
// first, COLORREF values).
IGDISurface* Picture(const Api& api, int width, int height, const std::vector<COLORREF>& pixels) {
  std::vector<uint32_t> rgb;
  for (COLORREF c : pixels) rgb.push_back(Rgb(c));
  const auto image = mavodraw::WriteBmp24(width, height, rgb);
  IGDISurface* s = nullptr;
  api.createSurface(&s);
  EXPECT_TRUE(s->LoadBMP(image.data(), 1));
  return s;
}

// A 32-bit top-down DIB section in a memory context, for reading pixels back.
using Canvas = winutil::DibCanvas;

// A window of a known client size for the renderer.
struct TestWindow {
  HWND hwnd = nullptr;
  TestWindow(int w, int h) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MavoDrawTestWindow";
    RegisterClassA(&wc);
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    hwnd = CreateWindowA("MavoDrawTestWindow", "test", WS_POPUP, 0, 0, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TestWindow() { DestroyWindow(hwnd); }
  void ResizeClient(int w, int h) {
    RECT r = {0, 0, w, h};
    AdjustWindowRect(&r, WS_POPUP, FALSE);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  }
};

TEST(Exports, EveryNameBinds) {
  for (const char* name : {"CreatePointFontIndirect", "DrawXPTileGradientRect", "CreateDibBMP", "GetRgnFromMask",
                           "CreateGDIRender", "DeleteGDIRender", "CreateGDISurface", "DeleteGDISurface"}) {
    EXPECT_NE(GetProcAddress(g_dll, name), nullptr) << name;
  }
}

TEST(Factories, ArgumentRules) {
  Api api;
  IGDISurface* s = nullptr;
  EXPECT_EQ(api.createSurface(nullptr), MAVODRAW_E_BADARG);
  IGDISurface* occupied = reinterpret_cast<IGDISurface*>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(api.createSurface(&occupied), MAVODRAW_E_BADARG);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(occupied), 0x1234u);
  ASSERT_EQ(api.createSurface(&s), MAVODRAW_OK);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(api.deleteSurface(&s), MAVODRAW_OK);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(api.deleteSurface(&s), MAVODRAW_E_BADARG);
  EXPECT_EQ(api.deleteSurface(nullptr), MAVODRAW_E_BADARG);

  IGDIRender* r = nullptr;
  IGDIRender* occupiedRender = reinterpret_cast<IGDIRender*>(static_cast<uintptr_t>(0x5678));
  EXPECT_EQ(api.createRender(&occupiedRender), MAVODRAW_E_BADARG);
  EXPECT_EQ(api.createRender(nullptr), MAVODRAW_E_BADARG);
  ASSERT_EQ(api.createRender(&r), MAVODRAW_OK);
  EXPECT_EQ(api.deleteRender(&r), MAVODRAW_OK);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(api.deleteRender(&r), MAVODRAW_E_BADARG);
}

TEST(Surface, SlotOrderAndPlainFields) {
  Api api;
  IGDISurface* s = nullptr;
  api.createSurface(&s);
  void** slots = Slots(s);
  // SetInfo (1), GetInfo (0), GetTag (2) by slot number.
  GDISurfaceInfo in = {7, 9, 24, 42};
  EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*, const GDISurfaceInfo*)>(slots[1])(s, &in), 1);
  GDISurfaceInfo out = {};
  EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*, GDISurfaceInfo*)>(slots[0])(s, &out), 1);
  EXPECT_EQ(out.width, 7);
  EXPECT_EQ(out.height, 9);
  EXPECT_EQ(out.bitsPerPixel, 24);
  EXPECT_EQ(out.tag, 42);
  EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*)>(slots[2])(s), 42);
  EXPECT_EQ(s->GetInfo(nullptr), 0);
  // DIB flag (5, 6), colour key (13, 14, 15), mask flag (16, 17).
  reinterpret_cast<void (*)(IGDISurface*, int)>(slots[6])(s, 1);
  EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*)>(slots[5])(s), 1);
  EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*)>(slots[13])(s), 0);
  reinterpret_cast<void (*)(IGDISurface*, COLORREF)>(slots[14])(s, kMagenta);
  EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*)>(slots[13])(s), 1);
  EXPECT_EQ(reinterpret_cast<COLORREF (*)(IGDISurface*)>(slots[15])(s), kMagenta);
  const struct {
    int in, out;
  } flags[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {-1, -1}, {-3, -1}, {-4, 0}};
  for (const auto& f : flags) {
    reinterpret_cast<void (*)(IGDISurface*, int)>(slots[16])(s, f.in);
    EXPECT_EQ(reinterpret_cast<int (*)(IGDISurface*)>(slots[17])(s), f.out) << f.in;
  }
  // No bitmap yet: no mask can be taken from it, and GetBitmap (11) is null.
  EXPECT_EQ(reinterpret_cast<HBITMAP (*)(IGDISurface*)>(slots[11])(s), nullptr);
  IGDISurface* other = nullptr;
  api.createSurface(&other);
  EXPECT_EQ(s->SetMask(other), 0);
  EXPECT_EQ(s->SetMask(nullptr), 0);
  api.deleteSurface(&other);
  // Release (18) destroys it.
  reinterpret_cast<void (*)(IGDISurface*)>(slots[18])(s);
}

TEST(Surface, MemoryImagesTable) {
  Api api;
  std::vector<uint8_t> width3 = mavodraw::WriteBmp24(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 1, 2, 3});
  std::vector<uint8_t> eight = mavodraw::WriteBmp8(2, 2, {0x112233, 0xFFFFFF}, {0, 1, 1, 0});
  std::vector<uint8_t> oneBit = mavodraw::WriteBmp1(8, 1, {1, 0, 1, 0, 1, 0, 1, 0});
  std::vector<uint8_t> shortSize = width3;
  shortSize[2] = 20;  // the file-size field says 20 bytes: less than the headers
  shortSize[3] = shortSize[4] = shortSize[5] = 0;
  const struct {
    const char* what;
    const std::vector<uint8_t>* image;
    int loads, width, height;
  } cases[] = {
      {"24 bits, width 3", &width3, 1, 3, 2},
      {"8 bits", &eight, 1, 2, 2},
      {"1 bit", &oneBit, 0, 0, 0},
      {"file size below the rows", &shortSize, 0, 0, 0},
  };
  for (const auto& c : cases) {
    IGDISurface* s = nullptr;
    api.createSurface(&s);
    s->SetInfo(nullptr);
    GDISurfaceInfo tag = {0, 0, 0, 77};
    s->SetInfo(&tag);
    EXPECT_EQ(s->LoadBMP(c.image->data(), 1), c.loads) << c.what;
    EXPECT_EQ(s->GetBitmap() != nullptr, c.loads == 1) << c.what;
    if (c.loads) {
      GDISurfaceInfo info;
      ASSERT_TRUE(s->GetInfo(&info));
      EXPECT_EQ(info.width, c.width) << c.what;
      EXPECT_EQ(info.height, c.height) << c.what;
      EXPECT_EQ(info.tag, 77) << c.what;
      HDC screen = GetDC(nullptr);
      EXPECT_EQ(info.bitsPerPixel, GetDeviceCaps(screen, BITSPIXEL)) << c.what;
      ReleaseDC(nullptr, screen);
    }
    api.deleteSurface(&s);
  }
}

TEST(Surface, MemoryImagePixelsReachTheScreenBitmap) {
  Api api;
  IGDISurface* s = Picture(api, 3, 2, {kRed, kGreen, kBlue, kWhite, kBlack, RGB(10, 20, 30)});
  Canvas canvas(3, 2);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, s->GetBitmap());
  BitBlt(canvas.dc, 0, 0, 3, 2, src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
  EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
  EXPECT_EQ(canvas.At(1, 0), 0x00FF00u);
  EXPECT_EQ(canvas.At(2, 0), 0x0000FFu);
  EXPECT_EQ(canvas.At(0, 1), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(2, 1), 0x0A141Eu);
  api.deleteSurface(&s);
}

TEST(Surface, DibFlagKeepsTheImagesOwnFormat) {
  Api api;
  IGDISurface* s = nullptr;
  api.createSurface(&s);
  s->SetDIBFlag(1);
  const auto eight = mavodraw::WriteBmp8(5, 3, {0x000000, 0xFFFFFF, 0xFF0000}, std::vector<uint8_t>(15, 2));
  ASSERT_EQ(s->LoadBMP(eight.data(), 1), 1);
  DIBSECTION ds;
  ASSERT_EQ(GetObjectA(s->GetBitmap(), sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  GDISurfaceInfo info;
  s->GetInfo(&info);
  EXPECT_EQ(info.bitsPerPixel, 8);
  EXPECT_EQ(info.width, 5);
  EXPECT_EQ(static_cast<const uint8_t*>(ds.dsBm.bmBits)[0], 2);
  api.deleteSurface(&s);
}

// An image at the very end of readable memory whose header claims far more: the load
// fails and nothing past the readable page is touched.
TEST(Surface, HeaderClaimingMoreThanTheReadableMemoryFails) {
  Api api;
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const size_t page = si.dwPageSize;
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  DWORD old;
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
  auto image = mavodraw::WriteBmp24(3, 2, std::vector<uint32_t>(6, 0x123456));
  // Height 1000 and a file size of 4 MiB: the rows would run into the locked page.
  image[22] = 0xE8;
  image[23] = 0x03;
  image[2] = 0;
  image[3] = 0;
  image[4] = 0x40;
  uint8_t* at = base + page - image.size();
  std::memcpy(at, image.data(), image.size());
  IGDISurface* s = nullptr;
  api.createSurface(&s);
  EXPECT_EQ(s->LoadBMP(at, 1), 0);
  EXPECT_EQ(s->GetBitmap(), nullptr);
  // The same image with its real height fits and loads at the edge.
  at[22] = 2;
  at[23] = 0;
  EXPECT_EQ(s->LoadBMP(at, 1), 1);
  api.deleteSurface(&s);
  VirtualFree(base, 0, MEM_RELEASE);
}

TEST(Surface, LoadFileChoosesByExtension) {
  Api api;
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string path = std::string(dir) + "mavodraw-test-" + std::to_string(GetCurrentProcessId()) + ".BMP";
  const auto image = mavodraw::WriteBmp24(4, 3, std::vector<uint32_t>(12, 0x00FF00));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  IGDISurface* s = nullptr;
  api.createSurface(&s);
  EXPECT_EQ(s->LoadFile(path.c_str(), 0), 1);
  GDISurfaceInfo info;
  s->GetInfo(&info);
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 3);
  for (const char* name : {"picture.png", "picture.jpg", "picture.tga", "picture.gif", "picture", ""}) {
    EXPECT_EQ(s->LoadFile(name, 0), 0) << name;
  }
  EXPECT_EQ(s->LoadFile(nullptr, 0), 0);
  // A name handed over as a memory image is not a BMP image.
  EXPECT_EQ(s->LoadFile(path.c_str(), 1), 0);
  DeleteFileA(path.c_str());
  EXPECT_EQ(s->LoadFile(path.c_str(), 0), 0);
  EXPECT_EQ(s->GetBitmap(), nullptr);  // a failed load leaves it empty
  api.deleteSurface(&s);
}

TEST(Surface, UnloadReturnsTheMask) {
  Api api;
  IGDISurface* picture = Picture(api, 2, 2, std::vector<COLORREF>(4, kRed));
  IGDISurface* mask = Picture(api, 2, 2, std::vector<COLORREF>(4, kWhite));
  EXPECT_EQ(picture->SetMask(mask), 1);
  EXPECT_EQ(picture->GetMask(), mask);
  EXPECT_EQ(picture->Unload(), mask);
  EXPECT_EQ(picture->GetMask(), nullptr);
  EXPECT_EQ(picture->GetBitmap(), nullptr);
  EXPECT_EQ(picture->Unload(), nullptr);
  api.deleteSurface(&picture);
  api.deleteSurface(&mask);
}

TEST(PointFont, HeightOf120AtNinetySixDpiIsMinusSixteen) {
  Api api;
  LOGFONTA lf = {};
  lf.lfHeight = 120;
  lstrcpyA(lf.lfFaceName, "Arial");
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dpi, 96);
  for (HDC dc : {static_cast<HDC>(nullptr), CreateCompatibleDC(nullptr)}) {
    HFONT font = api.font(&lf, dc);
    ASSERT_NE(font, nullptr);
    LOGFONTA got;
    GetObjectA(font, sizeof got, &got);
    EXPECT_EQ(got.lfHeight, -16);
    DeleteObject(font);
    if (dc) DeleteDC(dc);
  }
  EXPECT_EQ(lf.lfHeight, 120);  // the caller's description is not changed
  EXPECT_EQ(api.font(nullptr, nullptr), nullptr);
}

TEST(Gradient, StepsOfTheWhiteToGreyExample) {
  Api api;
  Canvas canvas(6, 130);
  // 128 lines: step 0, every line white.
  PatBlt(canvas.dc, 0, 0, 6, 130, BLACKNESS);
  api.gradient(canvas.dc, 1, 1, 5, 129, 0xFFFFFF, 0x808080);
  for (int y : {1, 2, 64, 128}) EXPECT_EQ(canvas.At(1, y), 0xFFFFFFu) << y;
  EXPECT_EQ(canvas.At(4, 128), 0xFFFFFFu);
  EXPECT_EQ(canvas.At(5, 10), 0u);    // right edge excluded
  EXPECT_EQ(canvas.At(0, 10), 0u);    // left of the rectangle
  EXPECT_EQ(canvas.At(2, 0), 0u);     // above
  EXPECT_EQ(canvas.At(2, 129), 0u);   // bottom excluded
  // 64 lines: step 1 per line.
  PatBlt(canvas.dc, 0, 0, 6, 130, BLACKNESS);
  api.gradient(canvas.dc, 0, 0, 6, 64, 0xFFFFFF, 0x808080);
  for (int y : {0, 1, 10, 63}) EXPECT_EQ(canvas.At(3, y), 0x010101u * static_cast<uint32_t>(0xFF - y)) << y;
  EXPECT_EQ(canvas.At(3, 64), 0u);
  // No lines at all.
  PatBlt(canvas.dc, 0, 0, 6, 130, BLACKNESS);
  api.gradient(canvas.dc, 0, 10, 6, 10, 0xFFFFFF, 0);
  api.gradient(canvas.dc, 0, 10, 6, 5, 0xFFFFFF, 0);
  EXPECT_EQ(canvas.At(3, 10), 0u);
  // The context's pen is put back.
  HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
  api.gradient(canvas.dc, 0, 0, 6, 3, 0xFF, 0);
  EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
}

TEST(DibBmp, LayoutsTable) {
  Api api;
  // The 16-bit layouts show in the masks the section reports.
  const struct {
    int depth;
    WORD bits;
    DWORD masks[3];
  } cases[] = {
      {16, 16, {0xF800, 0x07E0, 0x001F}},
      {15, 16, {0x7C00, 0x03E0, 0x001F}},
      {24, 24, {0, 0, 0}},
      {32, 32, {0, 0, 0}},
      {8, 8, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    HBITMAP b = api.dib(nullptr, 10, 7, c.depth);
    ASSERT_NE(b, nullptr) << c.depth;
    DIBSECTION ds;
    ASSERT_EQ(GetObjectA(b, sizeof ds, &ds), static_cast<int>(sizeof ds)) << c.depth;
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits) << c.depth;
    EXPECT_GT(ds.dsBmih.biHeight, 0) << c.depth;  // bottom-up
    EXPECT_EQ(ds.dsBm.bmPlanes, 1) << c.depth;
    if (c.bits == 16) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(ds.dsBitfields[i], c.masks[i]) << c.depth << " mask " << i;
    }
    if (c.depth == 8) {
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, b);
      RGBQUAD table[256];
      const UINT n = GetDIBColorTable(dc, 0, 256, table);
      EXPECT_EQ(n, 256u);
      bool allBlack = true;
      for (UINT i = 0; i < n; ++i) allBlack = allBlack && !table[i].rgbRed && !table[i].rgbGreen && !table[i].rgbBlue;
      EXPECT_TRUE(allBlack);
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    DeleteObject(b);
  }
}

TEST(Region, FromMaskPictures) {
  Api api;
  HDC dc = GetDC(nullptr);
  HRGN region = CreateRectRgn(0, 0, 1, 1);
  IGDISurface* white = Picture(api, 5, 4, std::vector<COLORREF>(20, kWhite));
  EXPECT_EQ(api.region(dc, region, white), 1);
  RECT box;
  EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 4);

  std::vector<COLORREF> px(20, kWhite);
  px[0] = kBlack;  // the top-left pixel
  IGDISurface* corner = Picture(api, 5, 4, px);
  EXPECT_EQ(api.region(dc, region, corner), 1);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  EXPECT_TRUE(PtInRegion(region, 1, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 1));
  EXPECT_TRUE(PtInRegion(region, 4, 3));
  EXPECT_FALSE(PtInRegion(region, 5, 3));
  HRGN expected = CreateRectRgn(0, 0, 5, 4);
  HRGN cell = CreateRectRgn(0, 0, 1, 1);
  CombineRgn(expected, expected, cell, RGN_DIFF);
  EXPECT_TRUE(EqualRgn(region, expected));

  // Near-black is not black; a black pixel in the bottom row is taken out there.
  px = std::vector<COLORREF>(20, kWhite);
  px[19] = kBlack;
  px[10] = RGB(0, 0, 8);
  IGDISurface* bottom = Picture(api, 5, 4, px);
  EXPECT_EQ(api.region(dc, region, bottom), 1);
  EXPECT_FALSE(PtInRegion(region, 4, 3));
  EXPECT_TRUE(PtInRegion(region, 0, 2));

  // Refusals: null arguments, an empty picture, a one-bit mask.
  IGDISurface* empty = nullptr;
  api.createSurface(&empty);
  EXPECT_EQ(api.region(nullptr, region, white), 0);
  EXPECT_EQ(api.region(dc, nullptr, white), 0);
  EXPECT_EQ(api.region(dc, region, nullptr), 0);
  EXPECT_EQ(api.region(dc, region, empty), 0);
  // A one-bit mask, loaded from a file by the system loader.
  const auto oneBit = mavodraw::WriteBmp1(8, 2, std::vector<uint8_t>(16, 0));
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  const std::string path = std::string(dir) + "mavodraw-mono-" + std::to_string(GetCurrentProcessId()) + ".bmp";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(oneBit.data()), static_cast<std::streamsize>(oneBit.size()));
  }
  ASSERT_EQ(empty->LoadBMP(path.c_str(), 0), 1);
  GDISurfaceInfo info;
  empty->GetInfo(&info);
  EXPECT_EQ(info.bitsPerPixel, 1);
  EXPECT_EQ(api.region(dc, region, empty), 0);
  DeleteFileA(path.c_str());

  DeleteObject(expected);
  DeleteObject(cell);
  DeleteObject(region);
  ReleaseDC(nullptr, dc);
  for (IGDISurface* s : {white, corner, bottom, empty}) api.deleteSurface(&s);
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.hwnd, nullptr);
    ASSERT_EQ(api_.createRender(&render_), MAVODRAW_OK);
    ASSERT_EQ(render_->Attach(window_.hwnd), 1);
  }
  void TearDown() override {
    render_->Detach();
    api_.deleteRender(&render_);
  }
  // Fills the back buffer with a colour of its own.
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r = {0, 0, 40, 30};
    FillRect(render_->GetBackDC(), &r, b);
    DeleteObject(b);
  }
  COLORREF At(int x, int y) { return GetPixel(render_->GetBackDC(), x, y); }

  Api api_;
  TestWindow window_{40, 30};
  IGDIRender* render_ = nullptr;
};

TEST_F(RenderTest, AttachClearsWithBlueAndTheDefaultGuiFont) {
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(39, 29), kBlue);
  EXPECT_EQ(render_->GetWnd(), window_.hwnd);
  EXPECT_EQ(GetCurrentObject(render_->GetBackDC(), OBJ_FONT), GetStockObject(DEFAULT_GUI_FONT));
  // Select (5) returns what it replaced; Clear (6) uses the selected brush.
  HBRUSH red = CreateSolidBrush(kRed);
  void** slots = Slots(render_);
  HGDIOBJ old = reinterpret_cast<HGDIOBJ (*)(IGDIRender*, HGDIOBJ)>(slots[5])(render_, red);
  EXPECT_NE(old, nullptr);
  reinterpret_cast<void (*)(IGDIRender*)>(slots[6])(render_);
  EXPECT_EQ(At(20, 20), kRed);
  render_->Select(old);
  DeleteObject(red);
  EXPECT_EQ(reinterpret_cast<HDC (*)(IGDIRender*)>(slots[3])(render_), render_->GetBackDC());
  EXPECT_EQ(reinterpret_cast<HWND (*)(IGDIRender*)>(slots[4])(render_), window_.hwnd);
}

TEST_F(RenderTest, AttachToNothingFails) {
  IGDIRender* other = nullptr;
  api_.createRender(&other);
  EXPECT_EQ(other->Attach(nullptr), 0);
  EXPECT_EQ(other->GetBackDC(), nullptr);
  EXPECT_EQ(other->Present(GetDC(nullptr)), 0);
  api_.deleteRender(&other);
}

TEST_F(RenderTest, BltCopiesWithTheRasterOperationAndWholePictureForZero) {
  IGDISurface* p = Picture(api_, 2, 2, {kRed, kGreen, kWhite, kBlack});
  EXPECT_EQ(render_->Blt(5, 6, 0, 0, p, 0, 0, SRCCOPY), 1);
  EXPECT_EQ(At(5, 6), kRed);
  EXPECT_EQ(At(6, 6), kGreen);
  EXPECT_EQ(At(5, 7), kWhite);
  EXPECT_EQ(At(6, 7), kBlack);
  EXPECT_EQ(At(7, 6), kBlue);
  // cx 0 with cy 1 still means the whole picture.
  Fill(kBlue);
  EXPECT_EQ(render_->Blt(0, 0, 0, 1, p, 0, 0, SRCCOPY), 1);
  EXPECT_EQ(At(1, 1), kBlack);
  // A source origin and an area.
  Fill(kBlue);
  EXPECT_EQ(render_->Blt(10, 10, 1, 1, p, 1, 1, SRCCOPY), 1);
  EXPECT_EQ(At(10, 10), kBlack);
  EXPECT_EQ(At(11, 10), kBlue);
  // SRCPAINT: OR with the blue back buffer.
  Fill(kBlue);
  render_->Blt(0, 0, 1, 1, p, 0, 0, SRCPAINT);
  EXPECT_EQ(At(0, 0), kMagenta);
  EXPECT_EQ(render_->Blt(0, 0, 0, 0, nullptr, 0, 0, SRCCOPY), 0);
  api_.deleteSurface(&p);
}

TEST_F(RenderTest, ColourKeyLeavesKeyPixelsUntouched) {
  // A 3 x 2 picture: magenta key pixels at (0,0), (2,0) and (1,1).
  IGDISurface* p = Picture(api_, 3, 2, {kMagenta, kRed, kMagenta, kGreen, kMagenta, kWhite});
  p->SetColorKey(kMagenta);
  // A back buffer of varied colours, so that untouched means exactly the old pixel.
  const COLORREF under[6] = {RGB(1, 2, 3), RGB(200, 100, 50), RGB(9, 99, 199), RGB(255, 255, 0), RGB(0, 0, 0),
                             RGB(128, 64, 32)};
  for (int i = 0; i < 6; ++i) SetPixel(render_->GetBackDC(), 10 + i % 3, 10 + i / 3, under[i]);
  // Text colours set by the caller do not change the result.
  SetTextColor(render_->GetBackDC(), kGreen);
  SetBkColor(render_->GetBackDC(), kRed);
  EXPECT_EQ(render_->BltTransparent(10, 10, 0, 0, p, 0, 0), 1);
  EXPECT_EQ(At(10, 10), under[0]);
  EXPECT_EQ(At(11, 10), kRed);
  EXPECT_EQ(At(12, 10), under[2]);
  EXPECT_EQ(At(10, 11), kGreen);
  EXPECT_EQ(At(11, 11), under[4]);
  EXPECT_EQ(At(12, 11), kWhite);
  EXPECT_EQ(GetTextColor(render_->GetBackDC()), kGreen);
  EXPECT_EQ(GetBkColor(render_->GetBackDC()), kRed);
  // The inverse slot does the same with a key; a part of the picture from (1, 0).
  Fill(kBlue);
  EXPECT_EQ(render_->BltTransparentInverse(0, 0, 2, 1, p, 1, 0), 1);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(1, 0), kBlue);
  EXPECT_EQ(At(2, 0), kBlue);
  api_.deleteSurface(&p);
}

TEST_F(RenderTest, MaskBlitsAndTheMaskFlag) {
  // Picture 2 x 1: red, green. Mask for BltMaskInverse: white where transparent.
  IGDISurface* p = Picture(api_, 2, 1, {kRed, kGreen});
  IGDISurface* inverse = Picture(api_, 2, 1, {kBlack, kWhite});
  EXPECT_EQ(render_->BltMaskInverse(0, 0, 2, 1, p, 0, 0), 0);  // no mask yet
  ASSERT_EQ(p->SetMask(inverse), 1);
  Fill(kBlue);
  // Mask OR: (black|blue, white|blue) = (blue, white); picture AND: (red&blue, green&white).
  EXPECT_EQ(render_->BltMaskInverse(0, 0, 2, 1, p, 0, 0), 1);
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(1, 0), kGreen);

  // BltMask: mask AND then picture OR: a black-where-opaque mask keeps the back buffer
  // where the mask is white and the picture is black.
  IGDISurface* q = Picture(api_, 2, 1, {kRed, kBlack});
  IGDISurface* mask = Picture(api_, 2, 1, {kBlack, kWhite});
  q->SetMask(mask);
  Fill(kBlue);
  EXPECT_EQ(render_->BltMask(3, 3, 2, 1, q, 0, 0), 1);
  EXPECT_EQ(At(3, 3), kRed);
  EXPECT_EQ(At(4, 3), kBlue);
  // Without the flag a zero size stays zero: nothing is drawn.
  Fill(kBlue);
  render_->BltMask(3, 3, 0, 0, q, 0, 0);
  EXPECT_EQ(At(3, 3), kBlue);
  // Without a colour key BltTransparent is BltMask with the mask's size for zero.
  EXPECT_EQ(render_->BltTransparent(3, 3, 0, 0, q, 0, 0), 1);
  EXPECT_EQ(At(3, 3), kRed);
  EXPECT_EQ(At(4, 3), kBlue);
  // With the mask's flag set, the area is the mask's size whatever is asked.
  mask->SetMaskFlag(1);
  Fill(kBlue);
  EXPECT_EQ(render_->BltMask(3, 3, 1, 1, q, 0, 0), 1);
  EXPECT_EQ(At(4, 3), kBlue);
  EXPECT_EQ(At(3, 3), kRed);
  for (IGDISurface* s : {p, inverse, q, mask}) api_.deleteSurface(&s);
}

TEST_F(RenderTest, PresentAndResize) {
  Fill(kGreen);
  Canvas target(40, 30);
  EXPECT_EQ(render_->Present(target.dc), 1);
  EXPECT_EQ(target.At(0, 0), 0x00FF00u);
  EXPECT_EQ(target.At(39, 29), 0x00FF00u);
  window_.ResizeClient(60, 50);
  void** slots = Slots(render_);
  EXPECT_EQ(reinterpret_cast<int (*)(IGDIRender*)>(slots[7])(render_), 1);
  BITMAP b;
  GetObjectA(GetCurrentObject(render_->GetBackDC(), OBJ_BITMAP), sizeof b, &b);
  EXPECT_EQ(b.bmWidth, 60);
  EXPECT_EQ(b.bmHeight, 50);
  render_->Clear();
  EXPECT_EQ(At(59, 49), kBlue);
  // Detach (1) empties it; the test's TearDown detaches again harmlessly.
  reinterpret_cast<void (*)(IGDIRender*)>(slots[1])(render_);
  EXPECT_EQ(render_->GetBackDC(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_dll = LoadLibraryA("MavoDraw.dll");
  if (!g_dll) {
    std::fprintf(stderr, "MavoDraw.dll did not load\n");
    return 1;
  }
  const int rc = RUN_ALL_TESTS();
  FreeLibrary(g_dll);
  return rc;
}
