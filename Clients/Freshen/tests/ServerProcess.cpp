/*
 * Starts serve.py with its standard input and output on pipes, then reads port lines from its
 * output until "ready" or end of file. The object keeps the input pipe's write end; closing it in
 * the destructor tells the servers to end, then the child is waited for. A port stays 0 when the
 * child fails or never reports it.
 */
#include "ServerProcess.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace freshen::testing {

ServerProcess::ServerProcess(const std::string& python, const std::string& script, const std::string& root) {
  int toChild[2];
  int fromChild[2];
  if (pipe(toChild) != 0) return;
  if (pipe(fromChild) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  // The child must not keep these ends, or its input would never reach end of file.
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  std::string a0 = python, a1 = script, a2 = root, a3 = "http:0", a4 = "ftp:0";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
  const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  input_ = toChild[1];
  if (rc != 0) {
    pid_ = -1;
    close(fromChild[0]);
    return;
  }
  // Read the port lines up to "ready"; the pipe's end (the child failed) stops the loop.
  FILE* out = fdopen(fromChild[0], "r");
  char line[256];
  while (out && std::fgets(line, sizeof line, out)) {
    char kind[16];
    int requested = 0, port = 0;
    if (std::strncmp(line, "ready", 5) == 0) break;
    // For example, "http 0 41827" sets the HTTP port to 41827.
    if (std::sscanf(line, "%15s %d %d", kind, &requested, &port) == 3) {
      if (std::strcmp(kind, "http") == 0) httpPort_ = port;
      if (std::strcmp(kind, "ftp") == 0) ftpPort_ = port;
    }
  }
  if (out) std::fclose(out);
}

ServerProcess::~ServerProcess() {
  if (input_ >= 0) close(input_);  // the servers' signal to end
  if (pid_ > 0) {
    int status;
    waitpid(pid_, &status, 0);
  }
}

}  // namespace freshen::testing
