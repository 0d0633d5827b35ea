// The update engine with real libcurl transfers against HTTP and FTP servers on
// 127.0.0.1 (serve.py: Python's http.server and pyftpdlib), real files in a temporary
// installation, and recording fakes for the window and the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Crc32.h"
#include "CurlTransfer.h"
#include "PosixFiles.h"
#include "ServerProcess.h"
#include "Texts.h"
#include "Updater.h"

namespace freshen {
namespace {

using testing::PosixFiles;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// The folder the servers publish, and the servers, shared by the tests of this program.
std::string g_root;
// Set only in the environment's SetUp, so Http and Ftp, which read its ports, can be called only
// inside tests.
std::unique_ptr<testing::ServerProcess> g_servers;

// One server process, serving one temporary folder, is started before the first test and shared by
// all of them. TearDown stops the servers before deleting the folder they serve.
class ServersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = testing::MakeTempFolder("served");
    g_servers = std::make_unique<testing::ServerProcess>(FRESHEN_PYTHON, FRESHEN_SERVE_SCRIPT, g_root);
    // A failed assertion here returns from SetUp and records the failure. Without the servers,
    // every transfer in the tests would fail.
    ASSERT_TRUE(g_servers->Ok()) << "serve.py did not start";
  }
  void TearDown() override {
    g_servers.reset();
    std::filesystem::remove_all(g_root);
  }
};
// The environment is registered during static initialisation; googletest owns it from then on and
// runs its SetUp before any test.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

// Every base address passed to the engine ends in "/", so the engine can append a file name to it
// directly.
std::string Http(const std::string& path) { return "http://127.0.0.1:" + std::to_string(g_servers->HttpPort()) + "/" + path; }
std::string Ftp(const std::string& path) { return "ftp://127.0.0.1:" + std::to_string(g_servers->FtpPort()) + "/" + path; }

// Publishes a file below the served folder.
void Serve(const std::string& path, const std::string& contents) { ASSERT_TRUE(WriteWholeFile(g_root + "/" + path, contents)); }

// Builds one list line in the format the updater reads: the byte count, the CRC-32 in decimal, the
// name and CR LF. For example, ListLine("a", "a") gives "1,3904355907,a\r\n", which is 0xE8B7BE43
// in decimal.
std::string ListLine(const std::string& name, const std::string& contents) {
  return std::to_string(contents.size()) + "," + std::to_string(codec::Crc32(contents.data(), contents.size())) + "," + name +
         "\r\n";
}

// A file that writes into a string.
class StringFile : public IWriteFile {
 public:
  // The file does not own the string or the mutex. FakeSystem passes in its own, so LogLines can
  // read the log under the same lock the writer takes.
  StringFile(std::string* text, std::mutex* mutex) : text_(text), mutex_(mutex) {}
  bool Write(const void* data, size_t size) override {
    std::lock_guard<std::mutex> lock(*mutex_);
    text_->append(static_cast<const char*>(data), size);
    return true;
  }
  // Truncate empties the text, so anything written after it starts from nothing. Write never
  // fails.
  bool Truncate() override {
    std::lock_guard<std::mutex> lock(*mutex_);
    text_->clear();
    return true;
  }
  void Flush() override {}

 private:
  std::string* text_;
  std::mutex* mutex_;
};

// The view records every notice and every question as "caption: text". Answers are taken from the
// front of the queue; once the queue is empty, each question is answered with "do not retry".
// onAnswer runs after each answer that was taken from the queue.
class RecordingView : public IUpdaterView {
 public:
  void Notice(const StatusNotice& notice) override { notices.push_back(notice); }
  bool AskRetry(const std::string& text, const std::string& caption) override {
    questions.push_back(caption + ": " + text);
    if (answers.empty()) return false;
    const bool retry = answers.front();
    answers.pop_front();
    if (onAnswer) onAnswer();
    return retry;
  }
  void Close() override { ++closes; }

  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const StatusNotice& n : notices) t.push_back(n.text);
    return t;
  }

  std::vector<StatusNotice> notices;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::function<void()> onAnswer;
  int closes = 0;
};

// Every OpenLog call returns a new writer into the same string, so later opens add to the log
// rather than replace it. StartProgram only records the path and reports success.
class FakeSystem : public ISystem {
 public:
  std::unique_ptr<IWriteFile> OpenLog() override { return std::make_unique<StringFile>(&log, &logMutex); }
  bool StartProgram(const std::string& path, uint32_t*) override {
    programs.push_back(path);
    return true;
  }
  InstallerStart StartVerifiedInstaller(const std::string& path) override {
    installers.push_back(path);
    InstallerStart s;
    s.trust = trust;
    // Only kTrusted starts the installer, with code 0. Every other trust value gets the same code,
    // 0x800B0100, whichever kind it is.
    s.code = trust == Trust::kTrusted ? 0 : 0x800B0100u;
    s.started = trust == Trust::kTrusted;
    return s;
  }

