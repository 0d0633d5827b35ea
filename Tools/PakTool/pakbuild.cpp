// pakbuild: writes resource archives (.pak) from a folder, a list file or files, and lists
// what an archive holds.
//
//   pakbuild [--key N] [--direction add|subtract] [--version V] -o OUT.pak SOURCE...
//   pakbuild --list ARCHIVE.pak
//
// A SOURCE is a folder (its files, recursively, named by their path inside it with "\"
// between parts, in name order), "@LIST" (a file of lines "path" or "name<TAB>path"), or a
// file (named by its file name). The directory is scrambled by adding the key to every
// byte (--direction add, the default) or subtracting it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Pak.h"

namespace fs = std::filesystem;

namespace {

// One file to store: name is the entry name inside the archive, path is where its bytes are read
// from disk.
struct Input {
  std::string name;
  fs::path path;
};

int Usage() {
  std::fprintf(stderr,
               "usage: pakbuild [--key N] [--direction add|subtract] [--version V] -o OUT.pak SOURCE...\n"
               "       pakbuild --list ARCHIVE.pak\n");
  return 2;
}

// Reads the whole file as bytes; an empty file succeeds with an empty vector, and only a failed
// open or a hard read error fails.
bool ReadAll(const fs::path& path, std::vector<unsigned char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Appends entries in the order the sources are given. From a list, carriage returns are trimmed
// and blank lines skipped, and list paths are only checked when read later. A folder contributes
// its regular files named by relative path, e.g. "sub/a.png" becomes "sub\a.png".
bool Collect(const std::string& source, std::vector<Input>* inputs) {
  if (!source.empty() && source[0] == '@') {
    std::ifstream list(source.substr(1));
    if (!list) {
      std::fprintf(stderr, "pakbuild: cannot read list %s\n", source.c_str() + 1);
      return false;
    }
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        inputs->push_back({fs::path(line).filename().string(), line});
      } else {
        inputs->push_back({line.substr(0, tab), line.substr(tab + 1)});
      }
    }
    return true;
  }
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    std::vector<Input> found;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), source).generic_string();
      std::replace(name.begin(), name.end(), '/', '\\');
      found.push_back({name, entry.path()});
    }
    // Sorting is by plain byte comparison and only within one folder; entries from different
    // sources keep their command-line order.
    std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
    inputs->insert(inputs->end(), found.begin(), found.end());
    return true;
  }
  if (fs::is_regular_file(source, ec)) {
    inputs->push_back({fs::path(source).filename().string(), source});
    return true;
  }
  std::fprintf(stderr, "pakbuild: no such file or folder: %s\n", source.c_str());
  return false;
}

// Prints the header, then each record's size and name. A record counts as usable only if its name
// has a terminating zero within kPakNameSize bytes and a scan by that name finds an entry.
int List(const char* archive) {
  std::vector<unsigned char> image;
  if (!ReadAll(archive, &image)) {
    std::fprintf(stderr, "pakbuild: cannot read %s\n", archive);
    return 1;
  }
  mavo::PakDirectory d;
  if (!d.Load(image.data(), image.size())) {
    std::fprintf(stderr, "pakbuild: %s is not a readable archive\n", archive);
    return 1;
  }
  // A nonzero direction is shown as add, and only the low byte of the key is printed.
  std::printf("version %g, %zu entries, direction %s, key %u\n", static_cast<double>(d.Header().version),
              d.Count(), d.Header().direction ? "add" : "subtract", d.Header().key & 0xFF);
  for (size_t i = 0; i < d.Count(); ++i) {
    const char* name = reinterpret_cast<const char*>(d.Record(i));
    mavo::PakDirectory::Entry e;
    if (memchr(name, 0, mavo::kPakNameSize) && d.FindByScan(name, &e)) {
      std::printf("%10u  %s\n", e.size, name);
    } else {
      std::printf("%10s  (record %zu unusable)\n", "-", i);
    }
  }
  return 0;
}

}  // namespace

// Options and sources may be mixed in any order, and a repeated option keeps its last value. An
// option left without a value at the end falls through to the '-' check and prints usage. atoi
// turns a non-number key into 0, and keys outside 0..255 are refused.
int main(int argc, char** argv) {
  int key = 0x4D;  // 'M'
  bool add = true;
  float version = 1.0f;
  std::string out;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    // --list acts at once and ignores every other argument, including options given before it.
    if (a == "--list" && hasValue) return List(argv[i + 1]);
    if (a == "--key" && hasValue) {
      key = std::atoi(argv[++i]);
    } else if (a == "--direction" && hasValue) {
      const std::string d = argv[++i];
      if (d != "add" && d != "subtract") return Usage();
      add = d == "add";
    } else if (a == "--version" && hasValue) {
      version = std::strtof(argv[++i], nullptr);
    } else if (a == "-o" && hasValue) {
      out = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      sources.push_back(a);
    }
  }
  if (out.empty() || sources.empty() || key < 0 || key > 255) return Usage();
  // Checks the float's first byte in memory order: 1.0f is 0x3F800000, whose first byte on a
  // little-endian machine is 0x00 and passes, while 1.1f is 0x3F8CCCCD and is refused because of
  // 0xCD.
  unsigned char versionBytes[4];
  std::memcpy(versionBytes, &version, 4);
  if (versionBytes[0] != 0) {
    std::fprintf(stderr, "pakbuild: version %g cannot be read back (its first byte must be 0)\n",
                 static_cast<double>(version));
    return 2;
  }

  // Every source is resolved before any file is read, so a missing source stops the run before the
  // archive is started.
  std::vector<Input> inputs;
  for (const std::string& s : sources) {
    if (!Collect(s, &inputs)) return 1;
  }
  mavo::PakWriter writer(add, static_cast<uint8_t>(key), version);
  for (const Input& input : inputs) {
    std::vector<unsigned char> data;
    if (!ReadAll(input.path, &data)) {
      std::fprintf(stderr, "pakbuild: cannot read %s\n", input.path.string().c_str());
      return 1;
    }
    // Entries are stored in collection order, and the first one Add refuses ends the run without
    // writing anything.
    if (!writer.Add(input.name, data.data(), data.size())) {
      std::fprintf(stderr, "pakbuild: cannot store %s (name too long or archive too large)\n", input.name.c_str());
      return 1;
    }
  }
  const std::vector<unsigned char> image = writer.Finish();
  // The image is written to OUT.tmp and renamed over OUT, so OUT is only ever replaced by a fully
  // written archive.
  const std::string temp = out + ".tmp";
  {
    // The inner scope closes the file before the rename.
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!file) {
      std::fprintf(stderr, "pakbuild: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  fs::rename(temp, out, ec);
  if (ec) {
    std::fprintf(stderr, "pakbuild: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  std::printf("pakbuild: %s: %zu entries, %zu bytes\n", out.c_str(), inputs.size(), image.size());
  return 0;
}
