// Names of files to update: the checks that keep server-controlled names inside the
// program directory, the updater's own files, and the split of an address at its last "/".
#pragma once

#include <string>
#include <string_view>

#include "SafeNames.h"

namespace freshen {

// The program-directory rule for list names ("/" between folders).
using paths::IsSafeRelativeName;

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
