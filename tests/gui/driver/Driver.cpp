/*
 * Runs GUI test scripts against Windows programs. Run takes one tokenised line, finds its command
 * in the table from Commands, expands each argument or option value through Expand (which receives
 * the driver itself), checks the argument count and calls the member handler. The handlers share
 * the driver's state: the current window that wait-window or use selects and most control commands
 * act on, the message box that wait-msgbox finds and press answers, the started processes, the
 * variables that commands store results in, the time mark and the default time-out. Errors leave
 * as exceptions from Fail or Usage; CleanUpAfterFailure then saves a screenshot and ends processes
 * still running.
 */
#include "Driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "PopupMenu.h"
#include "RemoteList.h"
#include "RemoteTree.h"
#include "Screenshot.h"
#include "Text.h"
#include "WindowOps.h"

namespace guidriver {

namespace {

// The default interval for WaitFor: a ten-second wait checks its condition about 200 times.
constexpr DWORD kPollMs = 50;
// Looking for a top-level window sends nothing to its owner, so it can poll often: the
// start-up benchmark reads its times from it.
constexpr DWORD kWindowPollMs = 5;

// Both throw, each with its own exception type, so callers can tell a failed check from a wrongly
// written script; [[noreturn]] lets functions such as ProcessOf end on a Fail without a return.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }
[[noreturn]] void Usage(const std::string& message) { throw UsageError{message}; }

// A listing into a file, as UTF-8 bytes.
void SaveListing(const std::string& name, const std::string& listing) {
  // Opened in binary mode, so the UTF-8 bytes reach the file without any newline translation;
  // fclose is checked even after a short write, and either failure becomes a Fail.
  FILE* f = _wfopen(Wide(name).c_str(), L"wb");
  if (!f) Fail("cannot create " + name);
  const bool ok = fwrite(listing.data(), 1, listing.size(), f) == listing.size();
  if (fclose(f) != 0 || !ok) Fail("writing " + name + " failed");
}

// Performance-counter ticks since `from`, turned into milliseconds: 30000 ticks at a frequency of
// 10 000 000 per second give 3 ms.
double Milliseconds(const LARGE_INTEGER& from) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Polls `done` every `interval` ms until it holds or the time is up.
bool WaitFor(double seconds, const std::function<bool()>& done, DWORD interval = kPollMs) {
  // The condition is tested before the deadline, so a time-out of 0 still checks it once, and a
  // condition that already holds passes without any sleep.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  while (true) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    ::Sleep(interval);
  }
}

// Base 0 takes "0x3E8" as hexadecimal and "010" as octal 8; empty text and trailing characters
// such as "12a" are rejected as usage errors.
long Number(const std::string& text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end) Usage(std::string(what) + " must be a number: \"" + text + "\"");
  return value;
}

// Fractions such as "0.5" are accepted; negative values and anything over one day are refused.
double Seconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || value < 0 || value > 86400) Usage("a time-out must be seconds (0 to 86400): \"" + text + "\"");
  return value;
}

// %g drops trailing zeros, giving "30 s" or "2.5 s" in messages.
std::string SecondsText(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g s", seconds);
  return buffer;
}

// A handle or pointer as hexadecimal text with a 0x prefix; WaitWindow stores the current window
// in the variable "window" this way.
std::string Hex(const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%#llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return buffer;
}

// One argument of a Windows command line, quoted as the C runtime parses it back.
std::wstring QuoteArgument(const std::wstring& arg) {
  // Text without whitespace or quotes goes through unchanged; an empty argument is still quoted,
  // so it survives as an empty "" argument instead of vanishing.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t ch : arg) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    // Pending backslashes are literal, except before a quote, where they are doubled and one more
    // escapes the quote: a"b becomes "a\"b".
    out.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += ch;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The button names Press accepts, each with the control ID it looks up in the message box; any
// other word must be a numeric ID.
const struct {
  const char* name;
  int id;
} kButtonNames[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                    {"ignore", IDIGNORE}, {"yes", IDYES},     {"no", IDNO},       {"close", 8},
                    {"help", 9},        {"tryagain", 10},     {"continue", 11}};

}  // namespace

// Setting the mark here means elapsed, before any start or mark, counts from the driver's
// creation.
Driver::Driver() { QueryPerformanceCounter(&mark_); }

Driver::~Driver() {
  // Only the handles are closed; processes that are still running keep running.
  for (Process& p : processes_) CloseHandle(p.handle);
}

