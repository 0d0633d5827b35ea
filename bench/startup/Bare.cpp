// The start-up baselines: the least a Win32 program does before its first dialog is on
// the screen (a resource template, the dialog manager), so that the lobby's start-up can
// be quoted as a ratio to it. Built twice: startup_bare shows the dialog and nothing
// else; startup_bare_libraries first loads and starts the same system libraries as the
// lobby (its imports, common controls 6 through the same manifest, COM, GDI+), which is
// the least any program with the lobby's windows must pay. Each ends when its dialog is
// closed (the benchmark posts WM_CLOSE once it has seen the dialog).
#ifdef STARTUP_WITH_LIBRARIES
#include <winsock2.h>
#endif
#include <windows.h>

#ifdef STARTUP_WITH_LIBRARIES
#include <commctrl.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <wincrypt.h>
#include <winver.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "CommonControls.h"
#endif

namespace {

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

#ifdef STARTUP_WITH_LIBRARIES
// One function of each system library the lobby imports, so that the loader maps the same
// set before WinMain (the linker keeps only imports that are referenced).
const void* const kImports[] = {
    reinterpret_cast<const void*>(&WSAStartup),       reinterpret_cast<const void*>(&GetAdaptersInfo),
    reinterpret_cast<const void*>(&CryptProtectData), reinterpret_cast<const void*>(&RegNotifyChangeKeyValue),
    reinterpret_cast<const void*>(&ShellExecuteW),    reinterpret_cast<const void*>(&GetFileVersionInfoSizeW),
    reinterpret_cast<const void*>(&CreateDIBSection), reinterpret_cast<const void*>(&ImageList_Create),
};
#endif

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef STARTUP_WITH_LIBRARIES
  for (const void* function : kImports) {
    const void* volatile keep = function;
    (void)keep;
  }
  // What the lobby starts before its first window.
  const HRESULT com = CoInitialize(nullptr);
  ULONG_PTR gdiplus = 0;
  Gdiplus::GdiplusStartupInput gdiplusInput;
  Gdiplus::GdiplusStartup(&gdiplus, &gdiplusInput, nullptr);
  ui::StartCommonControls();
#endif
  const int result = static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(100), nullptr, DialogProc, 0));
#ifdef STARTUP_WITH_LIBRARIES
  Gdiplus::GdiplusShutdown(gdiplus);
  if (SUCCEEDED(com)) CoUninitialize();
#endif
  return result;
}
