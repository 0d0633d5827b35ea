// Freshen.exe under Wine, end to end: started with its arguments in a test installation,
// against the HTTP and FTP servers of with-update-servers, watched through its window,
// its files and its log.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "Crc32.h"
#include "Texts.h"
#include "WideText.h"
#include "WinSystem.h"
#include "WinTestSupport.h"
#include "resource.h"

namespace freshen {
namespace {

using namespace wintest;

// One list line: size, CRC-32 in decimal and name, separated by commas and ended by CRLF, so
// "same" gives "4,<its CRC>,same.txt\r\n".
std::string ListLine(const std::string& name, const std::string& contents) {
  return std::to_string(contents.size()) + "," + std::to_string(codec::Crc32(contents.data(), contents.size())) + "," + name +
         "\r\n";
}

// Publishes a file below the served folder ("/" in the name).
void Serve(const std::string& name, const std::string& contents) {
  // Forward slashes become backslashes, so "app1/data/new.dat" is written as app1\data\new.dat
  // below the served folder.
  std::wstring path = ServedFolder() + L"\\" + win::Wide(name);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  ASSERT_TRUE(WriteBytes(path, contents)) << name;
}

// The path is used as given, so a base address needs its trailing slash, as "app1/" has.
std::string Http(const std::string& path) { return "http://127.0.0.1:" + std::to_string(HttpPort()) + "/" + path; }

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  // Log lines end in CRLF; getline leaves the CR, and it is stripped so the lines compare equal to
  // the texts the updater writes.
  std::istringstream in(ReadBytes(win::LogPath()));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// True only when a whole line equals the text; a line that merely contains it does not count.
bool Logged(const std::string& line) {
  const std::vector<std::string> lines = LogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Passed to MatchWindow through EnumWindows' LPARAM; found stays null when no window matches.
struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  const std::wstring* caption;
  HWND found;
};

// Returning FALSE stops the enumeration at the first visible top-level window of the process whose
// class and full caption match.
BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM lp) {
  WindowSearch* s = reinterpret_cast<WindowSearch*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  wchar_t cls[64] = {}, text[128] = {};
  GetClassNameW(hwnd, cls, 64);
  GetWindowTextW(hwnd, text, 128);
  if (owner == s->pid && lstrcmpW(cls, s->className) == 0 && *s->caption == text && IsWindowVisible(hwnd)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The first window of the process whose class and caption match.
HWND FindProcessWindow(DWORD pid, const wchar_t* className, const std::wstring& caption) {
  WindowSearch search{pid, className, &caption, nullptr};
  EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Texts longer than 511 characters come back cut short.
std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

// The class is compared case-insensitively, and the enumeration stops at the first Static child
// found.
BOOL CALLBACK MatchStatic(HWND child, LPARAM lp) {
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (lstrcmpiW(cls, L"Static") != 0) return TRUE;
  *reinterpret_cast<HWND*>(lp) = child;
  return FALSE;
}

// The status line: the window's only static control.
HWND StatusLine(HWND window) {
  HWND found = nullptr;
  EnumChildWindows(window, &MatchStatic, reinterpret_cast<LPARAM>(&found));
  return found;
}

const std::wstring kCaption = L"麦沃游戏自动更新";

// One run of Freshen.exe in an installation folder of its own.
class FreshenRun {
 public:
  // Each run gets a folder of its own, which becomes the process's working directory when it
  // starts.
  explicit FreshenRun(const std::wstring& tag) : install_(NewFolder(tag)) {}
  // A process still running is ended with exit code 99 before its folder is removed, so a failed
  // test leaves no updater behind holding the folder's files.
  ~FreshenRun() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    RemoveFolder(install_);
  }

  std::wstring Path(const std::wstring& name) const { return install_ + L"\\" + name; }
  void Install(const std::wstring& name, const std::string& contents) { ASSERT_TRUE(WriteBytes(Path(name), contents)); }

  void Start(const std::wstring& arguments) {
    const std::wstring exe = ProgramFolder() + L"\\Freshen.exe";
    // The quoted program path is repeated as the first word, because CreateProcessW passes the
    // command line to the program as given.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, install_.c_str(),
                               &startup, &process_));
  }
  // The program's exit code once it has ended by itself; -1 if it never did.
  int WaitForExit() {
    // A WaitFor that gives up yields -1, which no test accepts as an exit code.
    if (!WaitFor([&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; })) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }
  HWND WaitForWindow(const wchar_t* className, const std::wstring& caption) {
    HWND found = nullptr;
    // The search runs anew each time the condition is checked, so a window created later is still
    // found; null comes back if WaitFor gives up.
    WaitFor([&] { return (found = FindProcessWindow(process_.dwProcessId, className, caption)) != nullptr; });
    return found;
  }

  std::wstring install_;
  PROCESS_INFORMATION process_{};
};

// Normal mode with -h. same.txt already matches, readme.txt differs, and data/new.dat is missing
// together with its folder. The main program is the recorder, whose .started file shows that it
// ran.
TEST(Freshen, UpdatesTheInstallationFromTheGivenAddressAndStartsTheLobby) {
  const std::string recorder = ReadBytes(ProgramFolder() + L"\\freshen_recorder.exe");
  const std::string list = ListLine("same.txt", "same") + ListLine("readme.txt", "new readme") +
                           ListLine("data/new.dat", "new data") + ListLine("qorvix.exe", recorder);
  Serve("app1/filelist.txt", list);
  Serve("app1/same.txt", "same");
  Serve("app1/readme.txt", "new readme");
  Serve("app1/data/new.dat", "new data");
  Serve("app1/qorvix.exe", recorder);
  FreshenRun run(L"app1");
  run.Install(L"same.txt", "same");
  run.Install(L"readme.txt", "old readme");
  // The old local list must give way to the served one, since every outdated file gets placed.
  run.Install(L"filelist.txt", "old list");
  run.Start(L"-h " + win::Wide(Http("app1/")));
  // Exit code 0 with no input from the test means the updater closed its own window after starting
  // the program.
  ASSERT_EQ(run.WaitForExit(), 0) << "the window closes by itself";

  EXPECT_EQ(ReadBytes(run.Path(L"readme.txt")), "new readme");
  EXPECT_EQ(ReadBytes(run.Path(L"data\\new.dat")), "new data");
  EXPECT_EQ(ReadBytes(run.Path(L"qorvix.exe")), recorder);
  EXPECT_EQ(ReadBytes(run.Path(L"filelist.txt")), list);
  // A file that is already up to date is never downloaded into the download folder.
  EXPECT_FALSE(Exists(run.Path(L"download\\same.txt")));
  EXPECT_TRUE(WaitFor([&] { return Exists(run.Path(L"qorvix.exe.started")); })) << "the lobby was started";
  // The exact log also shows that only the three differing files were counted and that no retry or
  // failure line appeared.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "Freshen begin...",
                            "first host is " + Http("app1/"),
                            "Begin get filelist.txt from " + Http("app1/"),
                            "Get filelist.txt from " + Http("app1/"),
                            "Find 3 file need to update.",
                            "--- readme.txt need to update.",
                            "--- data/new.dat need to update.",
                            "--- qorvix.exe need to update.",
                            "Start files download...",
                            "File - readme.txt - ok.",
                            "File - data/new.dat - ok.",
                            "File - qorvix.exe - ok.",
                            "Update success.",
                        }));
}

