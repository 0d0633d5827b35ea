/*
 * Opens package files by mapping each whole file read-only into memory and handing out pointers
 * straight into that mapping for the entries its directory lists. CPakReader owns one file, its
 * mapping, the view and the loaded directory. It counts in held_ the GetFile pointers not yet
 * released, and Close refuses while that count is nonzero. CFileSys keeps readers in the order
 * they were added and asks each in turn, so an entry in an earlier package hides one of the same
 * name in a later package. Every public method takes the object's lock_ before touching its state.
 */
#include <cstring>
#include <new>

#include "Objects.h"

namespace mavo {

CPakReader::~CPakReader() { Unmap(); }

// Releases the view, then the mapping, then the file, the reverse of the order Open acquires them,
// and resets each field, so a second call finds nothing left to close.
void CPakReader::Unmap() {
  if (base_) UnmapViewOfFile(base_);
  if (mapping_) CloseHandle(mapping_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  base_ = nullptr;
  mapping_ = nullptr;
  file_ = INVALID_HANDLE_VALUE;
  directory_.Clear();
  open_ = false;
}

int CPakReader::Open(const char* path) {
  if (!path) return 0;
  Locked hold(lock_);
  // Opening an already open reader first drops the previous mapping and directory.
  Unmap();
  held_ = 0;
  name_[0] = '\0';
  file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  LARGE_INTEGER size;
  // The whole file is mapped at once, so its size must fit in size_t as well as reach
  // kPakHeaderSize.
  if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) ||
      static_cast<unsigned long long>(size.QuadPart) < kPakHeaderSize ||
      static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX) {
    Unmap();
    return 0;
  }
  mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping_) base_ = static_cast<const unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
  // The directory is read from the mapped bytes, bounded by the full file size.
  if (!base_ || !directory_.Load(base_, static_cast<size_t>(size.QuadPart))) {
    Unmap();
    return 0;
  }
  // The name is the path as given, so that a collection can close it by the same text.
  lstrcpynA(name_, path, sizeof name_);
  open_ = true;
  return 1;
}

int CPakReader::Close() {
  Locked hold(lock_);
  // While any GetFile pointer is unreleased the mapping stays in place and 0 is returned.
  if (held_ != 0) return 0;
  Unmap();
  return 1;
}

void CPakReader::GetName(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  Locked hold(lock_);
  lstrcpynA(buffer, name_, size);
}

// Returns the contents that follow the entry's prefix and counts one hold; null when closed or the
// name is not listed.
const void* CPakReader::GetFile(const char* name) {
  Locked hold(lock_);
  PakDirectory::Entry e;
  if (!open_ || !directory_.Find(name, &e)) return nullptr;
  ++held_;
  return base_ + e.offset + kPakPrefixSize;
}

// Gives back one hold, but only for a name this reader lists, so CFileSys can try the next reader
// otherwise.
bool CPakReader::ReleaseFile(const char* name) {
  Locked hold(lock_);
  PakDirectory::Entry e;
  if (!open_ || !directory_.Find(name, &e)) return false;
  --held_;
  return true;
}

// Unlike GetFile, this takes no hold on the entry.
const void* CPakReader::GetFileAt(const char* name, unsigned int position) {
  Locked hold(lock_);
  PakDirectory::Entry e;
  // The stored bytes are the prefix and the contents: positions count from the prefix.
  if (!open_ || !directory_.Find(name, &e) || position >= uint64_t(e.size) + kPakPrefixSize) {
    return nullptr;
  }
  return base_ + e.offset + position;
}

unsigned int CPakReader::GetFileSize(const char* name) {
  Locked hold(lock_);
  PakDirectory::Entry e;
  // An unlisted entry and an empty one both give 0.
  return open_ && directory_.Find(name, &e) ? e.size : 0;
}

// The object deletes itself; the pointer must not be used afterwards.
void CPakReader::Release() { delete this; }

CFileSys::~CFileSys() { RemoveAll(); }

int CFileSys::AddPak(const char* path) {
  if (!path) return 0;
  Locked hold(lock_);
  // Allocation failure returns 0 instead of throwing.
  CPakReader* reader = new (std::nothrow) CPakReader;
  if (!reader) return 0;
  if (!reader->Open(path)) {
    reader->Release();
    return 0;
  }
  // If the list cannot grow, the opened reader is released here so it is not lost.
  try {
    readers_.push_back(reader);
  } catch (const std::bad_alloc&) {
    reader->Release();
    return 0;
  }
  return 1;
}

// Names compare without case against the text each reader stored at Open. A null name or no match
// counts as success. A matched reader stays in the list even after it closes.
int CFileSys::ClosePak(const char* name) {
  if (!name) return 1;
  Locked hold(lock_);
  for (CPakReader* reader : readers_) {
    char own[260];
    reader->GetName(own, sizeof own);
    if (lstrcmpiA(own, name) == 0) return reader->Close();
  }
  return 1;
}

// The first reader, in the order added, that lists the name supplies it and takes the hold.
const void* CFileSys::GetFile(const char* name) {
  Locked hold(lock_);
  for (CPakReader* reader : readers_) {
    if (const void* p = reader->GetFile(name)) return p;
  }
  return nullptr;
}

void CFileSys::ReleaseFile(const char* name) {
  if (!name) return;
  Locked hold(lock_);
  for (CPakReader* reader : readers_) {
    // Stops at the first reader listing the name, the same order GetFile searched.
    if (reader->ReleaseFile(name)) return;
  }
}

// The first argument is ignored, and the bitmap is read from a file on disk rather than from the
// packages.
HBITMAP CFileSys::LoadBitmap(int, const char* fileName) {
  if (!fileName) return nullptr;
  Locked hold(lock_);
  return static_cast<HBITMAP>(LoadImageA(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

void CFileSys::RemoveAll() {
  Locked hold(lock_);
  for (CPakReader* reader : readers_) reader->Release();
  readers_.clear();
}

unsigned int CFileSys::GetFileSize(const char* name) {
  Locked hold(lock_);
  for (CPakReader* reader : readers_) {
    // An entry of size 0 reads as missing, so the search goes on to later packages.
    if (unsigned int n = reader->GetFileSize(name)) return n;
  }
  return 0;
}

void CFileSys::Release() { delete this; }

}  // namespace mavo
