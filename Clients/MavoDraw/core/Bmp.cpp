/*
 * Reads and writes BMP file images held in memory. ParseBmp checks every header field against the
 * byte count it is given, then fills a BmpImage whose pointers view the caller's bytes. Row and
 * Rgb read pixels through that view, with Row turning a row counted from the top into the stored
 * row. ConvertForScreen passes every pixel through Rgb into a top-down 16-, 24- or 32-bit buffer.
 * The writers build zeroed headers with Headers, then fill the colour table and the rows bottom-up
 * from pixels given top row first.
 */
#include "Bmp.h"

namespace mavodraw {

namespace {

// Little-endian reads; the caller must make sure 2 or 4 bytes exist at p.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Little-endian writes into a vector that is already sized; nothing grows it, so at plus the field
// width must stay within v.size().
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Row size rounded up to whole 32-bit words. For example, width 5 at 24 bits is 120 bits, (120 +
// 31) / 32 = 4 words, so 16 bytes.
size_t RowBytes(int32_t width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// File and information headers for a bottom-up uncompressed image.
std::vector<uint8_t> Headers(int32_t width, int32_t height, int bits, uint32_t colours) {
  // Each colour-table entry is 4 bytes, and the rows follow the table directly, so offset is also
  // the pixel offset written at byte 10.
  const size_t table = static_cast<size_t>(colours) * 4;
  const size_t pixels = RowBytes(width, bits) * static_cast<size_t>(height);
  const size_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize + table;
  // Zero filling leaves row padding, the reserved words, compression and the important-colour
  // count at 0.
  std::vector<uint8_t> v(offset + pixels, 0);
  v[0] = 'B';
  v[1] = 'M';
  Put32(v, 2, static_cast<uint32_t>(v.size()));
  Put32(v, 10, static_cast<uint32_t>(offset));
  Put32(v, 14, kBmpInfoHeaderSize);
  Put32(v, 18, static_cast<uint32_t>(width));
  // A positive height marks bottom-up storage, which is the order the writers fill the rows in.
  Put32(v, 22, static_cast<uint32_t>(height));
  Put16(v, 26, 1);
  Put16(v, 28, static_cast<uint32_t>(bits));
  Put32(v, 34, static_cast<uint32_t>(pixels));
  Put32(v, 38, 2835);  // 72 dots per inch
  Put32(v, 42, 2835);
  Put32(v, 46, colours);
  return v;
}

}  // namespace

const char* BmpStatusName(BmpStatus status) {
  switch (status) {
    case BmpStatus::kOk: return "ok";
    case BmpStatus::kTruncated: return "truncated";
    case BmpStatus::kNotBmp: return "not a BMP";
    case BmpStatus::kBadHeader: return "bad header";
    case BmpStatus::kUnsupportedDepth: return "unsupported depth";
    case BmpStatus::kCompressed: return "compressed";
    case BmpStatus::kBadColourTable: return "bad colour table";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

const uint8_t* BmpImage::Row(int32_t y) const {
  // Bottom-up images store the top row last: with height 10, y 0 maps to stored row 9. y must lie
  // in [0, height).
  const int32_t stored = bottomUp ? height - 1 - y : y;
  return rows + static_cast<size_t>(stored) * stride;
}

uint32_t BmpImage::Rgb(int32_t x, int32_t y) const {
  const uint8_t* row = Row(y);
  uint32_t index;
  switch (bitsPerPixel) {
    case 24: {
      // Stored bytes are blue, green, red; they are reordered into 0x00RRGGBB.
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    case 8:
      index = row[x];
      break;
    // ParseBmp admits only 4, 8 and 24 bits, so this case means 4 bits. For x 3, the pixel is the
    // low nibble of byte 1; for x 2, it is the high nibble.
    default:  // 4 bits: the high nibble is the left pixel
      index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
      break;
  }
  // The table can hold fewer than 2^bits entries, so a stored index can lie past its end.
  if (index >= colours) return 0;
  const uint8_t* e = colourTable + index * 4;
  return (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
}

// Only reads the field; it is not compared with size.
uint32_t BmpDeclaredSize(const uint8_t* data, size_t size) {
  if (!data || size < 6) return 0;
  return Le32(data + 2);
}

BmpStatus ParseBmp(const uint8_t* data, size_t size, BmpImage* image) {
  *image = BmpImage();
  if (!data || size < 2) return BmpStatus::kTruncated;
  if (data[0] != 'B' || data[1] != 'M') return BmpStatus::kNotBmp;
  // The first 4 bytes of the information header (its size) must exist before that size is read.
  if (size < kBmpFileHeaderSize + 4) return BmpStatus::kTruncated;
  const uint8_t* info = data + kBmpFileHeaderSize;
  const uint32_t infoSize = Le32(info);
  if (infoSize < kBmpInfoHeaderSize) return BmpStatus::kBadHeader;
  // 64-bit sums: a header size near 4 GiB must not wrap around.
  const uint64_t available = size;
  // The whole declared information header must fit. Since infoSize is at least 40, every field
  // read below lies inside the data.
  if (kBmpFileHeaderSize + static_cast<uint64_t>(infoSize) > available) return BmpStatus::kTruncated;

  const int32_t width = static_cast<int32_t>(Le32(info + 4));
  const int32_t rawHeight = static_cast<int32_t>(Le32(info + 8));
  const uint16_t bits = Le16(info + 14);
  const uint32_t compression = Le32(info + 16);
  const uint32_t used = Le32(info + 32);
  // Bounding both sides keeps the size products below in range. It also excludes INT32_MIN, so
  // negating the height cannot overflow.
  if (width <= 0 || width > kBmpMaxSide || rawHeight == 0 || rawHeight > kBmpMaxSide ||
      rawHeight < -kBmpMaxSide) {
    return BmpStatus::kBadHeader;
  }
  if (bits != 4 && bits != 8 && bits != 24) return BmpStatus::kUnsupportedDepth;
  if (compression != 0) return BmpStatus::kCompressed;

  uint32_t colours = 0;
  if (bits <= 8) {
    // A used count of 0 means a full table: 4 bits gives 16 entries, and a used count of 20 at 4
    // bits is refused.
    const uint32_t most = 1u << bits;
    colours = used == 0 ? most : used;
    if (colours > most) return BmpStatus::kBadColourTable;
  }
  const uint64_t tableAt = kBmpFileHeaderSize + static_cast<uint64_t>(infoSize);
  const uint64_t rowsAt = tableAt + static_cast<uint64_t>(colours) * 4;
  const uint64_t stride = RowBytes(width, bits);
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  // The largest case is 16384 columns at 24 bits (stride 49152) times 16384 rows, about 805
  // million bytes, well within 64 bits.
  if (rowsAt + stride * static_cast<uint64_t>(height) > available) return BmpStatus::kTruncated;

  image->width = width;
  image->height = height;
  image->bottomUp = rawHeight > 0;
  image->bitsPerPixel = bits;
  image->colours = colours;
  image->infoHeader = info;
  // The table is null at 24 bits, where Rgb never reads it.
  image->colourTable = colours ? data + tableAt : nullptr;
  image->rows = data + rowsAt;
  image->stride = static_cast<size_t>(stride);
  return BmpStatus::kOk;
}

size_t ScreenStride(int32_t width, int screenBits) {
  // Screen rows are padded to 16-bit words, not 32: width 3 at 24 bits gives 10 bytes here but 12
  // in a file.
  return ((static_cast<size_t>(width) * static_cast<size_t>(screenBits) + 15) / 16) * 2;
}

bool ConvertForScreen(const BmpImage& image, int screenBits, std::vector<uint8_t>* out) {
  if (screenBits != 16 && screenBits != 24 && screenBits != 32) return false;
  const size_t stride = ScreenStride(image.width, screenBits);
  // Output is always top row first, whatever the stored order; zero filling leaves the padding at
  // 0.
  out->assign(stride * static_cast<size_t>(image.height), 0);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* dst = out->data() + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t c = image.Rgb(x, y);
      const uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8), b = static_cast<uint8_t>(c);
      switch (screenBits) {
        case 16: {
          // Each channel keeps its top 5 bits: red 0xFF becomes 31 in bits 10-14, and bit 15 stays
          // 0.
          const uint16_t v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          dst[0] = static_cast<uint8_t>(v);
          dst[1] = static_cast<uint8_t>(v >> 8);
          dst += 2;
          break;
        }
        case 24:
          dst[0] = b;
          dst[1] = g;
          dst[2] = r;
          dst += 3;
          break;
        default:
          dst[0] = b;
          dst[1] = g;
          dst[2] = r;
          dst[3] = 0;
          dst += 4;
          break;
      }
    }
  }
  return true;
}

std::vector<uint8_t> WriteBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& rgb) {
  // rgb must hold width × height entries. Writing row y at height - 1 - y puts the top row last in
  // the file.
  std::vector<uint8_t> v = Headers(width, height, 24, 0);
  const size_t stride = RowBytes(width, 24);
  const size_t at = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = v.data() + at + static_cast<size_t>(height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      row[x * 3] = static_cast<uint8_t>(c);
      row[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(c >> 16);
    }
  }
  return v;
}

std::vector<uint8_t> WriteBmp8(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                               const std::vector<uint8_t>& indices) {
  const uint32_t colours = static_cast<uint32_t>(palette.size());
  std::vector<uint8_t> v = Headers(width, height, 8, colours);
  const size_t table = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  // Masked to 24 bits and stored little-endian, each entry's bytes are blue, green, red, 0.
  for (uint32_t i = 0; i < colours; ++i) Put32(v, table + i * 4, palette[i] & 0xFFFFFF);
  const size_t stride = RowBytes(width, 8);
  const size_t at = table + static_cast<size_t>(colours) * 4;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = v.data() + at + static_cast<size_t>(height - 1 - y) * stride;
    // indices must hold width × height entries; their values are not compared with the palette
    // size.
    for (int32_t x = 0; x < width; ++x) row[x] = indices[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  return v;
}

std::vector<uint8_t> WriteBmp1(int32_t width, int32_t height, const std::vector<uint8_t>& bits) {
  // A two-entry table of black then white, so a set bit shows white.
  std::vector<uint8_t> v = Headers(width, height, 1, 2);
  const size_t table = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  Put32(v, table, 0x000000);
  Put32(v, table + 4, 0xFFFFFF);
  const size_t stride = RowBytes(width, 1);
  const size_t at = table + 8;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = v.data() + at + static_cast<size_t>(height - 1 - y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      if (bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]) {
        // The leftmost pixel is the high bit: x 9 sets 0x40 in byte 1.
        row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  return v;
}

}  // namespace mavodraw
