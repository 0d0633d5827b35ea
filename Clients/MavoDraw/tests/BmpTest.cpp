/*
 * Tests the BMP reader, writers and screen conversion declared in Bmp.h. Images come from
 * WriteBmp24 or WriteBmp8, or are built by hand, and some have single header fields patched with
 * Put32 or Put16. They then go through ParseBmp, and the tests check the reported stride, colour
 * count, orientation and per-pixel Rgb values. A table of malformed headers checks each refusal
 * status and that no rows are exposed on failure, and every prefix of a valid file must be
 * refused. The last tests cover BmpDeclaredSize and ConvertForScreen with ScreenStride at 16, 24
 * and 32 bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bmp.h"

namespace mavodraw {
namespace {

// Writes little-endian, as BMP header fields are stored; for example 124 becomes bytes 7C 00 00
// 00.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
// Low byte first; used for the 16-bit planes, bit-count and signature fields.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}

// Parses an exact-size heap copy, so that the sanitizer sees any read past the image. The
// copy stays alive until the next call, for the image that points into it.
BmpStatus Parse(const std::vector<uint8_t>& bytes, BmpImage* image) {
  // Static so that the rows pointer the parser leaves in image stays valid after return; each call
  // replaces it, so an image from an earlier call must not be read afterwards.
  static std::vector<uint8_t> copy;
  copy = std::vector<uint8_t>(bytes);
  copy.shrink_to_fit();
  // An empty input passes nullptr with size 0 rather than data() of an empty vector.
  const BmpStatus s = ParseBmp(copy.empty() ? nullptr : copy.data(), copy.size(), image);
  if (s == BmpStatus::kOk) {
    // Touch every pixel while the copy is alive.
    uint32_t sum = 0;
    // Reading every pixel after success makes a parse that accepted too few row bytes show up as a
    // read past the heap block.
    for (int32_t y = 0; y < image->height; ++y)
      for (int32_t x = 0; x < image->width; ++x) sum += image->Rgb(x, y);
    (void)sum;
  }
  return s;
}

TEST(Bmp, TwentyFourBitsWidthThreeHasRowsOfTwelveBytes) {
  // 3 x 2: top row red, green, blue; bottom row white, black, grey.
  const std::vector<uint32_t> px = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  const auto file = WriteBmp24(3, 2, px);
  // Each row is 3 pixels of 3 bytes, 9 bytes rounded up to a multiple of 4, giving 12; the 14-byte
  // file header and 40-byte information header come first.
  EXPECT_EQ(file.size(), 14u + 40u + 2 * 12u);
  BmpImage image;
  std::vector<uint8_t> copy(file);
  ASSERT_EQ(ParseBmp(copy.data(), copy.size(), &image), BmpStatus::kOk);
  EXPECT_EQ(image.stride, 12u);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  // Index i maps to x = i % 3, y = i / 3, so Rgb counts y from the top even though the writer
  // stores rows bottom-up.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(image.Rgb(i % 3, i / 3), px[i]) << i;
}

TEST(Bmp, EightBitsUseTheColourTableAndItsUsedCount) {
  const std::vector<uint32_t> palette = {0x102030, 0xFF00FF, 0x00FF00};
  const std::vector<uint8_t> idx = {0, 1, 2, 1, 2, 0, 2, 2, 0, 0, 1, 1, 0, 1, 2};  // 5 x 3, rows of 8 bytes
  const auto file = WriteBmp8(5, 3, palette, idx);
  // Three table entries of 4 bytes each; 5 one-byte indices per row, padded to 8.
  EXPECT_EQ(file.size(), 14u + 40u + 3 * 4u + 3 * 8u);
  BmpImage image;
  std::vector<uint8_t> copy(file);
  ASSERT_EQ(ParseBmp(copy.data(), copy.size(), &image), BmpStatus::kOk);
  EXPECT_EQ(image.colours, 3u);
  EXPECT_EQ(image.stride, 8u);
  for (size_t i = 0; i < idx.size(); ++i) {
    EXPECT_EQ(image.Rgb(static_cast<int32_t>(i % 5), static_cast<int32_t>(i / 5)), palette[idx[i]]) << i;
  }
}

TEST(Bmp, EightBitsWithoutUsedCountHave256Entries) {
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101;
  auto file = WriteBmp8(2, 1, palette, {7, 200});
  // Offset 14 + 32 is the used-colours field of the 40-byte information header.
  Put32(file, 14 + 32, 0);  // used colours 0 means all 256
  BmpImage image;
  ASSERT_EQ(Parse(file, &image), BmpStatus::kOk);
  EXPECT_EQ(image.colours, 256u);
  // Entry 200 is 200 * 0x010101 = 0xC8C8C8.
  EXPECT_EQ(image.Rgb(1, 0), 200u * 0x010101);
}

TEST(Bmp, IndexBeyondTheTableIsBlack) {
  // Index 9 lies past a two-entry table.
  const auto file = WriteBmp8(2, 1, {0xFFFFFF, 0xFFFFFF}, {1, 9});
  BmpImage image;
  ASSERT_EQ(Parse(file, &image), BmpStatus::kOk);
  EXPECT_EQ(image.Rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(image.Rgb(1, 0), 0u);
}

TEST(Bmp, FourBitsReadHighNibbleFirst) {
  // Built by hand: 3 x 1, 4 bits, two table entries.
  std::vector<uint8_t> f(14 + 40 + 8 + 4, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<uint32_t>(f.size()));
  Put32(f, 14, 40);
  Put32(f, 18, 3);
  Put32(f, 22, 1);
  Put16(f, 26, 1);
  Put16(f, 28, 4);
  Put32(f, 46, 2);
  Put32(f, 54, 0x0000FF);  // blue
  Put32(f, 58, 0xFF0000);  // red
  f[62] = 0x10;            // pixels 1, 0
  f[63] = 0x10;            // pixel 1
  BmpImage image;
  ASSERT_EQ(Parse(f, &image), BmpStatus::kOk);
  // Pixel 0 is the high nibble of byte 62, index 1, red; pixel 2 is the high nibble of byte 63.
  EXPECT_EQ(image.Rgb(0, 0), 0xFF0000u);
  EXPECT_EQ(image.Rgb(1, 0), 0x0000FFu);
  EXPECT_EQ(image.Rgb(2, 0), 0xFF0000u);
}

TEST(Bmp, NegativeHeightIsTopDown) {
  auto file = WriteBmp24(1, 2, {0x111111, 0x222222});
  // Offset 22 is the height field; -2 is written as its two's-complement bytes.
  Put32(file, 22, static_cast<uint32_t>(-2));  // same bytes read top-down swap the rows
  BmpImage image;
  ASSERT_EQ(Parse(file, &image), BmpStatus::kOk);
  EXPECT_FALSE(image.bottomUp);
  EXPECT_EQ(image.Rgb(0, 0), 0x222222u);
  EXPECT_EQ(image.Rgb(0, 1), 0x111111u);
}

TEST(Bmp, LargerInformationHeaderMovesTheTable) {
  // A 124-byte header: the table and rows follow it, whatever the pixel offset says.
  const auto base = WriteBmp8(1, 1, {0x00FF00}, {0});
  // Keeps the 54 header bytes, adds 84 zero bytes to grow the information header from 40 to 124,
  // then appends the table and row.
  std::vector<uint8_t> f(base.begin(), base.begin() + 54);
  f.insert(f.end(), 84, 0);
  f.insert(f.end(), base.begin() + 54, base.end());
  Put32(f, 14, 124);
  // Offset 10 is the pixel-data offset field.
  Put32(f, 10, 0xFFFFFF);  // a nonsense pixel offset is ignored
  BmpImage image;
  ASSERT_EQ(Parse(f, &image), BmpStatus::kOk);
  EXPECT_EQ(image.Rgb(0, 0), 0x00FF00u);
}

// Hostile and unsupported headers: refused without reading past the image (one row shows
// that the row padding may hold a wider picture).
TEST(Bmp, RefusedImagesTable) {
  const auto good24 = WriteBmp24(3, 2, std::vector<uint32_t>(6, 0x123456));
  const auto good8 = WriteBmp8(5, 3, {1, 2, 3}, std::vector<uint8_t>(15, 1));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    BmpStatus expected;
  };
  std::vector<Case> cases;
  // Patches a copy; width 2 selects the 16-bit fields at offsets 0, 28 and 30.
  auto with = [](std::vector<uint8_t> v, size_t at, uint32_t value, int width = 4) {
    if (width == 4) Put32(v, at, value); else Put16(v, at, value);
    return v;
  };
  cases.push_back({"empty", {}, BmpStatus::kTruncated});
  cases.push_back({"one byte", {'B'}, BmpStatus::kTruncated});
  // Writes the signature bytes in swapped order.
  cases.push_back({"not BM", with(good24, 0, 'M' | ('B' << 8), 2), BmpStatus::kNotBmp});
  cases.push_back({"file header only", std::vector<uint8_t>(good24.begin(), good24.begin() + 14), BmpStatus::kTruncated});
  cases.push_back({"info cut", std::vector<uint8_t>(good24.begin(), good24.begin() + 40), BmpStatus::kTruncated});
  cases.push_back({"info size 12", with(good24, 14, 12), BmpStatus::kBadHeader});
  // An information size this large runs past the file, so the expected status is kTruncated, not
  // kBadHeader.
  cases.push_back({"info size huge", with(good24, 14, 0xFFFFFFF0u), BmpStatus::kTruncated});
  cases.push_back({"width 0", with(good24, 18, 0), BmpStatus::kBadHeader});
  cases.push_back({"width negative", with(good24, 18, 0xFFFFFFFFu), BmpStatus::kBadHeader});
  // 0x7FFFFFFF pixels of 3 bytes exceed 32 bits; the expected status is kBadHeader.
  cases.push_back({"width huge", with(good24, 18, 0x7FFFFFFFu), BmpStatus::kBadHeader});
  cases.push_back({"height 0", with(good24, 22, 0), BmpStatus::kBadHeader});
  // 0x80000000 is the most negative int32, which has no positive counterpart.
  cases.push_back({"height most negative", with(good24, 22, 0x80000000u), BmpStatus::kBadHeader});
  // Three rows need 36 bytes, but the file holds 24.
  cases.push_back({"height one more row", with(good24, 22, 3), BmpStatus::kTruncated});
  // Width 4 needs 12 bytes per row, the same as the padded width-3 stride; width 5 needs 15,
  // padded to 16.
  cases.push_back({"width 4 fits the padding", with(good24, 18, 4), BmpStatus::kOk});
  cases.push_back({"width 5 needs wider rows", with(good24, 18, 5), BmpStatus::kTruncated});
  cases.push_back({"rows cut", std::vector<uint8_t>(good24.begin(), good24.end() - 1), BmpStatus::kTruncated});
  cases.push_back({"1 bit", with(good24, 28, 1, 2), BmpStatus::kUnsupportedDepth});
  cases.push_back({"16 bits", with(good24, 28, 16, 2), BmpStatus::kUnsupportedDepth});
  cases.push_back({"32 bits", with(good24, 28, 32, 2), BmpStatus::kUnsupportedDepth});
  // Offset 30 is the compression field: 1 is run-length, 3 is bit fields.
  cases.push_back({"run-length", with(good8, 30, 1), BmpStatus::kCompressed});
  cases.push_back({"bit fields", with(good24, 30, 3), BmpStatus::kCompressed});
  cases.push_back({"257 colours", with(good8, 46, 257), BmpStatus::kBadColourTable});
  // 0x40000001 entries of 4 bytes wrap to 4 in 32 bits.
  cases.push_back({"colours wrap", with(good8, 46, 0x40000001u), BmpStatus::kBadColourTable});
  // 200 entries need 800 bytes of table.
  cases.push_back({"table longer than file", with(good8, 46, 200), BmpStatus::kTruncated});
  // A count of 0 means 256 entries (1024 bytes), far past this file.
  cases.push_back({"256 entries assumed", with(good8, 46, 0), BmpStatus::kTruncated});
  for (const auto& c : cases) {
    BmpImage image;
    // The second Parse only supplies the status name for the failure message.
    EXPECT_EQ(Parse(c.bytes, &image), c.expected) << c.what << ": " << BmpStatusName(Parse(c.bytes, &image));
    // A refused image must leave rows null, and an accepted one must set it.
    EXPECT_EQ(image.rows == nullptr, c.expected != BmpStatus::kOk) << c.what;
  }
}

TEST(Bmp, EveryTruncationIsRefused) {
  const auto file = WriteBmp8(7, 5, {0xFF, 0xFF00, 0xFF0000, 0}, std::vector<uint8_t>(35, 2));
  // Tries every prefix from empty up to one byte short.
  for (size_t n = 0; n < file.size(); ++n) {
    BmpImage image;
    EXPECT_NE(Parse(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(n)), &image), BmpStatus::kOk)
        << n;
  }
}

TEST(Bmp, DeclaredSizeIsTheFileSizeField) {
  const auto file = WriteBmp24(3, 2, std::vector<uint32_t>(6, 0));
  EXPECT_EQ(BmpDeclaredSize(file.data(), file.size()), file.size());
  // The size field occupies bytes 2 to 5, so 5 bytes cannot hold it.
  EXPECT_EQ(BmpDeclaredSize(file.data(), 5), 0u);
  EXPECT_EQ(BmpDeclaredSize(nullptr, 100), 0u);
}

TEST(Bmp, ScreenConversionTable) {
  // One pixel (R, G, B) = (0xF8, 0x84, 0x1F) then white, 2 x 1.
  const auto file = WriteBmp24(2, 1, {0xF8841F, 0xFFFFFF});
  BmpImage image;
  std::vector<uint8_t> copy(file);
  ASSERT_EQ(ParseBmp(copy.data(), copy.size(), &image), BmpStatus::kOk);
  const struct {
    int bits;
    std::vector<uint8_t> expected;
  } cases[] = {
      // 5-5-5: red 0x1F << 10 | green 0x10 << 5 | blue 0x03 = 0x7E03; white 0x7FFF.
      {16, {0x03, 0x7E, 0xFF, 0x7F}},
      // blue, green, red; rows padded to 2 bytes (6 bytes already even).
      {24, {0x1F, 0x84, 0xF8, 0xFF, 0xFF, 0xFF}},
      {32, {0x1F, 0x84, 0xF8, 0x00, 0xFF, 0xFF, 0xFF, 0x00}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(ConvertForScreen(image, c.bits, &out)) << c.bits;
    EXPECT_EQ(out, c.expected) << c.bits;
  }
  std::vector<uint8_t> out;
  // Only 16, 24 and 32 bits per pixel are accepted as output depths.
  EXPECT_FALSE(ConvertForScreen(image, 8, &out));
  EXPECT_FALSE(ConvertForScreen(image, 15, &out));
}

TEST(Bmp, ScreenRowsAreTopFirstAndPaddedToTwoBytes) {
  const auto file = WriteBmp24(3, 2, {1, 2, 3, 4, 5, 6});
  BmpImage image;
  std::vector<uint8_t> copy(file);
  ASSERT_EQ(ParseBmp(copy.data(), copy.size(), &image), BmpStatus::kOk);
  // 3 pixels of 3 bytes is 9, padded to 10; 3 pixels of 2 bytes is 6, already even; 1 pixel of 2
  // bytes is 2.
  EXPECT_EQ(ScreenStride(3, 24), 10u);
  EXPECT_EQ(ScreenStride(3, 16), 6u);
  EXPECT_EQ(ScreenStride(1, 16), 2u);
  std::vector<uint8_t> out;
  ASSERT_TRUE(ConvertForScreen(image, 24, &out));
  ASSERT_EQ(out.size(), 20u);
  // Pixel value 1 has blue byte 1, and it comes first because output rows run top-first.
  EXPECT_EQ(out[0], 1);   // top-left blue byte
  EXPECT_EQ(out[9], 0);   // padding
  // Byte 10 starts the second row, and its first pixel value is 4.
  EXPECT_EQ(out[10], 4);  // second row
}

}  // namespace
}  // namespace mavodraw
