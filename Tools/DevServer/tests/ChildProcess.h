// Runs a program under test as a child process with its output in files, reads the
// ports it announces ("listening ROLE 127.0.0.1:PORT") and stops it by its process id.
// Every wait is bounded; the bounds only guard against a hang, nothing is timed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testkit {

// Generous: a sanitizer build on a loaded machine is slow.
constexpr int kGuardMs = 30000;

class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();  // kills the child if it still runs, removes the output folder
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program with args. False when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& args);
  // Waits until count "listening" lines are out; role → port (a repeated role keeps the
  // first; Ports() has all of them in order). Empty when the child died or took too long.
  std::map<std::string, uint16_t> WaitListening(size_t count);
  const std::vector<std::pair<std::string, uint16_t>>& Ports() const { return ports_; }

  // SIGTERM, then waits for the exit. Returns the exit code, or -1 (killed, not exited).
  int Stop();
  // Waits for the child to exit by itself. Returns the exit code, or -1 when it did not.
  int WaitExit(int timeoutMs = kGuardMs);

  std::string Stdout() const;
  std::string Stderr() const;
  // A file path inside the child's own temporary folder.
  std::string PathFor(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  std::vector<std::pair<std::string, uint16_t>> ports_;
};

// Reads a whole file ("" when missing).
std::string ReadFile(const std::string& path);
// Waits until the file contains text. False when it did not within the guard time.
bool WaitForText(const std::string& path, const std::string& text);

}  // namespace testkit
