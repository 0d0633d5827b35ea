/*
 * Checks BMP and PNG files from their bytes alone, without decoding. CheckPictureHeader picks a
 * checker by the leading signature. CheckBmp reads the file and info headers with the
 * little-endian helpers and checks that uncompressed pixel rows fit in the file. CheckPng walks
 * the chunk list with big-endian lengths, verifies each CRC-32, and requires IHDR first, at least
 * one IDAT and then IEND. Any broken rule returns Damaged with a zero size.
 */
#include "PictureHeader.h"

#include <cstring>

#include "Crc32.h"

namespace room {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

constexpr size_t kBmpFileHeader = 14;

PictureHeader Damaged() { return {PictureHeader::Kind::kDamaged, 0, 0}; }

PictureHeader CheckBmp(const uint8_t* data, size_t size) {
  // Needs the 14-byte file header plus the 4-byte info header size that is read next.
  if (size < kBmpFileHeader + 4) return Damaged();
  const uint32_t pixelOffset = Le32(data + 10);
  const uint32_t infoSize = Le32(data + 14);
  const uint8_t* info = data + kBmpFileHeader;
  int64_t width, height;
  uint16_t planes, bits;
  uint32_t compression = 0;
  if (infoSize == 12) {  // the OS/2 core header: 16-bit sizes, no compression
    if (size < kBmpFileHeader + 12) return Damaged();
    width = Le16(info + 4);
    // Width is read unsigned but height signed, so a negative core height marks a top-down image
    // as in the larger headers.
    height = static_cast<int16_t>(Le16(info + 6));
    planes = Le16(info + 8);
    bits = Le16(info + 10);
  } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
    // Only the first 20 bytes of the info header are read, but the whole declared header must be
    // inside the file.
    if (size < kBmpFileHeader + infoSize) return Damaged();
    width = static_cast<int32_t>(Le32(info + 4));
    height = static_cast<int32_t>(Le32(info + 8));
    planes = Le16(info + 12);
    bits = Le16(info + 14);
    compression = Le32(info + 16);
  } else {
    return Damaged();
  }
  // Embedded JPEG or PNG data (4, 5) and unknown methods: only a decoder can tell.
  if (compression != 0 && compression != 1 && compression != 2 && compression != 3 && compression != 6) {
    return {PictureHeader::Kind::kOther, 0, 0};
  }
  const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  // INT32_MIN is refused because negating it for rows would not fit in an int once cast back.
  if (planes != 1 || !knownBits || width <= 0 || height == 0 || height == INT32_MIN) return Damaged();
  // RLE8 is allowed only for 8-bit pictures and RLE4 only for 4-bit ones.
  if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4)) return Damaged();
  const int64_t rows = height < 0 ? -height : height;
  // The pixels must start after both headers and inside the file.
  if (pixelOffset < kBmpFileHeader + infoSize || pixelOffset >= size) return Damaged();
  // Run-length data has no fixed length, so only the other compressions get the row-size check.
  if (compression != 1 && compression != 2) {
    // Rows are padded to 4 bytes. Width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per
    // row, and 64-bit arithmetic keeps stride * rows from wrapping.
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (static_cast<int64_t>(size) - pixelOffset < stride * rows) return Damaged();
  }
  return {PictureHeader::Kind::kBmp, static_cast<int>(width), static_cast<int>(rows)};
}

bool ValidPngDepth(uint8_t colourType, uint8_t depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

PictureHeader CheckPng(const uint8_t* data, size_t size) {
  constexpr size_t kSignature = 8, kChunkFrame = 12, kIhdr = 13;
  size_t at = kSignature;
  PictureHeader header{PictureHeader::Kind::kPng, 0, 0};
  bool first = true, sawData = false;
  // Loops while a whole chunk frame remains: length, type and CRC, 12 bytes.
  while (size - at >= kChunkFrame) {
    const uint32_t length = Be32(data + at);
    const uint8_t* type = data + at + 4;
    // size - at - 12 cannot underflow inside the loop, so this keeps the body and its CRC within
    // the buffer.
    if (length > size - at - kChunkFrame) return Damaged();
    const uint8_t* body = type + 4;
    // The CRC covers the type and the body but not the length field.
    if (Be32(body + length) != codec::Crc32(type, 4 + static_cast<size_t>(length))) return Damaged();
    if (first) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != kIhdr) return Damaged();
      const uint32_t width = Be32(body), height = Be32(body + 4);
      if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return Damaged();
      // IHDR bytes 8 and 9 are the bit depth and colour type. Compression and filter must be 0,
      // and interlace must be 0 or 1.
      if (!ValidPngDepth(body[9], body[8]) || body[10] != 0 || body[11] != 0 || body[12] > 1) return Damaged();
      header.width = static_cast<int>(width);
      header.height = static_cast<int>(height);
      first = false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      sawData = true;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // IEND ends the walk; any bytes after it are not examined.
      return sawData ? header : Damaged();
    }
    at += kChunkFrame + length;
  }
  return Damaged();  // the file ends before IEND
}

}  // namespace

PictureHeader CheckPictureHeader(const uint8_t* data, size_t size) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return CheckBmp(data, size);
  if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return CheckPng(data, size);
  // With neither signature the result is a default PictureHeader, which is kOther with size 0.
  return {};
}

}  // namespace room
