// The codec library against references in the same run: zlib's crc32, and a plain
// bit-at-a-time LZARI written the obvious way (same model, same greedy matches, so the
// same bytes; checked before timing).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Crc32.h"
#include "Lzari.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- The reference LZARI -------------------------------------------------------------
namespace ref {

// N is the window size, a power of two so ring indices wrap with & (N - 1); F is the longest
// match, and T the longest length still sent as literals; kChars counts 256 literals plus the
// lengths T + 1 to F, 256 + 58 = 314.
constexpr int N = 4096, F = 60, T = 2, kChars = 256 - T + F;
// The coder's interval lives in [0, Q4), Q4 = 2^17; keeping the frequency total under 2^15 keeps
// every range * cum product below 2^32.
constexpr unsigned Q1 = 1u << 15, Q2 = 2 * Q1, Q3 = 3 * Q1, Q4 = 4 * Q1, kMaxCum = Q1 - 1;

// Symbols 1 to kChars are kept in order of falling frequency; cum[s] sums the freq of symbols
// above s, so symbol s owns [cum[s], cum[s - 1]) and cum[0] is the total; freq[0] = 0 is a
// sentinel.
struct Model {
  int charToSym[kChars], symToChar[kChars + 1];
  unsigned freq[kChars + 1], cum[kChars + 1], pos[N + 1];
  Model() {
    cum[kChars] = 0;
    for (int s = kChars; s >= 1; --s) {
      charToSym[s - 1] = s;
      symToChar[s] = s - 1;
      freq[s] = 1;
      cum[s - 1] = cum[s] + freq[s];
    }
    freq[0] = 0;
    pos[N] = 0;
    // The distance table is fixed: distance index d weighs 10000 / (d + 201), 49 for d = 0 and 2
    // for d = 4095, so near sources cost fewer bits.
    for (int i = N; i >= 1; --i) pos[i - 1] = pos[i] + 10000 / (i + 200);
  }
  void Update(int sym) {
    // Once the total reaches kMaxCum, each freq is halved rounding up (3 to 2, 1 to 1), so none
    // becomes zero, and cum is rebuilt.
    if (cum[0] >= kMaxCum) {
      unsigned c = 0;
      for (int i = kChars; i > 0; --i) {
        cum[i] = c;
        c += (freq[i] = (freq[i] + 1) >> 1);
      }
      cum[0] = c;
    }
    int i;
    // Walks down to the lowest-numbered symbol with sym's frequency; freq[0] = 0 stops it at 1,
    // since each real freq is at least 1.
    for (i = sym; freq[i] == freq[i - 1]; --i) {
    }
    // Incrementing that symbol after swapping characters keeps freq non-increasing: with freqs 5,
    // 3, 3, 3 an update of symbol 4 raises symbol 2 instead, giving 5, 4, 3, 3.
    if (i < sym) {
      const int ci = symToChar[i], cs = symToChar[sym];
      symToChar[i] = cs;
      symToChar[sym] = ci;
      charToSym[ci] = sym;
      charToSym[cs] = i;
    }
    ++freq[i];
    while (--i >= 0) ++cum[i];
  }
};

// Packs bits most significant first.
struct Writer {
  Bytes* out;
  unsigned buffer = 0, mask = 128;
  void PutBit(int bit) {
    if (bit) buffer |= mask;
    if ((mask >>= 1) == 0) {
      out->push_back(static_cast<uint8_t>(buffer));
      buffer = 0;
      mask = 128;
    }
  }
  // Seven zero bits complete any partly filled byte; with none pending they stay unwritten.
  void Flush() {
    for (int i = 0; i < 7; ++i) PutBit(0);
  }
};

// The stream is the input length as 4 bytes little-endian, then the coded symbols; an empty input
// is just the header.
Bytes Encode(const uint8_t* data, size_t n) {
  Bytes out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  if (n == 0) return out;
  // The window starts as N - F spaces, as the decoder's ring does, so early matches may refer to
  // them.
  Bytes buf(N - F, ' ');
  buf.insert(buf.end(), data, data + n);
  Model m;
  Writer w{&out};
  // shifts counts pending bits from straddling steps; output sends them, opposite to the next
  // decided bit.
  unsigned low = 0, high = Q4, shifts = 0;
  auto output = [&](int bit) {
    w.PutBit(bit);
    for (; shifts > 0; --shifts) w.PutBit(!bit);
  };
  // With all freqs 1 at the start, symbol 1 gives top 314, bottom 313: high stays 131072 and low
  // becomes 131072 * 313 / 314 = 130654, so the loop then emits 1s.
  auto narrow = [&](unsigned top, unsigned bottom, unsigned total) {
    const unsigned range = high - low;
    high = low + range * top / total;
    low += range * bottom / total;
    // Doubles the interval while it lies in the lower half (emit 0), the upper half (emit 1) or
    // the middle half (defer a bit).
    for (;;) {
      if (high <= Q2) {
        output(0);
      } else if (low >= Q2) {
        output(1);
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        ++shifts;
        low -= Q1;
        high -= Q1;
      } else {
        break;
      }
      low += low;
      high += high;
    }
  };
  size_t cur = N - F;
  while (cur < buf.size()) {
    // Every source in the window, nearest first; the first longest wins.
    const size_t limit = std::min<size_t>(F, buf.size() - cur);
    // best stays 0 when no source matches, and the byte goes out as a literal.
    size_t best = 0, bestPos = 0;
    // Sources run from distance 1 to N - F; a match may extend past cur into bytes it produces
    // itself, which the decoder's byte-by-byte copy reproduces.
    for (size_t p = cur - 1;; --p) {
      size_t l = 0;
      while (l < limit && buf[p + l] == buf[cur + l]) ++l;
      if (l > best) {
        best = l;
        bestPos = p;
        if (l == limit) break;
      }
      if (p == cur - (N - F)) break;
    }
    // Only lengths 3 to F become match symbols: character 255 - T + best maps 3 to 256 and 60 to
    // 313.
    if (best > static_cast<size_t>(T)) {
      const int sym = m.charToSym[255 - T + best];
      narrow(m.cum[sym - 1], m.cum[sym], m.cum[0]);
      m.Update(sym);
      // d is the distance minus one, 0 to 4035, so pos[d + 1] always exists.
      const size_t d = cur - bestPos - 1;
      narrow(m.pos[d], m.pos[d + 1], m.pos[0]);
      cur += best;
    } else {
      const int sym = m.charToSym[buf[cur]];
      narrow(m.cum[sym - 1], m.cum[sym], m.cum[0]);
      m.Update(sym);
      ++cur;
    }
  }
  // One more pending bit and a final bit name a point inside [low, high) that the decoder's 17-bit
  // window can resolve.
  ++shifts;
  output(low < Q1 ? 0 : 1);
  w.Flush();
  return out;
}

Bytes Decode(const uint8_t* in, size_t n) {
  // Bytes past n read as zero bits, matching the encoder's zero padding.
  const size_t length = size_t(in[0]) | size_t(in[1]) << 8 | size_t(in[2]) << 16 | size_t(in[3]) << 24;
  size_t at = 4;
  unsigned buffer = 0, mask = 0;
  auto getBit = [&]() -> unsigned {
    if ((mask >>= 1) == 0) {
      buffer = at < n ? in[at++] : 0;
      mask = 128;
    }
    return (buffer & mask) != 0;
  };
  Model m;
  unsigned low = 0, high = Q4, value = 0;
  // value takes 17 bits, as wide as the interval.
  for (int i = 0; i < 17; ++i) value = 2 * value + getBit();
  // Subtracts from value whatever it subtracts from low and high before doubling all three, so
  // value - low, the only thing the search uses, scales along with the interval.
  auto renormalise = [&]() {
    for (;;) {
      if (low >= Q2) {
        value -= Q2;
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        value -= Q1;
        low -= Q1;
        high -= Q1;
      } else if (high > Q2) {
        break;
      }
      low += low;
      high += high;
      value = 2 * value + getBit();
    }
  };
  Bytes out;
  uint8_t ring[N];
  std::memset(ring, ' ', N);
  int r = N - F;
  while (out.size() < length) {
    unsigned range = high - low;
    // x is value's offset in cum units; the binary search finds sym with cum[sym] <= x < cum[sym -
    // 1], relying on cum falling with the index and cum[kChars] being 0.
    unsigned x = ((value - low + 1) * m.cum[0] - 1) / range;
    int i = 1, j = kChars;
    while (i < j) {
      const int k = (i + j) / 2;
      if (m.cum[k] > x) i = k + 1; else j = k;
    }
    const int sym = i;
    high = low + range * m.cum[sym - 1] / m.cum[0];
    low += range * m.cum[sym] / m.cum[0];
    renormalise();
    const int c = m.symToChar[sym];
    m.Update(sym);
    // A literal goes to the output and to the ring, whose index wraps at N.
    if (c < 256) {
      out.push_back(static_cast<uint8_t>(c));
      ring[r++] = static_cast<uint8_t>(c);
      r &= N - 1;
      continue;
    }
    range = high - low;
    // A match symbol is followed by its distance, found the same way in pos[1..N].
    x = ((value - low + 1) * m.pos[0] - 1) / range;
    i = 1;
    j = N;
    while (i < j) {
      const int k = (i + j) / 2;
      if (m.pos[k] > x) i = k + 1; else j = k;
    }
    const int p = i - 1;
    high = low + range * m.pos[p] / m.pos[0];
    low += range * m.pos[p + 1] / m.pos[0];
    renormalise();
    // Source is p + 1 bytes behind the write position.
    const int from = (r - p - 1) & (N - 1);
    // Copies c - 255 + T bytes (c = 256 copies 3) one at a time, so an overlapping source repeats
    // bytes written in this loop; out.size() stops it at the header length.
    for (int k = 0; k < c - 255 + T && out.size() < length; ++k) {
      const uint8_t b = ring[(from + k) & (N - 1)];
      out.push_back(b);
      ring[r++] = b;
      r &= N - 1;
    }
  }
  return out;
}

}  // namespace ref

