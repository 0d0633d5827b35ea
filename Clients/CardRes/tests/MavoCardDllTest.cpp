// MavoCard.dll as a game client uses it: bound by name, drawing into 32-bit DIB sections
// whose pixels are compared with the library's own bitmap resources. Runs under wine64.
#include <gtest/gtest.h>
#include <windows.h>

#include "DibCanvas.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "MavoCard.h"

namespace {

HMODULE g_dll = nullptr;
PFN_cdtInit g_init;
PFN_cdtTerm g_term;
PFN_cdtGetSize g_size;
PFN_cdtDraw g_draw;
PFN_cdtBlt g_blt;

constexpr uint32_t kBackground = 0x336699;  // 0x00RRGGBB as DIB pixels hold it

// A 32-bit top-down DIB section in a memory context, cleared to the background.
struct Canvas : winutil::DibCanvas {
  Canvas(int w, int h) : DibCanvas(w, h) { Clear(kBackground); }
};

// A bitmap resource of the library, as 0x00RRGGBB pixels, top row first.
std::vector<uint32_t> Resource(int id, int* width, int* height) {
  HBITMAP b = LoadBitmapA(g_dll, MAKEINTRESOURCEA(id));
  if (!b) return {};
  BITMAP info;
  GetObjectA(b, sizeof info, &info);
  *width = info.bmWidth;
  *height = info.bmHeight;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = info.bmWidth;
  bi.bmiHeader.biHeight = -info.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> px(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, b, 0, static_cast<UINT>(info.bmHeight), px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(b);
  for (uint32_t& p : px) p &= 0xFFFFFF;
  return px;
}

// Three pixels along each edge and one on each of the next two rows, in every corner.
bool Corner(int x, int y, int w, int h) {
  const int cx = x < 3 ? x : (x >= w - 3 ? w - 1 - x : -1);
  const int cy = y < 3 ? y : (y >= h - 3 ? h - 1 - y : -1);
  return cx >= 0 && cy >= 0 && (cx == 0 || cy == 0);
}

// The area at (ox, oy) shows picture `id` inside the card outline and the background in
// the corners. Returns the number of differing pixels.
int Mismatches(const Canvas& c, int ox, int oy, int id, int areaWidth, int areaHeight) {
  int w = 0, h = 0;
  const auto picture = Resource(id, &w, &h);
  if (picture.empty()) return -1;
  int bad = 0;
  for (int y = 0; y < areaHeight && y < h; ++y) {
    for (int x = 0; x < areaWidth && x < w; ++x) {
      const uint32_t want = Corner(x, y, areaWidth, areaHeight) ? kBackground : picture[static_cast<size_t>(y * w + x)];
      if (c.At(ox + x, oy + y) != want) ++bad;
    }
  }
  return bad;
}

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_init(0)); }
  void TearDown() override { g_term(); }
};

TEST(Exports, EveryNameBinds) {
  for (const char* name : {"cdtInit", "cdtTerm", "cdtGetSize", "cdtDraw", "cdtBlt"})
    EXPECT_NE(GetProcAddress(g_dll, name), nullptr) << name;
}

TEST(Lifecycle, NothingDrawsBeforeInitOrAfterTerm) {
  Canvas c(80, 100);
  EXPECT_FALSE(g_draw(c.dc, 0, 0, 0, 0, 0));
  EXPECT_FALSE(g_blt(c.dc, 0, 0, 1));
  ASSERT_TRUE(g_init(0));
  EXPECT_TRUE(g_draw(c.dc, 0, 0, 0, 0, 0));
  ASSERT_TRUE(g_init(0));  // a second init starts afresh
  EXPECT_TRUE(g_blt(c.dc, 0, 0, 1));
  g_term();
  EXPECT_FALSE(g_draw(c.dc, 0, 0, 0, 0, 0));
}

TEST(Size, IsSeventyOneByNinetySix) {
  int w = 0, h = 0;
  EXPECT_TRUE(g_size(&w, &h));
  EXPECT_EQ(w, 71);
  EXPECT_EQ(h, 96);
  EXPECT_FALSE(g_size(nullptr, &h));
  EXPECT_FALSE(g_size(&w, nullptr));
}

