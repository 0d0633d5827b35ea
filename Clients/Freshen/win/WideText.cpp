/*
 * Forwards text and path conversion to winutil and turns a Win32 error code into GBK text.
 * ErrorText asks the system for the message and drops trailing line ends, spaces and full stops,
 * ASCII or ideographic, so "Access is denied.\r\n" becomes "Access is denied"; an unknown code
 * gives "error " and its number.
 */
#include "WideText.h"

#include <windows.h>

#include "GbkText.h"

namespace freshen::win {

std::wstring Wide(const std::string& gbk) { return winutil::Wide(gbk); }
std::string Gbk(const std::wstring& wide) { return winutil::Gbk(wide); }
std::wstring WidePath(const std::string& gbkPath) { return winutil::WidePath(gbkPath); }

std::string ErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.' || message.back() == 0x3002)) {
    message.pop_back();
  }
  return Gbk(message);
}

}  // namespace freshen::win
