// BMP file images held in memory: parsing and conversion to the pixel layouts of screens.
//
// An image is a 14-byte file header ("BM", file size, two reserved words, pixel offset),
// an information header of at least 40 bytes, a colour table for depths up to 8 and the
// pixel rows, each padded to a multiple of 4 bytes. The pixel-offset field is not used:
// the colour table follows the information header and the rows follow the colour table
// (for 24 bits, the information header). Integers are little-endian.
//
// Nothing in the image is trusted: every offset and size is checked against the number of
// bytes the caller says it holds, so a parsed image never points outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mavodraw {

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;
// Larger pictures are refused before any size arithmetic can overflow.
constexpr int32_t kBmpMaxSide = 16384;

enum class BmpStatus {
  kOk,
  kTruncated,       // the image ends before a header, the colour table or the rows end
  kNotBmp,          // no "BM"
  kBadHeader,       // information header smaller than 40 bytes, or a zero or huge size
  kUnsupportedDepth,// 1 bit, or a depth other than 4, 8 and 24
  kCompressed,      // any compression other than none
  kBadColourTable,  // more used colours than the depth allows
};

const char* BmpStatusName(BmpStatus status);

// A parsed image: a view into the caller's bytes, valid while they are.
struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;            // rows, always positive
  bool bottomUp = true;          // false when the header's height is negative
  uint16_t bitsPerPixel = 0;     // 4, 8 or 24
  uint32_t colours = 0;          // colour-table entries (4 and 8 bits)
  const uint8_t* infoHeader = nullptr;  // the information header, 40 bytes used
  const uint8_t* colourTable = nullptr; // entries of blue, green, red, reserved
  const uint8_t* rows = nullptr; // the first stored row
  size_t stride = 0;             // bytes per stored row, a multiple of 4

  // The colour of the pixel in column x of row y counted from the top, as 0x00RRGGBB.
  // A colour index beyond the table gives black.
  uint32_t Rgb(int32_t x, int32_t y) const;
  // The stored row that shows row y counted from the top.
  const uint8_t* Row(int32_t y) const;
};

// The file size field of the file header; 0 when fewer than 6 bytes are given.
uint32_t BmpDeclaredSize(const uint8_t* data, size_t size);

// Parses size bytes at data. On failure the image is left empty.
BmpStatus ParseBmp(const uint8_t* data, size_t size, BmpImage* image);

// Bytes per row of a screen-compatible bitmap of that width and depth: rows are padded to
// a multiple of 2 bytes, as device-dependent bitmap bits are.
size_t ScreenStride(int32_t width, int screenBits);

// The image's pixels for a screen of 16 (5-5-5: red in bits 10-14, green 5-9, blue 0-4),
// 24 (blue, green, red) or 32 bits (blue, green, red, 0), top row first, each row padded
// as ScreenStride says. False for other depths.
bool ConvertForScreen(const BmpImage& image, int screenBits, std::vector<uint8_t>* out);

// Writes an uncompressed bottom-up BMP file image (24 bits from 0x00RRGGBB pixels given
// top row first). Used by tests and by the artwork tools.
std::vector<uint8_t> WriteBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& rgb);
// The same with 8 bits and a colour table of palette.size() entries (0x00RRGGBB).
std::vector<uint8_t> WriteBmp8(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                               const std::vector<uint8_t>& indices);
// One bit per pixel, colour 0 black and colour 1 white; pixels given as 0/1 top row first.
std::vector<uint8_t> WriteBmp1(int32_t width, int32_t height, const std::vector<uint8_t>& bits);

}  // namespace mavodraw
