/*
 * Checks the two-ended block allocator Hunk against a fresh caller-owned buffer of
 * kHunkMinimumSize bytes per fixture, so returned pointers can be compared with offsets into
 * memory_. A Recorder collects every report, letting each test compare the exact message sequence
 * and check that refused calls leave the used counts unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hunk.h"

namespace mavo {
namespace {

// Plain and numbered reports go into one list in arrival order, so a test compares the whole
// sequence at once.
struct Recorder : HunkReporter {
  std::vector<std::string> said;
  void Report(const std::string& m) override { said.push_back(m); }
  void ReportNumbered(const std::string& m) override { said.push_back(m); }
};

uint32_t Word(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class HunkTest : public ::testing::Test {
 protected:
  void SetUp() override { hunk_.Attach(memory_.data(), static_cast<int32_t>(memory_.size())); }
  // said_ is declared before hunk_, so it already exists when hunk_ is built with its address.
  std::vector<unsigned char> memory_ = std::vector<unsigned char>(kHunkMinimumSize);
  Recorder said_;
  Hunk hunk_{&said_};
};

TEST(HunkBlockSize, Table) {
  const struct {
    int64_t n, size;
  } cases[] = {{0, 64}, {1, 64}, {27, 64}, {28, 96}, {92, 160}, {100, 160}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(HunkBlockSize(c.n), c.size) << c.n;
}

TEST_F(HunkTest, LowBlockLayout) {
  auto* p = static_cast<unsigned char*>(hunk_.Alloc(100, 0, "a-name-longer-than-15"));
  // Header words: sentinel, block size 160, requested 100, a 16-byte name cut to 15 characters, a
  // reserved word, then the padding count 24 (160 - 36 - 100).
  ASSERT_EQ(p, memory_.data() + 36);
  EXPECT_EQ(hunk_.LowUsed(), 160);
  EXPECT_EQ(Word(memory_.data()), kHunkSentinel);
  EXPECT_EQ(Word(memory_.data() + 4), 160u);
  EXPECT_EQ(Word(memory_.data() + 8), 100u);
  EXPECT_STREQ(reinterpret_cast<char*>(memory_.data() + 12), "a-name-longer-t");
  EXPECT_EQ(Word(memory_.data() + 28), 0u);
  EXPECT_EQ(Word(memory_.data() + 32), 24u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
  for (int i = 100; i < 124; ++i) EXPECT_EQ(p[i], 0xCD);
  hunk_.CheckLow();
  EXPECT_TRUE(said_.said.empty());
  hunk_.FreeToLowMark(0);
  EXPECT_EQ(hunk_.LowUsed(), 0);
  EXPECT_EQ(memory_[0], 0);
}

TEST_F(HunkTest, HighBlocksGrowDown) {
  auto* p = static_cast<unsigned char*>(hunk_.Alloc(92, 1, "hi"));
  // A high block's header starts 160 bytes below the end, its data 36 bytes further up.
  EXPECT_EQ(p, memory_.data() + memory_.size() - 160 + 36);
  EXPECT_EQ(hunk_.HighUsed(), 160);
  const int32_t mark = hunk_.HighUsed();
  // A zero-byte block still takes 64 bytes, so high used goes from 160 to 224.
  hunk_.AllocHigh(0, nullptr);
  EXPECT_EQ(hunk_.HighUsed(), 224);
  hunk_.FreeToHighMark(mark);
  EXPECT_EQ(hunk_.HighUsed(), 160);
  EXPECT_EQ(Word(memory_.data() + memory_.size() - 224), 0u);  // freed bytes are zeroed
  hunk_.FreeToHighMark(mark + 1);
  ASSERT_EQ(said_.said.size(), 1u);
  EXPECT_EQ(said_.said[0], "CMemoryHunk::FreeToHighMark bad mark 161.");
  EXPECT_EQ(hunk_.HighUsed(), 160);
  EXPECT_EQ(hunk_.Free(), kHunkMinimumSize - 160);
}

TEST_F(HunkTest, RefusalsChangeNothing) {
  hunk_.Alloc(1000, 0, "low");
  hunk_.AllocHigh(1000, "high");
  const int32_t low = hunk_.LowUsed(), high = hunk_.HighUsed();
  // A request for all of Free() cannot fit, because the header and padding come on top.
  EXPECT_EQ(hunk_.Alloc(hunk_.Free(), 0, "x"), nullptr);
  EXPECT_EQ(hunk_.AllocHigh(hunk_.Free(), "x"), nullptr);
  EXPECT_EQ(hunk_.Alloc(-5, 0, "x"), nullptr);
  EXPECT_EQ(hunk_.Alloc(INT32_MAX, 0, "x"), nullptr);  // the block size would overflow 32 bits
  hunk_.FreeToLowMark(low + 32);
  EXPECT_EQ(hunk_.LowUsed(), low);
  EXPECT_EQ(hunk_.HighUsed(), high);
  const std::vector<std::string> expected = {
      "CMemoryHunk::AllocByName not enough free memory " + std::to_string(kHunkMinimumSize - low - high),
      "CMemoryHunk::AllocNameFromHigh failed on " + std::to_string(kHunkMinimumSize - low - high) + " bytes\n",
      "CMemoryHunk::AllocByName bad size -5",
      "CMemoryHunk::AllocByName not enough free memory 2147483647",
      "CMemoryHunk::FreeToLowMark bad mark " + std::to_string(low + 32),
  };
  // Messages must match byte for byte, including the trailing newline of the high-end refusal.
  EXPECT_EQ(said_.said, expected);
  // The largest block that fits still fits.
  EXPECT_NE(hunk_.Alloc(hunk_.Free() - 64, 0, "x"), nullptr);
  EXPECT_EQ(hunk_.Free(), 0);
}

TEST_F(HunkTest, CheckLowFindsDamage) {
  hunk_.Alloc(10, 0, "a");
  hunk_.Alloc(10, 0, "b");
  // Each 10-byte block takes 64 bytes, so the second block's header starts at offset 64.
  memory_[64] = 0;  // second block's sentinel
  hunk_.CheckLow();
  memory_[64] = 0xED;
  memory_[4] = 0;  // first block's size 0
  hunk_.CheckLow();
  memory_[4] = 160;  // first block claims more than there is: the walk passes low used
  hunk_.CheckLow();
  const std::vector<std::string> expected = {
      "CMemoryHunk::CheckLow hunk no sentinal.", "CMemoryHunk::CheckLow bad size.",
      "CMemoryHunk::CheckLow error - found low memblock overflow low used."};
  EXPECT_EQ(said_.said, expected);
}

TEST_F(HunkTest, ClearAllRespectsReservedWord) {
  auto* p = static_cast<unsigned char*>(hunk_.AllocHigh(10, "r"));
  hunk_.Alloc(10, 0, "l");
  p[-8] = 1;  // the reserved word at block offset 28
  hunk_.ClearAll();
  // With that word set, ClearAll leaves the 64-byte low block in place; once it is cleared, both
  // ends go back to zero.
  EXPECT_EQ(hunk_.LowUsed(), 64);
  p[-8] = 0;
  hunk_.ClearAll();
  EXPECT_EQ(hunk_.LowUsed(), 0);
  EXPECT_EQ(hunk_.HighUsed(), 0);
  EXPECT_EQ(memory_[memory_.size() - 64], 0);
}

TEST(HunkDetached, ReportsNotInitialized) {
  Recorder said;
  Hunk hunk(&said);
  EXPECT_EQ(hunk.Alloc(1, 0, "x"), nullptr);
  EXPECT_EQ(hunk.AllocHigh(1, "x"), nullptr);
  EXPECT_EQ(said.said, (std::vector<std::string>{"CMemoryHunk not initialized", "CMemoryHunk not initialized"}));
}

}  // namespace
}  // namespace mavo