TEST_F(CardTest, MasksAreWhiteInsideAndBlackInTheCorners) {
  const struct {
    int id, w, h;
    bool inverse;
  } masks[] = {{206, 71, 96, false}, {205, 71, 96, true}, {236, 96, 71, false}, {237, 96, 71, true}};
  for (const auto& m : masks) {
    int w = 0, h = 0;
    const auto px = Resource(m.id, &w, &h);
    ASSERT_EQ(w, m.w) << m.id;
    ASSERT_EQ(h, m.h) << m.id;
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool white = Corner(x, y, w, h) == m.inverse;
        if (px[static_cast<size_t>(y * w + x)] != (white ? 0xFFFFFFu : 0u)) ++bad;
      }
    EXPECT_EQ(bad, 0) << m.id;
  }
}

TEST_F(CardTest, FacesOfCodesWithTheUprightMask) {
  const struct {
    int code, picture;
  } cases[] = {{0, 1}, {0x61, 26}, {0x0C, 54}, {0x04, 53}, {(5 << 3) | 2, 32}};
  for (int mode : {0, 2, 3}) {
    for (const auto& c : cases) {
      Canvas canvas(90, 110);
      ASSERT_TRUE(g_draw(canvas.dc, 7, 5, c.code, mode, 0)) << c.code << " mode " << mode;
      EXPECT_EQ(Mismatches(canvas, 7, 5, c.picture, 71, 96), 0) << c.code << " mode " << mode;
      EXPECT_EQ(canvas.At(6, 5), kBackground);
      EXPECT_EQ(canvas.At(78, 101), kBackground);
    }
  }
  Canvas canvas(90, 110);
  EXPECT_FALSE(g_draw(canvas.dc, 0, 0, 0x70, 0, 0));  // rank 14: no card
  EXPECT_FALSE(g_draw(canvas.dc, 0, 0, 0x14, 0, 0));  // a third joker
  EXPECT_FALSE(g_draw(canvas.dc, 0, 0, 0x05, 0, 0));  // suit 5
  EXPECT_EQ(canvas.At(40, 40), kBackground);
}

TEST_F(CardTest, BacksOfEachMode) {
  const struct {
    int mode, picture, w, h;
  } cases[] = {{1, 60, 71, 96}, {4, 100, 71, 96}, {6, 120, 96, 71}, {8, 80, 96, 71}};
  for (const auto& c : cases) {
    Canvas canvas(110, 110);
    ASSERT_TRUE(g_draw(canvas.dc, 3, 4, 17, c.mode, 0)) << c.mode;
    EXPECT_EQ(Mismatches(canvas, 3, 4, c.picture, c.w, c.h), 0) << c.mode;
  }
}

TEST_F(CardTest, SidewaysFaceIsTheUprightPictureUnscaledInTheSidewaysOutline) {
  for (int mode : {5, 7}) {
    Canvas canvas(110, 90);
    ASSERT_TRUE(g_draw(canvas.dc, 2, 3, 0x61, mode, 0)) << mode;
    // The upright picture's top 71 rows, unscaled, inside the 96 x 71 outline.
    int w = 0, h = 0;
    const auto king = Resource(26, &w, &h);
    int bad = 0;
    for (int y = 0; y < 71; ++y)
      for (int x = 0; x < 71; ++x) {
        // Mask OR then picture AND: outside the outline the background is ANDed with the
        // picture, whose left edge is not white where the sideways corners are.
        const uint32_t picture = king[static_cast<size_t>(y * w + x)];
        const uint32_t want = Corner(x, y, 96, 71) ? (kBackground & picture) : picture;
        if (canvas.At(2 + x, 3 + y) != want) ++bad;
      }
    EXPECT_EQ(bad, 0) << mode;
    EXPECT_EQ(canvas.At(2 + 95, 3), kBackground);  // top-right corner of the sideways outline
    EXPECT_EQ(canvas.At(2 + 95, 3 + 70), kBackground);
    EXPECT_EQ(canvas.At(2, 3 + 74), kBackground);  // nothing below the 71 rows
  }
}