const std::vector<Driver::CommandInfo>& Driver::Commands() {
  // Each entry is the name, the fewest and most positional arguments, the option names it accepts
  // and the handler; a maximum differing from the minimum is reported by Run as "or more". Built
  // once, on the first call.
  static const std::vector<CommandInfo> commands = {
      {"set", 2, 2, {}, &Driver::Set},
      {"timeout", 1, 1, {}, &Driver::Timeout},
      {"failshot", 1, 1, {}, &Driver::FailShot},
      {"print", 0, 1000, {}, &Driver::Print},
      {"sleep", 1, 1, {}, &Driver::Sleep},
      {"start", 1, 1000, {"dir", "as"}, &Driver::Start},
      {"mark", 0, 0, {}, &Driver::Mark},
      {"elapsed", 0, 0, {"as"}, &Driver::Elapsed},
      {"wait-window", 0, 0, {"class", "title", "title-contains", "process", "timeout", "as", "hidden"},
       &Driver::WaitWindow},
      {"use", 1, 1, {}, &Driver::Use},
      {"wait-gone", 0, 0, {"timeout"}, &Driver::WaitGone},
      {"no-window", 0, 0, {"class", "title", "process", "with"}, &Driver::NoWindow},
      {"close", 0, 0, {}, &Driver::Close},
      {"set-text", 2, 2, {}, &Driver::SetText},
      {"get-text", 1, 1, {"as"}, &Driver::GetText},
      {"wait-enabled", 2, 2, {"timeout"}, &Driver::WaitEnabled},
      {"state", 1, 2, {"as", "timeout"}, &Driver::State},
      {"wait-text", 1, 2, {"contains", "timeout"}, &Driver::WaitText},
      {"click", 1, 1, {"how"}, &Driver::Click},
      {"command", 1, 1, {}, &Driver::MenuCommand},
      {"select", 1, 2, {"index"}, &Driver::Select},
      {"key", 1, 1000, {"id", "how"}, &Driver::Key},
      {"type", 1, 1, {"id"}, &Driver::Type},
      {"wait-msgbox", 0, 0, {"text", "contains", "title", "process", "timeout"}, &Driver::WaitMsgBox},
      {"press", 1, 1, {"timeout"}, &Driver::Press},
      {"tree", 0, 0, {"id", "file"}, &Driver::Tree},
      {"wait-tree-item", 1, 1, {"id", "timeout"}, &Driver::WaitTreeItem},
      {"tree-dblclick", 1, 1, {"id"}, &Driver::TreeDoubleClick},
      {"click-at", 3, 3, {"button", "double"}, &Driver::ClickAt},
      {"click-text", 2, 2, {"button"}, &Driver::ClickText},
      {"list", 0, 0, {"id", "file"}, &Driver::List},
      {"list-count", 0, 0, {"id", "as", "rows", "timeout"}, &Driver::ListCount},
      {"list-select", 2, 2, {"button"}, &Driver::ListSelect},
      {"list-sort", 2, 2, {}, &Driver::ListSort},
      {"pixel", 3, 3, {"as"}, &Driver::Pixel},
      {"menu-close", 0, 0, {"timeout"}, &Driver::MenuClose},
      {"wait-exit", 0, 0, {"process", "timeout", "code", "as"}, &Driver::WaitExit},
      {"stop", 0, 0, {"process", "timeout"}, &Driver::Stop},
      {"kill", 0, 0, {"process"}, &Driver::Kill},
      {"screenshot", 1, 1, {"of"}, &Driver::Screenshot},
      {"expect", 3, 3, {}, &Driver::Expect},
  };
  return commands;
}

// Leaves *value untouched when the variable was never set.
bool Driver::Find(const std::string& name, std::string* value) const {
  auto it = variables_.find(name);
  if (it == variables_.end()) return false;
  *value = it->second;
  return true;
}

void Driver::Run(const std::vector<Token>& tokens) {
  if (tokens.empty()) return;
  const CommandInfo* info = nullptr;
  for (const CommandInfo& s : Commands())
    if (tokens[0].text == s.name) info = &s;
  if (!info) Usage("unknown command \"" + tokens[0].text + "\"");
  Command command;
  command.name = info->name;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    std::string error, value;
    bool isOption = false;
    // A token counts as an option only when its option name is one this command accepts; otherwise
    // its whole text, "name=value" included, becomes a positional argument.
    for (const std::string& o : info->options) isOption = isOption || o == t.optionName;
    if (!Expand(isOption ? t.optionValue : t.text, *this, &value, &error)) Usage(error);
    if (isOption) {
      // A repeated option keeps its last value.
      command.options[t.optionName] = value;
    } else {
      command.args.push_back(value);
    }
  }
  // Counted after expansion; start with no arguments gives "start takes 1 or more argument(s), got
  // 0 (options: dir= as=)".
  if (command.args.size() < info->minArgs || command.args.size() > info->maxArgs) {
    std::string known;
    for (const std::string& o : info->options) known += " " + o + "=";
    Usage(command.name + " takes " +
          (info->minArgs == info->maxArgs ? std::to_string(info->minArgs)
                                          : std::to_string(info->minArgs) + " or more") +
          " argument(s), got " + std::to_string(command.args.size()) +
          (known.empty() ? std::string(" (no options)") : " (options:" + known + ")"));
  }
  (this->*(info->handler))(command);
}

void Driver::CleanUpAfterFailure() {
  // The screenshot comes first, while the tested program's windows are still on the screen.
  if (!failShot_.empty()) {
    std::string size, error;
    if (SaveScreenshot(failShot_, nullptr, &size, &error)) {
      std::fprintf(stderr, "qorvix-gui-driver: screen at the failure saved in %s\n", Utf8(failShot_).c_str());
    } else {
      std::fprintf(stderr, "qorvix-gui-driver: failure screenshot not saved: %s\n", error.c_str());
    }
  }
  for (Process& p : processes_) {
    // A zero-millisecond wait that times out means the process is still running; it is ended with
    // exit code 1 and given up to 5 s to go. The name is printed only when as= gave one other than
    // the process ID.
    if (WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT) {
      TerminateProcess(p.handle, 1);
      WaitForSingleObject(p.handle, 5000);
      std::fprintf(stderr, "qorvix-gui-driver: ended process %lu%s that was still running\n", p.id,
                   p.name == std::to_string(p.id) ? "" : (" (" + p.name + ")").c_str());
    }
  }
}

