// Writer and reader of message bodies over a caller-owned byte range. Integers are
// little-endian; texts carry a 1-, 3- or 7-byte length prefix and no terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Win32Tools.h"

namespace net {

class ByteStream {
 public:
  enum Mode { kRead = 1, kWrite = 2 };
  enum Origin { kBegin, kCurrent, kEnd };

  // A writer over [start, start + size).
  ByteStream(uint8_t* start, size_t size) : start_(start), current_(start), end_(start + size), mode_(kWrite) {}
  // A reader over [start, start + size).
  ByteStream(const uint8_t* start, size_t size)
      : start_(const_cast<uint8_t*>(start)), current_(start_), end_(start_ + size), mode_(kRead) {}

  Mode mode() const { return mode_; }
  size_t Position() const { return static_cast<size_t>(current_ - start_); }
  size_t Remaining() const { return static_cast<size_t>(end_ - current_); }

  // Outside the range: biosexception 2 for a writer, 1 for a reader.
  void Seek(int64_t offset, Origin origin);

  void Write8(uint8_t v) { WriteLe(v, 1); }
  void Write16(uint16_t v) { WriteLe(v, 2); }
  void Write32(uint32_t v) { WriteLe(v, 4); }
  void Write64(uint64_t v) { WriteLe(v, 8); }
  void WriteBlock(const void* data, size_t n);
  // The text with its actual length.
  void WriteText(std::string_view text);

  uint8_t Read8() { return static_cast<uint8_t>(ReadLe(1)); }
  uint16_t Read16() { return static_cast<uint16_t>(ReadLe(2)); }
  uint32_t Read32() { return static_cast<uint32_t>(ReadLe(4)); }
  uint64_t Read64() { return ReadLe(8); }
  void ReadBlock(void* out, size_t n);
  // Reads a text into a field of capacity bytes and terminates it. A text whose length
  // is capacity or more raises agproexception 2; the whole length is checked, whatever
  // form its prefix takes.
  void ReadText(char* out, size_t capacity);

  // The prefix length of a text of n bytes.
  static constexpr size_t TextPrefix(size_t n) { return n <= 254 ? 1 : n <= 65533 ? 3 : 7; }

 private:
  void WriteLe(uint64_t v, size_t n);
  uint64_t ReadLe(size_t n);
  void Need(size_t n) const {
    if (Remaining() < n) throw Win32Tools::biosexception(mode_ == kWrite ? 2 : 1);
  }

  uint8_t* start_;
  uint8_t* current_;
  uint8_t* end_;
  Mode mode_;
};

}  // namespace net
