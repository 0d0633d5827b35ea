/*
 * Helpers for names from the server's list: the updater's own files, the split at the last slash,
 * percent-encoding for addresses, and the temporary name.
 */
#include "Names.h"

#include <string>

namespace freshen {

bool IsInstallerOnlyName(std::string_view name) {
  return name == "zlib1.dll" || name == "libcurl.dll" || name == "Freshen.exe";
}

std::string_view AfterLastSlash(std::string_view text) {
  const size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string_view UpToLastSlash(std::string_view text) {
  const size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1);
}

std::string UrlPath(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // The < 0x80 test keeps bytes above ASCII, such as GBK, in the escaped branch whatever
    // std::isalnum says for them.
    if (std::isalnum(c) && c < 0x80) {
      path += ch;
    } else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      path += ch;
    } else {
      path += '%';
      // High nibble, then low, in uppercase hex: a space, 0x20, becomes "%20".
      path += kHex[c >> 4];
      path += kHex[c & 15];
    }
  }
  return path;
}

std::string TemporaryNameBeside(const std::string& destination) { return destination + ".freshen-new"; }

}  // namespace freshen
