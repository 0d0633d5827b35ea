/*
 * Parses a RIFF WAVE image held in memory and turns its data chunk into PCM for a sound buffer.
 * ReadWav walks the chunks. It hands the "fmt " payload to ReadFormat and runs CheckFormat when
 * the "data" chunk is met. The resulting WavSound points into the caller's image, so the image
 * must outlive it. DecodeWav then needs an output of at least PcmBytes(): PCM blocks are copied,
 * while ADPCM blocks go one at a time through DecodeMsAdpcmBlock or DecodeImaAdpcmBlock, which
 * step per-channel predictor state with MsNext or ImaNext. The capacity functions tie samples per
 * block to block size, both when checking the format and before decoding each block.
 */
#include "Wav.h"

#include <cstring>

namespace resona {

namespace {

// The little-endian readers need 2 or 4 readable bytes at p; every caller checks the length first.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The unsigned value is reinterpreted as two's complement: bytes FF FF give 65535, then -1.
int16_t LeS16(const uint8_t* p) { return static_cast<int16_t>(Le16(p)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes and needs no terminator in the image, but four bytes must be
// readable at p.
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Saturates instead of wrapping: 40000 gives 32767, and -40000 gives -32768.
int16_t Clamp16(int64_t v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// Microsoft ADPCM: how the quantiser step adapts to each 4-bit code.
const int64_t kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// IMA ADPCM: the 89 quantiser steps and the step index changes.
const int32_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int32_t kImaIndexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// coef1 and coef2 come from the block's predictor index, and delta is the current step. sample1 is
// the newest output and sample2 the one before it.
struct MsChannel {
  int64_t coef1, coef2, delta, sample1, sample2;
};

// Real streams keep the step far below this; a hostile one could otherwise grow it
// threefold per code until the arithmetic overflows.
constexpr int64_t kMsMaxDelta = int64_t(1) << 30;

int16_t MsNext(MsChannel& c, int code) {
  // The nibble is a signed 4-bit value: codes 8..15 map to -8..-1, so 13 gives -3.
  const int64_t signedCode = code >= 8 ? code - 16 : code;
  // Rounded down (an arithmetic shift) rather than truncated toward zero, as the reference
  // decodes we compare with (sox) do: the two differ by one now and then.
  int64_t predicted = (c.sample1 * c.coef1 + c.sample2 * c.coef2) >> 8;
  predicted += signedCode * c.delta;
  const int16_t out = Clamp16(predicted);
  c.sample2 = c.sample1;
  c.sample1 = out;
  // Adaptation is indexed by the raw nibble, not the signed value. With delta 100 and code 4, the
  // new delta is 307*100/256 = 119. With code 0 it is 230*100/256 = 89.
  c.delta = (kMsAdaptation[code] * c.delta) / 256;
  // The floor of 16 keeps the step from reaching zero, where every later product would leave it
  // stuck at zero.
  if (c.delta < 16) c.delta = 16;
  if (c.delta > kMsMaxDelta) c.delta = kMsMaxDelta;
  return out;
}

// predicted is the last output, and index selects the step in kImaSteps. Both persist across the
// codes of one channel in a block.
struct ImaChannel {
  int32_t predicted, index;
};

// diff approximates (code & 7 + 0.5) * step / 4 using shifts, and bit 3 chooses the sign. For
// index 0 (step 7) and code 5, diff = 0 + 1 + 7 = 8, so the output rises by 8 and the index moves
// to 4.
int16_t ImaNext(ImaChannel& c, int code) {
  const int32_t step = kImaSteps[c.index];
  int32_t diff = step >> 3;
  if (code & 1) diff += step >> 2;
  if (code & 2) diff += step >> 1;
  if (code & 4) diff += step;
  c.predicted = Clamp16(code & 8 ? c.predicted - diff : c.predicted + diff);
  c.index += kImaIndexChange[code];
  // Clamping keeps the next kImaSteps lookup inside its 89 entries.
  if (c.index < 0) c.index = 0;
  if (c.index > 88) c.index = 88;
  return static_cast<int16_t>(c.predicted);
}

// *f is written only on success, so a rejected chunk leaves the caller's format untouched. Bytes
// 16..17 are skipped. Microsoft ADPCM needs 50 bytes: samples per block at 18, the count at 20,
// then seven pairs of signed coefficients. IMA needs 20 bytes. Other tags keep samplesPerBlock 0
// and zero coefficients.
WavStatus ReadFormat(const uint8_t* p, size_t length, WavFormat* f) {
  if (length < 16) return WavStatus::kBadFormat;
  WavFormat r;
  r.tag = Le16(p);
  r.channels = Le16(p + 2);
  r.sampleRate = Le32(p + 4);
  r.bytesPerSecond = Le32(p + 8);
  r.blockAlign = Le16(p + 12);
  r.bitsPerSample = Le16(p + 14);
  if (r.tag == kWaveFormatMsAdpcm) {
    // Extras after the 18-byte header: samples per block, coefficient count, the pairs.
    if (length < 22) return WavStatus::kBadFormat;
    r.samplesPerBlock = Le16(p + 18);
    if (Le16(p + 20) != 7) return WavStatus::kBadCoefficients;
    if (length < 22 + 7 * 4) return WavStatus::kBadFormat;
    for (int i = 0; i < 7; ++i) {
      r.coefficients[i][0] = LeS16(p + 22 + 4 * i);
      r.coefficients[i][1] = LeS16(p + 24 + 4 * i);
    }
  } else if (r.tag == kWaveFormatImaAdpcm) {
    if (length < 20) return WavStatus::kBadFormat;
    r.samplesPerBlock = Le16(p + 18);
  }
  *f = r;
  return WavStatus::kOk;
}

// PCM only needs non-zero channels, rate and block size. ADPCM is limited to 1 or 2 channels, and
// samplesPerBlock must lie between the header samples (2 for Microsoft, 1 for IMA) and the block's
// capacity. For example, a mono Microsoft block of 256 bytes allows 2 to 500.
WavStatus CheckFormat(const WavFormat& f) {
  if (f.tag != kWaveFormatPcm && f.tag != kWaveFormatMsAdpcm && f.tag != kWaveFormatImaAdpcm) {
    return WavStatus::kUnsupportedFormat;
  }
  if (f.channels == 0 || f.sampleRate == 0 || f.blockAlign == 0) return WavStatus::kBadFormat;
  if (f.tag == kWaveFormatPcm) return WavStatus::kOk;
  if (f.channels > 2) return WavStatus::kBadFormat;
  const int capacity = f.tag == kWaveFormatMsAdpcm ? MsAdpcmBlockCapacity(f.blockAlign, f.channels)
                                                   : ImaAdpcmBlockCapacity(f.blockAlign, f.channels);
  const int least = f.tag == kWaveFormatMsAdpcm ? 2 : 1;
  if (f.samplesPerBlock < least || f.samplesPerBlock > capacity) return WavStatus::kBadFormat;
  return WavStatus::kOk;
}

}  // namespace

// Values outside the enumeration fall through to "?".
const char* WavStatusName(WavStatus status) {
  switch (status) {
    case WavStatus::kOk: return "ok";
    case WavStatus::kNotWave: return "not a WAVE";
    case WavStatus::kBadFormat: return "bad format";
    case WavStatus::kBadCoefficients: return "coefficient count not 7";
    case WavStatus::kUnsupportedFormat: return "unsupported format";
    case WavStatus::kNoData: return "no data";
    case WavStatus::kTooLarge: return "too large";
    case WavStatus::kCorruptBlock: return "corrupt block";
  }
  return "?";
}

// The product is formed in 64 bits so it cannot wrap. Anything above the limit is reported as
// kMaxPcmBytes + 1, so callers only need to test "> kMaxPcmBytes". Three stereo IMA blocks of 505
// samples give 3*505*2*2 = 6060.
size_t WavSound::PcmBytes() const {
  const uint64_t blocks = Blocks();
  uint64_t bytes;
  if (format.tag == kWaveFormatPcm) {
    bytes = blocks * format.blockAlign;
  } else {
    bytes = blocks * format.samplesPerBlock * format.channels * 2;
  }
  return bytes > kMaxPcmBytes ? kMaxPcmBytes + 1 : static_cast<size_t>(bytes);
}

// Each channel's 7-byte header (predictor, delta, two samples) yields two samples. Every remaining
// byte holds two codes shared among the channels, so a mono block of 256 bytes gives 2 + 249*2 =
// 500. The cap at 0xFFFF matches the 16-bit samplesPerBlock, and 0 makes any count fail.
int MsAdpcmBlockCapacity(size_t blockSize, int channels) {
  if (channels <= 0) return 0;
  const size_t header = 7 * static_cast<size_t>(channels);
  if (blockSize < header) return 0;
  const size_t samples = 2 + (blockSize - header) * 2 / static_cast<size_t>(channels);
  return samples > 0xFFFF ? 0xFFFF : static_cast<int>(samples);
}

// The 4-byte header per channel yields one sample. After it, codes come in groups of 4 bytes per
// channel (8 samples each), and a partial group is ignored. A mono block of 256 bytes gives 1 +
// 252/4*8 = 505, and a stereo block of 2048 bytes gives 1 + 2040/8*8 = 2041.
int ImaAdpcmBlockCapacity(size_t blockSize, int channels) {
  if (channels <= 0) return 0;
  const size_t header = 4 * static_cast<size_t>(channels);
  if (blockSize < header) return 0;
  const size_t samples = 1 + (blockSize - header) / header * 8;
  return samples > 0xFFFF ? 0xFFFF : static_cast<int>(samples);
}

uint64_t WavDeclaredSize(const uint8_t* data, size_t size) {
  if (!data || size < 8) return 0;
  // The RIFF size counts only the bytes after the field. Adding 8 in 64 bits keeps 0xFFFFFFFF from
  // wrapping.
  return 8 + static_cast<uint64_t>(Le32(data + 4));
}

// The reset means every early return leaves no stale pointer. end is the smaller of the declared
// and real sizes, so a wrong RIFF size never leads reads past the image.
WavStatus ReadWav(const uint8_t* data, size_t size, WavSound* sound) {
  *sound = WavSound();
  if (!data || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "WAVE")) return WavStatus::kNotWave;
  const uint64_t declared = WavDeclaredSize(data, size);
  const size_t end = declared < size ? static_cast<size_t>(declared) : size;

  WavFormat format;
  bool haveData = false;
  size_t pos = 12;
  while (end >= 8 && pos <= end - 8) {
    const uint8_t* header = data + pos;
    const uint64_t length = Le32(header + 4);
    const size_t payloadAt = pos + 8;
    // The payload is cut to what remains before end, but the unclipped length is still used to
    // find the next chunk.
    const size_t payload = static_cast<size_t>(length < end - payloadAt ? length : end - payloadAt);
    // "fmt " and "data" count only until the first data chunk is taken. A later fmt cannot alter
    // taken data, a second fmt before data replaces the first, and data with no fmt uses the
    // WavFormat defaults.
    if (!haveData && Is(header, "fmt ")) {
      const WavStatus s = ReadFormat(data + payloadAt, payload, &format);
      if (s != WavStatus::kOk) return s;
    } else if (!haveData && Is(header, "data")) {
      const WavStatus s = CheckFormat(format);
      if (s != WavStatus::kOk) return s;
      sound->format = format;
      sound->data = data + payloadAt;
      sound->dataSize = payload;
      haveData = true;
    } else if (Is(header, "smpl")) {
      sound->sawSampleChunk = true;  // loop points are not used
    }
    // Chunks are padded to an even length. A next position past end stops the walk, rather than
    // being clamped.
    const uint64_t next = payloadAt + length + (length & 1);
    if (next > end) break;
    pos = static_cast<size_t>(next);
  }
  // A data chunk shorter than one block is treated as missing. The sound is cleared, but the
  // format that came with the data is kept.
  if (!haveData || sound->Blocks() == 0) {
    const WavFormat kept = sound->format;
    *sound = WavSound();
    sound->format = kept;
    return WavStatus::kNoData;
  }
  if (sound->PcmBytes() > kMaxPcmBytes) return WavStatus::kTooLarge;
  return WavStatus::kOk;
}

// Checking capacity first means every header and code byte read lies within blockSize. out must
// hold samplesPerBlock * channels values.
bool DecodeMsAdpcmBlock(const uint8_t* block, size_t blockSize, int channels, int samplesPerBlock,
                        const int16_t (*coefficients)[2], int16_t* out) {
  if (channels < 1 || channels > 2 || samplesPerBlock < 2) return false;
  if (samplesPerBlock > MsAdpcmBlockCapacity(blockSize, channels)) return false;
  MsChannel c[2];
  // Header: predictor indices, then deltas, then the second samples, then the first ones.
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t predictor = block[ch];
    // The predictor index selects one of the seven coefficient pairs, so 0..6 are the only values
    // allowed.
    if (predictor > 6) return false;
    c[ch].coef1 = coefficients[predictor][0];
    c[ch].coef2 = coefficients[predictor][1];
    // The stored delta is used as is on the first code; MsNext applies its floor only afterwards.
    c[ch].delta = LeS16(block + channels + 2 * ch);
    c[ch].sample1 = LeS16(block + 3 * channels + 2 * ch);
    c[ch].sample2 = LeS16(block + 5 * channels + 2 * ch);
  }
  // The two header samples are output oldest first, as frames 0 and 1.
  for (int ch = 0; ch < channels; ++ch) {
    out[ch] = static_cast<int16_t>(c[ch].sample2);
    out[channels + ch] = static_cast<int16_t>(c[ch].sample1);
  }
  const uint8_t* codes = block + 7 * channels;
  const size_t total = static_cast<size_t>(samplesPerBlock - 2) * static_cast<size_t>(channels);
  int16_t* dst = out + 2 * channels;
  // Codes alternate between channels: in stereo, each byte gives the left channel its high nibble
  // and the right channel its low nibble.
  for (size_t n = 0; n < total; ++n) {
    const uint8_t byte = codes[n / 2];
    const int code = (n & 1) ? (byte & 0x0F) : (byte >> 4);  // high nibble first
    dst[n] = MsNext(c[n % static_cast<size_t>(channels)], code);
  }
  return true;
}

// Each channel's header supplies frame 0 and the starting step index. The codes then fill frames 1
// to samplesPerBlock - 1.
bool DecodeImaAdpcmBlock(const uint8_t* block, size_t blockSize, int channels, int samplesPerBlock, int16_t* out) {
  if (channels < 1 || channels > 2 || samplesPerBlock < 1) return false;
  if (samplesPerBlock > ImaAdpcmBlockCapacity(blockSize, channels)) return false;
  ImaChannel c[2];
  for (int ch = 0; ch < channels; ++ch) {
    const uint8_t* h = block + 4 * ch;
    c[ch].predicted = LeS16(h);
    c[ch].index = h[2];
    if (c[ch].index > 88) return false;
    out[ch] = static_cast<int16_t>(c[ch].predicted);
  }
  // After the headers: per channel in turn, 4 bytes holding 8 samples, low nibble first.
  const uint8_t* codes = block + 4 * channels;
  for (int ch = 0; ch < channels; ++ch) {
    for (int i = 1; i < samplesPerBlock; ++i) {
      const int k = i - 1;  // code number within this channel
      // For example, in stereo with ch 1 and k 9: group 1 gives 8 bytes, the channel adds 4, and
      // (9 % 8) / 2 adds 0, so byte 12 is read, taking its high nibble because k is odd.
      const size_t byteAt = static_cast<size_t>(k / 8) * 4 * static_cast<size_t>(channels) +
                            static_cast<size_t>(ch) * 4 + static_cast<size_t>((k % 8) / 2);
      const int code = (k & 1) ? (codes[byteAt] >> 4) : (codes[byteAt] & 0x0F);
      out[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(ch)] = ImaNext(c[ch], code);
    }
  }
  return true;
}

// PCM copies only whole blocks, dropping a trailing partial block. For ADPCM, block b lands at b *
// perBlock * 2, so all the blocks fill exactly need bytes. A corrupt block returns with the
// earlier blocks already written.
WavStatus DecodeWav(const WavSound& sound, uint8_t* out, size_t outSize) {
  const size_t need = sound.PcmBytes();
  if (need > kMaxPcmBytes) return WavStatus::kTooLarge;
  if (outSize < need) return WavStatus::kTooLarge;
  const WavFormat& f = sound.format;
  const size_t blocks = sound.Blocks();
  if (f.tag == kWaveFormatPcm) {
    std::memcpy(out, sound.data, need);
    return WavStatus::kOk;
  }
  const size_t perBlock = static_cast<size_t>(f.samplesPerBlock) * f.channels;
  std::vector<int16_t> samples(perBlock);
  for (size_t b = 0; b < blocks; ++b) {
    const uint8_t* block = sound.data + b * f.blockAlign;
    const bool ok = f.tag == kWaveFormatMsAdpcm
                        ? DecodeMsAdpcmBlock(block, f.blockAlign, f.channels, f.samplesPerBlock, f.coefficients,
                                             samples.data())
                        : DecodeImaAdpcmBlock(block, f.blockAlign, f.channels, f.samplesPerBlock, samples.data());
    if (!ok) return WavStatus::kCorruptBlock;
    uint8_t* dst = out + b * perBlock * 2;
    for (size_t i = 0; i < perBlock; ++i) {
      dst[2 * i] = static_cast<uint8_t>(samples[i]);
      dst[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
  }
  return WavStatus::kOk;
}

// The mapping is linear between the ends: 50 gives -1000, 1 gives -1980, and 99 gives -20.
int32_t VolumeFromPercent(int32_t percent) {
  if (percent >= 100) return 0;
  if (percent <= 0) return -10000;
  return 20 * percent - 2000;
}

}  // namespace resona