void Driver::Say(const std::string& line) const {
  // Flushed after every line, so a program reading the driver's output, such as the start-up
  // benchmark, sees each result as soon as it is written.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

double Driver::TimeoutOf(const Command& c) const {
  // A command's own timeout= overrides the default set by the timeout command.
  return c.Has("timeout") ? Seconds(c.Option("timeout")) : timeoutSeconds_;
}

HWND Driver::Window() const {
  // Fails both when no window was chosen and when the chosen one was destroyed since.
  if (!window_) Fail("no current window: run wait-window first");
  if (!IsWindow(window_)) Fail("the current window is gone");
  return window_;
}

HWND Driver::Control(const std::string& id) const {
  HWND window = Window();
  // "." names the current window itself; other IDs go through Number, so hexadecimal IDs work too.
  if (id == ".") return window;
  const long n = Number(id, "a control ID");
  HWND control = FindControl(window, static_cast<int>(n));
  if (!control) Fail("no control with ID " + id + " in " + Describe(window));
  return control;
}

HWND Driver::ControlOfClass(const Command& c, const wchar_t* className, const std::string& what) const {
  // With id= the class search is skipped and any control with that ID is taken.
  if (c.Has("id")) return Control(c.Option("id"));
  HWND window = Window();
  // A direct child first, then any descendant.
  if (HWND child = FindWindowExW(window, nullptr, className, nullptr)) return child;
  struct Search {
    const wchar_t* className;
    HWND found = nullptr;
  } search{className};
  // EnumChildWindows walks every descendant; the callback stops it at the first whose class
  // matches without regard to case, reporting through the Search passed as LPARAM.
  EnumChildWindows(
      window,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (_wcsicmp(ClassOf(w).c_str(), s->className) != 0) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (!search.found) Fail("no " + what + " in " + Describe(window));
  return search.found;
}

HWND Driver::WaitPopupMenu(const Command& c) const {
  HWND menu = nullptr;
  // Returns the popup menu on top once one is open, failing after the command's time-out.
  if (!WaitFor(TimeoutOf(c), [&] { return (menu = TopPopupMenu()) != nullptr; }))
    Fail("no popup menu appeared within " + SecondsText(TimeoutOf(c)));
  return menu;
}

Driver::Process& Driver::ProcessOf(const Command& c) {
  // "started" names the most recent start; other names are searched from the newest, so a name
  // given twice means its later process, and a process ID in text matches too.
  if (processes_.empty()) Fail("no process was started");
  const std::string which = c.Option("process", "started");
  if (which == "started") return processes_.back();
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it)
    if (it->name == which || std::to_string(it->id) == which) return *it;
  Fail("no started process is called \"" + which + "\"");
}

DWORD Driver::ProcessFilter(const Command& c) {
  const std::string which = c.Option("process", "any");
  // "any" gives 0, which callers treat as no process filter. All-digit text is taken as a process
  // ID as it stands, even for a process the driver did not start; other names go through ProcessOf
  // and fail when unknown.
  if (which == "any") return 0;
  if (!which.empty() && which.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<DWORD>(std::strtoul(which.c_str(), nullptr, 10));
  return ProcessOf(c).id;
}

// ---------------------------------------------------------------- commands

void Driver::Set(const Command& c) { variables_[c.args[0]] = c.args[1]; }

// The new default applies to every later wait without its own timeout=.
void Driver::Timeout(const Command& c) { timeoutSeconds_ = Seconds(c.args[0]); }

// Kept for CleanUpAfterFailure only; nothing is saved unless a failure occurs.
void Driver::FailShot(const Command& c) { failShot_ = Wide(c.args[0]); }

void Driver::Print(const Command& c) {
  std::string line;
  // Joined with single spaces; print with no arguments writes an empty line.
  for (const std::string& a : c.args) line += (line.empty() ? "" : " ") + a;
  Say(line);
}

void Driver::Sleep(const Command& c) {
  const long ms = Number(c.args[0], "sleep");
  // At most one hour.
  if (ms < 0 || ms > 3600000) Usage("sleep takes 0 to 3600000 ms");
  ::Sleep(static_cast<DWORD>(ms));
}

void Driver::Start(const Command& c) {
  std::wstring program = Wide(c.args[0]);
  // The quoted program name opens the command line, since the started program reads its argument
  // zero from there and not from the application name.
  std::wstring commandLine = QuoteArgument(program);
  for (size_t i = 1; i < c.args.size(); ++i) commandLine += L" " + QuoteArgument(Wide(c.args[i]));
  // By default the program starts in its own folder, as when it is started from its icon.
  std::wstring dir = Wide(c.Option("dir"));
  if (dir.empty()) {
    // GetFullPathNameW points `name` at the file part; writing a null there leaves the folder with
    // its trailing backslash, so bin\app.exe from C:\t gives C:\t\bin\. When the call fails or the
    // path has no file part, the program inherits the driver's folder.
    wchar_t full[MAX_PATH * 2] = {};
    wchar_t* name = nullptr;
    if (GetFullPathNameW(program.c_str(), MAX_PATH * 2, full, &name) && name) {
      *name = L'\0';
      dir = full;
    }
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  LARGE_INTEGER before;
  // Taken just before each attempt, so the mark set below leaves out the refused attempts and the
  // pauses after them.
  QueryPerformanceCounter(&before);
  // A heavily loaded Wine sometimes refuses a process start with ERROR_INTERNAL_ERROR
  // (1359) before the program runs at all; that start is tried again, a few times.
  for (int attempt = 1;; ++attempt) {
    // The command-line buffer is passed writable, because CreateProcessW may modify it.
    if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                       dir.empty() ? nullptr : dir.c_str(), &startup, &info)) {
      break;
    }
    const DWORD error = GetLastError();
    // Other errors fail at once; a refusal still happening on the third attempt fails too.
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) Fail("cannot start " + c.args[0] + ": " + ErrorText(error));
    Say("start of " + c.args[0] + " refused by the system (" + ErrorText(error) + "), trying again");
    ::Sleep(500);
    QueryPerformanceCounter(&before);
  }
  // Starting a program resets the mark, so elapsed right afterwards gives the program's start-up
  // time.
  mark_ = before;
  // The thread handle is not needed; the process handle stays open until the destructor.
  CloseHandle(info.hThread);
  Process p;
  p.handle = info.hProcess;
  p.id = info.dwProcessId;
  // Without as= the process is named by its ID; the ID is also stored in the variable "pid" for
  // the script.
  p.name = c.Option("as", std::to_string(info.dwProcessId));
  processes_.push_back(p);
  variables_["pid"] = std::to_string(p.id);
  Say("started " + c.args[0] + " (process " + std::to_string(p.id) + ")");
}

void Driver::Mark(const Command&) { QueryPerformanceCounter(&mark_); }

