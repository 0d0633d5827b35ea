// The engine's file port on POSIX, for the native tests: paths are taken byte for byte,
// the current directory is given rather than the process's own.
#pragma once

#include <string>

#include "Ports.h"

namespace freshen::testing {

class PosixFiles : public IFiles {
 public:
  explicit PosixFiles(std::string currentDirectory) : current_(std::move(currentDirectory)) {}

  std::string CurrentDirectory() override { return current_; }
  bool Exists(const std::string& path) override;
  bool CreateFolders(const std::string& path) override;
  std::unique_ptr<IWriteFile> OpenWrite(const std::string& path) override;
  bool ReadAll(const std::string& path, std::string* contents) override;
  LocalFile Examine(const std::string& path) override;
  bool Replace(const std::string& source, const std::string& destination, FileError* error) override;
  void Remove(const std::string& path) override;

 private:
  std::string current_;
};

// Test helpers on plain files.
bool WriteWholeFile(const std::string& path, const std::string& contents);
bool ReadWholeFile(const std::string& path, std::string* contents);
std::string MakeTempFolder(const char* tag);

}  // namespace freshen::testing
