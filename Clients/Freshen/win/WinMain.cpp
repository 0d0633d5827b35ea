// Freshen.exe: reads its command line, shows the update window until it closes, ends.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "Arguments.h"
#include "UpdateWindow.h"
#include "WideText.h"
#include "WinFiles.h"
#include "WinSystem.h"

namespace {

// The arguments after the program's name, as GBK text.
std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(freshen::win::Gbk(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  const freshen::Arguments arguments = freshen::ParseArguments(CommandLineArguments());
  freshen::win::WinFiles files;
  freshen::win::WinSystem system;
  freshen::win::UpdateWindow window(instance, arguments, files, system);
  window.Run();
  // The window closed while the worker runs: the program ends here, and the worker and
  // its transfer with it, before anything it uses is destroyed.
  if (!window.WorkerDone()) ExitProcess(0);
  return 0;
}
