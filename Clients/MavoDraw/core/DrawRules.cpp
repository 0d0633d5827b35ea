/*
 * Pure arithmetic behind the drawing helpers, with no GDI calls: gradient line colours, point-font
 * heights, mask-flag storage, planning of masked copies, default blit areas and the scan of a mask
 * bitmap for black runs. The functions share no state and can be called in any order.
 */
#include "DrawRules.h"

namespace mavodraw {

uint32_t GradientLineColour(uint32_t from, uint32_t to, int32_t lines, int32_t k) {
  // With no lines there is nothing to divide by, so the start colour is returned.
  if (lines <= 0) return from & 0xFFFFFF;
  uint32_t colour = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t f = (from >> shift) & 0xFF;
    const uint32_t t = (to >> shift) & 0xFF;
    const uint32_t step = (f & ~t & 0xFF) / static_cast<uint32_t>(lines);
    // Unsigned arithmetic: when k × step exceeds f the subtraction wraps, and & 0xFF keeps the low
    // byte. For f 0xF0, t 0x0F and 16 lines, the step is 15 and k 2 gives 0xD2.
    const uint32_t value = (f - static_cast<uint32_t>(k) * step) & 0xFF;
    colour |= value << shift;
  }
  return colour;
}

int32_t PointFontDeviceHeight(int32_t pixelsPerInch, int32_t tenths) {
  // A 64-bit product avoids overflow: 96 pixels per inch and 120 tenths give 16.
  return static_cast<int32_t>(static_cast<int64_t>(pixelsPerInch) * tenths / 720);
}

// C++ % takes the sign of the dividend, so -3 gives -1.
int32_t MaskFlagOf(int32_t value) { return value % 2; }

MaskedCopies PlanMaskedCopies(int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t maskFlag, int32_t maskWidth,
                              int32_t maskHeight) {
  if (maskFlag != 0) return {{maskWidth, maskHeight, 0, 0}, {maskWidth, maskHeight, sx, sy}};
  return {{cx, cy, sx, sy}, {cx, cy, sx, sy}};
}

void DefaultArea(int32_t* cx, int32_t* cy, int32_t width, int32_t height) {
  // If either side is 0, both sides are replaced: cx 10 with cy 0 becomes the full picture.
  if (*cx == 0 || *cy == 0) {
    *cx = width;
    *cy = height;
  }
}

bool FindBlackRuns(const uint8_t* bits, size_t size, size_t stride, int32_t width, int32_t height, int depth,
                   const uint8_t* colourTable, uint32_t colours, std::vector<BlackRun>* runs) {
  runs->clear();
  if (!bits || width <= 0 || height <= 0) return false;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
  const size_t pixelBytes = static_cast<size_t>(depth / 8);
  if (stride < static_cast<size_t>(width) * pixelBytes) return false;
  // Dividing rather than multiplying means the check cannot overflow; the stride is already
  // non-zero at this point.
  if (stride != 0 && size / stride < static_cast<size_t>(height)) return false;
  if (depth == 8 && colours > 0 && !colourTable) return false;

  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(height - 1 - y) * stride;
    int32_t start = -1;
    // The extra step at x == width counts as not black, so it closes a run that reaches the last
    // column: black columns 3 to 7 of width 8 give [3, 8).
    for (int32_t x = 0; x <= width; ++x) {
      bool black = false;
      if (x < width) {
        const uint8_t* p = row + static_cast<size_t>(x) * pixelBytes;
        switch (depth) {
          case 8:
            if (p[0] < colours) {
              const uint8_t* e = colourTable + static_cast<size_t>(p[0]) * 4;
              black = e[0] == 0 && e[1] == 0 && e[2] == 0;
            }
            break;
          case 16:
            black = p[0] == 0 && p[1] == 0;
            break;
          default:
            // Covers 24 and 32 bits; the fourth byte of a 32-bit pixel is ignored.
            black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            break;
        }
      }
      if (black && start < 0) start = x;
      if (!black && start >= 0) {
        runs->push_back({y, start, x});
        start = -1;
      }
    }
  }
  return true;
}

}  // namespace mavodraw
