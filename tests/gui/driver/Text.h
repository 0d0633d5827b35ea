// Text at the driver's boundaries: scripts and the console speak UTF-8, windows are read
// and written through the wide API, so Chinese titles compare the same whatever code page
// the target program uses.
#pragma once

#include <string>

namespace guidriver {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// The system's text for an error code, in UTF-8, without its final line end.
std::string ErrorText(unsigned long code);

}  // namespace guidriver
