/*
 * Runs a program under test as a forked child, with its stdout and stderr sent to files in a
 * private temporary folder. WaitListening reads those files to find the announced ports. Start
 * forks and executes the program. WaitListening and WaitExit poll every 10 ms, bounded by kGuardMs
 * or a timeout. Stop sends SIGTERM, then SIGKILL if the child still runs. pid_ becomes -1 once the
 * child is reaped, and each method checks it, so a reaped process is never signalled or waited on
 * again. The destructor kills any running child and removes the folder.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testkit {

namespace {

// Gives -1 when the child ended by a signal instead of exiting.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rereads the whole file every 10 ms until the text appears or kGuardMs has passed.
bool WaitForText(const std::string& path, const std::string& text) {
  for (int waited = 0; waited < kGuardMs; waited += 10) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ChildProcess::ChildProcess() {
  char pattern[] = "/tmp/qorvix-child-XXXXXX";
  // If mkdtemp fails, dir_ stays empty and Start refuses to run anything.
  if (mkdtemp(pattern)) dir_ = pattern;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
  if (dir_.empty()) return false;
  const std::string out = PathFor("stdout"), err = PathFor("stderr");
  const pid_t pid = fork();
  if (pid < 0) return false;
  // In the child, the output files are opened after the fork. Exit code 127 reports that a file
  // could not be opened or that execv returned.
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) _exit(127);
    // Replaces stdout and stderr, descriptors 1 and 2, with the two files.
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so program must be a path to the executable. _exit skips the
    // atexit handlers and stdio flushing that the child inherited from the test process.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  return true;
}

std::map<std::string, uint16_t> ChildProcess::WaitListening(size_t count) {
  std::map<std::string, uint16_t> result;
  for (int waited = 0; waited < kGuardMs; waited += 10) {
    // Rebuilds ports_ from the whole stdout on every pass, so no line is counted twice.
    ports_.clear();
    std::istringstream lines(Stdout());
    for (std::string line; std::getline(lines, line);) {
      // "listening ROLE 127.0.0.1:PORT"
      std::istringstream words(line);
      std::string word, role, address;
      if (!(words >> word >> role >> address) || word != "listening") continue;
      const size_t colon = address.rfind(':');
      if (colon == std::string::npos) continue;
      // The port is the text after the last colon, read by atoi.
      ports_.push_back({role, static_cast<uint16_t>(std::atoi(address.c_str() + colon + 1))});
    }
    if (ports_.size() >= count) {
      // emplace keeps the first port for a repeated role.
      for (const auto& [role, port] : ports_) result.emplace(role, port);
      return result;
    }
    int status;
    // When the child has exited before enough lines appeared, it is marked reaped and the
    // still-empty result is returned.
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return result;
}

int ChildProcess::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  // The <= gives one more check at the deadline; a timeout of 0 checks exactly once.
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return ExitCode(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

int ChildProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int code = WaitExit();
  // The child is still running after WaitExit timed out, so it is killed and reaped with a
  // blocking wait, and code stays -1.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return code;
}

std::string ChildProcess::Stdout() const { return ReadFile(PathFor("stdout")); }
std::string ChildProcess::Stderr() const { return ReadFile(PathFor("stderr")); }

}  // namespace testkit
