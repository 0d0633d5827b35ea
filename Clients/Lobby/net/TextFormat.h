// printf into a std::string of whatever length the text needs (GBK formats and
// arguments; no GBK byte is a '%').
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace net {

__attribute__((format(printf, 1, 2))) inline std::string FormatText(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  // Too long for the buffer: measured, then written.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

}  // namespace net
