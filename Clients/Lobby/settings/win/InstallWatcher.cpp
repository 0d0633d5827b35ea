#include "InstallWatcher.h"

namespace settings {

const char kInstallNotifyKey[] = "Software\\MavoGame\\LobbyClient\\InstallNotify";
const char kInstallNotifyMessage[] = "GameMavoInstallNewGameNotify";

UINT InstallWatcher::NotifyMessage() { return RegisterWindowMessageA(kInstallNotifyMessage); }

bool InstallWatcher::Start(HWND mainWindow) {
  if (thread_) return false;
  window_ = mainWindow;
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!stop_) return false;
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) {
    CloseHandle(stop_);
    stop_ = nullptr;
    return false;
  }
  SetThreadPriority(thread_, THREAD_PRIORITY_LOWEST);
  ResumeThread(thread_);
  return true;
}

// The object owns the stop event and closes it after the thread has ended, so Stop never
// signals a handle that the thread has already closed.
void InstallWatcher::Stop() {
  if (!thread_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  CloseHandle(stop_);
  thread_ = stop_ = nullptr;
}

DWORD WINAPI InstallWatcher::Run(void* self) {
  const auto* watcher = static_cast<const InstallWatcher*>(self);
  const UINT message = NotifyMessage();
  const HANDLE changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // auto-reset
  HKEY key = nullptr;
  auto request = [&] {
    // Value changes of the key itself, not of its subkeys.
    return RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE) == ERROR_SUCCESS;
  };
  if (changed && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallNotifyKey, 0, KEY_READ, &key) == ERROR_SUCCESS &&
      !request()) {
    RegCloseKey(key);
    key = nullptr;
  }
  const HANDLE handles[2] = {watcher->stop_, changed};
  while (WaitForMultipleObjects(changed ? 2 : 1, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    if (key) request();
    PostMessageA(watcher->window_, message, 0, 0);
  }
  if (key) RegCloseKey(key);
  if (changed) CloseHandle(changed);
  return 0;
}

}  // namespace settings
