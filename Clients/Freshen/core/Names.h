// Names of files to update: the checks that keep server-controlled names inside the
// program directory, the updater's own files, and the split of an address at its last "/".
#pragma once

#include <string>
#include <string_view>

namespace freshen {

// True when the name, a GBK path relative to the program directory with "/" between
// folders, names a file inside that directory on Windows: not empty, not absolute, no
// "\" (not the list's separator, but one to Windows), no drive or stream
// (":"), no empty component, no component that Windows would shorten to "." or ".."
// (one ending in "." or " "), no device name (CON, NUL, COM1, ...), no control or
// wildcard characters, and valid GBK. GBK is walked by characters, so the trail byte
// 0x5C of a Chinese character is not taken for a "\".
bool IsSafeRelativeName(std::string_view name);

// "zlib1.dll", "libcurl.dll" and "Freshen.exe": the files that the running updater holds
// and that only the complete installer may replace. Compared exactly, case-sensitive.
bool IsInstallerOnlyName(std::string_view name);

// The part after the last "/" (all of it when there is none).
std::string_view AfterLastSlash(std::string_view text);

// The part up to and including the last "/" (empty when there is none).
std::string_view UpToLastSlash(std::string_view text);

// The name as it goes into a download address: bytes other than letters, digits, "-",
// ".", "_", "~" and "/" are written as %XX, so that a space (which libcurl refuses), a "#"
// or "%" (which would address another file) and GBK bytes reach the server as the name.
std::string UrlPath(std::string_view name);

// Where a new file is written beside its destination before it is swapped in.
std::string TemporaryNameBeside(const std::string& destination);

}  // namespace freshen
