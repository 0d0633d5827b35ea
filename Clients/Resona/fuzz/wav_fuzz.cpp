// WAV images of any shape: reading and decoding must stay inside the image and write
// exactly the buffer size announced.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the image is caught by the sanitizer.
  std::vector<uint8_t> image(data, data + size);
  resona::WavSound sound;
  if (resona::ReadWav(image.data(), image.size(), &sound) != resona::WavStatus::kOk) return 0;
  const size_t bytes = sound.PcmBytes();
  if (bytes > (1u << 22)) return 0;  // valid but slow; the size was checked already
  std::vector<uint8_t> pcm(bytes);
  resona::DecodeWav(sound, pcm.data(), pcm.size());
  return 0;
}
