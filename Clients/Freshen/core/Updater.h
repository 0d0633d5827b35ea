// The update engine: fetches the file list from one of the update servers, downloads the
// files that differ from the installed ones, checks them against the list and puts them
// in place, then starts the lobby again; or downloads the complete installer and starts
// it once its signature is trusted. All work runs on one worker thread; the window
// (IUpdaterView) only shows what the engine reports.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Ports.h"
#include "Progress.h"
#include "Rotation.h"
#include "UpdateLog.h"

namespace freshen {

struct UpdaterSettings {
  // The -h address if one was given, then the built-in ones; each ends in "/".
  std::vector<std::string> baseAddresses;
  // Normal mode: the address of the complete installer. Single mode: its file name.
  std::string installerAddress;
  std::string downloadFolder = "download";
  std::string mainProgram = "qorvix.exe";
  bool singleMode = false;
};

// Makes the transfer handle, after initialising the transfer library; null when it cannot.
using TransferMaker = std::function<std::unique_ptr<ITransfer>()>;

// A file to download. Files of the list carry the CRC-32 they must have; an installer
// has none and is checked by its signature instead.
struct UpdateItem {
  std::string name;
  bool hasCrc = false;
  uint32_t crc = 0;
};

class Updater : private IProgressSink {
 public:
  // The ports outlive the engine.
  Updater(IUpdaterView& view, IFiles& files, ISystem& system, TransferMaker makeTransfer);
  // Waits for a worker that has finished. A worker still running is left to end with the
  // process: the program destroys an engine with a running worker only as it exits.
  ~Updater() override;
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  void Configure(UpdaterSettings settings) { settings_ = std::move(settings); }

  // Once, after Configure. Nothing happens without base addresses or download folder.
  // Otherwise opens the log and makes the transfer handle, then starts the worker; false
  // when no handle could be made ("Init libcurl failed.").
  bool Start();
  // When the window is closed by its close box: frees the transfer handle (and with it the
  // transfer library) if the worker has finished, writes "Freshen end." and closes the log.
  void Stop();
  // Waits for the worker to end (tests).
  void Join();
  bool Finished() const { return finished_; }

  // Engine state; the window reads it only while handling a notice.
  const std::string& CurrentBase() const { return rotation_.Current(); }
  size_t CurrentIndex() const { return rotation_.Index(); }
  int Total() const { return total_; }
  int Done() const { return done_; }
  int CurrentStage() const { return stage_; }
  bool InstallerMode() const { return installerMode_; }
  const std::string& InstallerPath() const { return installerPath_; }
  const std::vector<UpdateItem>& UpdateList() const { return updateList_; }

 private:
  void Work();
  bool FetchList();
  void CompareWithInstalled();
  void DownloadAll();
  void DownloadOne(const UpdateItem& item);
  bool PutInPlace(const std::string& name, const std::string& target);
  void ReplaceLocalList();
  void StartNext();
  void Send(int stage, const std::string& text);
  void OnProgress(int64_t total, int64_t received) override;

  IUpdaterView& view_;
  IFiles& files_;
  ISystem& system_;
  TransferMaker makeTransfer_;
  UpdaterSettings settings_;

  UpdateLog log_;
  std::unique_ptr<ITransfer> transfer_;
  std::thread worker_;
  bool started_ = false;
  std::atomic<bool> finished_{false};

  // Written by the worker only.
  AddressRotation rotation_;
  std::string programDir_;   // with its final "/"
  std::string downloadDir_;  // with its final "/"
  std::string newListPath_;
  std::vector<UpdateItem> updateList_;
  bool refusedAny_ = false;  // a name was refused: the installation is not the list's
  int stage_ = kPreparing;
  int total_ = 0;
  int done_ = 0;
  bool installerMode_ = false;
  std::string installerPath_;
  ProgressChanges progress_;
};

}  // namespace freshen
