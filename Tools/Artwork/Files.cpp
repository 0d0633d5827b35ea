/*
 * Writes byte buffers to disk and encodes canvases and sample lists into BMP, PNG and WAV bytes.
 * The Put helpers append integers big-endian for PNG and little-endian for WAV. PngOf builds raw
 * scanlines, deflates them with zlib and frames them into chunks through PngChunk. The BMP writers
 * hand the canvas pixels to the Bmp library.
 */
#include "Files.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "Bmp.h"

namespace art {

namespace {

void Put32Be(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16Le(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32Le(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// The length field counts only the data, while the CRC covers the four type bytes plus the data,
// which is why both are gathered into body first; type must have at least four characters.
void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  Put32Be(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32Be(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream bad, so either one returns false.
  return static_cast<bool>(out);
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool MakeDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Errors from create_directories are ignored; success is judged by whether the path is a
  // directory afterwards, so a folder that already exists also returns true.
  return std::filesystem::is_directory(path, ec);
}

std::vector<uint8_t> BmpOf(const Canvas& c, uint32_t background) {
  return mavodraw::WriteBmp24(c.Width(), c.Height(), c.Rgb(background));
}

std::vector<uint8_t> KeyedBmpOf(const Canvas& c, uint32_t key, uint32_t edge) {
  return mavodraw::WriteBmp24(c.Width(), c.Height(), c.Keyed(key, edge));
}

std::vector<uint8_t> MaskBmp(int width, int height, const std::vector<uint8_t>& white) {
  return mavodraw::WriteBmp1(width, height, white);
}

std::vector<uint8_t> PngOf(const Canvas& c) {
  const std::vector<uint8_t> rgba = c.Rgba();
  const size_t stride = static_cast<size_t>(c.Width()) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * static_cast<size_t>(c.Height()));
  for (int y = 0; y < c.Height(); ++y) {
    // Each scanline gets a filter byte ahead of its pixels, so a row is 4 × width + 1 bytes, e.g.
    // 71 wide gives 285.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + static_cast<long>(y * stride), rgba.begin() + static_cast<long>((y + 1) * stride));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32Be(header, static_cast<uint32_t>(c.Width()));
  Put32Be(header, static_cast<uint32_t>(c.Height()));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
  PngChunk(png, "IHDR", header);
  PngChunk(png, "IDAT", packed);
  PngChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> WavOf(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  // The RIFF size counts everything after these eight bytes: 4 for WAVE, 24 for the fmt chunk and
  // 8 for the data header make 36; 1000 samples give 2036.
  Put32Le(v, 36 + dataBytes);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32Le(v, 16);
  Put16Le(v, 1);
  Put16Le(v, static_cast<uint32_t>(channels));
  Put32Le(v, rate);
  // Byte rate: 22050 Hz stereo gives 22050 × 2 × 2 = 88200.
  Put32Le(v, rate * static_cast<uint32_t>(channels) * 2);
  Put16Le(v, static_cast<uint32_t>(channels * 2));
  Put16Le(v, 16);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put32Le(v, dataBytes);
  // Samples are written in vector order, so multi-channel input must already alternate channels.
  for (int16_t s : samples) Put16Le(v, static_cast<uint16_t>(s));
  return v;
}

}  // namespace art
