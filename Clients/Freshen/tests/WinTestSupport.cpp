/*
 * Test helpers for the updater's Windows tests: they build throwaway folders under the temporary
 * folder, read and write whole files by wide path, read the served folder and ports from the
 * environment, poll a condition with a bound, and add or remove a test root certificate.
 * TrustedRoot pairs an add in its constructor with a remove in its destructor, both run by the
 * helper program freshen_roots beside the test program; the remove is run only when the add
 * succeeded.
 */
#include "WinTestSupport.h"


#include <cstdlib>
#include <filesystem>
#include <vector>

namespace freshen::wintest {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path);
  // Cuts at the last backslash, so the program's own file name goes and the folder stays without a
  // trailing separator.
  return p.substr(0, p.rfind(L'\\'));
}

std::wstring NewFolder(const std::wstring& tag) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Counts calls within this process; with the process id it keeps folders apart across calls and
  // across test processes, e.g. tag "a" in process 4242 gives freshen-a-4242-1, then
  // freshen-a-4242-2.
  static int serial = 0;
  const std::wstring path = std::wstring(temp) + L"freshen-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(++serial);
  // Clears anything left under the same name so that the folder starts empty.
  RemoveFolder(path);
  std::filesystem::create_directories(path);
  return path;
}

void RemoveFolder(const std::wstring& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // CREATE_ALWAYS empties an existing file first, so the file ends up holding exactly these bytes.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  // True only when every byte went out.
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
  // The wide share mode lets the test read a file that the program under test still holds open.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // A sentinel text instead of an empty string, so that an existing empty file stays
  // distinguishable.
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(f);
  return bytes;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool CopyBytes(const std::wstring& from, const std::wstring& to) {
  const std::string bytes = ReadBytes(from);
  return bytes != "<missing>" && WriteBytes(to, bytes);
}

std::wstring ServedFolder() {
  const char* root = std::getenv("FRESHEN_SERVE_ROOT");
  if (!root) return {};
  std::wstring path = L"Z:";
  // Prefixes the drive and turns each "/" into "\", e.g. "/srv/files" becomes "Z:\srv\files".
  for (const char* p = root; *p; ++p) path += (*p == '/') ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

int HttpPort() {
  const char* v = std::getenv("FRESHEN_HTTP_PORT");
  // Unset gives 0, and so does a value atoi cannot read.
  return v ? std::atoi(v) : 0;
}

int FtpPort() {
  const char* v = std::getenv("FRESHEN_FTP_PORT");
  return v ? std::atoi(v) : 0;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1200; ++i) {  // 120 s: a guard against hanging, never a measure
    if (done()) return true;
    Sleep(100);
  }
  return done();
}

namespace {

// Runs freshen_roots (beside the test program) and waits for it; true when it succeeded.
bool RunRoots(const wchar_t* action, const std::wstring& derFile) {
  const std::wstring exe = ProgramFolder() + L"\\freshen_roots.exe";
  // Both paths are quoted so that spaces in them stay within one argument.
  std::wstring commandLine = L"\"" + exe + L"\" " + action + L" \"" + derFile + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the non-const buffer.
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  DWORD code = 1;
  // The code stays 1 when the wait times out, so a hung helper counts as a failure.
  if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}

}  // namespace

TrustedRoot::TrustedRoot(const std::wstring& derFile) : derFile_(derFile) {
  // The helper runs only for an existing file; ok_ then records whether the add succeeded.
  ok_ = Exists(derFile) && RunRoots(L"add", derFile);
}

TrustedRoot::~TrustedRoot() {
  // Nothing to remove when the add never succeeded.
  if (ok_) RunRoots(L"remove", derFile_);
}

}  // namespace freshen::wintest
