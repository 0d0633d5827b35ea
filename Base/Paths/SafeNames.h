// Names of files chosen by a server (catalogue downloads, update lists, game folders):
// the check that keeps them inside the program directory.
#pragma once

#include <string_view>

namespace paths {

// True when the name, a GBK path relative to the program directory with "/" between
// folders, names a file inside that directory on Windows: not empty, not absolute, no
// "\" (not our separator, but one to Windows), no drive or stream (":"), no empty
// component, no component that Windows would shorten to "." or ".." (one ending in "."
// or " "), no device name (CON, NUL, COM1, ...), no control or wildcard characters, and
// valid GBK. GBK is walked by characters, so the trail byte 0x5C of a Chinese character
// is not taken for a "\".
bool IsSafeRelativeName(std::string_view name);

}  // namespace paths
