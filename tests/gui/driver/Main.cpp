// qorvix-gui-driver: drives the windows of other programs from a script or from its
// command line, for end-to-end tests, benchmarks and the demo. The language is described
// in tests/gui/README.md.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Driver.h"
#include "Script.h"
#include "Text.h"

namespace {

using guidriver::Driver;
using guidriver::Failure;
using guidriver::Token;
using guidriver::UsageError;

const char kUsage[] =
    "usage: qorvix-gui-driver [--timeout SECONDS] run SCRIPT [NAME=VALUE...]\n"
    "       qorvix-gui-driver [--timeout SECONDS] COMMAND [ARGS...] [; COMMAND [ARGS...]]...\n"
    "A script holds one command a line (UTF-8); see tests/gui/README.md.\n"
    "Exit codes: 0 done, 1 a command failed, 2 a usage or script error.\n";

// Returns the part of the path before its last slash or backslash, as UTF-8, or "." when there is
// none: L"C:\\t\\a.txt" gives "C:\\t".
std::string Folder(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return guidriver::Utf8(slash == std::wstring::npos ? L"." : path.substr(0, slash));
}

// Returns the code it is given, so callers can report and leave in a single return.
int Report(const std::string& where, const std::string& message, int code) {
  std::fprintf(stderr, "qorvix-gui-driver: %s%s\n", where.c_str(), message.c_str());
  return code;
}

// Runs the commands of a script, stopping at the first that fails.
int RunScript(Driver& driver, const std::wstring& file) {
  // The script is read in binary, so its bytes reach Tokenize unchanged; getline below splits only
  // at '\n'.
  std::ifstream in(file.c_str(), std::ios::binary);
  if (!in) return Report("", "cannot open the script " + guidriver::Utf8(file), 2);
  std::stringstream content;
  content << in.rdbuf();
  std::string text = content.str();
  // The signature is dropped so it does not end up in front of the first line's first token.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a UTF-8 signature
  // This is set after main has applied the NAME=VALUE arguments, so a script_dir given there is
  // replaced.
  driver.SetVariable("script_dir", Folder(file));
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // Every message for this line is prefixed by the script path and its 1-based line number, as
    // in "t.txt:3: ".
    const std::string where = guidriver::Utf8(file) + ":" + std::to_string(number) + ": ";
    std::vector<Token> tokens;
    std::string error;
    // A line that cannot be tokenized ends the script with code 2 before any of it runs.
    if (!guidriver::Tokenize(line, &tokens, &error)) return Report(where, error, 2);
    try {
      driver.Run(tokens);
    } catch (const UsageError& e) {
      driver.CleanUpAfterFailure();
      return Report(where, e.message, 2);
    } catch (const Failure& e) {
      driver.CleanUpAfterFailure();
      // The command name is added to the prefix, giving for example "t.txt:3: click: message".
      return Report(where + tokens[0].text + ": ", e.message, 1);
    }
  }
  return 0;
}

// Runs commands given as words, separated by ";" words.
int RunWords(Driver& driver, const std::vector<std::string>& words) {
  std::vector<Token> tokens;
  // The loop goes one step past the end, so the last command runs even with no ";" after it: for
  // "a x ; b", [a x] runs at i=2 and [b] runs at i=4.
  for (size_t i = 0; i <= words.size(); ++i) {
    if (i < words.size() && words[i] != ";") {
      tokens.push_back(guidriver::LiteralToken(words[i]));
      continue;
    }
    // A leading ";" or two ";" in a row give an empty command, which is skipped.
    if (tokens.empty()) continue;
    try {
      driver.Run(tokens);
    } catch (const UsageError& e) {
      driver.CleanUpAfterFailure();
      // Usage errors from the command line are followed by the usage text.
      return Report("", e.message + "\n" + kUsage, 2);
    } catch (const Failure& e) {
      driver.CleanUpAfterFailure();
      return Report(tokens[0].text + ": ", e.message, 1);
    }
    tokens.clear();
  }
  return 0;
}

}  // namespace

int main() {
  // Lines go out as UTF-8 bytes, unchanged.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int argc = 0;
  // argv[0] is this program, so words start at argv[1].
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(guidriver::Utf8(argv[i]));

  Driver driver;
  wchar_t self[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  driver.SetVariable("driver_dir", Folder(self));
  // lf and tab give scripts a way to write a newline and a tab.
  driver.SetVariable("lf", "\n");
  driver.SetVariable("tab", "\t");

  size_t first = 0;
  // --timeout is only recognized as the very first word.
  if (words.size() >= 2 && words[0] == "--timeout") {
    char* end = nullptr;
    const double seconds = std::strtod(words[1].c_str(), &end);
    // Any text left after the number is rejected: "2.5" is accepted, "5s" is not.
    if (*end || seconds < 0) return Report("", "--timeout needs seconds\n" + std::string(kUsage), 2);
    driver.SetDefaultTimeout(seconds);
    first = 2;
  }
  // With no command the usage goes to stderr and the exit code is 2; help prints it to stdout and
  // exits with 0.
  if (first >= words.size() || words[first] == "help" || words[first] == "--help") {
    std::fputs(kUsage, first >= words.size() ? stderr : stdout);
    return first >= words.size() ? 2 : 0;
  }
  if (words[first] == "run") {
    if (first + 1 >= words.size()) return Report("", std::string("run needs a script\n") + kUsage, 2);
    for (size_t i = first + 2; i < words.size(); ++i) {
      const size_t eq = words[i].find('=');
      // The split is at the first '=', so "a=b=c" sets a to "b=c"; an empty name such as "=x" is
      // refused.
      if (eq == std::string::npos || eq == 0)
        return Report("", "script variables are NAME=VALUE, not \"" + words[i] + "\"", 2);
      driver.SetVariable(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
    return RunScript(driver, guidriver::Wide(words[first + 1]));
  }
  // Any word other than run or help begins a command line that is run directly.
  return RunWords(driver, std::vector<std::string>(words.begin() + static_cast<long>(first), words.end()));
}
