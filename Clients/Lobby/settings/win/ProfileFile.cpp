#include "ProfileFile.h"

#include <windows.h>

#include <vector>

namespace settings {

namespace {

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

class ProfileFile : public ProfileStore {
 public:
  explicit ProfileFile(std::string path) : path_(std::move(path)) {}

  std::string Read(const std::string& section, const std::string& key, const std::string& defaultValue,
                   size_t capacity) const override {
    if (capacity == 0) return {};
    std::vector<char> buffer(capacity, '\0');
    GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                             static_cast<DWORD>(capacity), path_.c_str());
    // A cut value may count more than it holds, or end inside a double-byte character: the
    // text is what comes before the terminator, and the shared rule drops a lone half.
    buffer[capacity - 1] = '\0';
    return CutToCapacity(buffer.data(), capacity);
  }

  std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const override {
    std::vector<std::pair<std::string, std::string>> entries;
    // "key=value" strings, each ended by a zero, the list by another; the largest section
    // the function gives.
    std::vector<char> buffer(32767, '\0');
    const DWORD length = GetPrivateProfileSectionA(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   path_.c_str());
    for (size_t at = 0; at < length && at < buffer.size() && buffer[at];) {
      const std::string line(buffer.data() + at);
      at += line.size() + 1;
      // A line without "=" is a key without a value, as a read of that key finds it.
      const size_t eq = line.find('=');
      std::string key = Trimmed(line.substr(0, eq));
      std::string value = eq == std::string::npos ? std::string() : Trimmed(line.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (!key.empty()) entries.emplace_back(std::move(key), CutToCapacity(value, 260));
    }
    return entries;
  }

  bool Write(const std::string& section, const std::string& key, const std::string& value) override {
    if (!IsWritableEntry(section, key, value)) return false;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str()) != 0;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<ProfileStore> OpenProfileFile(const std::string& path) { return std::make_unique<ProfileFile>(path); }

bool MakeDirectory(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LobbySettings OpenLobbySettings(const std::string& programDir) {
  return LobbySettings(programDir, OpenProfileFile, MakeDirectory);
}

ServiceSettings LoadServiceSettings(const std::string& programDir) {
  return ReadServiceSettings(*OpenProfileFile(programDir + "service.ini"));
}

}  // namespace settings
