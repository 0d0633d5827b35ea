#include "Lzari.h"

#include <algorithm>
#include <cstring>

namespace codec {
namespace {

constexpr int N = kLzariRing, F = kLzariLongest, kThreshold = kLzariThreshold;
constexpr int kChars = 256 - kThreshold + F;  // literals, then lengths 3..F
constexpr uint32_t Q1 = 1u << 15, Q2 = 2 * Q1, Q3 = 3 * Q1, Q4 = 4 * Q1;
constexpr uint32_t kMaxCum = Q1 - 1;

// Positions get a fixed model favouring near sources; it is the same for every stream.
struct PositionModel {
  uint32_t cum[N + 1];
  constexpr PositionModel() : cum() {
    cum[N] = 0;
    for (int i = N; i >= 1; --i) cum[i - 1] = cum[i] + 10000 / (i + 200);
  }
};
constexpr PositionModel kPositions;

// The first index of a falling array whose value is at most x (the last one always is).
// Without branches: the comparisons of a search through a model cannot be predicted.
inline int FirstAtMost(const uint32_t* a, int n, uint32_t x) {
  int base = 0;
  while (n > 1) {
    const int half = n >> 1;
    base = a[base + half] > x ? base + half : base;
    n -= half;
  }
  return base + (a[base] > x);
}

// Symbols 1..kChars kept in order of falling frequency; cum[s] is the total frequency of
// the symbols after s, so cum[0] is the grand total and symbol s owns [cum[s], cum[s-1]).
struct CharModel {
  uint16_t charToSym[kChars];
  uint16_t symToChar[kChars + 1];
  uint32_t freq[kChars + 1];
  uint32_t cum[kChars + 1];

  CharModel() {
    cum[kChars] = 0;
    for (int s = kChars; s >= 1; --s) {
      charToSym[s - 1] = static_cast<uint16_t>(s);
      symToChar[s] = static_cast<uint16_t>(s - 1);
      freq[s] = 1;
      cum[s - 1] = cum[s] + 1;
    }
    freq[0] = 0;  // stops the search for the first symbol of equal frequency
    symToChar[0] = 0;
  }

  void Update(int sym) {
    if (cum[0] >= kMaxCum) {
      uint32_t c = 0;
      for (int i = kChars; i > 0; --i) {
        cum[i] = c;
        c += (freq[i] = (freq[i] + 1) >> 1);
      }
      cum[0] = c;
    }
    int i = sym;
    while (freq[i] == freq[i - 1]) --i;
    if (i < sym) {
      const uint16_t ci = symToChar[i], cs = symToChar[sym];
      symToChar[i] = cs;
      symToChar[sym] = ci;
      charToSym[ci] = static_cast<uint16_t>(sym);
      charToSym[cs] = static_cast<uint16_t>(i);
    }
    ++freq[i];
    for (int k = 0; k < i; ++k) ++cum[k];  // a plain loop the compiler vectorises
  }

  // The symbol whose interval holds x (x < cum[0]): the first s >= 1 with cum[s] <= x.
  // The frequent symbols sit first, so most lookups end among the first 16: counted with
  // independent comparisons (vectorised) rather than a chain of dependent loads.
  int Find(uint32_t x) const {
    int n = 0;
    for (int k = 1; k <= 16; ++k) n += cum[k] > x;
    if (n < 16) return n + 1;
    return 17 + FirstAtMost(cum + 17, kChars - 16, x);
  }
};

// The position model never changes, so each value below its total maps straight to its
// position: one load instead of twelve dependent ones (30 k entries, 60 KiB).
struct PositionLookup {
  std::vector<uint16_t> of;
  PositionLookup() : of(kPositions.cum[0]) {
    for (int p = 0; p < N; ++p)
      for (uint32_t x = kPositions.cum[p + 1]; x < kPositions.cum[p]; ++x) of[x] = static_cast<uint16_t>(p);
  }
};

inline int FindPosition(uint32_t x) {
  static const PositionLookup lookup;
  return lookup.of[x];
}

// Bits most significant first from a 64-bit window; past the end of the input, zeros.
class BitReader {
 public:
  BitReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  // The next k bits, 1 <= k <= 17.
  uint32_t Take(int k) {
    if (count_ < k) Refill();
    const uint32_t v = static_cast<uint32_t>(window_ >> (64 - k));
    window_ <<= k;
    count_ -= k;
    return v;
  }

