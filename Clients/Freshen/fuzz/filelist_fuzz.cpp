// File lists of any shape: the comparison never looks at or keeps a name that would leave
// the program directory, and what it keeps comes from the list's own lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileList.h"
#include "Names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  const freshen::Comparison result = freshen::CompareList(list, [&](const std::string& name) {
    if (!freshen::IsSafeRelativeName(name)) __builtin_trap();
    // Some names present, some folders, the rest missing: all paths of the walk.
    const size_t h = name.size() % 5;
    return freshen::LocalFile{h == 0 ? freshen::LocalFile::kPresent
                              : h == 1 ? freshen::LocalFile::kFolder
                                       : freshen::LocalFile::kMissing,
                              static_cast<uint32_t>(name.size())};
  });
  for (const freshen::ListEntry& e : result.outdated) {
    if (!freshen::IsSafeRelativeName(e.name) || list.find(e.name) == std::string::npos) __builtin_trap();
  }
  if (result.malformed && !result.outdated.empty()) __builtin_trap();
  return 0;
}
