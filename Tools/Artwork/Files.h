// Writing the artwork's files: BMP (through the drawing library's own writer), PNG with an
// alpha channel, PCM WAV and plain text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Raster.h"

namespace art {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);
bool MakeDirectories(const std::string& path);

// 24-bit BMP of a canvas over a background colour, or with a key colour (see
// Canvas::Keyed).
std::vector<uint8_t> BmpOf(const Canvas& c, uint32_t background);
std::vector<uint8_t> KeyedBmpOf(const Canvas& c, uint32_t key, uint32_t edge);
// One bit per pixel: white where `white` says so.
std::vector<uint8_t> MaskBmp(int width, int height, const std::vector<uint8_t>& white);

// An 8-bit RGBA PNG, compressed with zlib at a fixed level (deterministic).
std::vector<uint8_t> PngOf(const Canvas& c);

// 16-bit PCM WAV.
std::vector<uint8_t> WavOf(const std::vector<int16_t>& samples, int channels, uint32_t rate);

}  // namespace art
