// The objects behind Mavo's interfaces.
#pragma once

#include <vector>

#include "Lock.h"
#include "Mavo.h"
#include "../core/Hunk.h"
#include "../core/Pak.h"
#include "../core/TextLog.h"

namespace mavo {

// Wraps a TextLog in a lock so that each interface call runs whole before the next. PrintfV is the
// body that Printf passes its arguments to.
class CTxtLog final : public ITxtLog {
 public:
  CTxtLog();
  ~CTxtLog();
  int Open(const char* path, int mode) override;
  void Close() override;
  int GetMode() override;
  void Enable(bool enabled) override;
  void Log(const char* text, int kind) override;
  void Printf(const char* format, ...) override;
  void DumpData(const void* data, unsigned int length) override;
  void Write(const char* text) override;
  void WriteFormat(const char* format, ...) override;
  void SetColor(int color) override;

  // Printf's body, for callers that already hold a va_list.
  void PrintfV(const char* format, va_list args);

 private:
  Lock lock_;
  TextLog log_;
};

// The library-wide log: made at load, never opened, so what the hunk reports reaches no
// file unless a host opens it through a debugger.
CTxtLog& LibraryLog();

// Holds an open archive file, its mapping and the mapped view at base_, and directory_ is loaded
// from that view. name_ keeps up to 259 characters plus a terminator, and Unmap is the shared step
// that releases the mapping.
class CPakReader final : public IPakReader {
 public:
  CPakReader() = default;
  ~CPakReader();
  int Open(const char* path) override;
  int Close() override;
  void GetName(char* buffer, int size) override;
  const void* GetFile(const char* name) override;
  bool ReleaseFile(const char* name) override;
  const void* GetFileAt(const char* name, unsigned int position) override;
  unsigned int GetFileSize(const char* name) override;
  void Release() override;

 private:
  void Unmap();

  Lock lock_;
  int held_ = 0;
  char name_[260] = {};
  PakDirectory directory_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  const unsigned char* base_ = nullptr;
  bool open_ = false;
};

// Keeps the pointers to the archive readers it opened in readers_, guarded by lock_.
class CFileSys final : public IFileSys {
 public:
  CFileSys() = default;
  ~CFileSys();
  int AddPak(const char* path) override;
  int ClosePak(const char* name) override;
  const void* GetFile(const char* name) override;
  void ReleaseFile(const char* name) override;
  HBITMAP LoadBitmap(int reserved, const char* fileName) override;
  void RemoveAll() override;
  unsigned int GetFileSize(const char* name) override;
  void Release() override;

 private:
  Lock lock_;
  std::vector<CPakReader*> readers_;
};

// The hunk is given this object as its reporter, so its messages reach the private Report and
// ReportNumbered. lock_ is declared before hunk_, so it is constructed first and destroyed last.
class CMemoryHunk final : public IMemoryHunk, private HunkReporter {
 public:
  CMemoryHunk() : hunk_(this) {}
  int Init(int size) override;
  void Shutdown() override;
  int FreeSpace() override;
  int TotalSize() override;
  int LowUsed() override;
  int HighUsed() override;
  void* Alloc(int size, int fromHigh) override;
  void* AllocByName(int size, int fromHigh, const char* name) override;
  void* AllocNameFromHigh(int size, const char* name) override;
  void ClearAll() override;
  void DumpToFile() override;
  int GetLowMark() override;
  void FreeToLowMark(int mark) override;
  int GetHighMark() override;
  void FreeToHighMark(int mark) override;
  void CheckLow() override;
  void Reserved(int value) override;
  void Release() override;

 private:
  void Report(const std::string& message) override;
  void ReportNumbered(const std::string& message) override;

  Lock lock_;
  Hunk hunk_;
  // Set from the system page size on each successful Init.
  DWORD pageSize_ = 0;
};

}  // namespace mavo