  // Each log line must end in CR LF. A line without the CR is reported as a failure but still
  // returned, with the CR removed from those that have it. A last piece with no line feed is
  // returned too.
  std::vector<std::string> LogLines() {
    std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
      EXPECT_FALSE(line.empty() || line.back() != '\r') << "line without its CR LF: " << line;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  std::mutex logMutex;
  std::string log;
  std::vector<std::string> programs;
  std::vector<std::string> installers;
  Trust trust = Trust::kTrusted;
};

// Fails Replace for one name a given number of times, as a file held by a running lobby does.
class StubbornFiles : public PosixFiles {
 public:
  using PosixFiles::PosixFiles;
  bool Replace(const std::string& source, const std::string& destination, FileError* error) override {
    // The size check keeps compare inside the destination string. Only destinations ending in the
    // stubborn suffix fail, and each failure uses up one from the count.
    if (failures > 0 && destination.size() >= stubborn.size() &&
        destination.compare(destination.size() - stubborn.size(), stubborn.size(), stubborn) == 0) {
      --failures;
      *error = FileError{32, "in use"};
      return false;
    }
    return PosixFiles::Replace(source, destination, error);
  }
  std::string stubborn;
  int failures = 0;
};

// One run of the engine over a fresh installation.
class EngineRun {
 public:
  // install_ is declared before files, so the folder exists when the file layer is built on it.
  // The destructor removes the whole installation.
  EngineRun() : install_(testing::MakeTempFolder("install")), files(install_) {}
  ~EngineRun() { std::filesystem::remove_all(install_); }

  std::string Installed(const std::string& name) const { return install_ + "/" + name; }
  void Install(const std::string& name, const std::string& contents) { ASSERT_TRUE(WriteWholeFile(Installed(name), contents)); }
  std::string Read(const std::string& name) const {
    std::string s;
    // Returning a marker rather than an empty string lets tests tell an absent file from an empty
    // one.
    return ReadWholeFile(Installed(name), &s) ? s : "<missing>";
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(Installed(name)); }

  // Runs the worker to its end.
  void Go(UpdaterSettings settings) {
    // Every transfer handle the updater asks for is counted and is a real libcurl transfer.
    Updater updater(view, files, system, [this]() -> std::unique_ptr<ITransfer> {
      ++transfersMade;
      return CurlTransfer::Create();
    });
    // Configure must come before Start. Start returning false would end this run at the assertion.
    updater.Configure(std::move(settings));
    ASSERT_TRUE(updater.Start());
    updater.Join();
    // The counts and the mode are read after the worker has ended and before Stop.
    total = updater.Total();
    done = updater.Done();
    installerMode = updater.InstallerMode();
    updater.Stop();
  }

