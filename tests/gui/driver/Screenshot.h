// Screenshots: a rectangle of the screen copied from the screen DC, written as PNG
// (GDI+'s encoder) or as a 24-bit BMP, chosen by the file's extension.
#pragma once

#include <windows.h>

#include <string>

namespace guidriver {

// The whole screen when `window` is null, else the window's rectangle clipped to the
// screen. On success *size holds "WxH".
bool SaveScreenshot(const std::wstring& file, HWND window, std::string* size, std::string* error);

}  // namespace guidriver
