/*
 * Backs IMemoryHunk with a Hunk laid over one VirtualAlloc region. Each method takes lock_ and
 * then forwards to hunk_, so calls from several threads run one at a time. Init must attach memory
 * before allocations can succeed, and Shutdown releases it. The hunk's messages come back through
 * Report and ReportNumbered into the library log.
 */
#include "../core/Dump.h"
#include "Objects.h"

namespace mavo {

// Returns 0 if memory is already attached or the allocation fails; otherwise returns the size
// actually reserved, raised to at least kHunkMinimumSize, so Init(0) returns kHunkMinimumSize.
int CMemoryHunk::Init(int size) {
  Locked hold(lock_);
  if (hunk_.Attached()) return 0;
  if (size < kHunkMinimumSize) size = kHunkMinimumSize;
  void* base = VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!base) {
    Report("Not enough memory free!");
    return 0;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  pageSize_ = info.dwPageSize;
  hunk_.Attach(static_cast<unsigned char*>(base), size);
  return size;
}

void CMemoryHunk::Shutdown() {
  Locked hold(lock_);
  if (!hunk_.Attached()) return;
  // With MEM_RELEASE the size must be 0 and the whole reservation is freed. Detach follows so that
  // later calls see no hunk.
  VirtualFree(hunk_.Base(), 0, MEM_RELEASE);
  hunk_.Detach();
}

int CMemoryHunk::FreeSpace() {
  Locked hold(lock_);
  return hunk_.Free();
}

int CMemoryHunk::TotalSize() {
  Locked hold(lock_);
  return hunk_.Total();
}

int CMemoryHunk::LowUsed() {
  Locked hold(lock_);
  return hunk_.LowUsed();
}

int CMemoryHunk::HighUsed() {
  Locked hold(lock_);
  return hunk_.HighUsed();
}

// Unnamed allocations are recorded under the name "unknown".
void* CMemoryHunk::Alloc(int size, int fromHigh) { return AllocByName(size, fromHigh, "unknown"); }

void* CMemoryHunk::AllocByName(int size, int fromHigh, const char* name) {
  Locked hold(lock_);
  return hunk_.Alloc(size, fromHigh, name);
}

void* CMemoryHunk::AllocNameFromHigh(int size, const char* name) {
  Locked hold(lock_);
  return hunk_.AllocHigh(size, name);
}

void CMemoryHunk::ClearAll() {
  Locked hold(lock_);
  hunk_.ClearAll();
}

void CMemoryHunk::DumpToFile() {
  Locked hold(lock_);
  // Dumps only while memory is attached, and then the full total size from its base.
  if (hunk_.Attached()) DumpMemory(hunk_.Base(), static_cast<size_t>(hunk_.Total()));
}

// A mark is the current low used count. Passing it back to FreeToLowMark discards everything
// allocated from the low end since the mark was taken.
int CMemoryHunk::GetLowMark() {
  Locked hold(lock_);
  return hunk_.LowUsed();
}

void CMemoryHunk::FreeToLowMark(int mark) {
  Locked hold(lock_);
  hunk_.FreeToLowMark(mark);
}

// Works like the low mark, but for the high end.
int CMemoryHunk::GetHighMark() {
  Locked hold(lock_);
  return hunk_.HighUsed();
}

void CMemoryHunk::FreeToHighMark(int mark) {
  Locked hold(lock_);
  hunk_.FreeToHighMark(mark);
}

void CMemoryHunk::CheckLow() {
  Locked hold(lock_);
  hunk_.CheckLow();
}

void CMemoryHunk::Reserved(int) {}

// As the interface says: the memory stays with the caller's Shutdown.
void CMemoryHunk::Release() { delete this; }

void CMemoryHunk::Report(const std::string& message) { LibraryLog().Log(message.c_str(), 1); }

void CMemoryHunk::ReportNumbered(const std::string& message) {
  // The message is passed as an argument to "%s", so any '%' in it is printed rather than read as
  // a format.
  LibraryLog().Printf("%s", message.c_str());
}

}  // namespace mavo
