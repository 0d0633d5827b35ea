// A file opened with the sharing the account files need: exclusive while they are changed,
// shared reading while they are read. Each platform builds its own Open: LockedFilePosix.cpp
// (advisory flock, enough for tests on Linux) and win/LockedFile.cpp (CreateFile sharing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace settings {

class LockedFile {
 public:
  enum class Mode {
    kSharedRead,         // reading; others may read too; the file must exist
    kExclusive,          // reading and writing, nobody else; made when absent
    kExclusiveExisting,  // the same, but the file must exist
  };

  virtual ~LockedFile() = default;
  virtual bool Size(uint64_t* size) = 0;
  // Exactly size bytes at offset, or false.
  virtual bool ReadAt(uint64_t offset, void* data, size_t size) = 0;
  virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  virtual bool Truncate(uint64_t size) = 0;
};

// Null when the file cannot be opened in that mode (absent, no rights, held by another).
std::unique_ptr<LockedFile> OpenLockedFile(const std::string& path, LockedFile::Mode mode);

}  // namespace settings