// ---- Inputs --------------------------------------------------------------------------

// Lobby-like text: a vocabulary of words in random order, as chat logs and room lists are.
Bytes Text(size_t n) {
  // Fourteen entries, matching rng() % 14 below.
  static const char* const kWords[] = {"the ", "room ", "player ", "table ", "joins ", "leaves ", "and ",
                                       "score ", "of ", "\xd5\xc5\xc8\xfd ", "lobby ", "\n", "1000 ", "round "};
  // Fixed seed: the same text on every run.
  std::mt19937 rng(5);
  Bytes out;
  while (out.size() < n) {
    const char* w = kWords[rng() % 14];
    out.insert(out.end(), w, w + std::strlen(w));
    // One word in five gets a random lowercase letter after it.
    if (rng() % 5 == 0) out.push_back(static_cast<uint8_t>('a' + rng() % 26));
  }
  // Cut to exactly n bytes, possibly mid-word.
  out.resize(n);
  return out;
}

constexpr size_t kCrcBytes = 1 << 20;
constexpr size_t kLzBytes = 256 << 10;

const Bytes& CrcInput() {
  // Built once on first use from a fixed seed.
  static const Bytes b = [] {
    std::mt19937 rng(1);
    Bytes v(kCrcBytes);
    for (auto& x : v) x = static_cast<uint8_t>(rng());
    return v;
  }();
  return b;
}