  std::string install_;
  StubbornFiles files;
  RecordingView view;
  FakeSystem system;
  int transfersMade = 0;
  int total = -1, done = -1;
  bool installerMode = false;
};

UpdaterSettings Normal(std::vector<std::string> bases, std::string installer = "") {
  UpdaterSettings s;
  s.baseAddresses = std::move(bases);
  // When no installer is given, it points at a path that is never served, so an unexpected
  // installer download fails visibly.
  s.installerAddress = installer.empty() ? Http("nowhere/setupqorvix.exe") : installer;
  return s;
}

std::string Phase(int total, int done) { return texts::DownloadPhase(total, done); }

TEST(Engine, DownloadsMismatchingAndMissingFilesAndStartsTheLobby) {
  const std::string list = ListLine("same.txt", "same") + ListLine("changed.txt", "new contents") +
                           ListLine("sub/dir/added.dll", "added") + ListLine("qorvix.exe", "lobby");
  Serve("c1/filelist.txt", list);
  Serve("c1/same.txt", "same");
  Serve("c1/changed.txt", "new contents");
  Serve("c1/sub/dir/added.dll", "added");
  Serve("c1/qorvix.exe", "lobby");
  EngineRun run;
  run.Install("same.txt", "same");
  run.Install("changed.txt", "old");
  run.Install("qorvix.exe", "lobby");
  run.Install("filelist.txt", "old list");
  // same.txt and the program file match the list, so only changed.txt and the new file under
  // sub/dir are counted, which makes the total 2.
  run.Go(Normal({Http("c1/")}));

  EXPECT_EQ(run.Read("changed.txt"), "new contents");
  EXPECT_EQ(run.Read("sub/dir/added.dll"), "added");
  // The list is replaced only after every outdated file has been put in place.
  EXPECT_EQ(run.Read("filelist.txt"), list);
  EXPECT_FALSE(run.Has("download/same.txt")) << "a matching file is not downloaded";
  EXPECT_FALSE(run.Has("changed.txt.freshen-new"));
  EXPECT_EQ(run.total, 2);
  EXPECT_EQ(run.done, 2);
  // After a successful run the lobby program is started from the installation folder, and the
  // window is closed once.
  EXPECT_EQ(run.system.programs, (std::vector<std::string>{run.Installed("qorvix.exe")}));
  EXPECT_EQ(run.view.closes, 1);
  EXPECT_TRUE(run.system.installers.empty());
  // The notices are: fetching the list, analysing, one download phase before any file and one
  // after each, then finished.
  EXPECT_EQ(run.view.Texts(), (std::vector<std::string>{texts::kFetchingList, texts::kAnalysing, Phase(2, 0),
                                                         Phase(2, 1), Phase(2, 2), texts::kFinished}));
  std::vector<int> stages;
  for (const StatusNotice& n : run.view.notices) stages.push_back(n.stage);
  // Stage 0 while preparing, 1 during the downloads, 2 at the end.
  EXPECT_EQ(stages, (std::vector<int>{0, 0, 1, 1, 1, 2}));
  EXPECT_EQ(run.view.notices[3].total, 2);
  EXPECT_EQ(run.view.notices[3].done, 1);
  EXPECT_EQ(run.system.LogLines(), (std::vector<std::string>{
                                       "Freshen begin...",
                                       "first host is " + Http("c1/"),
                                       "Begin get filelist.txt from " + Http("c1/"),
                                       "Get filelist.txt from " + Http("c1/"),
                                       "Find 2 file need to update.",
                                       "--- changed.txt need to update.",
                                       "--- sub/dir/added.dll need to update.",
                                       "Start files download...",
                                       "File - changed.txt - ok.",
                                       "File - sub/dir/added.dll - ok.",
                                       "Update success.",
                                       "Freshen end.",
                                   }));
}

TEST(Engine, ListFromTheSecondAddressAFileTriedOnTheThirdThenTheFirst) {
  // The first address has no list; the FTP address has the list but not file one; the
  // third address lacks it too; the first has it. File two starts where file one worked.
  const std::string list = ListLine("one.bin", "first file") + ListLine("two.bin", "second file");
  Serve("c2/a/one.bin", "first file");
  Serve("c2/a/two.bin", "second file");
  Serve("c2/b/filelist.txt", list);
  Serve("c2/b/two.bin", "second file");
  Serve("c2/c/two.bin", "second file");
  const std::vector<std::string> bases = {Http("c2/a/"), Ftp("c2/b/"), Http("c2/c/")};
  EngineRun run;
  // The list came from the FTP address. File one is tried from there, then from the third address,
  // then from the first. File two starts at the first address because file one succeeded there.
  run.Go(Normal(bases));

  EXPECT_EQ(run.Read("one.bin"), "first file");
  EXPECT_EQ(run.Read("two.bin"), "second file");
  const std::vector<std::string> log = run.system.LogLines();
  const std::vector<std::string> expected = {
      "Freshen begin...",
      "first host is " + bases[0],
      "Begin get filelist.txt from " + bases[0],
      "Get filelist.txt failed 22 url - " + bases[0] + "filelist.txt",  // HTTP 404
      "Begin get filelist.txt from " + bases[1],
      "Get filelist.txt from " + bases[1],
      "Find 2 file need to update.",
      "--- one.bin need to update.",
      "--- two.bin need to update.",
      "Start files download...",
      "Download file " + bases[1] + "one.bin failed and libcurl return 78",  // FTP: no such file
      "Download file " + bases[2] + "one.bin failed and libcurl return 22",
      "File - one.bin - ok.",
      "File - two.bin - ok.",  // straight from the first address
      "Update success.",
      "Freshen end.",
  };
  EXPECT_EQ(log, expected);
}

TEST(Engine, AnErrorStatusIsAFailedDownloadAndNothingOfItIsKept) {
  Serve("c3/filelist.txt", ListLine("gone.txt", "wanted"));
  EngineRun run;
  run.Install("gone.txt", "old");
  run.Install("filelist.txt", "old list");
  // The server has no gone.txt, so the request ends in an error status.
  run.Go(Normal({Http("c3/")}));

  EXPECT_EQ(run.Read("gone.txt"), "old");
  EXPECT_FALSE(run.Has("download/gone.txt")) << "the error page must not be left as the file";
  // Because an outdated file is still left, the new list is not taken, and the next run will
  // compare against the old one.
  EXPECT_EQ(run.Read("filelist.txt"), "old list") << "an outdated file keeps the old list";
  EXPECT_EQ(run.done, 0);
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Download file " + Http("c3/") + "gone.txt failed and libcurl return 22"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Download file gone.txt failed on all server."), log.end());
  // The procedure still ends as a success and starts the lobby.
  EXPECT_EQ(run.view.Texts().back(), texts::kFinished);
  EXPECT_EQ(run.system.programs.size(), 1u);
  EXPECT_EQ(run.view.closes, 1);
}

