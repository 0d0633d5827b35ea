#include "CrashReport.h"

#include <windows.h>
// dbghelp.h needs the declarations of windows.h first.
#include <dbghelp.h>

#include <atomic>
#include <cstdio>

#include "Mavo.h"
#include "Text.h"

namespace ui {

namespace {

// The filter runs on whatever thread crashed, with no object to reach: what it needs is
// kept here, set by the one reporter the program installs.
wchar_t g_dumpFolder[MAX_PATH] = {};
std::atomic<ITxtLog*> g_log{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER g_previous = nullptr;

// The dump writer of dbghelp.dll, loaded only when a crash happens: the library costs
// start-up time and nothing needs it before.
using MiniDumpWriter = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                     PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

MiniDumpWriter LoadMiniDumpWriter() {
  HMODULE dbghelp = LoadLibraryW(L"dbghelp.dll");  // kept: the process is ending
  return dbghelp ? reinterpret_cast<MiniDumpWriter>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                 : nullptr;
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exception) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t path[MAX_PATH + 40];
  std::swprintf(path, sizeof path / sizeof path[0], L"%lscrash-%04u%02u%02u-%02u%02u%02u.dmp", g_dumpFolder,
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  const MiniDumpWriter writeDump = LoadMiniDumpWriter();
  HANDLE file = writeDump ? CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : INVALID_HANDLE_VALUE;
  bool written = false;
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    written = writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, exception ? &info : nullptr,
                        nullptr, nullptr) != FALSE;
    CloseHandle(file);
  }
  if (ITxtLog* log = g_log.load()) {
    const unsigned long code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
    log->Printf("crash 0x%08lX, dump %s", code, written ? Gbk(path).c_str() : "not written");
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

CrashReporter::CrashReporter(const std::string& programDir) {
  const std::wstring folder = WidePath(programDir);
  if (folder.size() < MAX_PATH) {
    folder.copy(g_dumpFolder, folder.size());
    g_dumpFolder[folder.size()] = L'\0';
  }
  g_previous = SetUnhandledExceptionFilter(WriteCrashDump);
}

CrashReporter::~CrashReporter() {
  g_log.store(nullptr);
  SetUnhandledExceptionFilter(g_previous);
}

void CrashReporter::SetLog(ITxtLog* log) { g_log.store(log); }

}  // namespace ui