// The text and its stream, with both implementations checked against each other first.
struct LzInputs {
  Bytes text, stream;
  // The library's stream must equal the plain encoder's byte for byte, and both decoders must
  // restore the text from it; any disagreement aborts, so each pair of timings measures the same
  // work.
  LzInputs() : text(Text(kLzBytes)) {
    stream = codec::LzariEncode(text.data(), text.size());
    const Bytes slow = ref::Encode(text.data(), text.size());
    Bytes back;
    if (stream != slow || !codec::LzariDecode(stream.data(), stream.size(), &back, text.size()) || back != text ||
        ref::Decode(stream.data(), stream.size()) != text) {
      std::fprintf(stderr, "LZARI implementations disagree\n");
      std::abort();
    }
  }
};
const LzInputs& Lz() {
  static const LzInputs in;
  return in;
}

void BM_Crc32(benchmark::State& state) {
  const Bytes& b = CrcInput();
  // The argument goes to Crc32ForceTable and is switched back off after the loop, so later
  // benchmarks are not affected.
  codec::detail::Crc32ForceTable(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(codec::Crc32(b.data(), b.size()));
  codec::detail::Crc32ForceTable(false);
  // The check against zlib runs outside the timed loop; a mismatch marks the run as failed without
  // stopping the others.
  if (codec::Crc32(b.data(), b.size()) != static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))))
    state.SkipWithError("differs from zlib");
  // Becomes the bytes_per_second counter that RatioReporter collects.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
