#include <gtest/gtest.h>

#include <vector>

#include "DrawRules.h"

namespace mavodraw {
namespace {

TEST(Gradient, StepIsTheClearedBitsDividedByTheLineCount) {
  // 0xFF & ~0x80 = 0x7F: over 128 lines the step is 0, over 64 lines 1.
  for (int k : {0, 1, 64, 127}) EXPECT_EQ(GradientLineColour(0xFFFFFF, 0x808080, 128, k), 0xFFFFFFu) << k;
  EXPECT_EQ(GradientLineColour(0xFFFFFF, 0x808080, 64, 0), 0xFFFFFFu);
  EXPECT_EQ(GradientLineColour(0xFFFFFF, 0x808080, 64, 1), 0xFEFEFEu);
  EXPECT_EQ(GradientLineColour(0xFFFFFF, 0x808080, 64, 63), 0xC0C0C0u);
}

TEST(Gradient, ChannelsAreIndependentAndKeptToEightBits) {
  const struct {
    uint32_t from, to;
    int32_t lines, k;
    uint32_t expected;
  } cases[] = {
      {0x0000FF, 0x000000, 5, 1, 0x0000CC},   // red 255, step 51
      {0x00FF00, 0xFF0000, 3, 2, 0x005500},   // green step 85: 255 - 170
      {0x000000, 0xFFFFFF, 10, 9, 0x000000},  // rising channels have no cleared bits
      {0x0F0000, 0x030000, 1, 0, 0x0F0000},   // blue step 12 on line 0
      {0x0F0000, 0x030000, 1, 2, 0xF70000},   // 15 - 24 wraps to 0xF7
      {0x123456, 0x123456, 0, 0, 0x123456},   // no lines
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GradientLineColour(c.from, c.to, c.lines, c.k), c.expected)
        << std::hex << c.from << " " << c.to << " " << std::dec << c.lines << " " << c.k;
  }
}

TEST(PointFont, HeightTable) {
  const struct {
    int32_t dpi, tenths, expected;
  } cases[] = {
      {96, 120, 16}, {96, 90, 12}, {96, 100, 13},  // 13.33 truncated
      {120, 90, 15}, {96, -120, -16},              // toward zero for negatives
      {96, -100, -13}, {0, 120, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PointFontDeviceHeight(c.dpi, c.tenths), c.expected) << c.dpi << " " << c.tenths;
}

TEST(MaskFlag, ModuloTwoKeepsTheSign) {
  const int32_t in[] = {0, 1, 2, 3, -1, -2, -3, 7, -8};
  const int32_t out[] = {0, 1, 0, 1, -1, 0, -1, 1, 0};
  for (size_t i = 0; i < sizeof in / sizeof in[0]; ++i) EXPECT_EQ(MaskFlagOf(in[i]), out[i]) << in[i];
}

TEST(MaskedCopies, FlagChoosesTheMaskGeometry) {
  MaskedCopies p = PlanMaskedCopies(10, 20, 3, 4, 0, 71, 96);
  EXPECT_EQ(p.mask.cx, 10);
  EXPECT_EQ(p.mask.sy, 4);
  EXPECT_EQ(p.picture.cy, 20);
  EXPECT_EQ(p.picture.sx, 3);
  p = PlanMaskedCopies(0, 0, 3, 4, 0, 71, 96);  // zero is not replaced without the flag
  EXPECT_EQ(p.mask.cx, 0);
  for (int32_t flag : {1, -1}) {
    p = PlanMaskedCopies(10, 20, 3, 4, flag, 71, 96);
    EXPECT_EQ(p.mask.cx, 71);
    EXPECT_EQ(p.mask.cy, 96);
    EXPECT_EQ(p.mask.sx, 0);
    EXPECT_EQ(p.mask.sy, 0);
    EXPECT_EQ(p.picture.cx, 71);
    EXPECT_EQ(p.picture.sx, 3);
    EXPECT_EQ(p.picture.sy, 4);
  }
}

TEST(MaskedCopies, EitherZeroSideMeansTheWholePicture) {
  const struct {
    int32_t cx, cy, ex, ey;
  } cases[] = {{0, 0, 40, 30}, {0, 5, 40, 30}, {5, 0, 40, 30}, {5, 6, 5, 6}, {-1, 6, -1, 6}};
  for (const auto& c : cases) {
    int32_t cx = c.cx, cy = c.cy;
    DefaultArea(&cx, &cy, 40, 30);
    EXPECT_EQ(cx, c.ex) << c.cx << "," << c.cy;
    EXPECT_EQ(cy, c.ey) << c.cx << "," << c.cy;
  }
}

TEST(MaskRegion, BlackPixelsOfEachDepth) {
  // 3 x 2, bottom-up storage; the black pixels are (0,0) top-left and (1,1), (2,1).
  {
    std::vector<uint8_t> bits(2 * 12, 0xFF);
    // 24 bits: stride 12 (9 bytes + padding). Bottom row first in memory.
    bits[3] = bits[4] = bits[5] = 0;       // bottom row x=1
    bits[6] = bits[7] = bits[8] = 0;       // bottom row x=2
    bits[12] = bits[13] = bits[14] = 0;    // top row x=0
    std::vector<BlackRun> runs;
    ASSERT_TRUE(FindBlackRuns(bits.data(), bits.size(), 12, 3, 2, 24, nullptr, 0, &runs));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].y, 0);
    EXPECT_EQ(runs[0].x0, 0);
    EXPECT_EQ(runs[0].x1, 1);
    EXPECT_EQ(runs[1].y, 1);
    EXPECT_EQ(runs[1].x0, 1);
    EXPECT_EQ(runs[1].x1, 3);
  }
  {
    // 32 bits: the fourth byte is ignored.
    std::vector<uint8_t> bits = {0, 0, 0, 0x77, 1, 0, 0, 0};
    std::vector<BlackRun> runs;
    ASSERT_TRUE(FindBlackRuns(bits.data(), bits.size(), 8, 2, 1, 32, nullptr, 0, &runs));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].x1, 1);
  }
  {
    // 16 bits: only the value 0 is black.
    std::vector<uint8_t> bits = {0, 0, 1, 0, 0, 0x80, 0, 0};
    std::vector<BlackRun> runs;
    ASSERT_TRUE(FindBlackRuns(bits.data(), bits.size(), 8, 4, 1, 16, nullptr, 0, &runs));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x0, 0);
    EXPECT_EQ(runs[1].x0, 3);
  }
  {
    // 8 bits: the table decides; an index beyond the table is not black.
    const uint8_t table[] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x55};
    std::vector<uint8_t> bits = {0, 1, 2, 1};
    std::vector<BlackRun> runs;
    ASSERT_TRUE(FindBlackRuns(bits.data(), bits.size(), 4, 4, 1, 8, table, 2, &runs));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x0, 1);
    EXPECT_EQ(runs[0].x1, 2);
    EXPECT_EQ(runs[1].x0, 3);
  }
}

TEST(MaskRegion, RefusesShortBuffersAndOtherDepths) {
  std::vector<uint8_t> bits(24, 0);
  std::vector<BlackRun> runs;
  EXPECT_FALSE(FindBlackRuns(bits.data(), 23, 12, 3, 2, 24, nullptr, 0, &runs));
  EXPECT_FALSE(FindBlackRuns(bits.data(), 24, 8, 3, 2, 24, nullptr, 0, &runs));  // stride too small
  EXPECT_FALSE(FindBlackRuns(bits.data(), 24, 4, 3, 2, 4, nullptr, 0, &runs));
  EXPECT_FALSE(FindBlackRuns(bits.data(), 24, 4, 3, 2, 1, nullptr, 0, &runs));
  EXPECT_FALSE(FindBlackRuns(nullptr, 24, 12, 3, 2, 24, nullptr, 0, &runs));
  EXPECT_TRUE(runs.empty());
}

}  // namespace
}  // namespace mavodraw
