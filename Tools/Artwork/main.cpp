// qorvix-artwork: draws every picture and sound the system ships into a folder.
//
//   qorvix-artwork OUT [cards|lobby|sounds|cloths|tables|ui]...
//
// With no part named, all of them. The output is the same, byte for byte, on every run.
#include <cstdio>
#include <cstring>
#include <string>

#include "Artwork.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qorvix-artwork OUT [cards|lobby|sounds|cloths|tables|ui]...\n");
    return 2;
  }
  const std::string out = argv[1];
  auto wanted = [&](const char* part) {
    if (argc == 2) return true;
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], part) == 0) return true;
    return false;
  };
  struct {
    const char* name;
    bool (*write)(const std::string&);
  } parts[] = {{"cards", art::WriteCards},
               {"lobby", art::WriteLobbyPictures},
               {"sounds", art::WriteSounds},
               {"cloths", art::WriteClothingSets},
               {"tables", art::WriteTableLibraries},
               {"ui", art::WriteLobbyProgramPictures}};
  for (const auto& p : parts) {
    if (!wanted(p.name)) continue;
    if (!p.write(out)) {
      std::fprintf(stderr, "qorvix-artwork: could not write the %s into %s\n", p.name, out.c_str());
      return 1;
    }
  }
  return 0;
}
