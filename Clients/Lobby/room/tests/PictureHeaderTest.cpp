/*
 * Tests CheckPictureHeader, which sorts a byte buffer into BMP, PNG, damaged or other, and gives
 * width and height for the first two. Helpers build small BMP and PNG files in memory, and each
 * case then changes or removes bytes to break one rule. The truncation test cuts each good file at
 * every length from 2 up to one short of its size, and requires that no cut file is still accepted
 * as BMP or PNG.
 */
#include "PictureHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Crc32.h"

namespace room {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = PictureHeader::Kind;

// Appends the low n bytes of v, least significant first, as BMP fields are stored.
void Le(Bytes* b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Appends v most significant byte first, the order PNG lengths, sizes and CRCs use.
void Be32(Bytes* b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP with a 40-byte info header; the pixel rows are zeros.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0) {
  // A negative height marks top-down rows, so the row count is its magnitude; the 64-bit type
  // keeps the negation and the stride product from overflowing.
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // Each row is padded to whole 4-byte words: width 33 at 1 bit gives (33+31)/32*4 = 8 bytes.
  const int64_t stride = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
  // Up to 8 bits there is a palette of 2^bits four-byte entries, so 8 bits puts the pixels at
  // 14+40+1024 = 1078.
  const uint32_t offset = 14 + 40 + (bits <= 8 ? 4u << bits : 0u);
  Bytes b = {'B', 'M'};
  Le(&b, static_cast<uint32_t>(offset + stride * rows), 4);
  Le(&b, 0, 4);
  Le(&b, offset, 4);
  Le(&b, 40, 4);
  Le(&b, static_cast<uint32_t>(width), 4);
  Le(&b, static_cast<uint32_t>(height), 4);
  Le(&b, 1, 2);
  Le(&b, bits, 2);
  Le(&b, compression, 4);
  // The cases patch fixed offsets in this layout: byte 10 is the pixel offset, 14 the info size
  // and 26 the plane count.
  b.resize(offset + static_cast<size_t>(stride * rows));
  return b;
}

// The length counts only the body, while the CRC covers type and body, starting at the type.
void Chunk(Bytes* b, const char* type, const Bytes& body) {
  Be32(b, static_cast<uint32_t>(body.size()));
  const size_t start = b->size();
  b->insert(b->end(), type, type + 4);
  b->insert(b->end(), body.begin(), body.end());
  Be32(b, codec::Crc32(b->data() + start, b->size() - start));
}

// The three trailing zeros are the compression, filter and interlace methods.
Bytes Ihdr(uint32_t width, uint32_t height, uint8_t depth = 8, uint8_t colour = 6) {
  Bytes h;
  Be32(&h, width);
  Be32(&h, height);
  h.push_back(depth);
  h.push_back(colour);
  h.push_back(0);
  h.push_back(0);
  h.push_back(0);
  return h;
}

// A PNG of signature, IHDR, one IDAT (never inflated by the check) and IEND, then `edit`.
Bytes Png(const Bytes& ihdr = Ihdr(48, 64), const std::function<void(Bytes*)>& edit = nullptr) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(&b, "IHDR", ihdr);
  Chunk(&b, "IDAT", {0x78, 0x9C, 1, 2, 3});
  Chunk(&b, "IEND", {});
  // Offsets used by the edits: IHDR fills bytes 8 to 32, IDAT 33 to 49 with its length at 33 and
  // its body at 41, and IEND the last 12 bytes.
  if (edit) edit(&b);
  return b;
}

TEST(PictureHeader, KindsAndSizes) {
  const struct {
    const char* name;
    Bytes file;
    Kind kind;
    int width, height;
  } cases[] = {
      {"bmp 24-bit", Bmp(74, 74, 24), Kind::kBmp, 74, 74},
      {"bmp 8-bit top-down", Bmp(3, -5, 8), Kind::kBmp, 3, 5},
      {"bmp 1-bit", Bmp(33, 2, 1), Kind::kBmp, 33, 2},
      {"bmp one row short", [] { Bytes b = Bmp(10, 10, 24); b.resize(b.size() - 1); return b; }(), Kind::kDamaged},
      {"bmp bit count 7", Bmp(4, 4, 7), Kind::kDamaged},
      {"bmp width 0", Bmp(0, 4, 24), Kind::kDamaged},
      {"bmp height 0", Bmp(4, 0, 24), Kind::kDamaged},
      {"bmp RLE8 on 24 bits", Bmp(4, 4, 24, 1), Kind::kDamaged},
      {"bmp info size 41", [] { Bytes b = Bmp(4, 4, 24); b[14] = 41; return b; }(), Kind::kDamaged},
      {"bmp planes 2", [] { Bytes b = Bmp(4, 4, 24); b[26] = 2; return b; }(), Kind::kDamaged},
      {"bmp pixels before the headers", [] { Bytes b = Bmp(4, 4, 24); b[10] = 20; return b; }(), Kind::kDamaged},
      {"bmp with embedded PNG", Bmp(4, 4, 0, 5), Kind::kOther},
      {"bmp file header only", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, Kind::kDamaged},
      {"png", Png(), Kind::kPng, 48, 64},
      {"png palette 4-bit", Png(Ihdr(5, 6, 4, 3)), Kind::kPng, 5, 6},
      {"png with a text chunk", Png(Ihdr(2, 2), [](Bytes* b) {
         // The last 12 bytes are IEND; they are taken off so tEXt goes before them and IEND still
         // ends the file.
         Bytes tail(b->end() - 12, b->end());
         b->resize(b->size() - 12);
         Chunk(b, "tEXt", {'a', 0, 'b'});
         b->insert(b->end(), tail.begin(), tail.end());
       }), Kind::kPng, 2, 2},
      {"png width 0", Png(Ihdr(0, 4)), Kind::kDamaged},
      {"png RGB at 4 bits", Png(Ihdr(4, 4, 4, 2)), Kind::kDamaged},
      {"png colour type 5", Png(Ihdr(4, 4, 8, 5)), Kind::kDamaged},
      {"png without IEND", Png(Ihdr(4, 4), [](Bytes* b) { b->resize(b->size() - 12); }), Kind::kDamaged},
      {"png with a bad CRC", Png(Ihdr(4, 4), [](Bytes* b) { (*b)[42] ^= 1; }), Kind::kDamaged},
      {"png chunk longer than the file", Png(Ihdr(4, 4), [](Bytes* b) { (*b)[35] = 0x7F; }), Kind::kDamaged},
      {"png IDAT missing", Png(Ihdr(4, 4), [](Bytes* b) { b->erase(b->begin() + 33, b->begin() + 50); }),
       Kind::kDamaged},
      {"png IDAT before IHDR", Png(Ihdr(4, 4), [](Bytes* b) {
         // Moves the whole IDAT chunk to just after the signature, ahead of IHDR.
         Bytes idat(b->begin() + 33, b->begin() + 50);
         b->erase(b->begin() + 33, b->begin() + 50);
         b->insert(b->begin() + 8, idat.begin(), idat.end());
       }), Kind::kDamaged},
      {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}, Kind::kOther},
      {"empty", Bytes{}, Kind::kOther},
  };
  for (const auto& c : cases) {
    const PictureHeader h = CheckPictureHeader(c.file.data(), c.file.size());
    EXPECT_EQ(h.kind, c.kind) << c.name;
    // Sizes are compared only for accepted kinds.
    if (c.kind == Kind::kBmp || c.kind == Kind::kPng) {
      EXPECT_EQ(h.width, c.width) << c.name;
      EXPECT_EQ(h.height, c.height) << c.name;
    }
  }
}

// A good file cut anywhere is never taken for a good one.
TEST(PictureHeader, EveryTruncationIsRefused) {
  for (const Bytes& file : {Bmp(7, 3, 24), Bmp(9, 9, 8), Png()}) {
    for (size_t n = 2; n < file.size(); ++n) {
      const Kind kind = CheckPictureHeader(file.data(), n).kind;
      EXPECT_TRUE(kind == Kind::kDamaged || kind == Kind::kOther) << "cut at " << n << " of " << file.size();
    }
  }
}

}  // namespace
}  // namespace room