TEST(Engine, ACrcMismatchMovesOnAndTheRetryStartsFromAnEmptyFile) {
  // The first address serves a longer wrong file; the second the right one. The result
  // must be the right file alone, not the right one after the wrong one.
  const std::string good = "the right contents";
  Serve("c4/a/filelist.txt", ListLine("f.dat", good) + ListLine("bad.dat", "never served right"));
  Serve("c4/a/f.dat", "the wrong contents, and longer than the right ones");
  Serve("c4/b/f.dat", good);
  Serve("c4/a/bad.dat", "wrong");
  Serve("c4/b/bad.dat", "also wrong");
  EngineRun run;
  run.Install("bad.dat", "installed");
  run.Install("filelist.txt", "old list");
  // bad.dat is wrong on both addresses. It is counted in the total but never in done.
  run.Go(Normal({Http("c4/a/"), Http("c4/b/")}));

  EXPECT_EQ(run.Read("f.dat"), good);
  EXPECT_EQ(run.Read("bad.dat"), "installed") << "a file that never matches its CRC is not put in place";
  EXPECT_FALSE(run.Has("download/bad.dat"));
  EXPECT_EQ(run.Read("filelist.txt"), "old list");
  const std::string wrong = "the wrong contents, and longer than the right ones";
  // The CRC failure line gives the received file's CRC first and the listed CRC second, both in
  // decimal.
  const std::string crcLine = "Download file " + Http("c4/a/") + "f.dat failed because its CRC-32 is " +
                              std::to_string(codec::Crc32(wrong.data(), wrong.size())) + " not " +
                              std::to_string(codec::Crc32(good.data(), good.size())) + ".";
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), crcLine), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Download file bad.dat failed on all server."), log.end());
  EXPECT_EQ(run.done, 1);
  EXPECT_EQ(run.total, 2);
}

TEST(Engine, AnInstallerOnlyNameDownloadsOnlyTheInstaller) {
  const std::string list = ListLine("other.txt", "other") + ListLine("libcurl.dll", "new curl");
  Serve("c5/filelist.txt", list);
  Serve("c5/other.txt", "other");
  Serve("c5/libcurl.dll", "new curl");
  const std::string installer(300000, 'I');
  Serve("c5/setup/setupqorvix.exe", installer);
  EngineRun run;
  run.Install("libcurl.dll", "old curl");
  run.Install("filelist.txt", "old list");
  // libcurl.dll is outdated and its name is reserved for the installer, so the run switches to
  // installer mode and downloads nothing else.
  run.Go(Normal({Http("c5/")}, Http("c5/setup/setupqorvix.exe")));

  EXPECT_TRUE(run.installerMode);
  EXPECT_EQ(run.Read("download/setupqorvix.exe"), installer);
  EXPECT_FALSE(run.Has("other.txt"));
  EXPECT_FALSE(run.Has("download/other.txt"));
  // In installer mode no listed file is replaced, the old list stays, and the lobby program is not
  // started.
  EXPECT_EQ(run.Read("libcurl.dll"), "old curl");
  EXPECT_EQ(run.Read("filelist.txt"), "old list");
  EXPECT_EQ(run.system.installers, (std::vector<std::string>{run.Installed("download/setupqorvix.exe")}));
  EXPECT_TRUE(run.system.programs.empty());
  EXPECT_EQ(run.view.closes, 1);
  const std::vector<std::string> log = run.system.LogLines();
  // The first four lines (begin, first host, the list request and its success) are the same as in
  // the first test and are skipped.
  const std::vector<std::string> tail(log.begin() + 4, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Find 2 file need to update.",
                      "--- other.txt need to update.",
                      "--- libcurl.dll need to update.",
                      "Must download completed installer.",
                      "Start files download...",
                      "Download file " + Http("c5/setup/setupqorvix.exe") + " success.",
                      "Update success.",
                      "Freshen end.",
                  }));
}

