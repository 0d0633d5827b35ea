/*
 * Implements the engine's file port with wide Win32 calls on paths converted from GBK. Reads go
 * through one 64 KiB block reader, which ReadAll, the CRC in Examine and the copy in Replace each
 * feed with their own sink; the handles are closed on every return. Replace writes a temporary
 * file beside the destination and moves it into place, so the destination changes in a single
 * step.
 */
#include "WinFiles.h"

#include <windows.h>

#include <vector>

#include "Crc32.h"
#include "Names.h"
#include "WideText.h"

namespace freshen::win {
namespace {

// Closes the handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (Ok()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, but a null handle is refused as well.
  bool Ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

class WinWriteFile : public IWriteFile {
 public:
  explicit WinWriteFile(HANDLE h) : h_(h) {}
  ~WinWriteFile() override { CloseHandle(h_); }
  bool Write(const void* data, size_t size) override {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      // WriteFile takes a DWORD count, so a larger buffer goes out in 1 GiB pieces.
      const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
      DWORD written = 0;
      // A write of zero bytes is a failure; otherwise the loop would never end.
      if (!WriteFile(h_, p, chunk, &written, nullptr) || written == 0) return false;
      p += written;
      size -= written;
    }
    return true;
  }
  bool Truncate() override {
    LARGE_INTEGER zero{};
    // Moves to the start and cuts the file there, leaving it empty.
    return SetFilePointerEx(h_, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h_);
  }
  // WriteFile has already handed the bytes to the system; nothing is buffered here.
  void Flush() override {}

 private:
  HANDLE h_;
};

// Reads the file in blocks, handing each to the sink; false on a read error.
template <typename Sink>
bool ReadBlocks(HANDLE h, Sink sink) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    // Zero bytes read means the end of the file.
    if (got == 0) return true;
    sink(buffer.data(), got);
  }
}

HANDLE OpenForReading(const std::wstring& path) {
  // Sharing writes lets a file that another process holds open for writing still be read.
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

FileError LastError() {
  const DWORD code = GetLastError();
  return FileError{code, ErrorText(code)};
}

}  // namespace

std::unique_ptr<IWriteFile> OpenWriteFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WinWriteFile>(h);
}

std::string WinFiles::CurrentDirectory() {
  // Asked with no buffer, the call returns the size needed including the terminating null.
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, dir.data());
  // The second call returns the length without the null; a result not below n means the directory
  // changed in between, and the text is emptied.
  dir.resize(got < n ? got : 0);
  while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();  // a drive's root: "C:\"
  return Gbk(dir);
}

bool WinFiles::Exists(const std::string& path) {
  return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WinFiles::CreateFolders(const std::string& path) {
  const std::wstring wide = WidePath(path);
  // Every prefix that ends before a separator, then the whole; the ones that exist (and
  // a drive or share root) fail harmlessly.
  for (size_t i = 1; i < wide.size(); ++i) {
    // Starting at index 1 skips a leading backslash; "C:\a\b" tries "C:", then "C:\a", and the
    // whole path below.
    if (wide[i] == L'\\') CreateDirectoryW(wide.substr(0, i).c_str(), nullptr);
  }
  CreateDirectoryW(wide.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // Succeeds when the path exists as a folder, whether it was created now or was there before.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::unique_ptr<IWriteFile> WinFiles::OpenWrite(const std::string& path) { return OpenWriteFile(WidePath(path)); }

bool WinFiles::ReadAll(const std::string& path, std::string* contents) {
  Handle h(OpenForReading(WidePath(path)));
  if (!h.Ok()) return false;
  contents->clear();
  return ReadBlocks(h.Get(), [&](const char* data, DWORD size) { contents->append(data, size); });
}

LocalFile WinFiles::Examine(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    // Only file or path not found counts as missing; any other error, such as access denied, is
    // unreadable.
    return LocalFile{missing ? LocalFile::kMissing : LocalFile::kUnreadable, 0};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return LocalFile{LocalFile::kFolder, 0};
  Handle h(OpenForReading(wide));
  if (!h.Ok()) return LocalFile{LocalFile::kUnreadable, 0};
  uint32_t crc = 0;
  // The CRC is chained block by block, starting from 0.
  if (!ReadBlocks(h.Get(), [&](const char* data, DWORD size) { crc = codec::Crc32(data, size, crc); })) {
    return LocalFile{LocalFile::kUnreadable, 0};
  }
  return LocalFile{LocalFile::kPresent, crc};
}

bool WinFiles::Replace(const std::string& source, const std::string& destination, FileError* error) {
  const std::wstring temporary = WidePath(TemporaryNameBeside(destination));
  bool copied = false;
  {
    Handle in(OpenForReading(WidePath(source)));
    if (!in.Ok()) {
      *error = LastError();
      return false;
    }
    Handle out(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.Ok()) {
      *error = LastError();
      return false;
    }
    bool written = true;
    const bool read = ReadBlocks(in.Get(), [&](const char* data, DWORD size) {
      DWORD done = 0;
      written = written && WriteFile(out.Get(), data, size, &done, nullptr) && done == size;
    });
    // On disk before it takes the destination's name, so that a crash cannot leave a
    // named but empty file.
    copied = read && written && FlushFileBuffers(out.Get());
    // Still inside the block, so the error is taken before the handles close.
    if (!copied) *error = LastError();
  }
  if (copied && MoveFileExW(temporary.c_str(), WidePath(destination).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // When the copy succeeded, the failure is the move's.
  if (copied) *error = LastError();
  // Neither failure leaves the temporary file behind.
  DeleteFileW(temporary.c_str());
  return false;
}

// A failure to delete is not reported.
void WinFiles::Remove(const std::string& path) { DeleteFileW(WidePath(path).c_str()); }

}  // namespace freshen::win
