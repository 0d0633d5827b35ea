// The updater's log: whole lines, one at a time from either thread, each flushed at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Ports.h"

namespace freshen {

class UpdateLog {
 public:
  // Takes the open log file; null leaves the log closed.
  void Open(std::unique_ptr<IWriteFile> file);
  // Writes the text and a line end, flushed; nothing while closed.
  void Line(const std::string& text);
  void Close();

 private:
  std::mutex mutex_;
  std::unique_ptr<IWriteFile> file_;
};

}  // namespace freshen
