// The status notices that the update engine sends to its window.
#pragma once

#include <string>

namespace freshen {

// Stages of the procedure; they only move forward.
enum Stage { kPreparing = 0, kDownloading = 1, kFinished = 2, kDone = 3 };

// Sent from the worker and handled before the worker goes on, so it may live on the
// worker's stack.
struct StatusNotice {
  int stage = kPreparing;  // 0: text only; 1: downloading, with progress; 2 and others: finished
  std::string text;        // GBK
  int total = 0;           // files to update
  int done = 0;            // files updated
  bool percentGiven = false;
  int percent = 0;         // the progress itself, when percentGiven
};

}  // namespace freshen
