// The test proxy's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace socks {

enum class Auth { kNone, kUserPass };

struct ProxyOptions {
  uint16_t port = 1080;         // 0 picks a free port
  int version = 0;              // 4 or 5; 0 answers both
  Auth auth = Auth::kNone;      // the SOCKS5 method picked from the client's offer
  std::string user;
  std::string password;
  bool rejectCredentials = false;  // refuse every user name/password
  int methodReply = -1;         // answer the method selection with this byte instead
  int replyVersion = 5;         // version byte of the method reply
  int connectReply = 0;         // SOCKS5 connect reply; anything but 0 refuses
  bool refuse = false;          // SOCKS4: answer 91
  bool drip = false;            // every reply byte in its own write
  int dripPauseMs = 2;
  std::vector<uint8_t> greeting;  // sent right behind a successful final reply, same write
  int maxSeconds = 0;
};

bool ParseProxyOptions(int argc, const char* const* argv, ProxyOptions* options, std::string* error);
const char* ProxyUsage();

}  // namespace socks
