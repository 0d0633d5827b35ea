// Byte streams of any shape, read in pieces of any size: the receive buffer must cut the
// same packets as a plain parse of the whole stream, and never read past what it holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Frame.h"

namespace {

// The whole-stream parse: every complete frame, in order, short ones dropped.
std::vector<std::vector<uint8_t>> Reference(const uint8_t* p, size_t n) {
  std::vector<std::vector<uint8_t>> out;
  size_t at = 0;
  while (at < n) {
    size_t header = 1, length = p[at];
    if (p[at] == 255) {
      if (n - at < 3) break;
      header = 3;
      length = size_t(p[at + 1]) | size_t(p[at + 2]) << 8;
    }
    if (n - at - header < length) break;
    if (length >= 2) out.emplace_back(p + at + header, p + at + header + length);
    at += header + length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the read sizes; the rest is the stream.
  const size_t piece = 1 + data[0] % 37;
  const uint8_t* stream = data + 1;
  const size_t n = size - 1;
  net::ReceiveBuffer rb;
  std::vector<net::Packet> packets;
  for (size_t at = 0; at < n;) {
    size_t room;
    uint8_t* p = rb.Room(&room);
    size_t take = n - at < piece ? n - at : piece;
    if (take > room) take = room;
    for (size_t i = 0; i < take; ++i) p[i] = stream[at + i];
    rb.Commit(take);
    at += take;
    rb.Extract(&packets);
  }
  const auto expected = Reference(stream, n);
  if (packets.size() != expected.size()) __builtin_trap();
  for (size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].bytes != expected[i]) __builtin_trap();
  }
  return 0;
}