TEST(Engine, AnUntrustedInstallerIsNotRunAndTheWindowSaysWhy) {
  Serve("c6/filelist.txt", ListLine("Freshen.exe", "new updater"));
  Serve("c6/setup/setupqorvix.exe", "unsigned installer");
  EngineRun run;
  run.system.trust = Trust::kNoSignature;
  // Freshen.exe is reserved for the installer too, so this run downloads the installer. The fake
  // reports it unsigned.
  run.Go(Normal({Http("c6/")}, Http("c6/setup/setupqorvix.exe")));

  EXPECT_EQ(run.system.installers.size(), 1u);
  // The installer is handed to the verified start, which refuses it. The window is not closed, and
  // its last notice is the refusal, at the preparing stage.
  EXPECT_EQ(run.view.closes, 0) << "the window stays open with the reason";
  EXPECT_EQ(run.view.notices.back().text, texts::InstallerRefused(Trust::kNoSignature, 0x800B0100u));
  EXPECT_EQ(run.view.notices.back().stage, kPreparing);
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Installer " + run.Installed("download/setupqorvix.exe") +
                          " refused, its signature check returned 0x800B0100."),
            log.end());
}

TEST(Engine, AnEmptyUpdateListStillReplacesTheListAndStartsTheLobby) {
  const std::string list = ListLine("a.txt", "a") + ListLine("b/c.txt", "c");
  Serve("c7/filelist.txt", list);
  EngineRun run;
  run.Install("a.txt", "a");
  run.Install("b/c.txt", "c");
  run.Install("filelist.txt", "old list");
  // Both listed files match, so the update list is empty and no download phase is shown between
  // analysing and finished.
  run.Go(Normal({Http("c7/")}));

  EXPECT_EQ(run.Read("filelist.txt"), list);
  EXPECT_EQ(run.view.Texts(), (std::vector<std::string>{texts::kFetchingList, texts::kAnalysing, texts::kFinished}));
  EXPECT_EQ(run.system.programs.size(), 1u);
  EXPECT_EQ(run.view.closes, 1);
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Find 0 file need to update."), log.end());
}

TEST(Engine, SingleModeFetchesOnlyTheNamedInstallerFromTheAddressesInTurn) {
  const std::string installer(200000, 'S');
  Serve("c8/a/filelist.txt", ListLine("x.txt", "x"));
  Serve("c8/b/SetupQorvix.exe", installer);
  EngineRun run;
  run.Install("filelist.txt", "old list");
  // In single mode the installer address is a bare name. It is looked for under each base address
  // in turn, starting at the first, and no list is fetched.
  UpdaterSettings s = Normal({Http("c8/a/"), Ftp("c8/b/")});
  s.singleMode = true;
  s.installerAddress = "SetupQorvix.exe";
  run.Go(s);

  EXPECT_EQ(run.Read("download/SetupQorvix.exe"), installer);
  EXPECT_FALSE(run.Has("download/filelist.txt")) << "single mode fetches no list";
  EXPECT_EQ(run.Read("filelist.txt"), "old list");
  EXPECT_EQ(run.system.installers, (std::vector<std::string>{run.Installed("download/SetupQorvix.exe")}));
  EXPECT_EQ(run.view.closes, 1);
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Freshen begin...",
                     "first host is " + Http("c8/a/"),
                     "this is single mode---SetupQorvix.exe.",
                     "Start files download...",
                     "Download file " + Http("c8/a/") + "SetupQorvix.exe failed and libcurl return 22",
                     "Download file " + Ftp("c8/b/") + "SetupQorvix.exe success.",
                     "Update success.",
                     "Freshen end.",
                 }));
  ASSERT_GE(run.view.notices.size(), 3u);
  // With one file the first notice is the download phase for 1 of 1, already at the downloading
  // stage. The notices that follow carry percentages.
  EXPECT_EQ(run.view.notices[0].text, Phase(1, 0));
  EXPECT_EQ(run.view.notices[0].stage, kDownloading);
  EXPECT_TRUE(run.view.notices[1].percentGiven);
  EXPECT_EQ(run.view.notices.back().text, texts::kFinished);
}