 private:
  void Refill() {
    if (end_ - p_ >= 8 && count_ <= 0) {
      uint64_t w = 0;
      for (int i = 0; i < 8; ++i) w = (w << 8) | p_[i];
      p_ += 8;
      window_ = w;
      count_ = 64;
      return;
    }
    while (count_ <= 56) {
      const uint64_t b = p_ < end_ ? *p_++ : 0;
      window_ |= b << (56 - count_);
      count_ += 8;
    }
  }
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t window_ = 0;
  int count_ = 0;
};

class Decoder {
 public:
  Decoder(const uint8_t* p, size_t n) : bits_(p, n) {
    value_ = bits_.Take(17);
  }

  // Both return false when the coded value has left the interval, which only corrupt
  // input can cause; it would otherwise spin or pick a symbol outside the model.
  bool Char(int* ch) {
    const uint32_t range = high_ - low_, total = model_.cum[0];
    if (value_ < low_ || value_ >= high_) return false;
    // In 32 bits: range <= Q4 and total < Q1, so the product stays below 2^32.
    const uint32_t x = ((value_ - low_ + 1) * total - 1) / range;
    const int sym = model_.Find(x);
    high_ = low_ + range * model_.cum[sym - 1] / total;
    low_ += range * model_.cum[sym] / total;
    if (!Renormalise()) return false;
    *ch = model_.symToChar[sym];
    model_.Update(sym);
    return true;
  }

  bool Position(int* pos) {
    const uint32_t range = high_ - low_, total = kPositions.cum[0];
    if (value_ < low_ || value_ >= high_) return false;
    const uint32_t x = ((value_ - low_ + 1) * total - 1) / range;
    const int p = FindPosition(x);
    high_ = low_ + range * kPositions.cum[p] / total;
    low_ += range * kPositions.cum[p + 1] / total;
    *pos = p;
    return Renormalise();
  }

 private:
  // The classic loop moves one bit per step; here all the leading bits that low and
  // high - 1 share go at once (each such step drops the top bit of low, high - 1 and value
  // alike), and only the rarer middle-half steps go one by one. The end state is the same.
  bool Renormalise() {
    if (high_ <= low_) return false;
    constexpr uint32_t kMask = Q4 - 1;
    for (;;) {
      const uint32_t diff = low_ ^ (high_ - 1);  // 17 bits, zero only for a width of one
      const int k = diff ? __builtin_clz(diff) - 15 : 17;
      if (k > 0) {
        low_ = (low_ << k) & kMask;
        high_ = ((((high_ - 1) << k) | ((1u << k) - 1)) & kMask) + 1;
        value_ = ((value_ << k) | bits_.Take(k)) & kMask;
      } else if (low_ >= Q1 && high_ <= Q3) {
        value_ = 2 * (value_ - Q1) + bits_.Take(1);
        low_ = 2 * (low_ - Q1);
        high_ = 2 * (high_ - Q1);
      } else {
        return true;
      }
    }
  }

  BitReader bits_;
  CharModel model_;
  uint32_t low_ = 0, high_ = Q4, value_ = 0;
};

// Bits most significant first, gathered in a 64-bit accumulator.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  // One bit, then `repeat` copies of its complement.
  void Put(uint32_t bit, uint32_t repeat) {
    Append(bit, 1);
    const uint64_t fill = bit ? 0 : ~uint64_t{0};
    while (repeat >= 32) {
      Append(fill, 32);
      repeat -= 32;
    }
    if (repeat) Append(fill, static_cast<int>(repeat));
  }
  void Flush() {
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<uint8_t>(acc_ >> count_));
    }
    if (count_) out_->push_back(static_cast<uint8_t>(acc_ << (8 - count_)));
    count_ = 0;
  }

 private:
  void Append(uint64_t bits, int n) {
    acc_ = (acc_ << n) | (bits & ((uint64_t{1} << n) - 1));
    count_ += n;
    if (count_ >= 32) {
      count_ -= 32;
      const uint32_t w = static_cast<uint32_t>(acc_ >> count_);
      const uint8_t b[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
      out_->insert(out_->end(), b, b + 4);
    }
  }
  std::vector<uint8_t>* out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

class Encoder {
 public:
  explicit Encoder(std::vector<uint8_t>* out) : bits_(out) {}

  void Char(int ch) {
    const int sym = model_.charToSym[ch];
    Narrow(model_.cum[sym - 1], model_.cum[sym], model_.cum[0]);
    model_.Update(sym);
  }
  void Position(int pos) { Narrow(kPositions.cum[pos], kPositions.cum[pos + 1], kPositions.cum[0]); }
  void End() {
    ++shifts_;
    bits_.Put(low_ < Q1 ? 0 : 1, shifts_);
    shifts_ = 0;
    bits_.Flush();
  }

 private:
  void Narrow(uint32_t top, uint32_t bottom, uint32_t total) {
    const uint32_t range = high_ - low_;
    high_ = low_ + range * top / total;
    low_ += range * bottom / total;
    for (;;) {
      if (high_ <= Q2) {
        Emit(0);
      } else if (low_ >= Q2) {
        Emit(1);
        low_ -= Q2;
        high_ -= Q2;
      } else if (low_ >= Q1 && high_ <= Q3) {
        ++shifts_;
        low_ -= Q1;
        high_ -= Q1;
      } else {
        return;
      }
      low_ += low_;
      high_ += high_;
    }
  }
  void Emit(uint32_t bit) {
    bits_.Put(bit, shifts_);
    shifts_ = 0;
  }

  BitWriter bits_;
  CharModel model_;
  uint32_t low_ = 0, high_ = Q4, shifts_ = 0;
};

}  // namespace

