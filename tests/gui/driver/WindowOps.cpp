#include "WindowOps.h"

#include <cstdio>
#include <cstring>

#include "Text.h"

namespace guidriver {

namespace {

bool SameNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

struct EnumState {
  const WindowQuery* query;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  const WindowQuery& q = *state->query;
  if (q.visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (q.processId && ProcessOf(window) != q.processId) return TRUE;
  if (!q.className.empty() && !SameNoCase(ClassOf(window), q.className)) return TRUE;
  if (!q.title.empty()) {
    // A top-level window's title is kept by the system: no message to the owner needed.
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    const std::wstring title = buffer;
    if (q.titleContains ? title.find(q.title) == std::wstring::npos : title != q.title) return TRUE;
  }
  state->found.push_back(window);
  return TRUE;
}

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindDescendant(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ControlSearch*>(param);
  if (GetDlgCtrlID(window) == search->id) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectChildren(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(parent, CollectChildren, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> direct;
  for (HWND w : all)
    if (GetParent(w) == parent) direct.push_back(w);
  return direct;
}

}  // namespace

std::vector<HWND> FindTopLevel(const WindowQuery& query) {
  EnumState state{&query, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND FindControl(HWND parent, int id) {
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  ControlSearch search{id, nullptr};
  EnumChildWindows(parent, FindDescendant, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool HasDescendantOfClass(HWND parent, const std::wstring& className) {
  struct Search {
    const std::wstring* name;
    bool found;
  } search{&className, false};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t name[256] = {};
        GetClassNameW(child, name, 256);
        s->found = _wcsicmp(name, s->name->c_str()) == 0;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  DWORD_PTR out = 0;
  const LRESULT ok = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                         kSendTimeoutMs, &out);
  if (result) *result = static_cast<LRESULT>(out);
  return ok != 0;
}

bool ReadText(HWND window, std::wstring* text) {
  LRESULT length = 0;
  if (!SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0, &length)) return false;
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  LRESULT copied = 0;
  if (!SendWithTimeout(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(&buffer[0]), &copied))
    return false;
  buffer.resize(static_cast<size_t>(copied) < buffer.size() ? static_cast<size_t>(copied) : buffer.size() - 1);
  *text = buffer;
  return true;
}

bool WriteText(HWND window, const std::wstring& text) {
  LRESULT result = 0;
  return SendWithTimeout(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), &result) && result;
}

bool IsMessageBox(HWND window) {
  if (!SameNoCase(ClassOf(window), L"#32770")) return false;
  bool hasText = false, hasButton = false;
  for (HWND child : Children(window)) {
    const std::wstring cls = ClassOf(child);
    const int id = GetDlgCtrlID(child);
    if (SameNoCase(cls, L"Button")) {
      if (id < IDOK || id > 11) return false;
      hasButton = true;
    } else if (SameNoCase(cls, L"Static")) {
      if (id == 0xFFFF) hasText = true;
    } else {
      return false;
    }
  }
  return hasText && hasButton;
}

std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  for (HWND child : Children(box)) {
    if (GetDlgCtrlID(child) != 0xFFFF || !SameNoCase(ClassOf(child), L"Static")) continue;
    std::wstring part;
    if (ReadText(child, &part) && !part.empty()) {
      if (!text.empty()) text += L"\n";
      text += part;
    }
  }
  return text;
}

std::wstring ButtonList(HWND dialog) {
  std::wstring out;
  for (HWND child : Children(dialog)) {
    if (!SameNoCase(ClassOf(child), L"Button")) continue;
    std::wstring caption;
    ReadText(child, &caption);
    if (!out.empty()) out += L", ";
    out += std::to_wstring(GetDlgCtrlID(child)) + L" \"" + caption + L"\"";
  }
  return out.empty() ? L"none" : out;
}

std::string Describe(HWND window) {
  char handle[32];
  std::snprintf(handle, sizeof handle, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
  wchar_t title[512] = {};
  GetWindowTextW(window, title, 512);
  return std::string(handle) + " class \"" + Utf8(ClassOf(window)) + "\" title \"" + Utf8(title) + "\"";
}

bool ParseKey(const std::string& name, KeyStroke* stroke) {
  *stroke = KeyStroke();
  std::string rest = name;
  for (char& c : rest) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  while (true) {
    const size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    const std::string modifier = rest.substr(0, plus);
    if (modifier == "ctrl") stroke->ctrl = true;
    else if (modifier == "alt") stroke->alt = true;
    else if (modifier == "shift") stroke->shift = true;
    else return false;
    rest = rest.substr(plus + 1);
  }
  static const struct {
    const char* name;
    WORD key;
  } kNamed[] = {{"enter", VK_RETURN}, {"return", VK_RETURN}, {"esc", VK_ESCAPE}, {"escape", VK_ESCAPE},
                {"tab", VK_TAB},      {"space", VK_SPACE},   {"back", VK_BACK}, {"backspace", VK_BACK},
                {"delete", VK_DELETE}, {"insert", VK_INSERT}, {"up", VK_UP},    {"down", VK_DOWN},
                {"left", VK_LEFT},    {"right", VK_RIGHT},   {"home", VK_HOME}, {"end", VK_END},
                {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}};
  for (const auto& k : kNamed) {
    if (rest == k.name) {
      stroke->key = k.key;
      return true;
    }
  }
  if (rest.size() >= 2 && rest[0] == 'f') {
    const int n = std::atoi(rest.c_str() + 1);
    if (n >= 1 && n <= 12 && rest.find_first_not_of("0123456789", 1) == std::string::npos) {
      stroke->key = static_cast<WORD>(VK_F1 + n - 1);
      return true;
    }
  }
  if (rest.size() == 1 && ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= '0' && rest[0] <= '9'))) {
    stroke->key = static_cast<WORD>(rest[0] >= 'a' ? rest[0] - 'a' + 'A' : rest[0]);
    return true;
  }
  return false;
}

void PostKey(HWND target, const KeyStroke& stroke) {
  const UINT scan = MapVirtualKeyW(stroke.key, MAPVK_VK_TO_VSC);
  LPARAM down = 1 | static_cast<LPARAM>(scan) << 16;
  if (stroke.alt) down |= LPARAM(1) << 29;
  const LPARAM up = down | LPARAM(1) << 30 | LPARAM(1) << 31;
  const UINT downMessage = stroke.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT upMessage = stroke.alt ? WM_SYSKEYUP : WM_KEYUP;
  PostMessageW(target, downMessage, stroke.key, down);
  PostMessageW(target, upMessage, stroke.key, up);
}

bool InputKey(HWND topLevel, const KeyStroke& stroke) {
  SetForegroundWindow(topLevel);
  std::vector<INPUT> inputs;
  auto add = [&inputs](WORD key, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  };
  if (stroke.ctrl) add(VK_CONTROL, false);
  if (stroke.alt) add(VK_MENU, false);
  if (stroke.shift) add(VK_SHIFT, false);
  add(stroke.key, false);
  add(stroke.key, true);
  if (stroke.shift) add(VK_SHIFT, true);
  if (stroke.alt) add(VK_MENU, true);
  if (stroke.ctrl) add(VK_CONTROL, true);
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) return info.hwndFocus;
  return window;
}

void PostClick(HWND window, POINT client, MouseButton button, bool twice) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  const bool left = button == MouseButton::kLeft;
  const WPARAM held = left ? MK_LBUTTON : MK_RBUTTON;
  const UINT down = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
  const UINT up = left ? WM_LBUTTONUP : WM_RBUTTONUP;
  const UINT doubleClick = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
  const LPARAM at = MAKELPARAM(client.x, client.y);
  PostMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  PostMessageW(window, WM_MOUSEMOVE, 0, at);
  PostMessageW(window, down, held, at);
  PostMessageW(window, up, 0, at);
  if (twice) {
    PostMessageW(window, doubleClick, held, at);
    PostMessageW(window, up, 0, at);
  }
}

}  // namespace guidriver
