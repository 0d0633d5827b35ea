// Small POSIX helpers shared by the dev server and the test proxy: loopback listeners,
// non-blocking sockets, a monotonic clock, and a stop signal that wakes poll().
#pragma once

#include <cstdint>
#include <string>

namespace posixnet {

// Milliseconds of a monotonic clock.
int64_t NowMs();

// A non-blocking TCP listener on 127.0.0.1:port (0 picks a free port). Returns the
// descriptor, or -1 with *error set.
int ListenLoopback(uint16_t port, std::string* error);
// The local port of a socket, 0 when unknown.
uint16_t LocalPort(int fd);

// Accepts one connection, non-blocking and without Nagle's delay (drip tests need every
// small write to leave at once). -1 when none is waiting.
int AcceptNonBlocking(int listener, std::string* peer);

bool SetNonBlocking(int fd);
void SetNoDelay(int fd);

// Starts a non-blocking connect to an IPv4 address in host order; loopback addresses only
// (others fail with EACCES). Returns the descriptor (connected or in progress) or -1 with
// errno set.
int ConnectNonBlocking(uint32_t address, uint16_t port);
// The result of a finished non-blocking connect: 0 or an errno value.
int ConnectResult(int fd);

// "a.b.c.d" of an IPv4 address in host order.
std::string DottedAddress(uint32_t address);
// The address of "a.b.c.d" in host order; false when the text is not a dotted address.
bool ParseDotted(const std::string& text, uint32_t* address);
bool IsLoopback(uint32_t address);

// SIGTERM and SIGINT make the descriptor readable, so a poll() loop wakes and ends
// cleanly; SIGPIPE is ignored (writes use MSG_NOSIGNAL anyway). Call once per process.
int InstallStopSignals();
bool StopRequested();

}  // namespace posixnet
