// A recursive lock (critical section) and its scope guard.
#pragma once

#include <windows.h>

namespace mavo {

// The critical section belongs to this object and must not be copied, so copying is deleted. A
// thread may Enter again while holding it, and must then Leave once for each Enter.
class Lock {
 public:
  Lock() { InitializeCriticalSection(&cs_); }
  ~Lock() { DeleteCriticalSection(&cs_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Enter() { EnterCriticalSection(&cs_); }
  void Leave() { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

class Locked {
 public:
  // Enters in the constructor and leaves in the destructor, so every return path releases the
  // lock.
  explicit Locked(Lock& lock) : lock_(lock) { lock_.Enter(); }
  ~Locked() { lock_.Leave(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Lock& lock_;
};

}  // namespace mavo