// The built-in addresses point at the test servers (the default build settings).
bool BuiltInsAreLocal() {
  // Only the value "1" counts; unset or any other value skips the tests that need the built-in
  // addresses.
  const char* local = std::getenv("FRESHEN_BUILTIN_LOCAL");
  return local && std::string(local) == "1";
}

TEST(Freshen, ThreeArgumentsLeaveTheBuiltInAddresses) {
  if (!BuiltInsAreLocal()) GTEST_SKIP() << "the built-in addresses are not on 127.0.0.1";
  // Nothing is served at the built-in addresses' folders: the list fails everywhere and the
  // window stays with its message until its close box is used.
  FreshenRun run(L"args");
  // -h, the address and "extra" make three arguments; as the test's name says, the -h address is
  // then not used.
  run.Start(L"-h " + win::Wide(Http("app2/")) + L" extra");
  HWND window = run.WaitForWindow(L"#32770", kCaption);
  ASSERT_TRUE(window);
  const std::wstring noServer = win::Wide(texts::kNoServer);
  EXPECT_TRUE(WaitFor([&] { return TextOf(StatusLine(window)) == noServer; })) << win::Gbk(TextOf(StatusLine(window)));
  // The close box is what calls Stop, so the log must end with its line.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(run.WaitForExit(), 0);
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 3u);
  // log[1] is written at start, before any fetch, and names the first base address.
  EXPECT_EQ(log[1], std::string("first host is ") + build::kBaseAddresses[0]);
  EXPECT_TRUE(Logged("Get filelist.txt failed on all server."));
  EXPECT_EQ(log.back(), "Freshen end.");
}

