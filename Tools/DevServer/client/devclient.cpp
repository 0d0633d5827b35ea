// devclient: runs the lobby's side of the link handshake against a server on 127.0.0.1,
// directly or through a SOCKS proxy, and prints what happened. For trying the dev server
// and the test proxy by hand.
//
//   devclient --port PORT [--host HOST] [--socks4 PORT | --socks5 PORT]
//             [--user U --password P] [--echo TEXT] [--timeout-ms N]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LinkClient.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: devclient --port PORT [--host HOST] [--socks4 PORT | --socks5 PORT]\n"
               "                 [--user U --password P] [--echo TEXT] [--timeout-ms N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", echo;
  long port = -1, timeoutMs = 10000;
  bool withEcho = false;
  devclient::ProxySettings proxy;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (arg == "--port") port = std::strtol(v.c_str(), nullptr, 10);
    else if (arg == "--host") host = v;
    else if (arg == "--socks4" || arg == "--socks5") {
      proxy.version = arg == "--socks4" ? 4 : 5;
      proxy.port = static_cast<uint16_t>(std::strtol(v.c_str(), nullptr, 10));
    } else if (arg == "--user") proxy.user = v;
    else if (arg == "--password") proxy.password = v;
    else if (arg == "--echo") echo = v, withEcho = true;
    else if (arg == "--timeout-ms") timeoutMs = std::strtol(v.c_str(), nullptr, 10);
    else return Usage();
  }
  if (port <= 0 || port > 65535) return Usage();

  devclient::LinkClient client(static_cast<int>(timeoutMs));
  if (!client.Connect(host, static_cast<uint16_t>(port), proxy)) {
    std::printf("connect failed: proxy error %d, socket error %d\n", client.ProxyError(), client.SocketError());
    return 1;
  }
  std::printf("connected%s\n", proxy.version ? " through the proxy" : "");
  const devclient::HandshakeResult r = devclient::RunHandshake(client);
  std::printf("version result %u\n", r.versionResult);
  if (r.outcome != devclient::HandshakeResult::Outcome::kDone) {
    std::printf("handshake stopped at the %s: %s (code %u, decode error %d)\n", r.step.c_str(),
                devclient::OutcomeName(r.outcome), r.unexpectedCode, r.decodeError);
    return 1;
  }
  const auto seeds = r.parameters.Seeds();
  std::printf("cipher parameters: %s\n", net::Describe(r.parameters).c_str());
  std::printf("seeds A=%08x B=%08x C=%08x\n", seeds[0], seeds[1], seeds[2]);
  if (withEcho) {
    // Code 777 has no record: the echo role sends it back as it is.
    client.SendRaw(777, std::vector<uint8_t>(echo.begin(), echo.end()));
    net::Packet p;
    if (client.Next(&p) != devclient::ReadStatus::kPacket) {
      std::printf("no echo\n");
      return 1;
    }
    std::printf("echo %u \"%s\"\n", p.Code(), std::string(p.Body(), p.Body() + p.BodyLength()).c_str());
  }
  return 0;
}
