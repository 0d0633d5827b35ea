// A stand-in for a game's client program. Started with a command line that holds "-r"
// (a replay), it writes that command line, as UTF-16, to "replay.txt" in its working
// directory (through a temporary name, so that the file appears whole); otherwise it
// does nothing.
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const wchar_t* line = GetCommandLineW();
  if (!std::wcsstr(line, L"-r")) return 0;
  HANDLE file = CreateFileW(L"replay.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return MoveFileExW(L"replay.tmp", L"replay.txt", MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
