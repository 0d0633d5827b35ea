// WAV images (RIFF "WAVE") held in memory: the chunk reader and the PCM that a sound
// buffer receives, decoding Microsoft ADPCM and IMA ADPCM to 16-bit samples.
//
// Layout: "RIFF", a 32-bit size (of what follows it), "WAVE", then chunks of a four-
// character identifier, a 32-bit length and the payload padded to an even length. The
// reader stops at the end of the RIFF size or when no further chunk header fits.
//
// Nothing is trusted: every read is checked against the size the caller gives, a chunk
// that claims more bytes than the image holds is cut to what it holds, and decoding writes
// exactly the buffer size computed beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace resona {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatMsAdpcm = 2;
constexpr uint16_t kWaveFormatImaAdpcm = 17;
// A sound is held whole in memory: larger buffers are refused.
constexpr uint32_t kMaxPcmBytes = 64u << 20;

enum class WavStatus {
  kOk,
  kNotWave,            // no "RIFF" .. "WAVE"
  kBadFormat,          // a format chunk that is too short or has impossible values
  kBadCoefficients,    // Microsoft ADPCM whose coefficient count is not 7
  kUnsupportedFormat,  // a format tag other than PCM and the two ADPCM kinds
  kNoData,             // no "data" chunk, or one without a whole block
  kTooLarge,           // the decoded sound would exceed kMaxPcmBytes
  kCorruptBlock,       // an ADPCM block header with an impossible predictor or step
};

const char* WavStatusName(WavStatus status);

// The format header as read ("fmt "), with the ADPCM extras.
struct WavFormat {
  uint16_t tag = kWaveFormatPcm;
  uint16_t channels = 1;
  uint32_t sampleRate = 22050;  // used when the data comes before any format chunk
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 2;
  uint16_t bitsPerSample = 16;
  uint16_t samplesPerBlock = 0;  // ADPCM: samples per channel in one block
  int16_t coefficients[7][2] = {};
};

// What a sound buffer is made from.
struct WavSound {
  WavFormat format;          // the format in force when the data chunk was met
  const uint8_t* data = nullptr;
  size_t dataSize = 0;       // the data chunk's payload, cut to the image
  bool sawSampleChunk = false;

  // The buffer's PCM format: PCM files keep theirs; ADPCM becomes 16 bits.
  uint16_t PcmChannels() const { return format.channels; }
  uint32_t PcmSampleRate() const { return format.sampleRate; }
  uint16_t PcmBitsPerSample() const { return format.tag == kWaveFormatPcm ? format.bitsPerSample : 16; }
  uint16_t PcmBlockAlign() const {
    return format.tag == kWaveFormatPcm ? format.blockAlign : static_cast<uint16_t>(format.channels * 2);
  }
  uint32_t PcmBytesPerSecond() const { return PcmSampleRate() * PcmBlockAlign(); }
  // Whole blocks of the data chunk.
  size_t Blocks() const { return format.blockAlign ? dataSize / format.blockAlign : 0; }
  // The buffer size: PCM whole blocks; ADPCM whole blocks x samples per block x channels x 2.
  size_t PcmBytes() const;
};

// Reads size bytes at data. The sound points into them.
WavStatus ReadWav(const uint8_t* data, size_t size, WavSound* sound);

// The 32-bit RIFF size field plus the 8 bytes before it; 0 when fewer than 8 bytes.
uint64_t WavDeclaredSize(const uint8_t* data, size_t size);

// Fills out (exactly sound.PcmBytes() bytes) with the sound's PCM: whole PCM blocks are
// copied; ADPCM blocks are decoded into interleaved little-endian 16-bit samples.
WavStatus DecodeWav(const WavSound& sound, uint8_t* out, size_t outSize);

// One block of each ADPCM kind, decoded into samplesPerBlock x channels interleaved
// samples. False when the block is too short for that many samples or its header holds an
// impossible value (predictor index above 6, step index above 88).
bool DecodeMsAdpcmBlock(const uint8_t* block, size_t blockSize, int channels, int samplesPerBlock,
                        const int16_t (*coefficients)[2], int16_t* out);
bool DecodeImaAdpcmBlock(const uint8_t* block, size_t blockSize, int channels, int samplesPerBlock, int16_t* out);

// The samples per channel that a block of that size can hold.
int MsAdpcmBlockCapacity(size_t blockSize, int channels);
int ImaAdpcmBlockCapacity(size_t blockSize, int channels);

// Volume in hundredths of a decibel from a percentage: 100 or more gives 0, 0 or less
// -10000 (silence), others 20 x p - 2000.
int32_t VolumeFromPercent(int32_t percent);

}  // namespace resona
