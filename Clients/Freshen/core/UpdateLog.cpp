#include "UpdateLog.h"

namespace freshen {

void UpdateLog::Open(std::unique_ptr<IWriteFile> file) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = std::move(file);
}

void UpdateLog::Line(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  // One write per line, so that the line reaches the file whole.
  const std::string line = text + "\r\n";
  file_->Write(line.data(), line.size());
  file_->Flush();
}

void UpdateLog::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  file_.reset();
}

}  // namespace freshen
