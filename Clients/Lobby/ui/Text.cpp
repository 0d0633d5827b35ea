/*
 * Thin wrappers that carry GBK text across the wide Windows API. Conversions go to winutil; window
 * text, string resources, printf formatting and message boxes convert at each call.
 */
#include "Text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "GbkText.h"

namespace ui {

std::wstring Wide(std::string_view gbk) { return winutil::Wide(gbk); }
std::string Gbk(std::wstring_view wide) { return winutil::Gbk(wide); }
std::wstring WidePath(std::string_view gbkPath) { return winutil::WidePath(gbkPath); }

void SetText(HWND window, std::string_view gbk) { SetWindowTextW(window, Wide(gbk).c_str()); }

std::string GetText(HWND window) {
  const int n = GetWindowTextLengthW(window);
  if (n <= 0) return {};
  // The buffer leaves room for the null GetWindowTextW writes. The string is then cut to the count
  // actually copied, which can be shorter than the length asked for, or zero on failure.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return Gbk(text);
}

std::string LoadText(HINSTANCE instance, UINT id) {
  const wchar_t* text = nullptr;
  // With a zero length LoadStringW gives a pointer into the resource itself.
  const int n = LoadStringW(instance, id, reinterpret_cast<wchar_t*>(&text), 0);
  // The resource text has no terminating null, so the view is built from the returned length n.
  return n > 0 ? Gbk(std::wstring_view(text, static_cast<size_t>(n))) : std::string();
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // One vsnprintf pass uses up a va_list, so a copy is kept for the writing pass. Example: "%d"
  // with 42 measures n = 2, fills a 3-byte buffer and keeps 2 characters. Empty output or an
  // encoding error (negative n) gives an empty string.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

int ShowMessage(HWND owner, std::string_view text, std::string_view caption, UINT style) {
  return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), style);
}

}  // namespace ui
