/*
 * Generates the link keystream from three shift registers: register A's output bit picks whether B
 * or C steps, and each keystream bit is the XOR of the latest output bits of B and C.
 * CipherBitSerial restarts from the seeds on every call, while LinkCipher caches the bytes
 * generated so far and XORs that same prefix over each buffer.
 */
#include "LinkCipher.h"

#include <cstring>

namespace net {

const std::array<CipherRegister, 3> kCipherRegisters = {{
    {0x80000057u, 0xC0000000u, 0x13579BDFu},
    {0x80000062u, 0xE0000000u, 0x2468ACE0u},
    {0x80000007u, 0xF0000000u, 0x0BADF00Du},
}};

namespace {

inline uint32_t Step(uint32_t& r, const CipherRegister& k) {
  if (r & 1) {
    r = ((r ^ k.feedback) >> 1) | k.fill;
    return 1;
  }
  r = (r >> 1) & ~k.fill;
  return 0;
}

std::array<uint32_t, 3> Load(const std::array<uint32_t, 3>& seeds) {
  std::array<uint32_t, 3> r;
  for (int i = 0; i < 3; ++i) r[i] = seeds[i] ? seeds[i] : kCipherRegisters[i].defaultSeed;
  return r;
}

inline uint8_t NextByte(std::array<uint32_t, 3>& r) {
  // B and C start from their low bits, so in a step where only one of them moves, the other's
  // current bit still takes part in the XOR.
  uint32_t bB = r[1] & 1, bC = r[2] & 1, out = 0;
  for (int k = 0; k < 8; ++k) {
    if (Step(r[0], kCipherRegisters[0])) {
      bB = Step(r[1], kCipherRegisters[1]);
    } else {
      bC = Step(r[2], kCipherRegisters[2]);
    }
    out = (out << 1) | (bB ^ bC);
  }
  return static_cast<uint8_t>(out);
}

}  // namespace

void CipherBitSerial(const std::array<uint32_t, 3>& seeds, uint8_t* data, size_t n) {
  std::array<uint32_t, 3> r = Load(seeds);
  for (size_t i = 0; i < n; ++i) data[i] ^= NextByte(r);
}

void LinkCipher::SetSeeds(uint32_t a, uint32_t b, uint32_t c) {
  seeds_ = {a, b, c};
  // Clearing the cached keystream and reloading registers_ keep the cache consistent with the new
  // seeds.
  keystream_.clear();
  registers_ = Load(seeds_);
}

void LinkCipher::Extend(size_t n) {
  keystream_.reserve(n);
  while (keystream_.size() < n) keystream_.push_back(NextByte(registers_));
}

void LinkCipher::Apply(uint8_t* data, size_t n) {
  if (keystream_.size() < n) Extend(n);
  const uint8_t* key = keystream_.data();
  size_t i = 0;
  // Eight bytes at a time: g++ -O2 does not vectorise the byte loop.
  for (; i + 8 <= n; i += 8) {
    uint64_t d, k;
    std::memcpy(&d, data + i, 8);
    std::memcpy(&k, key + i, 8);
    d ^= k;
    std::memcpy(data + i, &d, 8);
  }
  for (; i < n; ++i) data[i] ^= key[i];
}

}  // namespace net
