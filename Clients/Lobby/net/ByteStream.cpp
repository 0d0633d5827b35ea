/*
 * Bounds-checked cursor moves, little-endian integers, raw blocks and length-prefixed texts over
 * the range fixed at construction. Every read and write calls Need first, so a short range throws
 * biosexception before any byte moves or the cursor advances.
 */
#include "ByteStream.h"

#include <cstring>

namespace net {

void ByteStream::Seek(int64_t offset, Origin origin) {
  const int64_t size = end_ - start_;
  int64_t base = 0;
  if (origin == kCurrent) base = current_ - start_;
  if (origin == kEnd) base = size;
  const int64_t to = base + offset;
  // The cursor may land exactly on the end but not past it. With size 10, kCurrent at 8 and offset
  // 3, the target is 11 and this throws.
  if (to < 0 || to > size) throw Win32Tools::biosexception(mode_ == kWrite ? 2 : 1);
  current_ = start_ + to;
}

void ByteStream::WriteLe(uint64_t v, size_t n) {
  Need(n);
  for (size_t i = 0; i < n; ++i) current_[i] = static_cast<uint8_t>(v >> (8 * i));
  current_ += n;
}

uint64_t ByteStream::ReadLe(size_t n) {
  Need(n);
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= uint64_t(current_[i]) << (8 * i);
  current_ += n;
  return v;
}

void ByteStream::WriteBlock(const void* data, size_t n) {
  Need(n);
  if (n) std::memcpy(current_, data, n);
  current_ += n;
}

void ByteStream::ReadBlock(void* out, size_t n) {
  Need(n);
  if (n) std::memcpy(out, current_, n);
  current_ += n;
}

void ByteStream::WriteText(std::string_view text) {
  const size_t n = text.size();
  // Prefix and text are checked together, so a text is never left half written.
  Need(TextPrefix(n) + n);
  // A 300-byte text gets 255 and then 300 as 16 bits, a 3-byte prefix. 65534 bytes gets 255,
  // 65535, then a 32-bit length.
  if (n <= 254) {
    Write8(static_cast<uint8_t>(n));
  } else if (n <= 65533) {
    Write8(255);
    Write16(static_cast<uint16_t>(n));
  } else {
    Write8(255);
    Write16(65535);
    Write32(static_cast<uint32_t>(n));
  }
  WriteBlock(text.data(), n);
}

void ByteStream::ReadText(char* out, size_t capacity) {
  uint64_t n = Read8();
  if (n == 255) {
    n = Read16();
    if (n == 65535) n = Read32();
  }
  // The terminator needs one byte, so capacity 11 accepts at most 10 text bytes.
  if (n >= capacity) throw Win32Tools::agproexception(2);
  ReadBlock(out, static_cast<size_t>(n));
  out[n] = '\0';
}

}  // namespace net