TEST(Engine, HostileNamesAreRefusedAndNothingLeavesTheInstallation) {
  // Each hostile name would reach a served file if it were followed.
  Serve("c9/outside.txt", "escaped");
  Serve("c9/srv/inside.txt", "inside");
  // inside.txt is the only acceptable name, so it alone is counted as an update. Each hostile name
  // is logged as refused and never fetched.
  Serve("c9/srv/filelist.txt", ListLine("../outside.txt", "escaped") + ListLine("sub/../../outside.txt", "escaped") +
                                   ListLine("inside.txt", "inside") + ListLine("/tmp/freshen-abs.txt", "escaped") +
                                   ListLine("..\\outside.txt", "escaped"));
  EngineRun run;
  run.Install("filelist.txt", "old list");
  run.Go(Normal({Http("c9/srv/")}));

  EXPECT_EQ(run.Read("inside.txt"), "inside");
  // A name that escaped would land next to the installation folder, in its parent, or at the
  // absolute path under /tmp.
  const std::filesystem::path parent = std::filesystem::path(run.install_).parent_path();
  EXPECT_FALSE(std::filesystem::exists(parent / "outside.txt"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/freshen-abs.txt"));
  EXPECT_EQ(run.Read("filelist.txt"), "old list") << "refused names leave the installation short of the list";
  const std::vector<std::string> log = run.system.LogLines();
  for (const char* name : {"../outside.txt", "sub/../../outside.txt", "/tmp/freshen-abs.txt", "..\\outside.txt"}) {
    EXPECT_NE(std::find(log.begin(), log.end(),
                        std::string("File - ") + name + " - refused, the name leaves the program directory."),
              log.end())
        << name;
  }
  EXPECT_NE(std::find(log.begin(), log.end(), "Find 1 file need to update."), log.end());
}

TEST(Engine, AHostileInstallerNameIsRefusedInSingleMode) {
  Serve("c10/outside.exe", "escaped");
  EngineRun run;
  UpdaterSettings s = Normal({Http("c10/srv/")});
  s.singleMode = true;
  // A backslash name fails the same check in single mode. Nothing is downloaded, so nothing is
  // started.
  s.installerAddress = "..\\outside.exe";
  run.Go(s);
  EXPECT_TRUE(run.system.installers.empty());
  EXPECT_EQ(run.view.closes, 1);  // nothing downloaded: nothing starts, the window closes
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "File - ..\\outside.exe - refused, the name leaves the program directory."),
            log.end());
}

TEST(Engine, ProgressIsReportedOnlyWhenItChanges) {
  std::string big(3 * 1024 * 1024, '\0');
  // Each byte is derived from its index, so the 3 MiB content is not uniform. The size makes
  // libcurl report progress many times during one transfer.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + (i >> 9));
  Serve("c11/filelist.txt", ListLine("big.bin", big));
  Serve("c11/big.bin", big);
  EngineRun run;
  run.Go(Normal({Http("c11/")}));

  EXPECT_EQ(run.Read("big.bin"), big);
  std::vector<int> percents;
  for (const StatusNotice& n : run.view.notices) {
    if (!n.percentGiven) continue;
    EXPECT_EQ(n.text, texts::Downloading(n.percent));
    EXPECT_EQ(n.stage, kDownloading);
    percents.push_back(n.percent);
  }
  ASSERT_GE(percents.size(), 2u);
  // Each reported percentage must be larger than the one before it, because unchanged values are
  // held back.
  for (size_t i = 1; i < percents.size(); ++i) {
    EXPECT_NE(percents[i], percents[i - 1]) << "repeated at " << i;
    EXPECT_GT(percents[i], percents[i - 1]) << "went back at " << i;
  }
  EXPECT_EQ(percents.back(), 100);
}

TEST(Engine, NamesWithSpacesAndSignsReachTheServerAsTheyAre) {
  // libcurl refuses a space in an address, and "#" or "%" would name another file.
  const std::vector<std::string> names = {"a b.txt", "x#1.txt", "100%.txt", "dir with space/f+g.txt"};
  std::string list;
  for (const std::string& n : names) {
    list += ListLine(n, "contents of " + n);
    Serve("c19/" + n, "contents of " + n);
  }
  Serve("c19/filelist.txt", list);
  // The same names are fetched once over HTTP and once over FTP, each time into a fresh
  // installation.
  for (const std::vector<std::string>& bases : {std::vector<std::string>{Http("c19/")}, {Ftp("c19/")}}) {
    EngineRun run;
    run.Go(Normal(bases));
    for (const std::string& n : names) EXPECT_EQ(run.Read(n), "contents of " + n) << bases[0] << n;
    EXPECT_EQ(run.done, 4) << bases[0];
  }
}

