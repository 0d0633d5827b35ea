// Memory inside another process, for the common-control messages whose structures the
// system does not carry between processes (tree and list views): the structure is written
// into a block allocated in the target, the message points there, the answer is read back.
#pragma once

#include <windows.h>

#include <string>

namespace guidriver {

class RemoteBlock {
 public:
  // A block of `size` bytes in the process that owns `window`; Ok() tells whether it exists.
  RemoteBlock(HWND window, size_t size);
  ~RemoteBlock();
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  bool Ok() const { return address_ != nullptr; }
  HANDLE Process() const { return process_; }
  // An address inside the target, valid only there.
  char* At(size_t offset) const { return static_cast<char*>(address_) + offset; }
  bool Write(size_t offset, const void* data, size_t n) const;
  bool Read(size_t offset, void* data, size_t n) const;
  // Ok() and the same word size as the driver; else false with a reason naming `what`
  // ("the tree view").
  bool Usable(const std::string& what, std::string* error) const;

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
  DWORD error_ = 0;  // why the block is missing
};

}  // namespace guidriver
