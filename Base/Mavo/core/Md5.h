// MD5 message digest (RFC 1321) with the classic Init/Update/Final interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mavo {

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // bits hashed so far, low word first
  unsigned char buffer[64];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const unsigned char* data, uint32_t length);
void Md5Final(unsigned char digest[16], Md5Context* context);
// The compression function over one 64-byte block.
void Md5Transform(uint32_t state[4], const unsigned char block[64]);

// Digest of a whole buffer, for callers that do not stream.
void Md5Digest(const void* data, size_t length, unsigned char digest[16]);

}  // namespace mavo
