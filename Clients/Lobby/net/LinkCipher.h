// The link cipher: a keystream of three Galois shift registers, restarted from the
// connection's seeds for every packet, so that a keystream computed once per seed set is
// applied to every packet as a XOR. The constants are published in docs/protocol.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace net {

struct CipherRegister {
  uint32_t feedback;
  uint32_t fill;
  uint32_t defaultSeed;
};

// Registers A, B and C.
extern const std::array<CipherRegister, 3> kCipherRegisters;

// The reference definition, one bit at a time: enciphers (or deciphers) data in place.
void CipherBitSerial(const std::array<uint32_t, 3>& seeds, uint8_t* data, size_t n);

class LinkCipher {
 public:
  LinkCipher() { SetSeeds(0, 0, 0); }
  // A seed of 0 selects that register's default seed.
  void SetSeeds(uint32_t a, uint32_t b, uint32_t c);
  const std::array<uint32_t, 3>& Seeds() const { return seeds_; }
  // Enciphers or deciphers n bytes in place (the same operation both ways).
  void Apply(uint8_t* data, size_t n);

 private:
  void Extend(size_t n);

  std::array<uint32_t, 3> seeds_{};
  std::vector<uint8_t> keystream_;  // grows on demand, at most one packet's length
  std::array<uint32_t, 3> registers_{};  // where the keystream stopped
};

}  // namespace net
