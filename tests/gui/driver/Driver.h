// The interpreter of the driver's command language (tests/gui/README.md): it keeps the
// state that commands share (variables, the current window, the started processes, the
// default timeout) and runs one command at a time.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "Script.h"

namespace guidriver {

// A command that could not be done (a wait that timed out, a control that is missing, an
// expectation that failed): the script stops with exit code 1.
struct Failure {
  std::string message;
};
// A command written wrongly (unknown name, wrong arguments): exit code 2.
struct UsageError {
  std::string message;
};

class Driver final : public VariableLookup {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void SetVariable(const std::string& name, const std::string& value) { variables_[name] = value; }
  void SetDefaultTimeout(double seconds) { timeoutSeconds_ = seconds; }

  // Runs the tokens of one command. Throws Failure or UsageError.
  void Run(const std::vector<Token>& tokens);
  // After a failure: saves the failure screenshot if one was asked for, and ends the
  // processes this driver started that still run (so that a failed test leaves nothing).
  void CleanUpAfterFailure();

  bool Find(const std::string& name, std::string* value) const override;

 private:
  struct Process {
    std::string name;
    HANDLE handle = nullptr;
    DWORD id = 0;
  };
  using Handler = void (Driver::*)(const Command&);
  struct CommandInfo {
    const char* name;
    size_t minArgs, maxArgs;
    std::vector<std::string> options;
    Handler handler;
  };
  static const std::vector<CommandInfo>& Commands();

  // Commands.
  void Set(const Command& c);
  void Timeout(const Command& c);
  void FailShot(const Command& c);
  void Print(const Command& c);
  void Sleep(const Command& c);
  void Start(const Command& c);
  void Mark(const Command& c);
  void Elapsed(const Command& c);
  void WaitWindow(const Command& c);
  void Use(const Command& c);
  void WaitGone(const Command& c);
  void NoWindow(const Command& c);
  void Close(const Command& c);
  void SetText(const Command& c);
  void GetText(const Command& c);
  void WaitEnabled(const Command& c);
  void State(const Command& c);
  void WaitText(const Command& c);
  void Click(const Command& c);
  void MenuCommand(const Command& c);
  void Select(const Command& c);
  void Key(const Command& c);
  void Type(const Command& c);
  void WaitMsgBox(const Command& c);
  void Press(const Command& c);
  void Tree(const Command& c);
  void WaitTreeItem(const Command& c);
  void TreeDoubleClick(const Command& c);
  void ClickAt(const Command& c);
  void ClickText(const Command& c);
  void List(const Command& c);
  void ListCount(const Command& c);
  void ListSelect(const Command& c);
  void ListSort(const Command& c);
  void Pixel(const Command& c);
  void MenuClose(const Command& c);
  void WaitExit(const Command& c);
  void Stop(const Command& c);
  void Kill(const Command& c);
  void Screenshot(const Command& c);
  void Expect(const Command& c);

  // Shared parts.
  double TimeoutOf(const Command& c) const;
  HWND Window() const;
  HWND Control(const std::string& id) const;
  // The control of option id=, else the first descendant of that window class.
  HWND ControlOfClass(const Command& c, const wchar_t* className, const std::string& what) const;
  HWND WaitPopupMenu(const Command& c) const;
  Process& ProcessOf(const Command& c);
  DWORD ProcessFilter(const Command& c);
  void Say(const std::string& line) const;

  std::map<std::string, std::string> variables_;
  double timeoutSeconds_ = 20;
  std::wstring failShot_;
  std::vector<Process> processes_;  // handles owned; the last one is "started"
  HWND window_ = nullptr;
  std::map<std::string, HWND> namedWindows_;
  HWND messageBox_ = nullptr;
  LARGE_INTEGER mark_ = {};
};

}  // namespace guidriver
