/*
 * Implements the engine's file port over POSIX calls for the native tests, plus plain-file
 * helpers. OpenWrite and Replace hand a descriptor to PosixWriteFile, which owns it and closes it
 * when destroyed. Examine and Replace read through ReadWholeFile, so a file's whole contents pass
 * through memory. Replace writes a temporary, syncs it and renames it over the destination.
 */
#include "PosixFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Crc32.h"
#include "Names.h"

namespace freshen::testing {
namespace {

class PosixWriteFile : public IWriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd) {}
  ~PosixWriteFile() override { close(fd_); }
  // Loops because write may take fewer bytes than asked: for 10 bytes written as 6 then 4, the
  // loop ends with size 0. EINTR retries; an error or a zero count fails.
  bool Write(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  // Also moves the offset back to 0, so the next Write starts the file afresh instead of leaving a
  // hole.
  bool Truncate() override { return ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0; }
  void Flush() override { fsync(fd_); }

 private:
  int fd_;
};

// Call this before anything else can change errno.
FileError ErrnoError() { return FileError{static_cast<uint32_t>(errno), std::strerror(errno)}; }

}  // namespace

bool PosixFiles::Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool PosixFiles::CreateFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Judged by the folder existing afterwards, so an existing folder also gives true.
  return std::filesystem::is_directory(path, ec);
}

std::unique_ptr<IWriteFile> PosixFiles::OpenWrite(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixWriteFile>(fd);
}

bool PosixFiles::ReadAll(const std::string& path, std::string* contents) { return ReadWholeFile(path, contents); }

LocalFile PosixFiles::Examine(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return LocalFile{LocalFile::kMissing, 0};
  if (S_ISDIR(st.st_mode)) return LocalFile{LocalFile::kFolder, 0};
  std::string data;
  if (!ReadWholeFile(path, &data)) return LocalFile{LocalFile::kUnreadable, 0};
  return LocalFile{LocalFile::kPresent, codec::Crc32(data.data(), data.size())};
}

bool PosixFiles::Replace(const std::string& source, const std::string& destination, FileError* error) {
  std::string data;
  if (!ReadWholeFile(source, &data)) {
    *error = ErrnoError();
    return false;
  }
  const std::string temporary = TemporaryNameBeside(destination);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = ErrnoError();
    return false;
  }
  PosixWriteFile file(fd);
  // The fsync comes before the rename so the new contents are on disk before they take the
  // destination's name. On any failure the destination keeps its old contents and the temporary is
  // removed.
  if (!file.Write(data.data(), data.size()) || fsync(fd) != 0 || rename(temporary.c_str(), destination.c_str()) != 0) {
    *error = ErrnoError();
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

void PosixFiles::Remove(const std::string& path) { unlink(path.c_str()); }

bool WriteWholeFile(const std::string& path, const std::string& contents) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // fclose runs even after a short fwrite, and either failure gives false.
  const bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  return std::fclose(f) == 0 && ok;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  contents->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) contents->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

std::string MakeTempFolder(const char* tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string("freshen-") + tag + "-XXXXXX")).string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer.
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

}  // namespace freshen::testing
