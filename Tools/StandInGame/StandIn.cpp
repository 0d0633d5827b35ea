// A stand-in for a game's client program, which the lobby starts when a game launches.
// It records each start as one line of "standin-launches.txt" beside itself: the command
// line exactly as GetCommandLineW gives it, a tab, the working directory, in UTF-8 (control
// characters of the command line, which the lobby never sends, as U+FFFD, so that a line
// stays one line; a directory holds no tab, so the last tab splits the line). Then it
// shows both in a small window titled with its own file name ("ddz.exe"), and ends when the
// window is closed, or by itself after QORVIX_STANDIN_SECONDS seconds when that is set.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

const wchar_t kClassName[] = L"QorvixStandInGame";
const wchar_t kRecordName[] = L"standin-launches.txt";
constexpr UINT_PTR kQuitTimer = 1;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring CurrentDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(n, L'\0');
  dir.resize(GetCurrentDirectoryW(n, dir.data()));
  return dir;
}

// Appends the line in one write, so that stand-ins started together never mix their lines;
// a moment's sharing conflict is waited out.
bool AppendRecord(const std::wstring& path, const std::string& line) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      const BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
      return ok && written == line.size();
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    Sleep(10);
  }
  return false;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      HWND text = GetDlgItem(window, 1);
      if (text) MoveWindow(text, 8, 8, LOWORD(lParam) - 16, HIWORD(lParam) - 16, TRUE);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kQuitTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const std::wstring commandLine = GetCommandLineW();
  const std::wstring directory = CurrentDirectory();
  const std::wstring self = ModulePath();
  const size_t slash = self.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : self.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? self : self.substr(slash + 1);

  std::wstring recorded = commandLine;
  for (wchar_t& c : recorded) {
    if (c < 0x20) c = 0xFFFD;
  }
  const bool written = AppendRecord(folder + kRecordName, Utf8(recorded) + "\t" + Utf8(directory) + "\n");

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, kClassName, name.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 560,
                                220, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  const std::wstring shown = L"命令行:\r\n" + commandLine + L"\r\n\r\n工作目录:\r\n" + directory +
                             (written ? L"" : L"\r\n\r\n(standin-launches.txt 写不进去)");
  HWND text = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", shown.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 8, 8,
                              520, 160, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), instance, nullptr);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);

  wchar_t seconds[16] = {};
  if (GetEnvironmentVariableW(L"QORVIX_STANDIN_SECONDS", seconds, 16) > 0) {
    const unsigned long n = std::wcstoul(seconds, nullptr, 10);
    if (n > 0) SetTimer(window, kQuitTimer, static_cast<UINT>(n > 86400 ? 86400 : n) * 1000, nullptr);
  }
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return written ? 0 : 1;
}
