// Carry-less multiplication folds 64 bytes per step where the CPU has it; elsewhere a
// slicing-by-8 table walk does eight bytes per step.
#include "Crc32.h"

#include <atomic>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define CODEC_CRC_CLMUL 1
#include <emmintrin.h>
#include <smmintrin.h>
#include <wmmintrin.h>
#endif

namespace codec {
namespace {

constexpr uint32_t kPoly = 0xEDB88320u;  // reflected 0x04C11DB7

struct Tables {
  uint32_t t[8][256];
  constexpr Tables() : t() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (kPoly & (0u - (c & 1u)));
      t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
      for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};
constexpr Tables kTables;

// Words are assembled from bytes so that the walk does not depend on the host's byte order.
inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// r is the inverted register, as the folding code also takes it.
uint32_t TableRaw(const uint8_t* p, size_t n, uint32_t r) {
  const auto& t = kTables.t;
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t a = Load32(p) ^ r, b = Load32(p + 4);
    r = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
        t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; n; --n, ++p) r = (r >> 8) ^ t[0][(r ^ *p) & 0xFF];
  return r;
}

#ifdef CODEC_CRC_CLMUL
// Folding constants x^k mod P (bit-reflected, shifted by one) for the reflected polynomial,
// and the Barrett reduction pair (P, floor(x^64 / P)).
alignas(16) const uint64_t kK1K2[2] = {0x0154442bd4ull, 0x01c6e41596ull};  // fold 512 bits
alignas(16) const uint64_t kK3K4[2] = {0x01751997d0ull, 0x00ccaa009eull};  // fold 128 bits
alignas(16) const uint64_t kK5K0[2] = {0x0163cd6124ull, 0};                 // 64 -> 32
alignas(16) const uint64_t kPolyMu[2] = {0x01db710641ull, 0x01f7011641ull};

// acc carried 128 bits further, plus the next block.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i next, __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), next), lo);
}

// n >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t ClmulRaw(const uint8_t* p, size_t n, uint32_t r) {
  __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(r)));
  p += 64;
  n -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kK1K2));
  while (n >= 64) {
    const __m128i a1 = _mm_clmulepi64_si128(x1, k, 0x00), a2 = _mm_clmulepi64_si128(x2, k, 0x00);
    const __m128i a3 = _mm_clmulepi64_si128(x3, k, 0x00), a4 = _mm_clmulepi64_si128(x4, k, 0x00);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x11), a1);
    x2 = _mm_xor_si128(_mm_clmulepi64_si128(x2, k, 0x11), a2);
    x3 = _mm_xor_si128(_mm_clmulepi64_si128(x3, k, 0x11), a3);
    x4 = _mm_xor_si128(_mm_clmulepi64_si128(x4, k, 0x11), a4);
    x1 = _mm_xor_si128(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    x2 = _mm_xor_si128(x2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    x3 = _mm_xor_si128(x3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    x4 = _mm_xor_si128(x4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    p += 64;
    n -= 64;
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kK3K4));
  x1 = Fold(x1, x2, k);
  x1 = Fold(x1, x3, k);
  x1 = Fold(x1, x4, k);
  for (; n >= 16; n -= 16, p += 16) x1 = Fold(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k);

  // 128 -> 64 -> 32 bits, then Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(x1, k, 0x10);
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kK5K0));
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), t);
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kPolyMu));
  t = _mm_and_si128(x1, mask32);
  t = _mm_clmulepi64_si128(t, k, 0x10);
  t = _mm_and_si128(t, mask32);
  t = _mm_clmulepi64_si128(t, k, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool DetectClmul() {
  // Static initialisers may run before libgcc has filled in the CPU model.
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
const bool kHasClmul = DetectClmul();
#else
const bool kHasClmul = false;
#endif

std::atomic<bool> g_forceTable{false};

}  // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t r = ~crc;
#ifdef CODEC_CRC_CLMUL
  if (n >= 64 && kHasClmul && !g_forceTable.load(std::memory_order_relaxed)) {
    const size_t bulk = n & ~size_t{15};
    r = ClmulRaw(p, bulk, r);
    p += bulk;
    n -= bulk;
  }
#endif
  return ~TableRaw(p, n, r);
}

namespace detail {
uint32_t Crc32Table(const void* data, size_t n, uint32_t crc) {
  return ~TableRaw(static_cast<const uint8_t*>(data), n, ~crc);
}
bool Crc32HasClmul() { return kHasClmul; }
void Crc32ForceTable(bool force) { g_forceTable.store(force, std::memory_order_relaxed); }
}  // namespace detail

}  // namespace codec
