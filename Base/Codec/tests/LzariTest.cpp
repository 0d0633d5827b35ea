/*
 * Round-trips LZARI streams over empty, tiny, repetitive, text-like and random inputs. It checks
 * compression, the length field and output cap, and feeds patched, truncated and corrupted streams
 * to the decoder, which must either succeed with the announced size or fail with empty output.
 */
#include "Lzari.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(size_t n) {
  static const char* const kWords[] = {"the ", "room ", "player ", "table ", "joins ", "leaves ", "and ",
                                       "score ", "of ", "\xd5\xc5\xc8\xfd ", "lobby ", "\n"};
  // A fixed seed on every call, so Text(n) is a prefix of any longer Text.
  std::mt19937 rng(5);
  Bytes out;
  while (out.size() < n) {
    const char* w = kWords[rng() % 12];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  out.resize(n);
  return out;
}

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

Bytes Decode(const Bytes& stream, bool* ok, size_t cap = size_t{1} << 26) {
  Bytes out;
  // An exact-size copy so that any read past the stream is caught by the sanitizer.
  Bytes copy(stream);
  *ok = codec::LzariDecode(copy.data(), copy.size(), &out, cap);
  return out;
}

TEST(Lzari, RoundTrips) {
  struct Case {
    const char* name;
    Bytes data;
  } const cases[] = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"one space", {' '}},
      {"two bytes", {0, 255}},
      {"spaces", Bytes(5000, ' ')},
      {"zeros", Bytes(100000, 0)},
      {"repetitive", [] {
         Bytes b;
         for (int i = 0; i < 20000; ++i) b.push_back(static_cast<uint8_t>("abcab"[i % 5]));
         return b;
       }()},
      {"random", Random(50000, 1)},
      {"text", Text(200000)},
      {"one MiB text", Text(1 << 20)},
      {"one MiB random", Random(1 << 20, 2)},
  };
  for (const auto& c : cases) {
    const Bytes stream = codec::LzariEncode(c.data.data(), c.data.size());
    // Even empty input yields the four-byte length field.
    ASSERT_GE(stream.size(), 4u) << c.name;
    bool ok = false;
    const Bytes back = Decode(stream, &ok);
    EXPECT_TRUE(ok) << c.name;
    EXPECT_EQ(back, c.data) << c.name;
  }
}

TEST(Lzari, Compresses) {
  const Bytes text = Text(100000);
  EXPECT_LT(codec::LzariEncode(text.data(), text.size()).size(), text.size() / 2);
  const Bytes zeros(100000, 0);
  // 100000 zeros make about 1667 matches of 60 bytes. At about ten bits each that is some 2100
  // bytes, under the bound.
  EXPECT_LT(codec::LzariEncode(zeros.data(), zeros.size()).size(), 3000u);  // about ten bits per 60-byte match
}

TEST(Lzari, LengthFieldAndCap) {
  const Bytes data = Text(1000);
  const Bytes stream = codec::LzariEncode(data.data(), data.size());
  EXPECT_EQ(stream[0] | stream[1] << 8 | stream[2] << 16 | stream[3] << 24, 1000);
  struct Case {
    size_t cap;
    bool ok;
  } const cases[] = {{0, false}, {999, false}, {1000, true}, {1 << 20, true}};
  for (const auto& c : cases) {
    bool ok = false;
    const Bytes back = Decode(stream, &ok, c.cap);
    EXPECT_EQ(ok, c.ok) << c.cap;
    EXPECT_EQ(back.empty(), !c.ok) << c.cap;
  }
  // A huge announced length is refused before any output is allocated.
  Bytes huge = stream;
  // The length becomes at least 0xFF000000, far over the 1 MiB cap.
  huge[3] = 0xFF;
  bool ok = true;
  EXPECT_TRUE(Decode(huge, &ok, 1 << 20).empty());
  EXPECT_FALSE(ok);
}

