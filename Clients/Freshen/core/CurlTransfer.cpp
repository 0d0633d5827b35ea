#include "CurlTransfer.h"

#include <curl/curl.h>

namespace freshen {
namespace {

// Writes each received block to the open file, as fwrite would: a short count makes
// libcurl fail the transfer with a write error.
size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
  IWriteFile* file = static_cast<IWriteFile*>(user);
  const size_t bytes = size * count;
  return file->Write(data, bytes) ? bytes : 0;
}

// Reports the download's progress; never asks libcurl to stop.
int Progress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t, curl_off_t) {
  if (user) static_cast<IProgressSink*>(user)->OnProgress(downloadTotal, downloaded);
  return 0;
}

}  // namespace

std::unique_ptr<CurlTransfer> CurlTransfer::Create() {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return nullptr;
  CURL* easy = curl_easy_init();
  if (!easy) {
    curl_global_cleanup();
    return nullptr;
  }
  return std::unique_ptr<CurlTransfer>(new CurlTransfer(easy));
}

CurlTransfer::~CurlTransfer() {
  curl_easy_cleanup(static_cast<CURL*>(easy_));
  curl_global_cleanup();
}

void CurlTransfer::Setup(IProgressSink* progress) {
  CURL* easy = static_cast<CURL*>(easy_);
  progress_ = progress;
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBlock);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, static_cast<void*>(progress_));
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
}

int CurlTransfer::Fetch(const std::string& url, IWriteFile* file) {
  CURL* easy = static_cast<CURL*>(easy_);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(file));
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  return static_cast<int>(curl_easy_perform(easy));
}

}  // namespace freshen
