// Archive images of any shape: loading and every lookup must stay inside the image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Pak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the image is caught by the sanitizer.
  std::vector<unsigned char> image(data, data + size);
  mavo::PakDirectory d;
  if (!d.Load(image.data(), image.size())) return 0;
  for (size_t i = 0; i < d.Count() && i < 64; ++i) {
    const unsigned char* r = d.Record(i);
    if (!std::memchr(r, 0, mavo::kPakNameSize)) continue;
    const char* name = reinterpret_cast<const char*>(r);
    mavo::PakDirectory::Entry a, b;
    const bool found = d.Find(name, &a);
    if (found != d.FindByScan(name, &b)) __builtin_trap();
    if (found) {
      if (a.offset != b.offset) __builtin_trap();
      volatile unsigned char sink = 0;
      const unsigned char* p = image.data() + a.offset + mavo::kPakPrefixSize;
      for (uint32_t k = 0; k < a.size; ++k) sink = static_cast<unsigned char>(sink ^ p[k]);
      (void)sink;
    }
  }
  return 0;
}
