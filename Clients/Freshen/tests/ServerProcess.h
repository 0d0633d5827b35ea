// serve.py as a child process for the native tests: HTTP and FTP servers over a folder
// on 127.0.0.1. The servers end when this object closes their input, or by themselves
// after ten minutes.
#pragma once

#include <string>
#include <sys/types.h>

namespace freshen::testing {

class ServerProcess {
 public:
  // Starts the servers on free ports; Ok() tells whether they are ready.
  ServerProcess(const std::string& python, const std::string& script, const std::string& root);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Ok() const { return httpPort_ != 0 && ftpPort_ != 0; }
  int HttpPort() const { return httpPort_; }
  int FtpPort() const { return ftpPort_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int httpPort_ = 0;
  int ftpPort_ = 0;
};

}  // namespace freshen::testing
