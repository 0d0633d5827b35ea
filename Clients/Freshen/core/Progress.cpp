#include "Progress.h"

namespace freshen {

int DownloadPercent(int64_t total, int64_t received) {
  if (total <= 0 || received <= 0) return 0;
  if (received >= total) return 100;  // more than announced: libcurl fails such a transfer
  // received < total here, so dividing the total first loses nothing that truncation keeps
  // only where multiplying could overflow (totals beyond 2^56 bytes).
  if (received > INT64_MAX / 100) return static_cast<int>(received / (total / 100));
  return static_cast<int>(received * 100 / total);
}

bool ProgressChanges::Report(int percent) {
  if (last_ && *last_ == percent) return false;
  last_ = percent;
  return true;
}

int ProgressBarPosition(const StatusNotice& notice, int before) {
  switch (notice.stage) {
    case kPreparing:
      return before;
    case kDownloading:
      if (notice.percentGiven) return notice.percent;
      if (notice.total <= 0) return before;
      return static_cast<int>(static_cast<int64_t>(notice.done) * 100 / notice.total);
    default:
      return 100;
  }
}

}  // namespace freshen
