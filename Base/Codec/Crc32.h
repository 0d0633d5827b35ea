// CRC-32 of ISO-HDLC (the CRC of zlib, PNG and Ethernet).
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

// Streaming like zlib's crc32: pass the previous result to continue over the next piece;
// 0 starts a new checksum.
uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

namespace detail {
// The table path alone, whatever the CPU offers.
uint32_t Crc32Table(const void* data, size_t n, uint32_t crc = 0);
// Whether Crc32 may use carry-less multiplication on this CPU and build.
bool Crc32HasClmul();
// Test hook: makes Crc32 take the table path even where the fast one is available.
void Crc32ForceTable(bool force);
}  // namespace detail

}  // namespace codec
