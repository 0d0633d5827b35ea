// The engine's file port on Win32: wide file functions on paths converted from GBK.
#pragma once

#include "Ports.h"

namespace freshen::win {

class WinFiles : public IFiles {
 public:
  std::string CurrentDirectory() override;
  bool Exists(const std::string& path) override;
  bool CreateFolders(const std::string& path) override;
  std::unique_ptr<IWriteFile> OpenWrite(const std::string& path) override;
  bool ReadAll(const std::string& path, std::string* contents) override;
  LocalFile Examine(const std::string& path) override;
  // Copies to TemporaryNameBeside(destination), flushes it to disk and moves it over the
  // destination with MoveFileEx (replace, write through): a reader of the destination
  // sees the old file or the new one, never a part.
  bool Replace(const std::string& source, const std::string& destination, FileError* error) override;
  void Remove(const std::string& path) override;
};

// A file opened with CreateFileW for writing (share mode: reading allowed), emptied.
std::unique_ptr<IWriteFile> OpenWriteFile(const std::wstring& path);

}  // namespace freshen::win
