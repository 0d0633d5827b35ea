// A picture file checked without decoding it: the kind, the size in pixels, and that the
// file holds everything its header promises. The lobby checks its clothing pictures this
// way at start-up and decodes each one only when it is first drawn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace room {

struct PictureHeader {
  enum class Kind {
    kBmp,      // a checked BMP
    kPng,      // a checked PNG
    kOther,    // not a BMP or PNG signature: only a decoder can tell
    kDamaged,  // a BMP or PNG signature whose file breaks its own rules
  };
  Kind kind = Kind::kOther;
  int width = 0;
  int height = 0;
};

// Reads the whole file image `data` of `size` bytes.
// BMP: a file and an info header of a known size, planes 1, a known bit count and
// compression, a positive width and a non-zero height, and (uncompressed) the rows' bytes
// inside the file from the pixel offset on. PNG: the signature, IHDR first with a size
// above zero and a valid bit depth for its colour type, then every chunk inside the file
// with its CRC-32 right, at least one IDAT, and IEND.
PictureHeader CheckPictureHeader(const uint8_t* data, size_t size);

}  // namespace room
