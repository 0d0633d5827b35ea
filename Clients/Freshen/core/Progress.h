// Download progress: the percentage reported while a single file or the installer is
// downloaded, and the position of the window's progress bar for a notice.
#pragma once

#include <cstdint>
#include <optional>

#include "Notice.h"

namespace freshen {

// Received bytes over the expected total, times 100, truncated; 0 while the total is not
// known (0 or less); never above 100.
int DownloadPercent(int64_t total, int64_t received);

// Reports a percentage only when it differs from the last one reported.
class ProgressChanges {
 public:
  // True when the value is to be reported; it then becomes the last one.
  bool Report(int percent);

 private:
  std::optional<int> last_;
};

// The progress bar (0 to 100) after a notice, given its position before: stage 0 leaves
// it; stage 1 shows the given percentage or done / total; any other stage shows 100.
int ProgressBarPosition(const StatusNotice& notice, int before);

}  // namespace freshen