void Driver::Elapsed(const Command& c) {
  // Rounded to the nearest millisecond: 12.4 gives 12, 12.5 gives 13. The mark is not reset, so a
  // second elapsed still measures from the same point.
  const long ms = static_cast<long>(Milliseconds(mark_) + 0.5);
  variables_[c.Option("as", "elapsed")] = std::to_string(ms);
  Say("elapsed " + std::to_string(ms) + " ms");
}

void Driver::WaitWindow(const Command& c) {
  WindowQuery query;
  query.className = Wide(c.Option("class"));
  if (c.Has("title") && c.Has("title-contains")) Usage("give title= or title-contains=, not both");
  // title= and title-contains= share the query's title; the flag below chooses exact or substring
  // matching.
  query.title = Wide(c.Has("title") ? c.Option("title") : c.Option("title-contains"));
  query.titleContains = c.Has("title-contains");
  query.processId = ProcessFilter(c);
  // Only the exact value "yes" lets hidden windows match.
  query.visibleOnly = c.Option("hidden", "no") != "yes";
  // Without any criterion every top-level window would match.
  if (query.className.empty() && query.title.empty() && !query.processId)
    Usage("wait-window needs class=, title=, title-contains= or process=");
  HWND found = nullptr;
  const bool ok = WaitFor(TimeoutOf(c), [&] {
    std::vector<HWND> windows = FindTopLevel(query);
    // The first window FindTopLevel returns is taken.
    found = windows.empty() ? nullptr : windows.front();
    return found != nullptr;
  }, kWindowPollMs);
  if (!ok) {
    std::string what;
    if (c.Has("class")) what += " class \"" + c.Option("class") + "\"";
    if (c.Has("title")) what += " title \"" + c.Option("title") + "\"";
    if (c.Has("title-contains")) what += " title containing \"" + c.Option("title-contains") + "\"";
    if (query.processId) what += " of process " + std::to_string(query.processId);
    Fail("no window with" + what + " appeared within " + SecondsText(TimeoutOf(c)));
  }
  // The found window becomes the current one, can be kept under a name for use, and its handle is
  // stored in "window".
  window_ = found;
  if (c.Has("as")) namedWindows_[c.Option("as")] = found;
  variables_["window"] = Hex(found);
  Say("window " + Describe(found));
}

void Driver::Use(const Command& c) {
  auto it = namedWindows_.find(c.args[0]);
  // A saved window is not checked here; Window fails later if it is gone.
  if (it == namedWindows_.end()) Fail("no window was saved as \"" + c.args[0] + "\"");
  window_ = it->second;
}

void Driver::WaitGone(const Command& c) {
  // window_ is read directly, not through Window, because a destroyed window is the success case
  // here and Window would fail on it.
  if (!window_) Fail("no current window: run wait-window first");
  HWND w = window_;
  // A window that is only hidden also counts as gone.
  if (!WaitFor(TimeoutOf(c), [w] { return !IsWindow(w) || !IsWindowVisible(w); }))
    Fail("the window " + Describe(w) + " is still there");
}

void Driver::NoWindow(const Command& c) {
  WindowQuery query;
  query.className = Wide(c.Option("class"));
  query.title = Wide(c.Option("title"));
  query.processId = ProcessFilter(c);
  const std::wstring with = Wide(c.Option("with"));
  // Checked once, without waiting; with with=, only windows holding a descendant of that class
  // count, and the first match fails the command.
  for (HWND w : FindTopLevel(query)) {
    if (!with.empty() && !HasDescendantOfClass(w, with)) continue;
    Fail("the window " + Describe(w) + " is there");
  }
}

// Posted, so the command returns at once; wait-gone can follow to wait for the window to go.
void Driver::Close(const Command&) { PostMessageW(Window(), WM_CLOSE, 0, 0); }

void Driver::SetText(const Command& c) {
  HWND control = Control(c.args[0]);
  if (!WriteText(control, Wide(c.args[1]))) Fail("the control " + Describe(control) + " refused the text");
}

void Driver::GetText(const Command& c) {
  HWND control = Control(c.args[0]);
  std::wstring text;
  if (!ReadText(control, &text)) Fail("the control " + Describe(control) + " did not answer");
  variables_[c.Option("as", "text")] = Utf8(text);
  Say("text " + c.args[0] + ": " + Utf8(text));
}

void Driver::WaitEnabled(const Command& c) {
  if (c.args[1] != "yes" && c.args[1] != "no") Usage("wait-enabled needs yes or no");
  const bool want = c.args[1] == "yes";
  HWND control = Control(c.args[0]);
  // IsWindowEnabled returns any nonzero value for true, so it is compared with FALSE before being
  // matched against the wanted state.
  if (!WaitFor(TimeoutOf(c), [&] { return (IsWindowEnabled(control) != FALSE) == want; })) {
    Fail("control " + c.args[0] + " is " + (want ? "disabled" : "enabled") + ", not " + (want ? "enabled" : "disabled"));
  }
}

void Driver::State(const Command& c) {
  HWND control = Control(c.args[0]);
  auto read = [control] {
    // The text is built in a fixed order, "enabled" or "disabled", then " checked", then "
    // focused", for example "enabled checked focused"; an expected state must match all of it.
    std::string state = IsWindowEnabled(control) ? "enabled" : "disabled";
    // Check boxes and radio buttons answer BM_GETCHECK; other controls answer 0.
    DWORD_PTR check = 0;
    // The time-out with SMTO_ABORTIFHUNG keeps a hung program from stopping the driver for more
    // than 2 s.
    if (SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &check) && check == BST_CHECKED) {
      state += " checked";
    }
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // The focus is that of the control's own thread, read with GetGUIThreadInfo, since the control
    // belongs to another process.
    if (GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &info) && info.hwndFocus == control) {
      state += " focused";
    }
    return state;
  };
  std::string state = read();
  // With one argument the state is read once; with an expected state it is read again until it
  // matches, and the failure shows the last reading.
  if (c.args.size() == 2 && !WaitFor(TimeoutOf(c), [&] { return (state = read()) == c.args[1]; })) {
    Fail("control " + c.args[0] + " is \"" + state + "\", not \"" + c.args[1] + "\"");
  }
  variables_[c.Option("as", "state")] = state;
  Say("state " + c.args[0] + ": " + state);
}

