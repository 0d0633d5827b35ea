// devserver: plays the lobby server, the shop server and game servers on 127.0.0.1 for
// the lobby's tests and for running it locally. See docs/devserver.md.
#include <cstdio>
#include <string>

#include "AccountStore.h"
#include "PacketLog.h"
#include "PosixNet.h"
#include "Server.h"
#include "ServerOptions.h"

int main(int argc, char** argv) {
  devserver::ServerOptions options;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(devserver::ServerUsage(), stdout);
      return 0;
    }
  }
  if (!devserver::ParseServerOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "devserver: %s\n%s", error.c_str(), devserver::ServerUsage());
    return 2;
  }
  devserver::PacketLog log;
  if (!options.logFile.empty() && !log.OpenFile(options.logFile)) {
    std::fprintf(stderr, "devserver: cannot write the log %s\n", options.logFile.c_str());
    return 2;
  }
  const int stopFd = posixnet::InstallStopSignals();
  devserver::Server server(options, log);
  if (!server.Open(&error)) {
    std::fprintf(stderr, "devserver: %s\n", error.c_str());
    return 1;
  }
  // One line per listener on stdout, flushed at once: tests read the ports from here.
  // "listening ROLE 127.0.0.1:PORT", a game server's with "game=ID" behind.
  for (const auto& b : server.Listening()) {
    std::printf("listening %s 127.0.0.1:%u", b.role.c_str(), b.port);
    if (b.gameId) std::printf(" game=%u", b.gameId);
    std::printf("\n");
  }
  std::fflush(stdout);
  if (!options.dataDir.empty()) log.Note("data folder " + options.dataDir);
  const std::string why = server.Run(stopFd);
  log.Note("stopping: " + why);
  // The process's own account store goes with it.
  if (options.shop.accountFile.empty()) std::remove(devserver::AccountFile(options).c_str());
  return 0;
}
