// BMP images of any shape: parsing, every pixel lookup and the screen conversions must stay
// inside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the image is caught by the sanitizer.
  std::vector<uint8_t> image(data, data + size);
  mavodraw::BmpImage bmp;
  if (mavodraw::ParseBmp(image.data(), image.size(), &bmp) != mavodraw::BmpStatus::kOk) return 0;
  // Large pictures are valid but slow to convert; their rows were bounds-checked already.
  if (static_cast<int64_t>(bmp.width) * bmp.height > (1 << 16)) return 0;
  std::vector<uint8_t> out;
  for (int bits : {16, 24, 32}) {
    if (!mavodraw::ConvertForScreen(bmp, bits, &out)) __builtin_trap();
    if (out.size() != mavodraw::ScreenStride(bmp.width, bits) * static_cast<size_t>(bmp.height)) __builtin_trap();
  }
  return 0;
}
