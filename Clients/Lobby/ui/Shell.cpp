#include "Shell.h"

#include <shellapi.h>

#include "FrameRules.h"
#include "Text.h"

namespace ui {

bool OpenInBrowser(HWND owner, const std::string& address) {
  if (!IsWebAddress(address)) return false;
  // The address alone, as the document to open: the shell picks the default browser and
  // nothing of the text reaches a command line of ours.
  const HINSTANCE result = ShellExecuteW(owner, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool StartUpdater(const std::string& programDir, const std::string& arguments) {
  const std::wstring program = WidePath(programDir + "Freshen.exe");
  const std::wstring folder = WidePath(programDir);
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", program.c_str(), Wide(arguments).c_str(), folder.c_str(),
                                         SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace ui
