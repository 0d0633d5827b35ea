// Any bytes as an LZARI stream: decoding must stay inside the input and the output, stop at
// the announced length, and a successful decode must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Lzari.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the stream is caught by the sanitizer.
  std::vector<uint8_t> stream(data, data + size);
  std::vector<uint8_t> out;
  const size_t cap = 1 << 14;  // four turns of the ring; larger outputs are refused to keep runs short
  if (!codec::LzariDecode(stream.data(), stream.size(), &out, cap)) return 0;
  const size_t length = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16 | size_t(data[3]) << 24;
  if (out.size() != length) __builtin_trap();
  const std::vector<uint8_t> again = codec::LzariEncode(out.data(), out.size());
  std::vector<uint8_t> back;
  if (!codec::LzariDecode(again.data(), again.size(), &back, cap) || back != out) __builtin_trap();
  return 0;
}
