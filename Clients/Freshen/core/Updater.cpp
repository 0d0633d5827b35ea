/*
 * Runs one update on a worker thread. Start resets the state and launches Work. Work fetches the
 * list (or, in single mode, takes the installer's name) and compares it with the installed files.
 * It then downloads each item through the address rotation and puts list files in place. Finally
 * it replaces the local list and starts either the main program or the verified installer. Each
 * step reports to the view through Send, and OnProgress adds percentages while one file alone is
 * downloading. The log is shared with the thread that calls Stop.
 */
#include "Updater.h"

#include <cstdio>

#include "Crc32.h"
#include "FileList.h"
#include "Names.h"
#include "Texts.h"

namespace freshen {
namespace {

// Passes the bytes on to the file and keeps the CRC-32 of what the file holds.
class CrcFile : public IWriteFile {
 public:
  // The CRC starts at 0, and each successful write extends it over exactly the bytes passed on, so
  // after a whole download it covers the file from its first byte.
  explicit CrcFile(IWriteFile& file) : file_(file) {}
  bool Write(const void* data, size_t size) override {
    if (!file_.Write(data, size)) return false;
    crc_ = codec::Crc32(data, size, crc_);
    return true;
  }
  // The CRC is reset together with the file, so a retried download is checked only against its own
  // bytes.
  bool Truncate() override {
    crc_ = 0;
    return file_.Truncate();
  }
  void Flush() override { file_.Flush(); }
  uint32_t Crc() const { return crc_; }

