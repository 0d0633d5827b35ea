// The two-ended hunk allocator over one block of memory that the caller provides.
//
// Each allocation is a block: sentinel 0x1DF001ED, block size, requested size, a 16-byte
// name, a reserved word, the padding length, the data, then 1..32 bytes of 0xCD padding;
// its size is (n + 36) rounded up to the next multiple of 32 strictly above. Low blocks
// grow up from the base, high blocks down from the top.
#pragma once

#include <cstdint>
#include <string>

namespace mavo {

constexpr uint32_t kHunkSentinel = 0x1DF001ED;
constexpr int32_t kHunkHeaderSize = 36;
constexpr int32_t kHunkMinimumSize = 0x400000;

// The block size of a request of n bytes, or -1 when n is negative or too large.
int64_t HunkBlockSize(int64_t n);

// Where the allocator's complaints go.
class HunkReporter {
 public:
  virtual void Report(const std::string& message) = 0;        // messages without a number
  virtual void ReportNumbered(const std::string& message) = 0; // messages with a number

 protected:
  ~HunkReporter() = default;
};

class Hunk {
 public:
  explicit Hunk(HunkReporter* reporter) : reporter_(reporter) {}

  // Takes over a zero-filled block; the caller keeps ownership of the memory.
  void Attach(unsigned char* base, int32_t size);
  void Detach();
  bool Attached() const { return base_ != nullptr; }
  unsigned char* Base() const { return base_; }

  int32_t Total() const { return total_; }
  int32_t LowUsed() const { return low_; }
  int32_t HighUsed() const { return high_; }
  int32_t Free() const { return total_ - low_ - high_; }

  void* Alloc(int32_t size, int32_t fromHigh, const char* name);
  void* AllocHigh(int32_t size, const char* name);
  void ClearAll();
  void FreeToLowMark(int32_t mark);
  void FreeToHighMark(int32_t mark);
  void CheckLow();

 private:
  void Lay(unsigned char* block, int32_t blockSize, int32_t size, const char* name);
  bool AnyReserved(int32_t from, int32_t to) const;
  void Say(const char* text) { if (reporter_) reporter_->Report(text); }
  void SayNumbered(const char* text, long long n, const char* after = "");

  HunkReporter* reporter_;
  unsigned char* base_ = nullptr;
  int32_t total_ = 0;
  int32_t low_ = 0;
  int32_t high_ = 0;
};

}  // namespace mavo