TEST_F(CardTest, FillSaveAndRestore) {
  Canvas canvas(120, 120);
  // Mode 10, card 6, green: a 96 x 71 rectangle.
  ASSERT_TRUE(g_draw(canvas.dc, 10, 20, 6, 10, 0x00008000));
  EXPECT_EQ(canvas.At(10, 20), 0x008000u);
  EXPECT_EQ(canvas.At(105, 90), 0x008000u);
  EXPECT_EQ(canvas.At(106, 90), kBackground);
  EXPECT_EQ(canvas.At(105, 91), kBackground);
  EXPECT_FALSE(g_draw(canvas.dc, 0, 0, 9, 10, 0xFF));  // card above 8: nothing
  for (int mode : {9, 11, 12, 13, 16, -1}) EXPECT_FALSE(g_draw(canvas.dc, 0, 0, 0, mode, 0xFF)) << mode;
  EXPECT_EQ(canvas.At(0, 0), kBackground);

  // Mode 14 saves a 71 x 96 area with a card in it; mode 15 of the same size restores
  // exactly those pixels elsewhere; a different size restores nothing.
  canvas.Clear(kBackground);
  ASSERT_TRUE(g_draw(canvas.dc, 0, 0, 0x61, 0, 0));
  ASSERT_TRUE(g_draw(canvas.dc, 0, 0, 2, 14, 0));
  std::vector<uint32_t> saved;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 71; ++x) saved.push_back(canvas.At(x, y));
  canvas.Clear(0x000000);
  ASSERT_TRUE(g_draw(canvas.dc, 30, 20, 7, 15, 0));  // sideways size: nothing, still 1
  EXPECT_EQ(canvas.At(40, 40), 0u);
  ASSERT_TRUE(g_draw(canvas.dc, 30, 20, 3, 15, 0));
  int bad = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 71; ++x)
      if (canvas.At(30 + x, 20 + y) != saved[static_cast<size_t>(y * 71 + x)]) ++bad;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(canvas.At(29, 20), 0u);
}

TEST_F(CardTest, BltNumbering) {
  const struct {
    int number, picture;
  } cases[] = {{14, 14}, {1, 1}, {54, 54}, {55, 60}};
  for (const auto& c : cases) {
    Canvas canvas(80, 100);
    ASSERT_TRUE(g_blt(canvas.dc, 4, 2, c.number)) << c.number;
    EXPECT_EQ(Mismatches(canvas, 4, 2, c.picture, 71, 96), 0) << c.number;
  }
  Canvas canvas(80, 100);
  for (int n : {0, 56, -1}) EXPECT_FALSE(g_blt(canvas.dc, 0, 0, n)) << n;
  EXPECT_EQ(canvas.At(30, 30), kBackground);
}

TEST_F(CardTest, TheTargetsTextColoursDoNotChangeTheCard) {
  Canvas canvas(80, 100);
  SetTextColor(canvas.dc, RGB(255, 0, 0));
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  ASSERT_TRUE(g_draw(canvas.dc, 0, 0, 0, 0, 0));
  EXPECT_EQ(Mismatches(canvas, 0, 0, 1, 71, 96), 0);
  EXPECT_EQ(GetTextColor(canvas.dc), RGB(255, 0, 0));
  EXPECT_EQ(GetBkColor(canvas.dc), RGB(0, 0, 255));
}

TEST_F(CardTest, EveryFaceHasWhiteCornersAndTheRightSize) {
  for (int id = 1; id <= 54; ++id) {
    int w = 0, h = 0;
    const auto px = Resource(id, &w, &h);
    ASSERT_EQ(w, 71) << id;
    ASSERT_EQ(h, 96) << id;
    for (auto xy : {std::pair<int, int>{0, 0}, {2, 0}, {0, 2}, {70, 0}, {0, 95}, {70, 95}, {68, 95}})
      EXPECT_EQ(px[static_cast<size_t>(xy.second * w + xy.first)], 0xFFFFFFu) << id;
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_dll = LoadLibraryA("MavoCard.dll");
  if (!g_dll) {
    std::fprintf(stderr, "cannot load MavoCard.dll (error %lu)\n", GetLastError());
    return 1;
  }
  g_init = reinterpret_cast<PFN_cdtInit>(reinterpret_cast<void*>(GetProcAddress(g_dll, "cdtInit")));
  g_term = reinterpret_cast<PFN_cdtTerm>(reinterpret_cast<void*>(GetProcAddress(g_dll, "cdtTerm")));
  g_size = reinterpret_cast<PFN_cdtGetSize>(reinterpret_cast<void*>(GetProcAddress(g_dll, "cdtGetSize")));
  g_draw = reinterpret_cast<PFN_cdtDraw>(reinterpret_cast<void*>(GetProcAddress(g_dll, "cdtDraw")));
  g_blt = reinterpret_cast<PFN_cdtBlt>(reinterpret_cast<void*>(GetProcAddress(g_dll, "cdtBlt")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
