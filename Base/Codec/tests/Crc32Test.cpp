/*
 * Runs each parameterised test once on the carry-less multiply path and once with the table path
 * forced, comparing codec::Crc32 with zlib and known check values. A direct test covers the
 * table-only entry point. The fixture clears the shared forcing flag after each body, so later
 * tests see the default path.
 */
#include "Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t Zlib(const uint8_t* p, size_t n) { return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n))); }

// Runs each test body on both paths; the fast one only where the CPU has it.
class Crc32Paths : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is the forcing flag itself. False means the fast path, skipped where the CPU
  // lacks it; true forces the table walk.
  void SetUp() override {
    if (!GetParam() && !codec::detail::Crc32HasClmul()) GTEST_SKIP() << "no carry-less multiply here";
    codec::detail::Crc32ForceTable(GetParam());
  }
  void TearDown() override { codec::detail::Crc32ForceTable(false); }
};

TEST_P(Crc32Paths, KnownValues) {
  struct Case {
    std::string text;
    uint32_t crc;
  } const cases[] = {
      {"", 0},
      {"123456789", 0xCBF43926u},
      {"a", 0xE8B7BE43u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(100, 'a'), 0xAF707A64u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec::Crc32(c.text.data(), c.text.size()), c.crc) << c.text;
    EXPECT_EQ(Zlib(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.crc) << c.text;
  }
}

TEST_P(Crc32Paths, EmptyKeepsTheRunningValue) {
  // With n of zero no byte is read, so nullptr is allowed, and the two inversions hand the running
  // value back unchanged.
  for (uint32_t v : {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu}) EXPECT_EQ(codec::Crc32(nullptr, 0, v), v);
}

TEST_P(Crc32Paths, AgreesWithZlibOverLengthsAndOffsets) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(70000 + 16);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  // Lengths straddle 8 (table step), 16 (fold block) and 64 (fast-path threshold). For example, 79
  // folds 64 bytes and leaves 15 to the table, while 80 folds one more 16-byte block. Offsets 0 to
  // 15 vary alignment, hence buf's 16 spare bytes.
  const size_t lengths[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 79, 80, 127, 128, 129,
                            191, 192, 255, 256, 257, 1000, 1023, 1024, 4095, 4096, 4097, 65536, 70000};
  for (size_t len : lengths)
    for (size_t off = 0; off < 16; ++off)
      ASSERT_EQ(codec::Crc32(buf.data() + off, len), Zlib(buf.data() + off, len)) << len << " at " << off;
  for (int i = 0; i < 300; ++i) {
    const size_t len = rng() % 5000, off = rng() % 16;
    ASSERT_EQ(codec::Crc32(buf.data() + off, len), Zlib(buf.data() + off, len)) << len << " at " << off;
  }
}

TEST_P(Crc32Paths, PiecesGiveTheWholeValue) {
  std::mt19937 rng(11);
  std::vector<uint8_t> buf(20000);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  const uint32_t whole = Zlib(buf.data(), buf.size());
  // Sizes around 64 make successive calls switch between paths while carrying one running value.
  const size_t pieceSizes[] = {1, 3, 16, 63, 64, 65, 100, 4096, 7777};
  for (size_t piece : pieceSizes) {
    uint32_t crc = 0;
    for (size_t at = 0; at < buf.size(); at += piece)
      crc = codec::Crc32(buf.data() + at, std::min(piece, buf.size() - at), crc);
    EXPECT_EQ(crc, whole) << piece;
  }
  uint32_t crc = 0;
  for (size_t at = 0; at < buf.size();) {
    // rng() % 300 can be zero, which leaves at unchanged and checks an empty piece.
    const size_t piece = std::min<size_t>(rng() % 300, buf.size() - at);
    crc = codec::Crc32(buf.data() + at, piece, crc);
    at += piece;
  }
  EXPECT_EQ(crc, whole);
}

INSTANTIATE_TEST_SUITE_P(Crc32, Crc32Paths, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Table" : "Clmul"; });

// Outside the fixture: Crc32Table walks the table whatever the forcing flag holds.
TEST(Crc32, TableFunctionMatchesZlib) {
  std::mt19937 rng(3);
  std::vector<uint8_t> buf(3000);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (size_t len : {0u, 1u, 9u, 100u, 3000u})
    EXPECT_EQ(codec::detail::Crc32Table(buf.data(), len), Zlib(buf.data(), len)) << len;
}

}  // namespace