// Serves the installers at the first built-in address, the one single mode downloads from.
class Installers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!BuiltInsAreLocal()) GTEST_SKIP() << "the built-in addresses are not on 127.0.0.1";
    dir_ = ProgramFolder() + L"\\freshen-test";
    // Single mode fetches from the first built-in address: the served "update" folder.
    const std::string first = build::kBaseAddresses[0];
    folder_ = first.substr(first.find('/', first.find("//") + 2) + 1);
  }
  void ServeInstaller(const std::wstring& file) {
    const std::string bytes = ReadBytes(dir_ + L"\\" + file);
    // ReadBytes gives "<missing>" for a file it cannot read, so a missing test installer fails
    // here instead of being served as that text.
    ASSERT_NE(bytes, "<missing>");
    Serve(folder_ + "SetupQorvix.exe", bytes);
  }

  std::wstring dir_;
  std::string folder_;
};

// In single mode the unsigned installer is downloaded and refused. The bar stays at 100, where the
// finished notice put it, because the refusal's kPreparing notice does not move it.
TEST_F(Installers, AnUnsignedInstallerIsRefusedAndTheWindowSaysWhy) {
  ServeInstaller(L"SetupUnsigned.exe");
  FreshenRun run(L"unsigned");
  run.Start(L"-i SetupQorvix.exe");
  HWND window = run.WaitForWindow(L"#32770", kCaption);
  ASSERT_TRUE(window);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDOK))) << "button 1 is disabled in single mode";
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
  // The code plays no part in the kNoSignature message, so 0 builds the same text the program
  // shows.
  const std::wstring refused = win::Wide(texts::InstallerRefused(Trust::kNoSignature, 0));
  EXPECT_TRUE(WaitFor([&] { return TextOf(StatusLine(window)) == refused; })) << win::Gbk(TextOf(StatusLine(window)));
  EXPECT_EQ(SendMessageW(GetDlgItem(window, IDC_PROGRESS), PBM_GETPOS, 0, 0), 100);
  // The refused download stays in the download folder byte for byte.
  EXPECT_EQ(ReadBytes(run.Path(L"download\\SetupQorvix.exe")), ReadBytes(dir_ + L"\\SetupUnsigned.exe"));
  EXPECT_FALSE(Exists(run.Path(L"download\\SetupQorvix.exe.started"))) << "nothing runs";
  EXPECT_TRUE(Logged("this is single mode---SetupQorvix.exe."));
  EXPECT_TRUE(Logged(std::string("Download file ") + build::kBaseAddresses[0] + "SetupQorvix.exe success."));

  // The About item of the system menu opens the About box.
  PostMessageW(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  // The About box is found as another dialog of the same process, by its own caption.
  HWND about = run.WaitForWindow(L"#32770", L"关于 Freshen");
  ASSERT_TRUE(about);
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }));
  // It can be minimised and restored. (What it paints and gives for dragging while
  // minimised cannot be asked from another process under Wine, which refuses to pass
  // WM_GETICON and WM_QUERYDRAGICON between processes.)
  SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  // Minimise and restore are sent rather than posted, so the window's state can be checked as soon
  // as each call returns.
  EXPECT_TRUE(IsIconic(window));
  SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(window));

  // Only the close box leads to Stop, so here the log ends with its end line.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_EQ(LogLines().back(), "Freshen end.");
}

