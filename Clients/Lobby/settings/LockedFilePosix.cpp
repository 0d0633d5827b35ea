// LockedFile on POSIX: flock stands in for Windows' share modes. It is advisory, which is
// enough for the native tests; the lobby itself uses win/LockedFile.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LockedFile.h"

namespace settings {

namespace {

// Owns one descriptor and the flock taken on it; the lock lasts until the destructor closes the
// descriptor, and copying is deleted so it is closed once.
class PosixFile : public LockedFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  bool Size(uint64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  bool ReadAt(uint64_t offset, void* data, size_t size) override {
    auto* at = static_cast<char*>(data);
    // pread may return fewer bytes than asked, so the loop continues where it stopped; 0 at end of
    // file or an error returns false, so a file that is too short fails.
    while (size > 0) {
      const ssize_t n = pread(fd_, at, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      at += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = pwrite(fd_, at, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      at += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  bool Truncate(uint64_t size) override { return ftruncate(fd_, static_cast<off_t>(size)) == 0; }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<LockedFile> OpenLockedFile(const std::string& path, LockedFile::Mode mode) {
  // Only kSharedRead takes LOCK_SH; both exclusive modes keep LOCK_EX. Without O_CREAT an absent
  // file makes open fail.
  int flags = O_CLOEXEC, lock = LOCK_EX;
  switch (mode) {
    case LockedFile::Mode::kSharedRead: flags |= O_RDONLY; lock = LOCK_SH; break;
    case LockedFile::Mode::kExclusive: flags |= O_RDWR | O_CREAT; break;
    case LockedFile::Mode::kExclusiveExisting: flags |= O_RDWR; break;
  }
  const int fd = open(path.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the descriptor is closed
  // before returning null.
  if (flock(fd, lock | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

}  // namespace settings
