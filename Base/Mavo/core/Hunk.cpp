/*
 * Carves named blocks out of one caller-supplied region from both ends: Alloc lays blocks upward
 * from the base and AllocHigh lays them downward from the top, and both refuse a block larger than
 * the gap left between the two marks. Memory goes back only in stack order, by rewinding a mark to
 * an earlier LowUsed or HighUsed value, or all at once through ClearAll. Lay writes every header
 * the same way, so CheckLow and AnyReserved can walk a region from block to block by the stored
 * block sizes.
 */
#include "Hunk.h"

#include <cstdio>
#include <cstring>

namespace mavo {

namespace {

void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t Get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// The +1 makes the padding 1..32 bytes rather than 0..31: n = 27 gives (63 / 32 + 1) * 32 = 64
// with 1 byte of padding, n = 28 gives 96 with 32, and n = 0 gives 64, the smallest block.
int64_t HunkBlockSize(int64_t n) {
  if (n < 0 || n > INT32_MAX) return -1;
  return ((n + kHunkHeaderSize) / 32 + 1) * 32;
}

void Hunk::Attach(unsigned char* base, int32_t size) {
  base_ = base;
  total_ = size;
  low_ = high_ = 0;
}

void Hunk::Detach() {
  base_ = nullptr;
  total_ = low_ = high_ = 0;
}

void Hunk::SayNumbered(const char* text, long long n, const char* after) {
  if (reporter_) reporter_->ReportNumbered(text + std::to_string(n) + after);
}

void Hunk::Lay(unsigned char* block, int32_t blockSize, int32_t size, const char* name) {
  // Zeroing the whole block first leaves the reserved word at 28 as 0 and byte 27 as 0, so a name
  // of up to 15 characters stays terminated inside its 16-byte field.
  std::memset(block, 0, static_cast<size_t>(blockSize));
  Put32(block, kHunkSentinel);
  Put32(block + 4, static_cast<uint32_t>(blockSize));
  Put32(block + 8, static_cast<uint32_t>(size));
  if (name) {
    size_t n = std::strlen(name);
    std::memcpy(block + 12, name, n > 15 ? 15 : n);
  }
  const int32_t padding = blockSize - kHunkHeaderSize - size;
  Put32(block + 32, static_cast<uint32_t>(padding));
  std::memset(block + kHunkHeaderSize + size, 0xCD, static_cast<size_t>(padding));
}

void* Hunk::Alloc(int32_t size, int32_t fromHigh, const char* name) {
  if (!base_) {
    Say("CMemoryHunk not initialized");
    return nullptr;
  }
  // Only the value 1 selects the top end; any other fromHigh allocates from the bottom.
  if (fromHigh == 1) return AllocHigh(size, name);
  const int64_t blockSize = HunkBlockSize(size);
  if (blockSize < 0) {
    SayNumbered("CMemoryHunk::AllocByName bad size ", size, "");
    return nullptr;
  }
  if (blockSize > Free()) {
    SayNumbered("CMemoryHunk::AllocByName not enough free memory ", size, "");
    return nullptr;
  }
  unsigned char* block = base_ + low_;
  Lay(block, static_cast<int32_t>(blockSize), size, name);
  // The next low block starts right after this one's padding, which is the chain CheckLow follows.
  low_ += static_cast<int32_t>(blockSize);
  return block + kHunkHeaderSize;
}

void* Hunk::AllocHigh(int32_t size, const char* name) {
  if (!base_) {
    Say("CMemoryHunk not initialized");
    return nullptr;
  }
  const int64_t blockSize = HunkBlockSize(size);
  if (blockSize < 0) {
    SayNumbered("CMemoryHunk::AllocNameFromHigh bad size ", size, "");
    return nullptr;
  }
  if (blockSize > Free()) {
    SayNumbered("CMemoryHunk::AllocNameFromHigh failed on ", size, " bytes\n");
    return nullptr;
  }
  // high_ grows before the address is taken, so the new block ends exactly where the previous high
  // block begins.
  high_ += static_cast<int32_t>(blockSize);
  unsigned char* block = base_ + (total_ - high_);
  Lay(block, static_cast<int32_t>(blockSize), size, name);
  return block + kHunkHeaderSize;
}

// Walks the blocks laid in [from, to) and tells whether one has its reserved word set. A
// walk that meets a damaged header stops there.
bool Hunk::AnyReserved(int32_t from, int32_t to) const {
  for (int32_t at = from; at < to;) {
    const unsigned char* block = base_ + at;
    const uint32_t size = Get32(block + 4);
    // A block is at least 64 bytes, and a size past the end of the range would carry the walk
    // outside it.
    if (to - at < kHunkHeaderSize || Get32(block) != kHunkSentinel || size < 64 ||
        size > static_cast<uint32_t>(to - at)) {
      return false;
    }
    if (Get32(block + 28) != 0) return true;
    at += static_cast<int32_t>(size);
  }
  return false;
}

void Hunk::ClearAll() {
  if (!base_) return;
  // A reserved word set in either region leaves the whole hunk and both marks untouched.
  if (AnyReserved(0, low_) || AnyReserved(total_ - high_, total_)) return;
  std::memset(base_, 0, static_cast<size_t>(total_));
  low_ = high_ = 0;
}

void Hunk::FreeToLowMark(int32_t mark) {
  if (!base_ || mark < 0 || mark > low_) {
    SayNumbered("CMemoryHunk::FreeToLowMark bad mark ", mark, "");
    return;
  }
  // Example: low_ 160 and mark 64 zero the 96 bytes at 64..159, so freed memory is zero-filled
  // again.
  std::memset(base_ + mark, 0, static_cast<size_t>(low_ - mark));
  low_ = mark;
}

void Hunk::FreeToHighMark(int32_t mark) {
  if (!base_ || mark < 0 || mark > high_) {
    SayNumbered("CMemoryHunk::FreeToHighMark bad mark ", mark, ".");
    return;
  }
  // The newest high blocks are the lowest ones, so the bottom high_ - mark bytes of the high
  // region are zeroed; total_ 1000, high_ 160 and mark 64 zero 840..935.
  std::memset(base_ + (total_ - high_), 0, static_cast<size_t>(high_ - mark));
  high_ = mark;
}

void Hunk::CheckLow() {
  if (!base_) return;
  int32_t at = 0;
  while (at < low_) {
    const unsigned char* block = base_ + at;
    if (total_ - at < kHunkHeaderSize || Get32(block) != kHunkSentinel) {
      Say("CMemoryHunk::CheckLow hunk no sentinal.");
      return;
    }
    const uint32_t size = Get32(block + 4);
    if (size == 0 || size > static_cast<uint32_t>(total_ - at)) {
      Say("CMemoryHunk::CheckLow bad size.");
      return;
    }
    at += static_cast<int32_t>(size);
  }
  // The stored sizes must add up to low_ exactly; a walk ending past it means a block's size
  // reaches beyond the low region.
  if (at != low_) Say("CMemoryHunk::CheckLow error - found low memblock overflow low used.");
}

}  // namespace mavo
