#include "RemoteMemory.h"

#include "Text.h"
#include "WindowOps.h"

namespace guidriver {

RemoteBlock::RemoteBlock(HWND window, size_t size) : size_(size) {
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION, FALSE,
                         ProcessOf(window));
  if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!address_) error_ = GetLastError();
}

RemoteBlock::~RemoteBlock() {
  if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  if (process_) CloseHandle(process_);
}

bool RemoteBlock::Write(size_t offset, const void* data, size_t n) const {
  SIZE_T done = 0;
  return offset + n <= size_ && WriteProcessMemory(process_, At(offset), data, n, &done) && done == n;
}

bool RemoteBlock::Read(size_t offset, void* data, size_t n) const {
  SIZE_T done = 0;
  return offset + n <= size_ && ReadProcessMemory(process_, At(offset), data, n, &done) && done == n;
}

bool RemoteBlock::Usable(const std::string& what, std::string* error) const {
  if (!Ok()) {
    *error = "cannot reach the process of " + what + ": " + ErrorText(error_);
    return false;
  }
  // The structures we place in the target have our layout; a target of the other word
  // size would read them wrongly.
  BOOL targetWow = FALSE, selfWow = FALSE;
  IsWow64Process(process_, &targetWow);
  IsWow64Process(GetCurrentProcess(), &selfWow);
  if (targetWow != selfWow) {
    *error = what + " belongs to a process of another word size (use a driver built for it)";
    return false;
  }
  return true;
}

}  // namespace guidriver