void Driver::WaitText(const Command& c) {
  // Exactly one of the second argument and contains= must be given.
  if ((c.args.size() == 2) == c.Has("contains")) Usage("wait-text needs the text or contains=, one of them");
  const std::wstring want = Wide(c.args.size() == 2 ? c.args[1] : c.Option("contains"));
  const bool contains = c.Has("contains");
  HWND control = Control(c.args[0]);
  std::wstring text;
  const bool ok = WaitFor(TimeoutOf(c), [&] {
    // A control that does not answer counts as not matching yet; the failure then shows the last
    // text read.
    if (!ReadText(control, &text)) return false;
    return contains ? text.find(want) != std::wstring::npos : text == want;
  });
  if (!ok) Fail("control " + c.args[0] + " shows \"" + Utf8(text) + "\", not " + (contains ? "containing " : "") +
                "\"" + Utf8(want) + "\"");
}

void Driver::Click(const Command& c) {
  HWND button = Control(c.args[0]);
  const std::string how = c.Option("how", "post");
  if (how == "post") {
    // Posted, so that a button that opens a modal box does not hold the driver.
    PostMessageW(button, BM_CLICK, 0, 0);
  } else if (how == "command") {
    // Sent to the parent as the button's own BN_CLICKED notification, identified by its ID and
    // handle.
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  } else {
    Usage("how= is post or command");
  }
}

void Driver::MenuCommand(const Command& c) {
  const long id = Number(c.args[0], "a command ID");
  // The ID must fit the low word of WPARAM.
  if (id <= 0 || id > 0xFFFF) Fail("a command ID is 1 to 65535, not " + c.args[0]);
  // As a menu sends it: notification code 0, no control. Posted, as a click is.
  PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

void Driver::Select(const Command& c) {
  HWND control = Control(c.args[0]);
  // Combo boxes and list boxes take the same steps with their own messages.
  wchar_t className[32] = {};
  GetClassNameW(control, className, 32);
  // Only ListBox, compared without regard to case, takes list box messages; every other class is
  // sent the combo box ones.
  const bool list = _wcsicmp(className, L"ListBox") == 0;
  const UINT getCount = list ? LB_GETCOUNT : CB_GETCOUNT;
  const UINT getTextLength = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
  const UINT getText = list ? LB_GETTEXT : CB_GETLBTEXT;
  const UINT setSelection = list ? LB_SETCURSEL : CB_SETCURSEL;
  const WORD changed = list ? LBN_SELCHANGE : CBN_SELCHANGE;
  const std::string what = list ? "the list box" : "the combo box";
  LRESULT count = 0;
  // A failed send or a negative count, as an error result would be, means the control is not a
  // list.
  if (!SendWithTimeout(control, getCount, 0, 0, &count) || count < 0) {
    Fail(Describe(control) + " is not a combo box or list box");
  }
  long index = -1;
  if (c.Has("index") == (c.args.size() == 2)) Usage("select needs the item's text or index=, one of them");
  if (c.Has("index")) {
    index = Number(c.Option("index"), "index");
    if (index < 0 || index >= count) Fail(what + " has " + std::to_string(count) + " items, no index " +
                                          std::to_string(index));
  } else {
    const std::wstring want = Wide(c.args[1]);
    std::string seen;
    // Stops at the first exact match; the texts seen are kept for the failure message.
    for (LRESULT i = 0; i < count && index < 0; ++i) {
      LRESULT length = 0;
      if (!SendWithTimeout(control, getTextLength, i, 0, &length) || length < 0) continue;
      // One more character for the terminating null the control writes, cut off again below.
      std::wstring item(static_cast<size_t>(length) + 1, L'\0');
      SendWithTimeout(control, getText, i, reinterpret_cast<LPARAM>(&item[0]), nullptr);
      item.resize(static_cast<size_t>(length));
      if (item == want) index = static_cast<long>(i);
      seen += (seen.empty() ? "\"" : ", \"") + Utf8(item) + "\"";
    }
    if (index < 0) Fail(what + " has no item \"" + c.args[1] + "\" (items: " + seen + ")");
  }
  SendWithTimeout(control, setSelection, static_cast<WPARAM>(index), 0, nullptr);
  // Setting the selection does not notify; the owner learns of the choice as from a user.
  PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), changed),
               reinterpret_cast<LPARAM>(control));
}

void Driver::Key(const Command& c) {
  HWND window = Window();
  // Without id=, the keys go to the control that has the focus in the current window.
  HWND target = c.Has("id") ? Control(c.Option("id")) : FocusOf(window);
  const std::string how = c.Option("how", "post");
  if (how != "post" && how != "input") Usage("how= is post or input");
  // Keys go one by one, so an unknown key later in the list fails after the earlier ones were
  // already sent.
  for (const std::string& name : c.args) {
    KeyStroke stroke;
    if (!ParseKey(name, &stroke)) Usage("unknown key \"" + name + "\"");
    // Posted messages do not change the keyboard state that ctrl and shift need.
    if (how == "input" || stroke.ctrl || stroke.shift) {
      if (!InputKey(window, stroke)) Fail("the system refused the input for " + name);
    } else {
      PostKey(target, stroke);
    }
  }
}

void Driver::Type(const Command& c) {
  HWND target = c.Has("id") ? Control(c.Option("id")) : FocusOf(Window());
  // One WM_CHAR per UTF-16 unit with a repeat count of 1; a character outside the basic plane goes
  // as its two surrogates.
  for (wchar_t ch : Wide(c.args[0])) PostMessageW(target, WM_CHAR, ch, 1);
}

