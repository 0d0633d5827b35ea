// Qorvix.exe: admission, process-wide services, the application object, the main window
// and the login dialog, the message loop, and the release of everything in reverse.
// The connection slots first: they bring winsock2.h before windows.h.
#include "MainConnection.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

// gdiplus.h uses min and max from windows.h's era.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "CommonControls.h"
#include "CrashReport.h"
#include "Guards.h"
#include "LobbyApp.h"
#include "MainFrame.h"
#include "Messages.h"
#include "Text.h"
#include "Window.h"

namespace {

// At most ten lobbies run at once.
constexpr LONG kLobbyLimit = 10;

// Random heap blocks kept until exit, so that the heap's layout differs between runs.
std::vector<std::unique_ptr<char[]>> MakeDummyAllocations() {
  std::vector<std::unique_ptr<char[]>> blocks;
  const int count = std::rand() % 20;
  for (int i = 0; i < count; ++i) blocks.emplace_back(new char[static_cast<size_t>(10 + std::rand() % 4096)]);
  return blocks;
}

int RunLobby(HINSTANCE instance) {
  // 3. Crash reporting, from here to the release.
  auto reporter = std::make_unique<ui::CrashReporter>(ui::CurrentProgramDir());

  // 4. COM, GDI+, common controls, our window classes.
  ui::ComApartment com;
  ULONG_PTR gdiplus = 0;
  Gdiplus::GdiplusStartupInput gdiplusInput;
  Gdiplus::GdiplusStartup(&gdiplus, &gdiplusInput, nullptr);
  ui::StartCommonControls();
  ui::RegisterWindowClasses(instance);
  ui::WaitCancelMessage();
  ui::InstallNotifyMessage();

  // 5.
  ui::LobbyApp app;
  if (!app.Load()) {
    // 10. Nothing of step 9 was started.
    reporter.reset();
    if (gdiplus) Gdiplus::GdiplusShutdown(gdiplus);
    return 0;
  }
  reporter->SetLog(app.Log());
  app.LogLine("lobby started");

  // 6. (7, the rich-edit library, is loaded by the main window once the login dialog is
  // up, and freed with the window.)
  auto dummies = MakeDummyAllocations();

  // 8.
  int exitCode = 0;
  {
    ui::MainFrame frame(app);
    if (frame.Create()) {
      ShowWindow(frame.Hwnd(), SW_SHOWNORMAL);
      // No UpdateWindow: the frame paints from the dialog's message loop, so the login
      // dialog does not wait for the frame's first paint.
      frame.OpenLoginDialog(false);
      MSG message;
      int got;
      while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0 && got != -1) {
        if (frame.PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      exitCode = got == -1 ? 0 : static_cast<int>(message.wParam);
    }
  }

  // 9.
  reporter.reset();
  dummies.clear();
  flow::CloseMainConnection();
  flow::CloseServiceConnection();
  if (gdiplus) Gdiplus::GdiplusShutdown(gdiplus);
  app.LogLine("lobby ended");
  app.Release();
  return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // 1.
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  // 2. A place among the running lobbies.
  ui::UniqueHandle slots(CreateSemaphoreW(nullptr, kLobbyLimit, kLobbyLimit, L"QorvixLobby"));
  if (!slots || WaitForSingleObject(slots.Get(), 0) != WAIT_OBJECT_0) {
    slots.Reset();
    ui::ShowMessage(nullptr, "您不能打开这么多大厅!", "提示", MB_OK | MB_ICONINFORMATION);
    return 0;
  }

  const int exitCode = RunLobby(instance);

  // 11. (COM ended with RunLobby's scope.)
  ReleaseSemaphore(slots.Get(), 1, nullptr);
  return exitCode;
}