// ArgName makes the names BM_Crc32/table:0 and BM_Crc32/table:1, the keys main reads.
BENCHMARK(BM_Crc32)->Arg(0)->Arg(1)->ArgName("table");

void BM_ZlibCrc32(benchmark::State& state) {
  const Bytes& b = CrcInput();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, b.data(), static_cast<uInt>(b.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ZlibCrc32);

void BM_LzariDecode(benchmark::State& state) {
  const LzInputs& in = Lz();
  // One output buffer is reused across iterations.
  Bytes out;
  for (auto _ : state) {
    codec::LzariDecode(in.stream.data(), in.stream.size(), &out, in.text.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.text.size()));
}
BENCHMARK(BM_LzariDecode);

void BM_RefLzariDecode(benchmark::State& state) {
  const LzInputs& in = Lz();
  for (auto _ : state) benchmark::DoNotOptimize(ref::Decode(in.stream.data(), in.stream.size()).data());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.text.size()));
}
BENCHMARK(BM_RefLzariDecode);

void BM_LzariEncode(benchmark::State& state) {
  const LzInputs& in = Lz();
  for (auto _ : state) benchmark::DoNotOptimize(codec::LzariEncode(in.text.data(), in.text.size()).data());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.text.size()));
}
BENCHMARK(BM_LzariEncode);

void BM_RefLzariEncode(benchmark::State& state) {
  const LzInputs& in = Lz();
  for (auto _ : state) benchmark::DoNotOptimize(ref::Encode(in.text.data(), in.text.size()).data());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.text.size()));
}
BENCHMARK(BM_RefLzariEncode);

// Records each run's bytes_per_second under the benchmark's name, then prints the run as the
// console reporter does.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto bytes = r.counters.find("bytes_per_second");
      if (bytes != r.counters.end()) rate[r.benchmark_name()] = bytes->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Lz();  // builds and cross-checks the inputs before any timing
  RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  // A benchmark that did not run reads as 0 through operator[], so its ratios print as inf or nan.
  const double zlib = r.rate["BM_ZlibCrc32"];
  std::printf("\nCRC-32 on 1 MiB / zlib: %.2fx (%.2f GB/s; table path %.2fx, %.2f GB/s; zlib %.2f GB/s)%s\n",
              r.rate["BM_Crc32/table:0"] / zlib, r.rate["BM_Crc32/table:0"] / 1e9, r.rate["BM_Crc32/table:1"] / zlib,
              r.rate["BM_Crc32/table:1"] / 1e9, zlib / 1e9,
              codec::detail::Crc32HasClmul() ? "" : " [no carry-less multiply on this CPU]");
  std::printf("LZARI decode of %zu KiB text / bit-at-a-time: %.2fx (%.1f MB/s vs %.1f MB/s)\n", kLzBytes >> 10,
              r.rate["BM_LzariDecode"] / r.rate["BM_RefLzariDecode"], r.rate["BM_LzariDecode"] / 1e6,
              r.rate["BM_RefLzariDecode"] / 1e6);
  std::printf("LZARI encode of %zu KiB text / bit-at-a-time: %.2fx (%.1f MB/s vs %.1f MB/s); stream %zu bytes\n",
              kLzBytes >> 10, r.rate["BM_LzariEncode"] / r.rate["BM_RefLzariEncode"], r.rate["BM_LzariEncode"] / 1e6,
              r.rate["BM_RefLzariEncode"] / 1e6, Lz().stream.size());
  benchmark::Shutdown();
  return 0;
}
