// Runs the calling thread's message loop until a condition holds: for tests of objects
// that talk through window messages (sockets, registry notifications).
#pragma once

#include <windows.h>

#include <functional>

namespace winutil {

// Pumps until done() or the time-out (a guard against a hang, not a measurement); false on
// the time-out.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

}  // namespace winutil
