#include "ProfileFile.h"

#include <windows.h>

#include <vector>

namespace settings {

namespace {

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
