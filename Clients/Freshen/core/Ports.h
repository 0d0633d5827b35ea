// What the update engine needs from the outside: files, transfers, the window and the
// system. The Win32 layer implements them for Freshen.exe; tests implement them natively.
// Paths are GBK text with "/" between folders, as the engine forms them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FileList.h"
#include "Notice.h"

namespace freshen {

// A file open for writing; destroying it closes it.
class IWriteFile {
 public:
  virtual ~IWriteFile() = default;
  // Appends the bytes; false when not all of them were written.
  virtual bool Write(const void* data, size_t size) = 0;
  // Empties the file, so that writing starts again at its beginning.
  virtual bool Truncate() = 0;
  // Hands what was written to the system.
  virtual void Flush() = 0;
};

// A system error: its code and its text (GBK).
struct FileError {
  uint32_t code = 0;
  std::string text;
};

class IFiles {
 public:
  virtual ~IFiles() = default;
  // The process's current directory, without a final separator.
  virtual std::string CurrentDirectory() = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Creates the folder and its missing parents; true when it exists afterwards.
  virtual bool CreateFolders(const std::string& path) = 0;
  // Opens a file for binary writing, created or emptied; null when it cannot.
  virtual std::unique_ptr<IWriteFile> OpenWrite(const std::string& path) = 0;
  // Reads a whole file; false when it cannot be opened or read.
  virtual bool ReadAll(const std::string& path, std::string* contents) = 0;
  // Whether an installed file is there, readable, and its CRC-32.
  virtual LocalFile Examine(const std::string& path) = 0;
  // Puts a copy of the source in place of the destination so that the destination is
  // either the old file or the complete new one: the copy is written beside the
  // destination under a temporary name, flushed, then swapped in. On failure the
  // destination is unchanged, the temporary file removed and the error filled in.
  virtual bool Replace(const std::string& source, const std::string& destination, FileError* error) = 0;
  virtual void Remove(const std::string& path) = 0;
};

// The update window, as the worker sees it. Called on the worker's thread.
class IUpdaterView {
 public:
  virtual ~IUpdaterView() = default;
  // Shows a status notice and returns once the window has handled it.
  virtual void Notice(const StatusNotice& notice) = 0;
  // Asks with Retry and Cancel buttons (error icon); true for Retry.
  virtual bool AskRetry(const std::string& text, const std::string& caption) = 0;
  // Asks the window to close and returns at once (the closing notice).
  virtual void Close() = 0;
};

// What the check of an installer's Authenticode signature found.
enum class Trust {
  kTrusted,
  kNoSignature,    // the file carries no signature
  kBadSignature,   // the signature does not match the file or cannot be read
  kUntrustedRoot,  // the signer's chain ends at a certificate that is not trusted
  kExpired,        // a certificate of the chain has expired
  kRevoked,
  kOther,          // any other refusal; see the code
  kUnreadable,     // the file could not be opened for the check
};

struct InstallerStart {
  Trust trust = Trust::kOther;
  uint32_t code = 0;       // the verification's result code
  bool started = false;    // only when trusted
  uint32_t startError = 0; // system error when a trusted installer did not start
};

class ISystem {
 public:
  virtual ~ISystem() = default;
  // The log "updater.log" in the folder "MavoGame" of the per-user application data,
  // created if missing and emptied; null when it cannot be opened.
  virtual std::unique_ptr<IWriteFile> OpenLog() = 0;
  // Starts a program, shown normally, with the program directory as working directory.
  virtual bool StartProgram(const std::string& path, uint32_t* error) = 0;
  // Checks the installer's Authenticode signature and starts it only when it is trusted,
  // keeping the file from being changed between the check and the start.
  virtual InstallerStart StartVerifiedInstaller(const std::string& path) = 0;
};

class IProgressSink {
 public:
  virtual ~IProgressSink() = default;
  // Bytes expected (0 while unknown) and received so far in the current transfer.
  virtual void OnProgress(int64_t total, int64_t received) = 0;
};

// One transfer handle, used by the worker only.
class ITransfer {
 public:
  virtual ~ITransfer() = default;
  // Sets the handle's lasting options once, before the first transfer.
  virtual void Setup(IProgressSink* progress) = 0;
  // Fetches the address into the file; 0 on success, else libcurl's result code.
  virtual int Fetch(const std::string& url, IWriteFile* file) = 0;
};

}  // namespace freshen
