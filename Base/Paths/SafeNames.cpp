/*
 * Decides whether a server-chosen relative path may be used. It walks the bytes once, taking each
 * GBK lead byte and its trail byte together, rejecting control, reserved and separator characters,
 * and checking every "/"-separated component for a trailing dot or space and for Windows device
 * names.
 */
#include "SafeNames.h"

#include <cctype>
#include <string>

namespace paths {
namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Windows opens a device for these base names, whatever extension follows.
bool IsDeviceName(std::string_view component) {
  // Only the text before the first dot counts: "nul.txt" becomes "NUL" and is a device.
  std::string base(component.substr(0, component.find('.')));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : kDevices) {
    if (base == d) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
      base[3] <= '9') {
    return true;
  }
  return false;
}

bool IsSafeComponent(std::string_view component) {
  if (component.empty()) return false;
  const char last = component.back();
  if (last == '.' || last == ' ') return false;  // ".", "..", "...", "a." and "a " alike
  return !IsDeviceName(component);
}

}  // namespace

bool IsSafeRelativeName(std::string_view name) {
  if (name.empty()) return false;
  size_t componentStart = 0;
  size_t i = 0;
  while (i < name.size()) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // For the pair 0x81 0x5C, the 0x5C is consumed as a trail byte and never reaches the backslash
    // check. A lead byte at the end, or one followed by a byte outside the trail range, fails.
    if (IsGbkLead(c)) {
      if (i + 1 >= name.size() || !IsGbkTrail(static_cast<unsigned char>(name[i + 1]))) return false;
      i += 2;
      continue;
    }
    if (c == 0xFF || c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '\\':
        return false;
      case '/':
        // A leading, doubled or trailing "/" yields an empty component, which IsSafeComponent
        // rejects, so "a//b" fails.
        if (!IsSafeComponent(name.substr(componentStart, i - componentStart))) return false;
        componentStart = i + 1;
        break;
      default:
        break;
    }
    ++i;
  }
  // Also checks the last component, which no "/" closes.
  return IsSafeComponent(name.substr(componentStart));
}

}  // namespace paths
