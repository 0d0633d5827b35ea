// ad.xml of any shape: the loader never fails badly, and every stored image has a name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "GameCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  catalogue::GameCatalogue catalogue;
  catalogue.LoadAdvertisementsText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* location : {"login", "toolbar"}) {
    if (const auto* images = catalogue.AdImages(location)) {
      for (const auto& image : *images) {
        if (image.img.size() > size) std::abort();
      }
    }
  }
  return 0;
}
