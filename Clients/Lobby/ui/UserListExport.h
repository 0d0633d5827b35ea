// Writing the room's user list (flow::UserListText, GBK) to a text file: straight under
// the next free default name in the program folder (what the chat's "snapshot userlist"
// does), or where the user chooses in a save dialog (the main window's menu). A file that
// exists is replaced only when the user said so in the dialog.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// Writes bytes as the file at path: a new file, or with overwrite an existing one
// replaced. False, with the system's error code in *error, when it could not be written;
// a new file that could not be written whole is removed again.
bool WriteTextFile(const std::wstring& path, const std::string& bytes, bool overwrite, DWORD* error);

// The default name for the time in programDir (flow::UserListFileName), or the next free
// one when it exists; empty when none is free.
std::string DefaultUserListPath(const std::string& programDir, const SYSTEMTIME& time);

// The list written as a new file under the default name for the time; the path written,
// or empty when no file could be created (then nothing is written).
std::string WriteUserListSnapshot(const std::string& programDir, const std::string& text, const SYSTEMTIME& time);

// The save dialog (in programDir, with the default name for now), then the file; a
// failure is told in a box. Returns whether a file was written.
bool SaveUserListAs(HWND owner, const std::string& programDir, const std::string& text);

}  // namespace ui