// root is kept alive for the whole run, so that the signed installer's check can trust it while
// the updater runs.
TEST_F(Installers, ASignatureThePrefixTrustsRunsTheInstallerAndCloses) {
  if (!Exists(dir_ + L"\\SetupSigned.exe")) GTEST_SKIP() << "no signed test installers (osslsigncode missing)";
  ServeInstaller(L"SetupSigned.exe");
  TrustedRoot root(dir_ + L"\\test-root.cer");
  ASSERT_TRUE(root.Ok());
  FreshenRun run(L"signed");
  run.Start(L"-i SetupQorvix.exe");
  ASSERT_EQ(run.WaitForExit(), 0) << "the window closes by itself";
  EXPECT_TRUE(WaitFor([&] { return Exists(run.Path(L"download\\SetupQorvix.exe.started")); }));
  const std::vector<std::string> log = LogLines();
  // There are no list lines, because single mode goes straight to the download. There is no end
  // line either, since the window closed by itself and not through its close box.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Freshen begin...",
                     std::string("first host is ") + build::kBaseAddresses[0],
                     "this is single mode---SetupQorvix.exe.",
                     "Start files download...",
                     std::string("Download file ") + build::kBaseAddresses[0] + "SetupQorvix.exe success.",
                     "Update success.",
                 }));
}

// No TrustedRoot is set up here, so the self-signed installer's root is not trusted.
TEST_F(Installers, ASignatureFromAnUntrustedRootIsRefused) {
  if (!Exists(dir_ + L"\\SetupSigned.exe")) GTEST_SKIP() << "no signed test installers (osslsigncode missing)";
  ServeInstaller(L"SetupSelfSigned.exe");
  FreshenRun run(L"selfsigned");
  run.Start(L"-i SetupQorvix.exe");
  HWND window = run.WaitForWindow(L"#32770", kCaption);
  ASSERT_TRUE(window);
  const std::wstring refused = win::Wide(texts::InstallerRefused(Trust::kUntrustedRoot, 0));
  EXPECT_TRUE(WaitFor([&] { return TextOf(StatusLine(window)) == refused; })) << win::Gbk(TextOf(StatusLine(window)));
  EXPECT_FALSE(Exists(run.Path(L"download\\SetupQorvix.exe.started")));
  // Button 2 closes the window without Stop, so the log does not end with the end line.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);  // button 2
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_NE(LogLines().back(), "Freshen end.") << "only the close box stops the engine";
}

TEST(Freshen, AFileHeldByTheLobbyIsAskedAboutUntilItIsFree) {
  Serve("app6/filelist.txt", ListLine("held.dll", "new dll"));
  Serve("app6/held.dll", "new dll");
  FreshenRun run(L"held");
  run.Install(L"held.dll", "old dll");
  // Opening the file with read sharing only keeps the updater from replacing it until this handle
  // is closed.
  HANDLE held = CreateFileW(run.Path(L"held.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  run.Start(L"-h " + win::Wide(Http("app6/")));

  const std::wstring caption = win::Wide(texts::kErrorCaption);
  const std::wstring question = win::Wide(texts::kCloseLobby);
  // In the first round the retry fails again. The second retry comes after the handle is closed
  // and succeeds, so the copy failure is logged exactly twice.
  for (int round = 0; round < 2; ++round) {
    HWND box = run.WaitForWindow(L"#32770", caption);
    ASSERT_TRUE(box) << "round " << round;
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), question);
    if (round == 1) CloseHandle(held);  // the lobby lets go
    PostMessageW(box, WM_COMMAND, IDRETRY, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  }
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_EQ(ReadBytes(run.Path(L"held.dll")), "new dll");
  const std::vector<std::string> log = LogLines();
  // rfind at position 0 tests that a line starts with the prefix; the error code and text after it
  // vary.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("File - held.dll - copy failed(", 0) == 0; }),
            2);
  EXPECT_TRUE(Logged("File - held.dll - ok."));
}

}  // namespace
}  // namespace freshen
