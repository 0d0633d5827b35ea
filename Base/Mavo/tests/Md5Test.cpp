/*
 * Checks the library's MD5 in three ways: against fixed digests, against OpenSSL's one-shot MD5
 * for random data fed in random pieces, and against a direct transform of one full block. Hex
 * turns a 16-byte digest into the 32 lowercase hex characters that the expected strings use.
 */
#include <gtest/gtest.h>
// The one-shot digest is the reference; OpenSSL 3 marks it deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <random>
#include <string>
#include <vector>

#include "Md5.h"

namespace mavo {
namespace {

// Each byte gives its high nibble and then its low one, so 0xd4 becomes "d4".
std::string Hex(const unsigned char d[16]) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += k[d[i] >> 4];
    s += k[d[i] & 15];
  }
  return s;
}

TEST(Md5, Rfc1321Suite) {
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    unsigned char d[16];
    Md5Digest(c.input, std::char_traits<char>::length(c.input), d);
    EXPECT_EQ(Hex(d), c.digest) << '"' << c.input << '"';
  }
}

// Streaming in uneven pieces, across every padding boundary, agrees with OpenSSL.
TEST(Md5, LargeRandomInputInPiecesMatchesReference) {
  std::mt19937 rng(12345);
  std::vector<unsigned char> data(3 * 1024 * 1024 + 17);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  // At 55 bytes the 0x80 marker and the 8-byte length still fit in one 64-byte block (55 + 1 + 8 =
  // 64), while 56 needs a second block. 119 and 120 are the same edge one block later. 0 is the
  // empty message, and the full buffer ends 17 bytes past a block boundary.
  for (size_t length : {size_t(0), size_t(55), size_t(56), size_t(63), size_t(64), size_t(119),
                        size_t(120), data.size()}) {
    Md5Context ctx;
    Md5Init(&ctx);
    size_t at = 0;
    // Pieces of 0 to 200 bytes include empty updates and cut blocks at uneven points, and the
    // fixed seed makes every run feed the same pieces.
    std::uniform_int_distribution<size_t> piece(0, 200);
    while (at < length) {
      const size_t n = std::min(piece(rng), length - at);
      Md5Update(&ctx, data.data() + at, static_cast<uint32_t>(n));
      at += n;
    }
    unsigned char ours[16], theirs[16];
    Md5Final(ours, &ctx);
    MD5(data.data(), length, theirs);
    EXPECT_EQ(Hex(ours), Hex(theirs)) << "length " << length;
  }
}

TEST(Md5, ContextLayoutAndTransform) {
  Md5Context ctx;
  Md5Init(&ctx);
  const unsigned char block[64] = {};
  Md5Update(&ctx, block, 64);
  // count holds the message length in bits as two 32-bit words, low word first, so 64 bytes gives
  // 512 in the low word and 0 in the high word.
  EXPECT_EQ(ctx.count[0], 512u);
  EXPECT_EQ(ctx.count[1], 0u);
  // A whole block was given, so Update must already have transformed it. Repeating that transform
  // by hand from the words Md5Init loads must therefore give the same state.
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  Md5Transform(state, block);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state[i], ctx.state[i]);
}

}  // namespace
}  // namespace mavo