bool LzariDecode(const uint8_t* in, size_t n, std::vector<uint8_t>* out, size_t maxOutput) {
  out->clear();
  if (n < 4) return false;
  const size_t length = size_t(in[0]) | size_t(in[1]) << 8 | size_t(in[2]) << 16 | size_t(in[3]) << 24;
  if (length > maxOutput) return false;
  if (length == 0) return true;
  out->resize(length);
  uint8_t* dst = out->data();
  uint8_t ring[N];
  std::memset(ring, ' ', sizeof ring);
  int r = N - F;
  Decoder d(in + 4, n - 4);
  size_t count = 0;
  while (count < length) {
    int c;
    if (!d.Char(&c)) break;
    if (c < 256) {
      dst[count++] = ring[r] = static_cast<uint8_t>(c);
      r = (r + 1) & (N - 1);
      continue;
    }
    int pos;
    if (!d.Position(&pos)) break;
    const int from = (r - pos - 1) & (N - 1);
    const size_t len = std::min<size_t>(static_cast<size_t>(c - 255 + kThreshold), length - count);
    for (size_t k = 0; k < len; ++k) {
      const uint8_t b = ring[(from + k) & (N - 1)];
      dst[count++] = ring[r] = b;
      r = (r + 1) & (N - 1);
    }
  }
  if (count < length) {
    out->clear();
    return false;
  }
  return true;
}

std::vector<uint8_t> LzariEncode(const uint8_t* data, size_t n) {
  std::vector<uint8_t> out;
  if (n > kLzariMaxInput) return out;
  const uint32_t n32 = static_cast<uint32_t>(n);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n32 >> (8 * i)));
  if (n == 0) return out;
  out.reserve(n / 2 + 64);

  // The ring's initial spaces, then the data: sources are up to N - F bytes back, the part
  // of the ring that the decoder has not yet overwritten.
  constexpr size_t kPre = N - F;
  std::vector<uint8_t> buf(kPre + n);
  std::memset(buf.data(), ' ', kPre);
  std::memcpy(buf.data() + kPre, data, n);
  const size_t end = buf.size();

  // Hash chains over the first three bytes, which every usable match shares; walking a
  // whole chain finds the longest match, the nearest first among equals.
  constexpr int kHashBits = 15;
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  // Links older than the window are never followed, so a window-sized ring of them does.
  std::vector<int32_t> prev(N, -1);
  auto hash = [&](size_t p) {
    const uint32_t v = uint32_t(buf[p]) | uint32_t(buf[p + 1]) << 8 | uint32_t(buf[p + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t p) {
    if (p + 3 > end) return;
    const uint32_t h = hash(p);
    prev[p & (N - 1)] = head[h];
    head[h] = static_cast<int32_t>(p);
  };
  for (size_t p = 0; p < kPre; ++p) insert(p);

  Encoder enc(&out);
  size_t cur = kPre;
  while (cur < end) {
    const size_t limit = std::min<size_t>(F, end - cur);
    size_t best = kThreshold, bestPos = 0;
    if (limit > static_cast<size_t>(kThreshold)) {
      const size_t lowest = cur - kPre;
      for (int32_t c = head[hash(cur)]; c >= 0 && static_cast<size_t>(c) >= lowest; c = prev[c & (N - 1)]) {
        const uint8_t* a = &buf[c];
        const uint8_t* b = &buf[cur];
        if (a[best] != b[best]) continue;
        size_t l = 0;
        while (l < limit && a[l] == b[l]) ++l;
        if (l > best) {
          best = l;
          bestPos = static_cast<size_t>(c);
          if (l == limit) break;
        }
      }
    }
    if (best > static_cast<size_t>(kThreshold)) {
      enc.Char(static_cast<int>(255 - kThreshold + best));
      enc.Position(static_cast<int>(cur - bestPos - 1));
      for (size_t k = 0; k < best; ++k) insert(cur + k);
      cur += best;
    } else {
      enc.Char(buf[cur]);
      insert(cur);
      ++cur;
    }
  }
  enc.End();
  return out;
}

}  // namespace codec
