// The stand-in game client as the lobby starts it: a copy in a game folder of its own,
// a command line without the program's name, its folder as working directory. It records
// each start exactly and ends by its time limit or when its window is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "BuildPaths.h"  // STANDIN_EXE, STANDIN_VERSION: the stand-in of one demo game and its version

namespace {

// Every wait only guards against a hang.
constexpr DWORD kGuardMs = 30000;

std::string Utf8(const std::wstring& wide) {
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string ReadWhole(const std::wstring& path) {
  std::string out;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return out;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  CloseHandle(file);
  return out;
}

struct Found {
  DWORD pid;
  HWND window;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM param) {
  Found* found = reinterpret_cast<Found*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != found->pid || !IsWindowVisible(window)) return TRUE;
  found->window = window;
  return FALSE;
}

// Starts the program as the lobby does: the application name, a command line of its own,
// no inherited handles, a working directory.
PROCESS_INFORMATION Start(const std::wstring& program, std::wstring commandLine, const std::wstring& directory) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  EXPECT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             directory.c_str(), &si, &pi))
      << GetLastError();
  return pi;
}

DWORD WaitExit(const PROCESS_INFORMATION& pi) {
  DWORD code = 0xDEAD;
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, kGuardMs), WAIT_OBJECT_0) << "the stand-in did not end";
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// What the lobby reads to count a game as installed: an icon and a file version, here the
// game's catalogue version.
TEST(StandInGame, HasAnIconAndTheGamesVersion) {
  const std::wstring path = Wide(std::string("Z:") + STANDIN_EXE);
  EXPECT_GE(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::string info(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, STANDIN_VERSION);
}

TEST(StandInGame, RecordsEveryStartAndEnds) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // A folder with a space and Chinese in its name, as program folders may have.
  const std::wstring root = std::wstring(temp) + L"qorvix standin 测试 " + std::to_wstring(GetCurrentProcessId());
  const std::wstring folder = root + L"\\ddz";
  const std::wstring other = root + L"\\别的 目录";
  const std::wstring program = folder + L"\\ddz.exe";
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(Wide(std::string("Z:") + STANDIN_EXE).c_str(), program.c_str(), FALSE)) << GetLastError();

  // The lobby's launch: two leading spaces, address, port and ticket, no program name.
  const std::wstring launch = L"  127.0.0.1/7101/{04030201-0605-0807-090A-0B0C0D0E0F10}";
  SetEnvironmentVariableW(L"QORVIX_STANDIN_SECONDS", L"1");
  EXPECT_EQ(WaitExit(Start(program, launch, folder)), 0u) << "ended by its time limit";
  SetEnvironmentVariableW(L"QORVIX_STANDIN_SECONDS", nullptr);

  // Without a time limit it waits for its window, titled with its file name, to close.
  const std::wstring replay = L"\"" + program + L"\" -r 张三";
  PROCESS_INFORMATION pi = Start(program, replay, other);
  Found found{pi.dwProcessId, nullptr};
  for (DWORD waited = 0; !found.window && waited < kGuardMs; waited += 50) {
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&found));
    if (!found.window) Sleep(50);
  }
  ASSERT_NE(found.window, nullptr) << "no window";
  wchar_t title[64] = {};
  GetWindowTextW(found.window, title, 64);
  EXPECT_EQ(std::wstring(title), L"ddz.exe");
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "it ended on its own";
  PostMessageW(found.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitExit(pi), 0u);

  EXPECT_EQ(ReadWhole(folder + L"\\standin-launches.txt"),
            Utf8(launch) + "\t" + Utf8(folder) + "\n" + Utf8(replay) + "\t" + Utf8(other) + "\n");

  DeleteFileW((folder + L"\\standin-launches.txt").c_str());
  DeleteFileW(program.c_str());
  RemoveDirectoryW(other.c_str());
  RemoveDirectoryW(folder.c_str());
  RemoveDirectoryW(root.c_str());
}

}  // namespace