TEST(Engine, NoProgressWithSeveralFiles) {
  Serve("c12/filelist.txt", ListLine("a", "a") + ListLine("b", "b"));
  Serve("c12/a", "a");
  Serve("c12/b", "b");
  EngineRun run;
  run.Go(Normal({Http("c12/")}));
  // With two files no notice carries a percentage; only one-file runs do, as the test before
  // shows.
  for (const StatusNotice& n : run.view.notices) EXPECT_FALSE(n.percentGiven) << n.text;
  EXPECT_EQ(run.done, 2);
}

TEST(Engine, ACopyThatFailsIsAskedAboutAndRetried) {
  Serve("c13/filelist.txt", ListLine("held.dll", "new") + ListLine("free.dll", "free"));
  Serve("c13/held.dll", "new");
  Serve("c13/free.dll", "free");
  struct Case {
    int failures;
    std::deque<bool> answers;
    std::string result;
    int done;
    size_t questions;
  } cases[] = {
      {2, {true, true}, "new", 2, 2},  // retried until the lobby let go
      {2, {true, false}, "old", 1, 2}, // cancelled: given up, not counted
      {1, {false}, "old", 1, 1},
  };
  for (const Case& c : cases) {
    EngineRun run;
    run.Install("held.dll", "old");
    run.Install("filelist.txt", "old list");
    // The leading "/" keeps a name that merely ends in held.dll from matching.
    run.files.stubborn = "/held.dll";
    run.files.failures = c.failures;
    run.view.answers = c.answers;
    run.Go(Normal({Http("c13/")}));
    EXPECT_EQ(run.Read("held.dll"), c.result);
    EXPECT_EQ(run.Read("free.dll"), "free");
    EXPECT_EQ(run.done, c.done);
    ASSERT_EQ(run.view.questions.size(), c.questions);
    EXPECT_EQ(run.view.questions[0], std::string(texts::kErrorCaption) + ": " + texts::kCloseLobby);
    // The new list is taken only when both files were put in place.
    EXPECT_EQ(run.Read("filelist.txt"), c.done == 2 ? ListLine("held.dll", "new") + ListLine("free.dll", "free")
                                                    : "old list");
    const std::vector<std::string> log = run.system.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "File - held.dll - copy failed(32) because in use."), log.end());
    // The notice after a given-up copy still comes, with the count unchanged.
    EXPECT_EQ(run.view.Texts()[3], Phase(2, c.done == 2 ? 1 : 0));
  }
}

TEST(Engine, NoAddressDeliversTheList) {
  EngineRun run;
  run.Install("filelist.txt", "old list");
  const std::vector<std::string> bases = {Http("c14/none/"), Ftp("c14/none/")};
  run.Go(Normal(bases));
  // When no address delivers the list, the window stays open with the no-server text, and nothing
  // is started or replaced.
  EXPECT_EQ(run.view.Texts(), (std::vector<std::string>{texts::kFetchingList, texts::kNoServer}));
  EXPECT_EQ(run.view.closes, 0);
  EXPECT_TRUE(run.system.programs.empty());
  EXPECT_EQ(run.Read("filelist.txt"), "old list");
  EXPECT_EQ(run.system.LogLines(), (std::vector<std::string>{
                                       "Freshen begin...",
                                       "first host is " + bases[0],
                                       "Begin get filelist.txt from " + bases[0],
                                       "Get filelist.txt failed 22 url - " + bases[0] + "filelist.txt",
                                       "Begin get filelist.txt from " + bases[1],
                                       // FTP: the folder itself is missing
                                       "Get filelist.txt failed 9 url - " + bases[1] + "filelist.txt",
                                       "Get filelist.txt failed on all server.",
                                       "Freshen end.",
                                   }));
}

TEST(Engine, AListFetchedAfterAFailedOneHoldsOnlyItsOwnContents) {
  // The first address breaks off after sending a list of its own: were the file not
  // emptied, the second address's list would follow it and "junk.txt" would be fetched.
  const std::string list = ListLine("k.txt", "k");
  Serve("c15/a/filelist.txt", ListLine("junk.txt", "junk"));
  Serve("c15/a/junk.txt", "junk");
  Serve("c15/b/filelist.txt", list);
  Serve("c15/b/k.txt", "k");
  EngineRun run;
  // The "cut/" address sends part of its own list and then breaks off, so the list file must be
  // emptied before the second address is tried.
  run.Go(Normal({Http("cut/c15/a/"), Http("c15/b/")}));
  EXPECT_EQ(run.Read("download/filelist.txt"), list);
  EXPECT_EQ(run.Read("filelist.txt"), list);
  EXPECT_EQ(run.Read("k.txt"), "k");
  EXPECT_FALSE(run.Has("junk.txt"));
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Get filelist.txt failed 18 url - " + Http("cut/c15/a/filelist.txt")),
            log.end());
}

