// Pages and programs the lobby hands to the system.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// Opens a web address in the user's default browser. Only http:// and https:// addresses
// are opened (they come from server data); false for any other text or when the shell
// refuses.
bool OpenInBrowser(HWND owner, const std::string& address);

// Starts "%sFreshen.exe" of the program directory with the arguments ("open", the program
// directory as working directory, a normal window). True when the shell started it.
bool StartUpdater(const std::string& programDir, const std::string& arguments);

}  // namespace ui
