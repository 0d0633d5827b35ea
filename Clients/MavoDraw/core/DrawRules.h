// The arithmetic of the drawing library, apart from GDI so that it can be tested natively:
// gradient lines, point-font heights, the sizes and origins of the masked copies, and the
// black pixels of a mask picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mavodraw {

// Colours are 0x00BBGGRR.
// The pen colour of line k (0 <= k < lines) of a gradient: for each channel the step is
// (from AND NOT to) / lines, and the value from - k * step, kept to 8 bits.
uint32_t GradientLineColour(uint32_t from, uint32_t to, int32_t lines, int32_t k);

// A point-font height in tenths of a point, in device units: pixelsPerInch * tenths / 720,
// truncated toward zero.
int32_t PointFontDeviceHeight(int32_t pixelsPerInch, int32_t tenths);

// The stored mask flag: the value modulo 2 with the sign of the value (-1, 0 or 1).
int32_t MaskFlagOf(int32_t value);

// One copy of a masked draw: the area's size and where the source pixels start.
struct CopyArea {
  int32_t cx, cy, sx, sy;
};
struct MaskedCopies {
  CopyArea mask;
  CopyArea picture;
};
// The mask copy and the picture copy of the mask blits. A non-zero mask flag makes both use
// the mask's size, the mask copy from (0, 0) and the picture copy from (sx, sy); otherwise
// both use the area as given.
MaskedCopies PlanMaskedCopies(int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t maskFlag, int32_t maskWidth,
                              int32_t maskHeight);

// Either side 0 means the whole of a picture of width x height.
void DefaultArea(int32_t* cx, int32_t* cy, int32_t width, int32_t height);

// A horizontal run of black mask pixels: row y (counted from the top), columns [x0, x1).
struct BlackRun {
  int32_t y, x0, x1;
};
// The black pixels of a device-independent bitmap of the mask's own depth (8, 16, 24 or
// 32 bits), rows of `stride` bytes, stored bottom-up, as runs in row order. For 8 bits a
// pixel is black when its colour-table entry (blue, green, red, reserved; `colours`
// entries) has red, green and blue 0, an index beyond the table is not black; for 16 bits
// when its value is 0; for 24 and 32 bits when its blue, green and red bytes are 0.
// Returns false (and no runs) for another depth or a buffer too small for the rows.
bool FindBlackRuns(const uint8_t* bits, size_t size, size_t stride, int32_t width, int32_t height, int depth,
                   const uint8_t* colourTable, uint32_t colours, std::vector<BlackRun>* runs);

}  // namespace mavodraw
