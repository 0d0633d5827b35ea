/*
 * Thin POSIX socket helpers for the dev tools: a loopback-only listener, non-blocking accept and
 * connect, address formatting, and SIGINT/SIGTERM handling through a self-pipe. A non-blocking
 * connect is finished by waiting on the socket and then calling ConnectResult. InstallStopSignals
 * must run before the descriptor it returns can be polled; StopRequested reads the flag the
 * handler sets.
 */
#include "PosixNet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace posixnet {

// Uses a monotonic clock, so it is fit for timeouts and cannot jump when the wall clock is
// changed.
int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void SetNoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int ListenLoopback(uint16_t port, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  // SO_REUSEADDR lets a restarted server bind its port again while old connections are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 || !SetNonBlocking(fd)) {
    *error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

int AcceptNonBlocking(int listener, std::string* peer) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  // The accepted socket is non-blocking on its own and does not depend on the listener's flags.
  const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&a), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  SetNoDelay(fd);
  if (peer) *peer = DottedAddress(ntohl(a.sin_addr.s_addr)) + ":" + std::to_string(ntohs(a.sin_port));
  return fd;
}

int ConnectNonBlocking(uint32_t address, uint16_t port) {
  // Our tools talk to this machine only, whatever their callers ask.
  if (!IsLoopback(address)) {
    errno = EACCES;
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  SetNoDelay(fd);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  // EINPROGRESS is the normal answer for a non-blocking socket; the connection then finishes later
  // and ConnectResult reports how it went.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    // errno is saved around close so the caller sees the connect error, not a close error.
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

int ConnectResult(int fd) {
  int e = 0;
  socklen_t n = sizeof e;
  // Returns the socket's pending error: 0 once connected, otherwise an errno value such as
  // ECONNREFUSED.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &n) != 0) return errno;
  return e;
}

std::string DottedAddress(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

bool ParseDotted(const std::string& text, uint32_t* address) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  *address = ntohl(a.s_addr);
  return true;
}

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

namespace {

int g_stopPipe[2] = {-1, -1};
volatile sig_atomic_t g_stop = 0;

// Sets the flag and wakes any poll on the pipe's read end; errno is restored so the interrupted
// code sees its own value.
void OnStopSignal(int) {
  g_stop = 1;
  const char c = 1;
  const int saved = errno;
  // The pipe is non-blocking, so the handler never blocks when the pipe is full; the extra wakeup
  // byte is simply lost.
  [[maybe_unused]] ssize_t n = write(g_stopPipe[1], &c, 1);
  errno = saved;
}

}  // namespace

// Idempotent: a second call returns the same read end without installing the handlers again.
int InstallStopSignals() {
  if (g_stopPipe[0] < 0) {
    if (pipe2(g_stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Ignoring SIGPIPE makes a write to a closed socket fail with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
  }
  return g_stopPipe[0];
}

bool StopRequested() { return g_stop != 0; }

}  // namespace posixnet