TEST(Engine, AFileRetriedAfterABrokenTransferHoldsOnlyTheNewContents) {
  // The list comes from the second address, which lacks the file; the third breaks off
  // after part of it; the fourth delivers it whole.
  Serve("c18/a/p.bin", "whole file");
  Serve("c18/a/filelist.txt", "unused");
  Serve("c18/b/filelist.txt", ListLine("p.bin", "whole file"));
  // The first and third entries are the same breaking address, yet the rotation treats them as
  // separate entries. The list comes from the second entry, and the file is then tried at the
  // second, third and fourth.
  const std::vector<std::string> bases = {Http("cut/c18/a/"), Http("c18/b/"), Http("cut/c18/a/"), Http("c18/a/")};
  EngineRun run;
  run.Go(Normal(bases));
  EXPECT_EQ(run.Read("p.bin"), "whole file");
  const std::vector<std::string> log = run.system.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Download file " + bases[2] + "p.bin failed and libcurl return 18"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "File - p.bin - ok."), log.end());
}

TEST(Engine, AMalformedListUpdatesNothing) {
  const std::string list = ListLine("a.txt", "a") + "1,zz,b.txt\r\n";
  Serve("c16/filelist.txt", list);
  Serve("c16/a.txt", "a");
  EngineRun run;
  run.Go(Normal({Http("c16/")}));
  EXPECT_FALSE(run.Has("a.txt"));
  // One malformed number empties the whole update list, including the valid a.txt line before it.
  EXPECT_EQ(run.total, 0);
  // As with any empty update list the new list is taken and the lobby started.
  EXPECT_EQ(run.Read("filelist.txt"), list);
  EXPECT_EQ(run.system.programs.size(), 1u);
}

TEST(Engine, StartAndStop) {
  {
    // Without base addresses nothing happens: no log, no transfer.
    EngineRun run;
    Updater updater(run.view, run.files, run.system, [&]() -> std::unique_ptr<ITransfer> {
      ++run.transfersMade;
      return CurlTransfer::Create();
    });
    // Start without Configure has no base addresses, so it fails before asking for a transfer or
    // writing any log.
    EXPECT_FALSE(updater.Start());
    EXPECT_EQ(run.transfersMade, 0);
    EXPECT_TRUE(run.system.log.empty());
  }
  {
    // No handle: the line, and no worker.
    EngineRun run;
    // The factory returns no transfer. Start writes the begin, first-host, failure and end lines,
    // starts no worker and sends no notice, and Stop can still be called.
    Updater updater(run.view, run.files, run.system, [] { return std::unique_ptr<ITransfer>(); });
    updater.Configure(Normal({Http("c17/")}));
    EXPECT_FALSE(updater.Start());
    EXPECT_FALSE(updater.Finished());
    updater.Stop();
    EXPECT_EQ(run.system.LogLines(), (std::vector<std::string>{"Freshen begin...", "first host is " + Http("c17/"),
                                                              "Init libcurl failed.", "Freshen end."}));
    EXPECT_TRUE(run.view.notices.empty());
  }
  {
    // Stop after the worker: the handle is freed at Stop, not before.
    struct Counted : ITransfer {
      // The wrapper passes every call to a real transfer and counts how many wrappers are alive,
      // so the test can see when the updater releases its handle.
      explicit Counted(int* alive) : alive_(alive), inner_(CurlTransfer::Create()) { ++*alive_; }
      ~Counted() override { --*alive_; }
      void Setup(IProgressSink* p) override { inner_->Setup(p); }
      int Fetch(const std::string& url, IWriteFile* f) override { return inner_->Fetch(url, f); }
      int* alive_;
      std::unique_ptr<ITransfer> inner_;
    };
    int alive = 0;
    EngineRun run;
    Updater updater(run.view, run.files, run.system, [&] { return std::make_unique<Counted>(&alive); });
    updater.Configure(Normal({Http("c17/")}));
    ASSERT_TRUE(updater.Start());
    updater.Join();
    EXPECT_TRUE(updater.Finished());
    // After Join the worker has finished, but the one handle it used is still held until Stop.
    EXPECT_EQ(alive, 1);
    updater.Stop();
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(updater.Start()) << "Start runs once";
  }
}

}  // namespace
}  // namespace freshen