 private:
  IWriteFile& file_;
  uint32_t crc_ = 0;
};

// The dropped last character is the slash that UpToLastSlash ends with, so "/d/data/new.dat" gives
// "/d/data".
std::string ParentOf(const std::string& path) {
  std::string_view folder = UpToLastSlash(path);
  if (!folder.empty()) folder.remove_suffix(1);
  return std::string(folder);
}

// Zero-padded upper-case hex: 255 gives 0x000000FF; the ten characters and the terminator fit the
// 16-byte buffer.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

Updater::Updater(IUpdaterView& view, IFiles& files, ISystem& system, TransferMaker makeTransfer)
    : view_(view), files_(files), system_(system), makeTransfer_(std::move(makeTransfer)) {}

// finished_ is set as the last step of Work, so a join here only waits for the thread to return.
Updater::~Updater() {
  if (!worker_.joinable()) return;
  if (finished_) {
    worker_.join();
  } else {
    worker_.detach();
  }
}

bool Updater::Start() {
  // A second call after a successful start also returns false, and so does a call without an
  // address or folder; none of these reset any state.
  if (started_ || settings_.baseAddresses.empty() || settings_.downloadFolder.empty()) return false;
  stage_ = kPreparing;
  total_ = 0;
  done_ = 0;
  installerMode_ = false;
  installerPath_.clear();
  updateList_.clear();
  refusedAny_ = false;
  rotation_ = AddressRotation(settings_.baseAddresses);
  log_.Open(system_.OpenLog());
  log_.Line("Freshen begin...");
  log_.Line("first host is " + rotation_.Current());
  // A missing maker counts as one that fails; started_ stays false, so Stop has nothing running to
  // wait for.
  transfer_ = makeTransfer_ ? makeTransfer_() : nullptr;
  if (!transfer_) {
    log_.Line("Init libcurl failed.");
    return false;
  }
  started_ = true;
  // started_ is set before the thread exists, so Stop, called from the window's thread, treats the
  // handle as the worker's.
  worker_ = std::thread([this] { Work(); });
  return true;
}

void Updater::Stop() {
  // While the worker runs the handle is its own; the process ending takes both.
  if (!started_ || finished_) transfer_.reset();
  // The log is closed even while the worker runs; UpdateLog's lock turns the worker's later lines
  // into no-ops rather than writes to a closed file.
  log_.Line("Freshen end.");
  log_.Close();
}

void Updater::Join() {
  if (worker_.joinable()) worker_.join();
}

// Each notice carries total_ and done_, so the view can place the bar by done / total when no
// percentage is given.
void Updater::Send(int stage, const std::string& text) {
  StatusNotice notice;
  notice.stage = stage;
  notice.text = text;
  notice.total = total_;
  notice.done = done_;
  view_.Notice(notice);
}

void Updater::OnProgress(int64_t total, int64_t received) {
  // Percentages go out only for a single download, either the installer or a list with one file;
  // with several files the bar follows the counts instead.
  if (!installerMode_ && updateList_.size() != 1) return;
  const int percent = DownloadPercent(total, received);
  // Repeated values are dropped, so many callbacks at the same percentage send one notice.
  if (!progress_.Report(percent)) return;
  StatusNotice notice;
  notice.stage = stage_;
  notice.text = texts::Downloading(percent);
  notice.total = total_;
  notice.done = done_;
  notice.percentGiven = true;
  notice.percent = percent;
  view_.Notice(notice);
}

void Updater::Work() {
  programDir_ = files_.CurrentDirectory() + "/";
  downloadDir_ = programDir_ + settings_.downloadFolder + "/";
  newListPath_ = downloadDir_ + "filelist.txt";
  // A folder that cannot be made shows as files that cannot be created in it.
  files_.CreateFolders(programDir_ + settings_.downloadFolder);
  // The engine is handed to the transfer as its IProgressSink, which is how OnProgress gets called
  // during Fetch.
  transfer_->Setup(this);

  if (settings_.singleMode) {
    log_.Line("this is single mode---" + settings_.installerAddress + ".");
    installerMode_ = true;
    // Single mode has no list: the one item is the last part of installerAddress, without a CRC,
    // so only its signature decides.
    updateList_.push_back(UpdateItem{std::string(AfterLastSlash(settings_.installerAddress)), false, 0});
  } else {
    if (!FetchList()) {
      // A failed list ends the run with the no-server message on screen; nothing is downloaded or
      // started, and finished_ lets Stop and the destructor release the handle and the thread.
      finished_ = true;
      return;
    }
    CompareWithInstalled();
  }
  DownloadAll();
  ReplaceLocalList();
  stage_ = kFinished;
  Send(kFinished, texts::kFinished);
  log_.Line("Update success.");
  stage_ = kDone;
  StartNext();
  // Set last, after StartNext has either closed the window or left it showing the refusal.
  finished_ = true;
}

bool Updater::FetchList() {
  Send(kPreparing, texts::kFetchingList);
  std::unique_ptr<IWriteFile> file = files_.OpenWrite(newListPath_);
  if (file) {
    // Addresses are tried in order from index 0; the first that delivers is remembered and stays
    // current for the downloads.
    for (size_t i = 0; i < rotation_.Count(); ++i) {
      rotation_.Select(i);
      log_.Line("Begin get filelist.txt from " + rotation_.Current());
      const std::string url = rotation_.Current() + "filelist.txt";
      // Every attempt starts from an empty file, so that a failed one leaves nothing behind.
      const int code = file->Truncate() ? transfer_->Fetch(url, file.get()) : -1;
      // -1 stands for a file that could not be emptied, and it is logged like a transfer code.
      if (code == 0) {
        rotation_.Remember(i);
        // Closed before returning, so CompareWithInstalled reads the whole list from disk.
        file.reset();
        log_.Line("Get filelist.txt from " + rotation_.Current());
        return true;
      }
      log_.Line("Get filelist.txt failed " + std::to_string(code) + " url - " + url);
    }
    file.reset();
    log_.Line("Get filelist.txt failed on all server.");
  } else {
    log_.Line("Create file failed - " + newListPath_);
  }
  Send(kPreparing, texts::kNoServer);
  return false;
}

void Updater::CompareWithInstalled() {
  Send(kPreparing, texts::kAnalysing);
  std::string list;
  // A list that cannot be read is compared as the empty text.
  if (!files_.ReadAll(newListPath_, &list)) list.clear();
  const Comparison comparison =
      CompareList(list, [this](const std::string& name) { return files_.Examine(programDir_ + name); });
  for (const std::string& name : comparison.refused) {
    log_.Line("File - " + name + " - refused, the name leaves the program directory.");
  }
  // Any refused name later keeps the local list from being replaced, since the installation then
  // is not the list's.
  refusedAny_ = !comparison.refused.empty();
  for (const ListEntry& entry : comparison.outdated) updateList_.push_back(UpdateItem{entry.name, true, entry.crc});
  log_.Line("Find " + std::to_string(updateList_.size()) + " file need to update.");
  for (const UpdateItem& item : updateList_) log_.Line("--- " + item.name + " need to update.");

  bool installerOnly = false;
  // One name that only the installer can update turns the run into an installer download. The
  // current address becomes the installer's own folder, while the index stays at the remembered
  // one. With a single base address, a failed installer attempt therefore gives up at once:
  // Advance comes straight back to that index.
  for (const UpdateItem& item : updateList_) installerOnly = installerOnly || IsInstallerOnlyName(item.name);
  if (installerOnly) {
    installerMode_ = true;
    log_.Line("Must download completed installer.");
    updateList_.assign(1, UpdateItem{std::string(AfterLastSlash(settings_.installerAddress)), false, 0});
    rotation_.ReplaceCurrent(std::string(UpToLastSlash(settings_.installerAddress)));
  }
}

void Updater::DownloadAll() {
  log_.Line("Start files download...");
  stage_ = kDownloading;
  // total_ is fixed here for the run; done_ counts only files put in place, so a failed file
  // leaves done_ below total_.
  total_ = static_cast<int>(updateList_.size());
  done_ = 0;
  if (total_ != 0) Send(kDownloading, texts::DownloadPhase(total_, done_));
  for (const UpdateItem& item : updateList_) DownloadOne(item);
}

void Updater::DownloadOne(const UpdateItem& item) {
  // Single mode and the installer's address give names too: every name is checked here.
  if (!IsSafeRelativeName(item.name)) {
    log_.Line("File - " + item.name + " - refused, the name leaves the program directory.");
    refusedAny_ = true;
    return;
  }
  const std::string target = downloadDir_ + item.name;
  // A target that is missing and cannot be opened is taken as a missing folder: the folders are
  // made and the open is tried once more. A target that exists but cannot be opened is not
  // retried.
  std::unique_ptr<IWriteFile> file = files_.OpenWrite(target);
  if (!file && !files_.Exists(target)) {
    files_.CreateFolders(ParentOf(target));
    file = files_.OpenWrite(target);
  }
  if (!file) {
    log_.Line("Create file failed - " + target);
    return;
  }

  CrcFile checked(*file);
  std::string url;
  bool delivered = false;
  for (;;) {
    // The index is not reset per file. With A, B, C and B remembered, a file failing at B is tried
    // at C, then at A, then given up with A current, so the next file starts at A.
    url = rotation_.Current() + UrlPath(item.name);
    const int code = checked.Truncate() ? transfer_->Fetch(url, &checked) : -1;
    if (code != 0) {
      log_.Line("Download file " + url + " failed and libcurl return " + std::to_string(code));
    } else if (item.hasCrc && checked.Crc() != item.crc) {
      log_.Line("Download file " + url + " failed because its CRC-32 is " + std::to_string(checked.Crc()) +
                " not " + std::to_string(item.crc) + ".");
    } else {
      delivered = true;
      break;
    }
    if (!rotation_.Advance()) break;
  }
  // Closed before Remove or Replace touches the path.
  file.reset();

  if (!delivered) {
    // What is left is not the file the list names; nothing may use it.
    files_.Remove(target);
    log_.Line("Download file " + item.name + " failed on all server.");
    return;
  }
  // The installer stays in the download folder; StartNext verifies and runs it from there.
  if (installerMode_) {
    log_.Line("Download file " + url + " success.");
    installerPath_ = target;
    return;
  }
  // The counts notice follows whether PutInPlace placed the file or the user gave up; done_ tells
  // which.
  PutInPlace(item.name, target);
  Send(kDownloading, texts::DownloadPhase(total_, done_));
}

bool Updater::PutInPlace(const std::string& name, const std::string& target) {
  const std::string destination = programDir_ + name;
  if (!files_.Exists(destination)) files_.CreateFolders(ParentOf(destination));
  // Each failure asks the user to close the program holding the file and retry, for as long as
  // they agree.
  for (;;) {
    FileError error;
    if (files_.Replace(target, destination, &error)) {
      log_.Line("File - " + name + " - ok.");
      ++done_;
      return true;
    }
    log_.Line("File - " + name + " - copy failed(" + std::to_string(error.code) + ") because " + error.text + ".");
    if (!view_.AskRetry(texts::kCloseLobby, texts::kErrorCaption)) return false;
  }
}

void Updater::ReplaceLocalList() {
  // The list is replaced only in normal mode with no refused names. For example, 3 items with only
  // 2 placed keep the old list, so the third is found outdated on the next run. An empty update
  // list replaces it as well.
  if (settings_.singleMode || installerMode_ || refusedAny_) return;
  if (!updateList_.empty() && done_ != total_) return;
  FileError error;
  if (!files_.Replace(newListPath_, programDir_ + "filelist.txt", &error)) {
    log_.Line("Copy new filelist.txt failed because " + error.text);
  }
}

void Updater::StartNext() {
  if (!installerMode_) {
    // The main program is started from the program directory; a failure is only logged, and the
    // window closes either way.
    const std::string program = programDir_ + settings_.mainProgram;
    uint32_t error = 0;
    if (!system_.StartProgram(program, &error)) {
      log_.Line("Start program " + program + " failed (" + std::to_string(error) + ").");
    }
    view_.Close();
    return;
  }
  // An installer whose download failed leaves installerPath_ empty, so the window just closes.
  if (!installerPath_.empty()) {
    const InstallerStart start = system_.StartVerifiedInstaller(installerPath_);
    // Any result but kTrusted means nothing is run. The reason is sent as a kPreparing notice,
    // which leaves the progress bar where it was, and the window stays open.
    if (start.trust != Trust::kTrusted) {
      log_.Line("Installer " + installerPath_ + " refused, its signature check returned " + Hex(start.code) + ".");
      // The window stays open with the reason; nothing runs.
      Send(kPreparing, texts::InstallerRefused(start.trust, start.code));
      return;
    }
    // A trusted installer that could not be started is only logged; the window closes as it would
    // after a start.
    if (!start.started) {
      log_.Line("Start installer " + installerPath_ + " failed (" + std::to_string(start.startError) + ").");
    }
  }
  view_.Close();
}

}  // namespace freshen
