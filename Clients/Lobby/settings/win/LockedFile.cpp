// LockedFile on Windows: the share mode of CreateFile does the locking.
#include <windows.h>

#include "LockedFile.h"

namespace settings {

namespace {

// Owns the handle returned by OpenLockedFile and closes it on destruction; copying is deleted so
// the handle is closed once. The lock lasts as long as the handle is open.
class WinFile : public LockedFile {
 public:
  explicit WinFile(HANDLE file) : file_(file) {}
  ~WinFile() override { CloseHandle(file_); }
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;

  bool Size(uint64_t* size) override {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(file_, &s)) return false;
    *size = static_cast<uint64_t>(s.QuadPart);
    return true;
  }

  // Seeks, then reads in a loop until every byte has arrived. A zero-byte read means the file
  // ended early, and the method returns false instead of looping forever.
  bool ReadAt(uint64_t offset, void* data, size_t size) override {
    if (!Seek(offset)) return false;
    auto* at = static_cast<char*>(data);
    while (size > 0) {
      DWORD got = 0;
      // Each call is capped at 0x10000000 bytes so the count fits a DWORD; larger sizes are done
      // in pieces.
      const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
      if (!ReadFile(file_, at, want, &got, nullptr) || got == 0) return false;
      at += got;
      size -= got;
    }
    return true;
  }

  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    if (!Seek(offset)) return false;
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
      DWORD put = 0;
      const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
      // A write that puts no bytes is treated as failure, which ends the loop.
      if (!WriteFile(file_, at, want, &put, nullptr) || put == 0) return false;
      at += put;
      size -= put;
    }
    return true;
  }

  // Moves the file pointer to size and makes that position the end of the file.
  bool Truncate(uint64_t size) override { return Seek(size) && SetEndOfFile(file_); }

 private:
  bool Seek(uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) != 0;
  }

  HANDLE file_;
};

}  // namespace

std::unique_ptr<LockedFile> OpenLockedFile(const std::string& path, LockedFile::Mode mode) {
  // Defaults to read-write with share mode 0, so no other handle can open the file while this one
  // is open.
  DWORD access = GENERIC_READ | GENERIC_WRITE, share = 0, disposition = OPEN_EXISTING;
  switch (mode) {
    // Lets other readers open the file at the same time, but not writers.
    case LockedFile::Mode::kSharedRead: access = GENERIC_READ; share = FILE_SHARE_READ; break;
    // Creates the file when it is missing; kExclusiveExisting keeps OPEN_EXISTING and fails
    // instead.
    case LockedFile::Mode::kExclusive: disposition = OPEN_ALWAYS; break;
    case LockedFile::Mode::kExclusiveExisting: break;
  }
  const HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Any failure, such as a missing file or a sharing conflict, gives null.
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WinFile>(file);
}

}  // namespace settings
