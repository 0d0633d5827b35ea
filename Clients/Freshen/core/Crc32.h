// CRC-32 of ISO-HDLC (zlib, PKZIP, Ethernet): reflected polynomial 0x04C11DB7, initial
// value and final XOR 0xFFFFFFFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace freshen {

// The CRC of the bytes, continuing from seed, the CRC of what came before them (0 for
// none), as zlib's crc32() chains: Crc32(b, m, Crc32(a, n)) == Crc32(a then b).
uint32_t Crc32(const void* data, size_t size, uint32_t seed = 0);

}  // namespace freshen