void Driver::WaitMsgBox(const Command& c) {
  if (c.Has("text") && c.Has("contains")) Usage("give text= or contains=, not both");
  WindowQuery query;
  // #32770 is the system dialog class; IsMessageBox then leaves out dialogs that are not message
  // boxes.
  query.className = L"#32770";
  query.title = Wide(c.Option("title"));
  query.processId = ProcessFilter(c);
  const std::wstring want = Wide(c.Has("text") ? c.Option("text") : c.Option("contains"));
  std::wstring lastText;
  HWND found = nullptr;
  const bool ok = WaitFor(TimeoutOf(c), [&] {
    for (HWND w : FindTopLevel(query)) {
      if (!IsMessageBox(w)) continue;
      const std::wstring text = MessageBoxText(w);
      // The text of the last box checked is kept, so a failure can show what a box said instead.
      lastText = text;
      if (c.Has("text") && text != want) continue;
      if (c.Has("contains") && text.find(want) == std::wstring::npos) continue;
      found = w;
      return true;
    }
    return false;
  });
  if (!ok) {
    std::string what = "no message box";
    if (c.Has("title")) what += " titled \"" + c.Option("title") + "\"";
    if (c.Has("text")) what += " saying \"" + c.Option("text") + "\"";
    if (c.Has("contains")) what += " containing \"" + c.Option("contains") + "\"";
    what += " appeared within " + SecondsText(TimeoutOf(c));
    if (!lastText.empty()) what += " (a box said \"" + Utf8(lastText) + "\")";
    Fail(what);
  }
  // Press acts on this box; its text and title are stored in "msgbox" and "msgbox_title".
  messageBox_ = found;
  wchar_t title[512] = {};
  GetWindowTextW(found, title, 512);
  variables_["msgbox"] = Utf8(MessageBoxText(found));
  variables_["msgbox_title"] = Utf8(title);
  Say("message box \"" + Utf8(title) + "\": " + variables_["msgbox"]);
}

