/*
 * Unit tests for the WAV reader and the ADPCM block decoders declared in Wav.h. Small helpers
 * build RIFF images in memory: Chunk appends one padded chunk, Riff adds the header, and PcmFormat
 * and MsFormat build fmt payloads. Load runs every image through ReadWav and then DecodeWav into a
 * buffer of exactly PcmBytes(). Fixture files under RESONA_TEST_DATA are decoded and compared
 * sample by sample with reference decodes of the same audio. Table tests feed bad headers,
 * truncations and oversized lengths and check the returned WavStatus, while the block decoders and
 * capacity helpers are checked directly against traced numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Wav.h"

#include "BuildPaths.h"  // RESONA_TEST_DATA: the fixture folder

namespace resona {
namespace {

// Reads a whole fixture file. A file that cannot be opened reads as an empty vector, which Load
// refuses as kNotWave.
std::vector<uint8_t> Slurp(const std::string& name) {
  std::ifstream in(std::string(RESONA_TEST_DATA) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
// Overwrites four bytes in place, little-endian. The bytes at..at+3 must already exist.
void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
// The size field holds the unpadded length, and an odd payload gets one zero pad byte. A 3-byte
// "LIST" payload therefore takes 8 + 3 + 1 = 12 bytes.
void Chunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& payload) {
  v.insert(v.end(), id, id + 4);
  Put32(v, static_cast<uint32_t>(payload.size()));
  v.insert(v.end(), payload.begin(), payload.end());
  if (payload.size() & 1) v.push_back(0);
}
// The RIFF size is the chunk bytes plus 4 for "WAVE". The tests patch it with Set32 at offset 4
// when they need a different value.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  Put32(v, static_cast<uint32_t>(chunks.size() + 4));
  v.insert(v.end(), {'W', 'A', 'V', 'E'});
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}
// Block align is channels × bits / 8. For example, 2 channels of 16 bits at 44100 Hz give block 4
// and 176400 bytes per second.
std::vector<uint8_t> PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  Put16(f, kWaveFormatPcm);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * block);
  Put16(f, block);
  Put16(f, bits);
  return f;
}
// Field offsets in this payload: tag 0, channels 2, rate 4, bytes per second 8, block 12, bits 14,
// extra size 16, samples per block 18, coefficient count 20, then pairs from 22 to 50. formatWith
// in the table test patches these offsets.
std::vector<uint8_t> MsFormat(uint16_t channels, uint16_t block, uint16_t samples, uint16_t coefficients) {
  static const int16_t kPairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  std::vector<uint8_t> f;
  Put16(f, kWaveFormatMsAdpcm);
  Put16(f, channels);
  Put32(f, 8000);
  Put32(f, 4000);
  Put16(f, block);
  Put16(f, 4);
  Put16(f, 32);
  Put16(f, samples);
  Put16(f, coefficients);
  for (int i = 0; i < 7; ++i) {
    Put16(f, static_cast<uint16_t>(kPairs[i][0]));
    Put16(f, static_cast<uint16_t>(kPairs[i][1]));
  }
  return f;
}

// Reads and decodes an exact-size heap copy, so that the sanitizer sees any stray access.
WavStatus Load(const std::vector<uint8_t>& image, std::vector<uint8_t>* pcm, WavSound* soundOut = nullptr) {
  // A null pointer is passed for an empty image, so no address is taken from an empty vector.
  std::vector<uint8_t> copy(image);
  WavSound sound;
  WavStatus s = ReadWav(copy.empty() ? nullptr : copy.data(), copy.size(), &sound);
  if (s == WavStatus::kOk) {
    // Every output byte starts as 0xEE, so any byte that DecodeWav does not write shows up when
    // the output is compared.
    pcm->assign(sound.PcmBytes(), 0xEE);
    s = DecodeWav(sound, pcm->data(), pcm->size());
  }
  // The parsed sound is handed back whatever the status, so a failed decode still exposes the
  // fields that were read.
  if (soundOut) {
    *soundOut = sound;
    soundOut->data = nullptr;  // points into the copy, gone now
  }
  return s;
}

// Joins little-endian byte pairs into samples. A trailing odd byte is ignored.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return out;
}

// Our decodes of the sox-encoded fixtures against sox's decodes of the same files.
TEST(Adpcm, DecodesLikeTheReferenceDecoder) {
  // Each case pairs a fixture with its reference decode and gives the expected format tag and
  // channel count.
  const struct {
    const char* encoded;
    const char* reference;
    uint16_t tag, channels;
  } cases[] = {
      {"ms-mono.wav", "ms-mono.ref.wav", kWaveFormatMsAdpcm, 1},
      {"ms-stereo.wav", "ms-stereo.ref.wav", kWaveFormatMsAdpcm, 2},
      {"ima-mono.wav", "ima-mono.ref.wav", kWaveFormatImaAdpcm, 1},
      {"ima-stereo.wav", "ima-stereo.ref.wav", kWaveFormatImaAdpcm, 2},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> ours, theirs;
    WavSound sound, ref;
    ASSERT_EQ(Load(Slurp(c.encoded), &ours, &sound), WavStatus::kOk) << c.encoded;
    ASSERT_EQ(Load(Slurp(c.reference), &theirs, &ref), WavStatus::kOk) << c.reference;
    EXPECT_EQ(sound.format.tag, c.tag) << c.encoded;
    EXPECT_EQ(sound.PcmChannels(), c.channels) << c.encoded;
    EXPECT_EQ(sound.PcmBitsPerSample(), 16) << c.encoded;
    // Decoded output is always 16-bit, so a frame is 2 bytes per channel.
    EXPECT_EQ(sound.PcmBlockAlign(), 2 * c.channels) << c.encoded;
    EXPECT_EQ(sound.PcmBytesPerSecond(), sound.format.sampleRate * 2 * c.channels) << c.encoded;
    // Only whole blocks are decoded: output bytes = blocks × samples per block × channels × 2.
    EXPECT_EQ(ours.size(), sound.Blocks() * sound.format.samplesPerBlock * c.channels * 2) << c.encoded;
    // The reference may hold a partly filled last block that we leave out.
    ASSERT_LE(ours.size(), theirs.size()) << c.encoded;
    // The output must still cover more than 90% of the reference, so dropping more than a last
    // block fails.
    ASSERT_GT(ours.size(), theirs.size() * 9 / 10) << c.encoded;
    const auto a = Samples(ours), b = Samples(theirs);
    // first stays at a.size() when every sample matches. b has at least a.size() samples because
    // of the ASSERT_LE above.
    size_t first = a.size();
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) {
        first = i;
        break;
      }
    }
    EXPECT_EQ(first, a.size()) << c.encoded << ": sample " << first << " is " << a[first] << ", reference "
                               << b[first];
  }
}

TEST(Adpcm, StereoImaBecomesSixteenBitStereoAtFourBytesPerFrame) {
  WavSound sound;
  std::vector<uint8_t> pcm;
  ASSERT_EQ(Load(Slurp("ima-stereo.wav"), &pcm, &sound), WavStatus::kOk);
  EXPECT_EQ(sound.PcmBlockAlign(), 4);
  EXPECT_EQ(sound.PcmBytesPerSecond(), sound.PcmSampleRate() * 4);
}

TEST(Adpcm, CoefficientCountMustBeSeven) {
  // Every coefficient count other than 7 is refused, including 0 and values past 7.
  for (uint16_t count : {0, 6, 8, 256}) {
    std::vector<uint8_t> chunks;
    Chunk(chunks, "fmt ", MsFormat(1, 64, 116, count));
    Chunk(chunks, "data", std::vector<uint8_t>(64, 0));
    std::vector<uint8_t> pcm;
    EXPECT_EQ(Load(Riff(chunks), &pcm), WavStatus::kBadCoefficients) << count;
  }
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", MsFormat(1, 64, 116, 7));
  // A 64-byte mono block holds 2 + (64 − 7) × 2 = 116 samples, hence the 116 × 2 output bytes.
  std::vector<uint8_t> block(64, 0);
  block[1] = 16;  // delta 16, samples 0
  Chunk(chunks, "data", block);
  std::vector<uint8_t> pcm;
  EXPECT_EQ(Load(Riff(chunks), &pcm), WavStatus::kOk);
  EXPECT_EQ(pcm.size(), 116u * 2);
}

TEST(Adpcm, MsBlockHeaderGivesTheFirstTwoSamples) {
  const int16_t pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  // Mono: predictor 1, delta 16, sample1 = 100, sample2 = 40, then codes 0x1F (1, then -1).
  const uint8_t block[] = {1, 16, 0, 100, 0, 40, 0, 0x1F};
  int16_t out[4];
  // The block has a 7-byte header and one code byte, which is 2 nibbles, so 2 + 2 = 4 samples fit.
  ASSERT_TRUE(DecodeMsAdpcmBlock(block, sizeof block, 1, 4, pairs, out));
  // The second sample stored in the header (40) is output first, then the first one (100).
  EXPECT_EQ(out[0], 40);
  EXPECT_EQ(out[1], 100);
  // (100 * 512 - 40 * 256) / 256 + 1 * 16 = 176; delta stays 16 (230 * 16 / 256 < 16).
  EXPECT_EQ(out[2], 176);
  // (176 * 512 - 100 * 256) / 256 - 1 * 16 = 236.
  EXPECT_EQ(out[3], 236);
  EXPECT_FALSE(DecodeMsAdpcmBlock(block, sizeof block, 1, 5, pairs, out));  // only 4 fit
  const uint8_t badPredictor[] = {7, 16, 0, 100, 0, 40, 0, 0x1F};
  // Predictor index 7 is past the seven coefficient pairs, which are indexed 0 to 6.
  EXPECT_FALSE(DecodeMsAdpcmBlock(badPredictor, sizeof badPredictor, 1, 4, pairs, out));
}

TEST(Adpcm, ImaNibblesAreLowFirstInFourByteGroupsPerChannel) {
  // Stereo block: headers (left 0, index 0; right 1000, index 0), then 4 bytes left, 4 right.
  const uint8_t block[] = {0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0x07, 0, 0, 0, 0x80, 0, 0, 0};
  // Output is interleaved frame by frame: out[2k] is left and out[2k + 1] is right. A 16-byte
  // stereo block gives 1 header sample plus 8 nibbles per channel, which is 9 frames.
  int16_t out[2 * 9];
  ASSERT_TRUE(DecodeImaAdpcmBlock(block, sizeof block, 2, 9, out));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1000);
  // Left code 7 at step 7: 7>>3 + 7>>2 + 7>>1 + 7 = 0 + 1 + 3 + 7 = 11.
  EXPECT_EQ(out[2], 11);
  // Right first code is the low nibble 0: +7>>3 = 0; the second code (high nibble) is 8.
  EXPECT_EQ(out[3], 1000);
  EXPECT_EQ(out[5], 1000);  // code 8 at step 7 subtracts 7>>3 = 0
  // Ten frames would need a second 4-byte group per channel, which the 16-byte block does not
  // have.
  EXPECT_FALSE(DecodeImaAdpcmBlock(block, sizeof block, 2, 10, out));
  uint8_t badIndex[sizeof block];
  std::memcpy(badIndex, block, sizeof block);
  // Byte 2 is the left channel's step index. An index of 89 makes the block be refused.
  badIndex[2] = 89;
  EXPECT_FALSE(DecodeImaAdpcmBlock(badIndex, sizeof badIndex, 2, 9, out));
}

TEST(Adpcm, BlockCapacities) {
  // MS ADPCM capacity is 2 + (block − 7 × channels) × 2 / channels. For 256 bytes mono that is 2 +
  // 249 × 2 = 500, and for 512 bytes stereo it is 2 + 498 = 500. A 6-byte block cannot hold a
  // 7-byte header.
  EXPECT_EQ(MsAdpcmBlockCapacity(256, 1), 500);
  EXPECT_EQ(MsAdpcmBlockCapacity(512, 2), 500);
  EXPECT_EQ(MsAdpcmBlockCapacity(6, 1), 0);
  // IMA ADPCM capacity is 1 + the codes in whole 4-byte groups per channel after the 4-byte
  // headers. For 256 bytes mono that is 1 + 252 × 2 = 505, and for 512 bytes stereo it is 1 + (504
  // / 2) × 2 = 505.
  EXPECT_EQ(ImaAdpcmBlockCapacity(256, 1), 505);
  EXPECT_EQ(ImaAdpcmBlockCapacity(512, 2), 505);
  EXPECT_EQ(ImaAdpcmBlockCapacity(11, 2), 1);  // a partial group holds nothing
  EXPECT_EQ(ImaAdpcmBlockCapacity(3, 1), 0);
}

// The 10 data bytes at block align 4 keep two whole frames, and the trailing 2 bytes are dropped.
// The padded "LIST" chunk must be skipped correctly to reach "data", and "smpl" sets
// sawSampleChunk.
TEST(Wav, PcmKeepsItsFormatAndCopiesWholeBlocks) {
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", PcmFormat(2, 44100, 16));
  Chunk(chunks, "LIST", {'x', 'y', 'z'});  // odd length: padded
  Chunk(chunks, "data", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // two whole frames of 4 bytes
  Chunk(chunks, "smpl", std::vector<uint8_t>(36, 0));
  WavSound sound;
  std::vector<uint8_t> pcm;
  ASSERT_EQ(Load(Riff(chunks), &pcm, &sound), WavStatus::kOk);
  EXPECT_EQ(sound.PcmChannels(), 2);
  EXPECT_EQ(sound.PcmSampleRate(), 44100u);
  EXPECT_EQ(sound.PcmBlockAlign(), 4);
  EXPECT_EQ(sound.PcmBytesPerSecond(), 176400u);
  EXPECT_TRUE(sound.sawSampleChunk);
  EXPECT_EQ(pcm, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A data chunk with no fmt chunk before it decodes as 22050 Hz 16-bit, and all 4 bytes are kept.
TEST(Wav, DataBeforeAnyFormatUsesTheDefaults) {
  std::vector<uint8_t> chunks;
  Chunk(chunks, "data", {1, 2, 3, 4});
  WavSound sound;
  std::vector<uint8_t> pcm;
  ASSERT_EQ(Load(Riff(chunks), &pcm, &sound), WavStatus::kOk);
  EXPECT_EQ(sound.PcmSampleRate(), 22050u);
  EXPECT_EQ(sound.PcmBitsPerSample(), 16);
  EXPECT_EQ(pcm.size(), 4u);
}

TEST(Wav, ReadingStopsAtTheRiffSize) {
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", PcmFormat(1, 8000, 8));
  // The RIFF header is 12 bytes, so riffEnd is where "data" begins. Because the size field counts
  // from byte 8, riffEnd − 8 ends the RIFF exactly there.
  const size_t riffEnd = 12 + chunks.size();
  Chunk(chunks, "data", {1, 2, 3, 4});
  auto image = Riff(chunks);
  Set32(image, 4, static_cast<uint32_t>(riffEnd - 8));  // the data chunk lies beyond the RIFF size
  std::vector<uint8_t> pcm;
  EXPECT_EQ(Load(image, &pcm), WavStatus::kNoData);
}

TEST(Wav, ChunkClaimingMoreThanTheImageIsCut) {
  std::vector<uint8_t> chunks;
  Chunk(chunks, "fmt ", PcmFormat(1, 8000, 16));
  Chunk(chunks, "data", {1, 2, 3, 4, 5, 6});
  auto image = Riff(chunks);
  // "data" is the last chunk with 6 payload bytes, so its size field starts 10 bytes from the end.
  Set32(image, image.size() - 10, 0xFFFFFFF0u);  // data length
  Set32(image, 4, 0xFFFFFFFFu);                   // RIFF size
  WavSound sound;
  std::vector<uint8_t> pcm;
  ASSERT_EQ(Load(image, &pcm, &sound), WavStatus::kOk);
  EXPECT_EQ(pcm, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

// Hostile and unsupported images: refused, never read or written out of bounds.
TEST(Wav, RefusedImagesTable) {
  // Builds an image from a format payload and dataBytes bytes of 0x11.
  auto build = [](const std::vector<uint8_t>& format, size_t dataBytes) {
    std::vector<uint8_t> chunks;
    Chunk(chunks, "fmt ", format);
    Chunk(chunks, "data", std::vector<uint8_t>(dataBytes, 0x11));
    return Riff(chunks);
  };
  // Returns a copy of f with a little-endian 16-bit value written at offset at.
  auto formatWith = [](std::vector<uint8_t> f, size_t at, uint16_t value) {
    f[at] = static_cast<uint8_t>(value);
    f[at + 1] = static_cast<uint8_t>(value >> 8);
    return f;
  };
  // This IMA format has 256-byte mono blocks and extra size 2 for samples per block, which is 505
  // = 1 + 252 × 2. The whole payload is 20 bytes, so the "ima extras cut" case at 18 bytes drops
  // the samples-per-block field.
  std::vector<uint8_t> ima;
  Put16(ima, kWaveFormatImaAdpcm);
  Put16(ima, 1);
  Put32(ima, 8000);
  Put32(ima, 4055);
  Put16(ima, 256);
  Put16(ima, 4);
  Put16(ima, 2);
  Put16(ima, 505);
  const auto ms = MsFormat(1, 256, 500, 7);
  const auto pcm16 = PcmFormat(1, 8000, 16);
  // Byte 8 is the first letter of "WAVE".
  auto noWave = build(pcm16, 4);
  noWave[8] = 'X';
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    WavStatus expected;
  } cases[] = {
      {"empty", {}, WavStatus::kNotWave},
      {"RIFF only", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, WavStatus::kNotWave},
      {"not WAVE", noWave, WavStatus::kNotWave},
      {"no chunks", Riff({}), WavStatus::kNoData},
      {"format too short", build(std::vector<uint8_t>(pcm16.begin(), pcm16.begin() + 14), 4), WavStatus::kBadFormat},
      {"zero channels", build(formatWith(pcm16, 2, 0), 4), WavStatus::kBadFormat},
      {"zero block", build(formatWith(pcm16, 12, 0), 4), WavStatus::kBadFormat},
      {"zero rate", build(formatWith(formatWith(pcm16, 4, 0), 6, 0), 4), WavStatus::kBadFormat},
      {"mp3 tag", build(formatWith(pcm16, 0, 0x55), 4), WavStatus::kUnsupportedFormat},
      {"float tag", build(formatWith(pcm16, 0, 3), 4), WavStatus::kUnsupportedFormat},
      {"data shorter than a block", build(pcm16, 1), WavStatus::kNoData},
      {"ms extras cut", build(std::vector<uint8_t>(ms.begin(), ms.begin() + 30), 256), WavStatus::kBadFormat},
      {"ms too many samples", build(formatWith(ms, 18, 501), 256), WavStatus::kBadFormat},
      {"ms one sample", build(formatWith(ms, 18, 1), 256), WavStatus::kBadFormat},
      {"ms three channels", build(formatWith(ms, 2, 3), 256), WavStatus::kBadFormat},
      {"ms block below header", build(formatWith(ms, 12, 6), 256), WavStatus::kBadFormat},
      {"ms bad predictor", [&] {
         // The 256-byte data payload is even, so it ends the image unpadded. Its first byte, the
         // predictor index, becomes 9.
         auto image = build(ms, 256);
         image[image.size() - 256] = 9;
         return image;
       }(), WavStatus::kCorruptBlock},
      {"ima extras cut", build(std::vector<uint8_t>(ima.begin(), ima.begin() + 18), 256), WavStatus::kBadFormat},
      {"ima too many samples", build(formatWith(ima, 18, 506), 256), WavStatus::kBadFormat},
      {"ima zero samples", build(formatWith(ima, 18, 0), 256), WavStatus::kBadFormat},
      {"ima bad step index", [&] {
         // 512 data bytes make two 256-byte blocks. Offset 2 from the start of the second block is
         // its step index, which becomes 200.
         auto image = build(ima, 512);
         image[image.size() - 256 + 2] = 200;
         return image;
       }(), WavStatus::kCorruptBlock},
      {"huge pcm", [&] {
         // A block align of 1 with a data length near 4 GiB, but only 16 data bytes actually
         // present after the header.
         auto f = formatWith(pcm16, 12, 1);
         std::vector<uint8_t> chunks;
         Chunk(chunks, "fmt ", f);
         chunks.insert(chunks.end(), {'d', 'a', 't', 'a'});
         Put32(chunks, 0xFFFFFFF0u);
         auto image = Riff(chunks);
         image.resize(image.size() + 16);
         Set32(image, 4, 0xFFFFFFFFu);
         return image;
       }(), WavStatus::kOk},  // cut to the 16 bytes that are there
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> pcm;
    // Load runs a second time only to print the status by name.
    EXPECT_EQ(Load(c.image, &pcm), c.expected) << c.what << ": " << WavStatusName(Load(c.image, &pcm));
  }
}

TEST(Wav, EveryTruncationOfAnAdpcmFileIsSafe) {
  const auto file = Slurp("ms-stereo.wav");
  ASSERT_GT(file.size(), 100u);
  // Every cut inside the headers, then every 97th byte of the data.
  for (size_t n = 0; n < file.size(); n += n < 200 ? 1 : 97) {
    std::vector<uint8_t> pcm;
    const WavStatus s = Load(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(n)), &pcm);
    if (s == WavStatus::kOk) {
      // This fixture decodes to 16-bit stereo, so any accepted prefix must yield whole 4-byte
      // frames.
      EXPECT_EQ(pcm.size() % 4, 0u) << n;
    }
  }
}

TEST(Volume, PercentTable) {
  const struct {
    int32_t percent, expected;
  } cases[] = {{100, 0}, {150, 0}, {50, -1000}, {1, -1980}, {99, -20}, {0, -10000}, {-5, -10000}};
  for (const auto& c : cases) EXPECT_EQ(VolumeFromPercent(c.percent), c.expected) << c.percent;
}

}  // namespace
}  // namespace resona
