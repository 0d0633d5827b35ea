// WAV images built in memory for the Windows tests: tones as 16-bit PCM, and ADPCM
// files of silent-but-valid blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace resona_test {

// Appends the low 16 bits of x, least significant byte first. Higher bits are dropped, so 0x12345
// writes 0x45 and then 0x23.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Wraps a fmt payload and a data payload in a WAVE image. The RIFF size counts "WAVE" (4 bytes),
// both 8-byte chunk headers and both payloads, so a 16-byte format with 100 data bytes gives 136.
// No pad byte follows either payload.
inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  Put32(v, static_cast<uint32_t>(4 + 8 + format.size() + 8 + data.size()));
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(v, static_cast<uint32_t>(format.size()));
  v.insert(v.end(), format.begin(), format.end());
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put32(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

// A mono 16-bit tone of the given length.
inline std::vector<uint8_t> Tone(double seconds, double hertz, uint32_t rate = 22050) {
  // The fields go in WAVEFORMATEX order: tag, channels, rate, bytes per second, block align, bits
  // per sample.
  std::vector<uint8_t> format;
  Put16(format, 1);
  Put16(format, 1);
  Put32(format, rate);
  Put32(format, rate * 2);
  Put16(format, 2);
  Put16(format, 16);
  std::vector<uint8_t> data;
  // The sample count truncates: 0.5 s at 22050 Hz gives 11025 samples, which is 22050 data bytes.
  const int n = static_cast<int>(seconds * rate);
  for (int i = 0; i < n; ++i) {
    const double v = 8000 * std::sin(2 * 3.14159265358979 * hertz * i / rate);
    // Passing through int16_t keeps negative samples as two's complement in the low 16 bits that
    // Put16 writes.
    Put16(data, static_cast<uint32_t>(static_cast<int16_t>(v)));
  }
  return Riff(format, data);
}

// IMA ADPCM, stereo, blocks of 512 bytes (505 samples per channel).
inline std::vector<uint8_t> ImaStereo(int blocks, uint32_t rate = 11025) {
  std::vector<uint8_t> format;
  Put16(format, 17);
  Put16(format, 2);
  Put32(format, rate);
  // Bytes per second is the rate scaled by 512 bytes per 505 samples. At 11025 Hz that is 5644800
  // / 505, which truncates to 11177.
  Put32(format, rate * 512 / 505);
  Put16(format, 512);
  Put16(format, 4);
  Put16(format, 2);
  // The extra size of 2 covers only this samples-per-block field. The 505 is 1 header sample plus
  // 504 code bytes × 2 nibbles / 2 channels.
  Put16(format, 505);
  std::vector<uint8_t> data;
  for (int b = 0; b < blocks; ++b) {
    // Each block starts with a 4-byte header per channel, and then 504 code bytes fill it to 512.
    for (int ch = 0; ch < 2; ++ch) data.insert(data.end(), {0, 0, 20, 0});
    for (int i = 8; i < 512; ++i) data.push_back(static_cast<uint8_t>(i & 1 ? 0x19 : 0x91));
  }
  return Riff(format, data);
}

// Microsoft ADPCM, mono, with the given coefficient count.
inline std::vector<uint8_t> MsMono(uint16_t coefficients) {
  static const int16_t kPairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  std::vector<uint8_t> format;
  Put16(format, 2);
  Put16(format, 1);
  Put32(format, 8000);
  Put32(format, 4096);
  Put16(format, 256);
  Put16(format, 4);
  Put16(format, 32);
  Put16(format, 500);
  // An extra size of 32 is samples per block (2) + coefficient count (2) + seven 4-byte pairs
  // (28). The seven pairs are written whatever count is given here.
  Put16(format, coefficients);
  for (int i = 0; i < 7; ++i) {
    Put16(format, static_cast<uint16_t>(kPairs[i][0]));
    Put16(format, static_cast<uint16_t>(kPairs[i][1]));
  }
  // This is one 256-byte block. Byte 0 is the predictor index and bytes 1-2 hold the delta, 16. A
  // mono block holds 2 + (256 − 7) × 2 = 500 samples.
  std::vector<uint8_t> data(256, 0x12);
  data[0] = 0;
  data[1] = 16;
  data[2] = 0;
  return Riff(format, data);
}

}  // namespace resona_test
