// Crash reporting of our own: an unhandled exception writes a minidump
// "crash-<date>-<time>.dmp" into the program directory and one line into the lobby's log.
#pragma once

#include <string>

struct ITxtLog;

namespace ui {

class CrashReporter {
 public:
  // Installs the process's unhandled-exception filter. The directory ends with "/".
  explicit CrashReporter(const std::string& programDir);
  // Puts the previous filter back.
  ~CrashReporter();
  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  // The log the report line goes to, or null; the caller keeps it alive while it is set.
  void SetLog(ITxtLog* log);
};

}  // namespace ui
