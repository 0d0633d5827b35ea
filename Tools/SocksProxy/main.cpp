// socksproxy: a SOCKS4/SOCKS5 proxy for the lobby's tests, on 127.0.0.1, relaying only to
// loopback destinations. It can be told to refuse in every way the lobby must handle.
#include <cstdio>
#include <string>

#include "PosixNet.h"
#include "ProxyOptions.h"
#include "ProxyServer.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(socks::ProxyUsage(), stdout);
      return 0;
    }
  }
  socks::ProxyOptions options;
  std::string error;
  if (!socks::ParseProxyOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "socksproxy: %s\n%s", error.c_str(), socks::ProxyUsage());
    return 2;
  }
  const int stopFd = posixnet::InstallStopSignals();
  socks::ProxyServer proxy(options);
  if (!proxy.Open(&error)) {
    std::fprintf(stderr, "socksproxy: %s\n", error.c_str());
    return 1;
  }
  std::printf("listening socks 127.0.0.1:%u\n", proxy.Port());
  std::fflush(stdout);
  const std::string why = proxy.Run(stopFd);
  std::printf("-- stopping: %s\n", why.c_str());
  return 0;
}
