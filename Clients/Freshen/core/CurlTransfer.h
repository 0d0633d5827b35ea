// The transfer handle on libcurl's easy interface.
#pragma once

#include <memory>

#include "Ports.h"

namespace freshen {

class CurlTransfer : public ITransfer {
 public:
  // Initialises libcurl globally with all features and makes the easy handle; null (with
  // the global state ended again) when no handle can be made.
  static std::unique_ptr<CurlTransfer> Create();
  // Frees the handle and ends libcurl's global state.
  ~CurlTransfer() override;
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Write function, connect time-out 5 s, progress reports, and an HTTP error status
  // failing the transfer (a server's error page is not the file).
  void Setup(IProgressSink* progress) override;
  int Fetch(const std::string& url, IWriteFile* file) override;

 private:
  explicit CurlTransfer(void* easy) : easy_(easy) {}
  void* easy_;  // CURL*, kept opaque so that users of this header need no curl.h
  IProgressSink* progress_ = nullptr;
};

}  // namespace freshen
