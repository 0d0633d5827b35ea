// How many bytes from an address can be read, as far as the process's memory map says.
#pragma once

#include <windows.h>

#include <cstddef>

namespace resona {

// The number of readable bytes from p, at most wanted: committed pages that are neither
// guard pages nor inaccessible, region after region.
inline size_t ReadableBytes(const void* p, size_t wanted) {
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const char* at = static_cast<const char*>(p);
  size_t got = 0;
  while (got < wanted) {
    MEMORY_BASIC_INFORMATION m;
    if (VirtualQuery(at + got, &m, sizeof m) != sizeof m) break;
    if (m.State != MEM_COMMIT || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(m.Protect & readable)) break;
    got = static_cast<size_t>(static_cast<const char*>(m.BaseAddress) + m.RegionSize - at);
  }
  return got < wanted ? got : wanted;
}

}  // namespace resona