void Driver::Press(const Command& c) {
  if (!messageBox_ || !IsWindow(messageBox_)) Fail("no message box: run wait-msgbox first");
  int id = -1;
  for (const auto& b : kButtonNames)
    if (c.args[0] == b.name) id = b.id;
  // Names from kButtonNames first, then a numeric control ID.
  if (id < 0) id = static_cast<int>(Number(c.args[0], "a button (ok, cancel, yes, no, ... or its ID)"));
  HWND button = GetDlgItem(messageBox_, id);
  if (!button) Fail("the message box has no button " + c.args[0] + " (buttons: " + Utf8(ButtonList(messageBox_)) + ")");
  // The box is sent the click as its button would notify it, then awaited until it is destroyed.
  PostMessageW(messageBox_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  HWND box = messageBox_;
  if (!WaitFor(TimeoutOf(c), [box] { return !IsWindow(box); })) Fail("the message box did not close");
  // Cleared only after the box has gone, so another press needs a new wait-msgbox.
  messageBox_ = nullptr;
}

void Driver::Tree(const Command& c) {
  HWND tree = ControlOfClass(c, WC_TREEVIEWW, "tree view");
  std::vector<TreeItem> items;
  std::string error;
  if (!ReadTree(tree, &items, &error)) Fail(error);
  std::string listing;
  // Two spaces per depth level: an item at depth 2 is indented by four.
  for (const TreeItem& item : items) listing += std::string(static_cast<size_t>(item.depth) * 2, ' ') + Utf8(item.text) + "\n";
  if (c.Has("file")) SaveListing(c.Option("file"), listing);
  Say("tree " + Describe(tree) + ", " + std::to_string(items.size()) + " items:");
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  std::fflush(stdout);
}

namespace {

std::vector<std::wstring> PathParts(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t from = 0;
  // Empty parts are kept: "a>>b" gives "a", "" and "b", and text without ">" gives one part.
  for (size_t at = path.find(L'>'); at != std::wstring::npos; at = path.find(L'>', from)) {
    parts.push_back(path.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(path.substr(from));
  return parts;
}

// One item text against a wanted one; a wanted text ending in "*" is a prefix (counts
// change while a test runs).
bool TextMatches(const std::wstring& have, const std::wstring& want) {
  // The prefix is compared against at most that many characters of `have`: "Room*" matches "Room
  // 12" but not "Ro", and "*" alone matches anything.
  if (!want.empty() && want.back() == L'*') return have.compare(0, want.size() - 1, want, 0, want.size() - 1) == 0;
  return have == want;
}

// The item named by `text`: a path ("a>b>c") when it holds ">", else the first item of
// that text in display order.
const TreeItem* FindItem(const std::vector<TreeItem>& items, const std::wstring& text) {
  const bool path = text.find(L'>') != std::wstring::npos;
  const std::vector<std::wstring> want = PathParts(text);
  for (const TreeItem& item : items) {
    if (!path) {
      if (TextMatches(item.text, text)) return &item;
      continue;
    }
    // A path matches only an item at the same depth whose every part matches, and any part may end
    // in "*".
    const std::vector<std::wstring> have = PathParts(item.path);
    if (have.size() != want.size()) continue;
    bool all = true;
    for (size_t i = 0; i < have.size() && all; ++i) all = TextMatches(have[i], want[i]);
    if (all) return &item;
  }
  // The pointer is into `items` and is valid only while that vector lives.
  return nullptr;
}

}  // namespace

void Driver::WaitTreeItem(const Command& c) {
  HWND tree = ControlOfClass(c, WC_TREEVIEWW, "tree view");
  const std::wstring want = Wide(c.args[0]);
  std::string error;
  // The whole tree is read afresh on each poll; the last read error is kept for the failure
  // message.
  const bool ok = WaitFor(TimeoutOf(c), [&] {
    std::vector<TreeItem> items;
    return ReadTree(tree, &items, &error) && FindItem(items, want);
  });
  if (!ok) Fail("the tree has no item \"" + c.args[0] + "\"" + (error.empty() ? "" : " (" + error + ")"));
}

void Driver::TreeDoubleClick(const Command& c) {
  HWND tree = ControlOfClass(c, WC_TREEVIEWW, "tree view");
  std::vector<TreeItem> items;
  std::string error;
  // Read once, without waiting; wait-tree-item can come first when the item may appear later.
  if (!ReadTree(tree, &items, &error)) Fail(error);
  const TreeItem* item = FindItem(items, Wide(c.args[0]));
  if (!item) Fail("the tree has no item \"" + c.args[0] + "\"");
  if (!DoubleClickItem(tree, item->handle, &error)) Fail(error);
}

// ---------------------------------------------------------------- mouse, lists, pixels, menus

void Driver::ClickAt(const Command& c) {
  HWND control = Control(c.args[0]);
  const long x = Number(c.args[1], "X"), y = Number(c.args[2], "Y");
  // Limited to the signed 16-bit range because mouse messages carry each coordinate in one half of
  // LPARAM.
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) Usage("X and Y are client coordinates (-32768 to 32767)");
  const std::string button = c.Option("button", "left");
  if (button != "left" && button != "right") Usage("button= is left or right");
  const std::string twice = c.Option("double", "no");
  if (twice != "yes" && twice != "no") Usage("double= is yes or no");
  PostClick(control, {static_cast<LONG>(x), static_cast<LONG>(y)},
            button == "left" ? MouseButton::kLeft : MouseButton::kRight, twice == "yes");
}

void Driver::ClickText(const Command& c) {
  HWND control = Control(c.args[0]);
  const std::string button = c.Option("button", "left");
  if (button != "left" && button != "right") Usage("button= is left or right");
  std::wstring text;
  if (!ReadText(control, &text)) Fail("the control " + Describe(control) + " did not answer");
  const std::wstring want = Wide(c.args[1]);
  // The first occurrence is clicked.
  const size_t at = text.find(want);
  if (want.empty() || at == std::wstring::npos) Fail(Describe(control) + " does not hold \"" + c.args[1] + "\"");
  // WM_GETTEXT gives line breaks as CR LF; an edit's character positions count one.
  LONG position = 0;
  // The CR of each CR LF pair is not counted: in "ab\r\ncd", "cd" lies at text index 4 but at
  // character position 3.
  for (size_t i = 0; i < at; ++i) position += !(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n');
  // The edit control's form of EM_POSFROMCHAR (a rich edit takes it too): the top left
  // corner of the character, packed in the result.
  LRESULT packed = 0;
  // A result of -1 means the control gave no position for that character.
  if (!SendWithTimeout(control, EM_POSFROMCHAR, static_cast<WPARAM>(position), 0, &packed) || packed == -1)
    Fail(Describe(control) + " did not give the place of character " + std::to_string(position));
  // Through short, so coordinates above or left of the client area keep their sign.
  const POINT corner = {static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
  // 3 and 5 pixels in from the corner land inside the character instead of on its edge.
  PostClick(control, {corner.x + 3, corner.y + 5}, button == "left" ? MouseButton::kLeft : MouseButton::kRight, false);
  Say("clicked " + Describe(control) + " at \"" + c.args[1] + "\" (" + std::to_string(corner.x + 3) + "," +
      std::to_string(corner.y + 5) + ")");
}

void Driver::List(const Command& c) {
  HWND list = ControlOfClass(c, WC_LISTVIEWW, "list view");
  std::vector<std::vector<std::wstring>> rows;
  std::string error;
  if (!ReadList(list, &rows, &error)) Fail(error);
  std::string listing;
  for (const auto& row : rows) {
    std::wstring line;
    // Columns are separated by tabs and rows by newlines, in the file and on the output alike.
    for (size_t i = 0; i < row.size(); ++i) line += (i ? L"\t" : L"") + row[i];
    listing += Utf8(line) + "\n";
  }
  if (c.Has("file")) SaveListing(c.Option("file"), listing);
  Say("list " + Describe(list) + ", " + std::to_string(rows.size()) + " rows:");
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  std::fflush(stdout);
}

void Driver::ListCount(const Command& c) {
  HWND list = ControlOfClass(c, WC_LISTVIEWW, "list view");
  int count = 0;
  std::string error;
  if (c.Has("rows")) {
    // Rows that arrive later (a list filled from a server's reply): wait for them.
    const long want = Number(c.Option("rows"), "a row count");
    // Waits for exactly that many rows; the failure reports a read error when there was one, else
    // the last count.
    if (!WaitFor(TimeoutOf(c), [&] { return ListRowCount(list, &count, &error) && count == want; })) {
      Fail(error.empty() ? "the list has " + std::to_string(count) + " rows, not " + c.Option("rows") : error);
    }
  } else if (!ListRowCount(list, &count, &error)) {
    Fail(error);
  }
  // Without rows=, the count is read once and stored.
  variables_[c.Option("as", "count")] = std::to_string(count);
  Say("list " + Describe(list) + ": " + std::to_string(count) + " rows");
}

void Driver::ListSort(const Command& c) {
  HWND list = Control(c.args[0]);
  if (_wcsicmp(ClassOf(list).c_str(), WC_LISTVIEWW) != 0) Fail(Describe(list) + " is not a list view");
  const long column = Number(c.args[1], "a column index");
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (!header) Fail(Describe(list) + " has no header");
  const LRESULT count = SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
  if (column < 0 || column >= count) Fail("the list has " + std::to_string(count) + " columns, not column " + c.args[1]);
  // The widths come back as results, so nothing is read from the other process's memory.
  long x = 0;
  // The click lands in the middle of the column's header: with widths 100, 80 and 60, column 2 is
  // clicked at x = 100 + 80 + 30 = 210.
  for (long i = 0; i < column; ++i) x += static_cast<long>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
  x += static_cast<long>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0)) / 2;
  RECT inside;
  GetClientRect(header, &inside);
  // Vertically, the middle of the header's client area.
  PostClick(header, {x, (inside.bottom - inside.top) / 2}, MouseButton::kLeft, false);
}

void Driver::ListSelect(const Command& c) {
  HWND list = Control(c.args[0]);
  if (_wcsicmp(ClassOf(list).c_str(), WC_LISTVIEWW) != 0) Fail(Describe(list) + " is not a list view");
  const std::string button = c.Option("button", "left");
  if (button != "left" && button != "right") Usage("button= is left or right");
  long index = 0;
  if (c.args[1] == "selected") {
    // "selected" takes the row already selected instead of an index.
    index = SelectedRow(list);
    if (index < 0) Fail(Describe(list) + " has no selected row");
  } else {
    index = Number(c.args[1], "a row index");
    if (index < 0 || index > 0x7FFFFFFF) Fail("a row index is 0 or more, not " + c.args[1]);
  }
  std::string error;
  POINT clicked = {};
  if (!SelectRow(list, static_cast<int>(index), &error, &clicked)) Fail(error);
  // SelectRow reports the point it clicked; a right click follows at that same point.
  if (button == "right") PostClick(list, clicked, MouseButton::kRight, false);
  variables_["row"] = std::to_string(index);
}

void Driver::Pixel(const Command& c) {
  HWND control = Control(c.args[0]);
  POINT at = {static_cast<LONG>(Number(c.args[1], "X")), static_cast<LONG>(Number(c.args[2], "Y"))};
  // The colour is read from the screen, so it is what is visible there, including any window lying
  // over the control.
  ClientToScreen(control, &at);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  if (colour == CLR_INVALID) Fail("the point " + c.args[1] + "," + c.args[2] + " of " + Describe(control) + " is off the screen");
  char text[8];
  // COLORREF keeps red in its low byte; the text puts red first, so pure red reads "FF0000". Six
  // digits and a null fit the buffer.
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  variables_[c.Option("as", "pixel")] = text;
  Say("pixel " + c.args[0] + " " + c.args[1] + "," + c.args[2] + ": " + text);
}

void Driver::MenuClose(const Command& c) {
  // Fails when no menu appears within the time-out.
  WaitPopupMenu(c);
  // Escape closes one level; a submenu's parent stays open until its own Escape.
  for (int level = 0; level < 16; ++level) {
    // The top menu is closed first; the loop ends as soon as none is left and fails if menus
    // remain after 16 levels.
    HWND window = TopPopupMenu();
    if (!window) return;
    if (!ClosePopupMenu(window, TimeoutOf(c))) Fail("the menu " + Describe(window) + " did not close");
  }
  Fail("the menus did not all close");
}

void Driver::WaitExit(const Command& c) {
  Process& p = ProcessOf(c);
  // The command's time-out in milliseconds for a single wait on the process handle.
  const DWORD ms = static_cast<DWORD>(TimeoutOf(c) * 1000);
  if (WaitForSingleObject(p.handle, ms) != WAIT_OBJECT_0)
    Fail("process " + p.name + " (" + std::to_string(p.id) + ") did not exit within " + SecondsText(TimeoutOf(c)));
  DWORD code = 0;
  GetExitCodeProcess(p.handle, &code);
  // The exit code is stored and printed before code= is checked, so the output shows it even when
  // the check fails.
  variables_[c.Option("as", "exitcode")] = std::to_string(code);
  Say("process " + p.name + " exited with " + std::to_string(code));
  if (c.Has("code") && static_cast<long>(code) != Number(c.Option("code"), "code"))
    Fail("process " + p.name + " exited with " + std::to_string(code) + ", expected " + c.Option("code"));
}

void Driver::Stop(const Command& c) {
  Process& p = ProcessOf(c);
  // A process that has already ended only has its exit code read.
  if (WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT) {
    WindowQuery query;
    query.processId = p.id;
    // Closing politely first: WM_CLOSE to every top-level window of the process, then 5 s or
    // timeout= (not the script's default) before it is ended with exit code 1.
    for (HWND w : FindTopLevel(query)) PostMessageW(w, WM_CLOSE, 0, 0);
    const DWORD ms = static_cast<DWORD>((c.Has("timeout") ? Seconds(c.Option("timeout")) : 5.0) * 1000);
    if (WaitForSingleObject(p.handle, ms) == WAIT_TIMEOUT) {
      TerminateProcess(p.handle, 1);
      WaitForSingleObject(p.handle, 5000);
      Say("process " + p.name + " did not close its windows in time: ended");
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(p.handle, &code);
  variables_["exitcode"] = std::to_string(code);
}

void Driver::Kill(const Command& c) {
  Process& p = ProcessOf(c);
  // Ended at once with exit code 1, given up to 5 s to go; the variable "exitcode" is not set.
  TerminateProcess(p.handle, 1);
  WaitForSingleObject(p.handle, 5000);
}

void Driver::Screenshot(const Command& c) {
  const std::string of = c.Option("of", "screen");
  if (of != "screen" && of != "window") Usage("of= is screen or window");
  std::string size, error;
  // of=window needs a current window; the whole screen is taken otherwise.
  if (!SaveScreenshot(Wide(c.args[0]), of == "window" ? Window() : nullptr, &size, &error)) Fail(error);
  Say("screenshot " + c.args[0] + " " + size);
}

void Driver::Expect(const Command& c) {
  const std::string& a = c.args[0];
  const std::string& op = c.args[1];
  const std::string& b = c.args[2];
  bool ok;
  // Compares text, not numbers: "10" = "10.0" fails.
  if (op == "=") ok = a == b;
  else if (op == "!=") ok = a != b;
  else if (op == "contains") ok = a.find(b) != std::string::npos;
  else if (op == "!contains") ok = a.find(b) == std::string::npos;
  else Usage("expect's operator is =, !=, contains or !contains, not \"" + op + "\"");
  if (!ok) Fail("expected \"" + a + "\" " + op + " \"" + b + "\"");
}

}  // namespace guidriver
