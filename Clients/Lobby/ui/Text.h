// The one boundary between the lobby's text (GBK in std::string, as on the wire and in
// files) and Windows: conversions through code page 936, explicitly, and the wide API,
// so that Chinese shows correctly whatever the system's ANSI code page is.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ui {

std::wstring Wide(std::string_view gbk);
std::string Gbk(std::wstring_view wide);
// A path of ours ("/" or "\" between folders) as Windows spells it, wide.
std::wstring WidePath(std::string_view gbkPath);

// Window text, both ways.
void SetText(HWND window, std::string_view gbk);
std::string GetText(HWND window);
// A string resource of the program as GBK; empty when it is missing.
std::string LoadText(HINSTANCE instance, UINT id);

// printf into a string (GBK formats and arguments).
std::string Format(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// A message box with GBK texts; returns the button pressed.
int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT style);

}  // namespace ui
