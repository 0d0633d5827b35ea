// LZARI: LZSS over a 4096-byte ring (matches of 3..60 bytes, ring first filled with spaces)
// with adaptive arithmetic coding of literals, match lengths and match positions. A stream
// is the 32-bit little-endian uncompressed length followed by the coded bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codec {

constexpr int kLzariRing = 4096;   // N
constexpr int kLzariLongest = 60;  // F
constexpr int kLzariThreshold = 2; // matches must be longer than this

// Decodes a whole stream into *out. Refuses (false) a stream shorter than its length field
// or announcing more than maxOutput bytes, and a stream whose bits leave the coder's
// interval. Bits missing at the end read as zeros.
bool LzariDecode(const uint8_t* in, size_t n, std::vector<uint8_t>* out, size_t maxOutput);

// Greedy longest-match encoder (nearest source on ties). Inputs above kLzariMaxInput, which
// the length field and the match finder cannot describe, give an empty vector.
constexpr size_t kLzariMaxInput = 0x7FFFFFFF - kLzariRing;
std::vector<uint8_t> LzariEncode(const uint8_t* data, size_t n);

}  // namespace codec
