// The one boundary between the engine's GBK text and the wide Win32 API: code page 936
// explicitly, so that Chinese names work whatever the system's ANSI code page is.
#pragma once

#include <string>

namespace freshen::win {

std::wstring Wide(const std::string& gbk);
std::string Gbk(const std::wstring& wide);
// A path of the engine ("/" between folders) as Windows spells it.
std::wstring WidePath(const std::string& gbkPath);
// The system's text for an error code, without its final line end and full stop.
std::string ErrorText(unsigned long code);

}  // namespace freshen::win