// The decoder trusts the length field, not the coded symbols: it stops in the middle of a
// match at a smaller length, and reads zeros past the end for a larger one.
TEST(Lzari, StopsAtTheAnnouncedLength) {
  const Bytes data(1000, 'z');
  const Bytes stream = codec::LzariEncode(data.data(), data.size());
  struct Case {
    uint32_t length;
  } const cases[] = {{1}, {59}, {61}, {500}, {999}, {1000}, {1001}, {5000}};
  for (const auto& c : cases) {
    Bytes patched = stream;
    for (int i = 0; i < 4; ++i) patched[i] = static_cast<uint8_t>(c.length >> (8 * i));
    bool ok = false;
    const Bytes back = Decode(patched, &ok);
    if (c.length <= data.size()) {
      EXPECT_TRUE(ok) << c.length;
      EXPECT_EQ(back, Bytes(c.length, 'z')) << c.length;
    } else if (ok) {
      EXPECT_EQ(back.size(), c.length);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin())) << c.length;
    }
  }
}

// Sources may lie in the ring's initial spaces, before any data.
TEST(Lzari, MatchesIntoTheInitialSpaces) {
  // 4036 is N - F, the whole part of the ring usable before any data. In the last text only the
  // runs of three and four spaces are long enough to match.
  const std::string texts[] = {"   ", std::string(59, ' ') + "x", std::string(4036, ' ') + "end", "  a   b    c"};
  for (const auto& t : texts) {
    const Bytes data(t.begin(), t.end());
    const Bytes stream = codec::LzariEncode(data.data(), data.size());
    bool ok = false;
    EXPECT_EQ(Decode(stream, &ok), data) << t.size();
    EXPECT_TRUE(ok);
  }
  // Sixty spaces need one match: far shorter than a literal per byte.
  const Bytes spaces(60, ' ');
  // One length and one position symbol into the initial spaces, at most three bytes after the
  // header.
  EXPECT_LE(codec::LzariEncode(spaces.data(), spaces.size()).size(), 4u + 3u);
}

TEST(Lzari, ShortHeadersAreRefused) {
  for (size_t n = 0; n < 4; ++n) {
    const Bytes stream(n, 0);
    bool ok = true;
    Decode(stream, &ok);
    EXPECT_FALSE(ok) << n;
  }
  bool ok = false;
  EXPECT_TRUE(Decode(Bytes(4, 0), &ok).empty());
  EXPECT_TRUE(ok);
}

// Streams may end without their last padding bits: missing bits read as zeros.
TEST(Lzari, TrailingZeroBytesMayBeMissing) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const Bytes data = Random(1 + seed * 7, seed);
    Bytes stream = codec::LzariEncode(data.data(), data.size());
    while (stream.size() > 4 && stream.back() == 0) stream.pop_back();
    bool ok = false;
    EXPECT_EQ(Decode(stream, &ok), data) << seed;
    EXPECT_TRUE(ok) << seed;
  }
}

TEST(Lzari, TruncationsNeverFault) {
  const Bytes data = Text(3000);
  const Bytes stream = codec::LzariEncode(data.data(), data.size());
  // Every prefix, even those shorter than the header; any success must still give all 3000 bytes.
  for (size_t n = 0; n <= stream.size(); ++n) {
    const Bytes cut(stream.begin(), stream.begin() + static_cast<long>(n));
    bool ok = false;
    const Bytes back = Decode(cut, &ok);
    if (ok) {
      EXPECT_EQ(back.size(), data.size()) << n;
    }
  }
}

TEST(Lzari, CorruptionsNeverFault) {
  const Bytes data = Text(4000);
  const Bytes stream = codec::LzariEncode(data.data(), data.size());
  std::mt19937 rng(99);
  for (int round = 0; round < 4000; ++round) {
    Bytes bad = stream;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // Edits skip the header, so the length stays 4000, and xor with 1..255 always changes the
    // byte.
    for (int e = 0; e < edits; ++e) bad[4 + rng() % (bad.size() - 4)] ^= static_cast<uint8_t>(1 + rng() % 255);
    if (rng() % 4 == 0) bad.resize(4 + rng() % (bad.size() - 4));
    bool ok = false;
    const Bytes back = Decode(bad, &ok);
    if (ok) {
      EXPECT_EQ(back.size(), data.size());
    } else {
      EXPECT_TRUE(back.empty());
    }
  }
  // Pure noise after a plausible length.
  for (int round = 0; round < 1000; ++round) {
    Bytes noise = Random(4 + rng() % 200, static_cast<uint32_t>(round));
    // Zeroing the top two bytes keeps the length below 65536, inside the default cap, so decoding
    // reaches the coded bits. Only the absence of faults is checked.
    noise[2] = noise[3] = 0;
    bool ok = false;
    Decode(noise, &ok);
  }
}

}  // namespace
