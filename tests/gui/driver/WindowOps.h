// Finding and driving the windows of other processes. Everything crosses the process
// boundary through messages the system carries (WM_GETTEXT, WM_SETTEXT, combo box
// strings) or posted input, so a target that is busy cannot hang the driver: sent
// messages give up after kSendTimeoutMs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace guidriver {

constexpr UINT kSendTimeoutMs = 5000;

struct WindowQuery {
  std::wstring className;    // empty: any; compared without regard to case
  std::wstring title;        // empty: any
  bool titleContains = false;
  DWORD processId = 0;       // 0: any process
  bool visibleOnly = true;
};

// The top-level windows that match, topmost first.
std::vector<HWND> FindTopLevel(const WindowQuery& query);
// The first descendant with the dialog ID (direct children first), or null.
HWND FindControl(HWND parent, int id);
// Whether a descendant of parent has the window class (compared without regard to case).
bool HasDescendantOfClass(HWND parent, const std::wstring& className);

std::wstring ClassOf(HWND window);
// The text through WM_GETTEXT (the only way to read a control of another process).
bool ReadText(HWND window, std::wstring* text);
bool WriteText(HWND window, const std::wstring& text);
DWORD ProcessOf(HWND window);

// A message box of Wine or Windows: a dialog whose controls are statics and buttons with
// the message box IDs (1 to 11), one of the statics having ID 65535 (the text).
bool IsMessageBox(HWND window);
std::wstring MessageBoxText(HWND box);
// The IDs of a dialog's buttons with their captions, for messages.
std::wstring ButtonList(HWND dialog);

// A short description for logs: handle, class and title.
std::string Describe(HWND window);

// Sends a message with the timeout; false when it failed or timed out.
bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Key names ("enter", "f5", "a", "ctrl+s") to virtual keys and modifiers.
struct KeyStroke {
  WORD key = 0;
  bool ctrl = false, alt = false, shift = false;
};
bool ParseKey(const std::string& name, KeyStroke* stroke);
// Posts key down and up to `target` (plain keys, and alt+ as system keys).
void PostKey(HWND target, const KeyStroke& stroke);
// Real input through SendInput to the foreground window (what modifiers need).
bool InputKey(HWND topLevel, const KeyStroke& stroke);
// The window with the keyboard focus in the thread of `window`, else `window`.
HWND FocusOf(HWND window);

// Mouse clicks as a user makes them, at a point of a window's client area: the real cursor
// goes there first (SetCursorPos), so that handlers that ask where the cursor is, the
// cursor shape (WM_SETCURSOR, also posted) and menus opened by the click see it there;
// then a move, the button down and up (a double click: down, up, double click, up), each
// with the MK_ flag of the button while it is held. Posted, so a click that opens a modal
// window or a menu does not hold the driver.
enum class MouseButton { kLeft, kRight };
void PostClick(HWND window, POINT client, MouseButton button, bool twice);

}  // namespace guidriver
