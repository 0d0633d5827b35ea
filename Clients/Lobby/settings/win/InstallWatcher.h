// The install watcher: a thread that waits for game installers to touch the machine-wide
// key "Software\MavoGame\LobbyClient\InstallNotify" and tells the main window with the
// registered message "GameMavoInstallNewGameNotify" (no parameters). It lives from the
// main window's creation to its destruction.
#pragma once

#include <windows.h>

namespace settings {

extern const char kInstallNotifyKey[];      // under HKEY_LOCAL_MACHINE
extern const char kInstallNotifyMessage[];  // the registered message's name

class InstallWatcher {
 public:
  InstallWatcher() = default;
  ~InstallWatcher() { Stop(); }
  InstallWatcher(const InstallWatcher&) = delete;
  InstallWatcher& operator=(const InstallWatcher&) = delete;

  // Starts the thread (lowest priority) that posts to mainWindow. False when it is already
  // running or cannot be started. Without the key the thread only waits to be stopped.
  bool Start(HWND mainWindow);

  // Signals the stop event and waits until the thread has ended; nothing when not started.
  void Stop();

  // RegisterWindowMessageA(kInstallNotifyMessage).
  static UINT NotifyMessage();

 private:
  static DWORD WINAPI Run(void* self);

  HWND window_ = nullptr;
  HANDLE stop_ = nullptr;
  HANDLE thread_ = nullptr;
};

}  // namespace settings
