// How many bytes from an address can be read or written, as the process's memory map says.
#pragma once

#include <windows.h>

#include <cstddef>

namespace winutil {

// The number of bytes from p, at most wanted, in committed pages that are neither guard
// pages nor inaccessible and carry one of the given protections, region after region.
// Asking the memory map replaces probing with IsBad*Ptr, which swallows guard pages.
inline size_t AccessibleBytes(const void* p, size_t wanted, DWORD protections) {
  const char* at = static_cast<const char*>(p);
  size_t got = 0;
  while (got < wanted) {
    MEMORY_BASIC_INFORMATION m;
    if (VirtualQuery(at + got, &m, sizeof m) != sizeof m) break;
    if (m.State != MEM_COMMIT || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(m.Protect & protections)) break;
    got = static_cast<size_t>(static_cast<const char*>(m.BaseAddress) + m.RegionSize - at);
  }
  return got < wanted ? got : wanted;
}

inline size_t ReadableBytes(const void* p, size_t wanted) {
  return AccessibleBytes(p, wanted,
                         PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                             PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

inline size_t WritableBytes(void* p, size_t wanted) {
  return AccessibleBytes(p, wanted, PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

}  // namespace winutil
