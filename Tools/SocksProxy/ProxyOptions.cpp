/*
 * Turns the test proxy's command line into a ProxyOptions. It starts from the defaults in a local
 * copy, reads the arguments from left to right, and copies the result into *options only when
 * every argument is accepted. On any failure, *error says why and the caller's options stay
 * untouched. Options with a value take the next argument, numbers pass through ParseNumber with a
 * limit for each option, and a repeated option keeps its last value.
 */
#include "ProxyOptions.h"

#include "Numbers.h"

namespace socks {

namespace {

using tools::ParseNumber;

// Hands each pair of digits to ParseNumber as "0x" plus the pair with a limit of 255, so "0a1F"
// gives {0x0A, 0x1F}; an odd length fails, and an empty string succeeds with no bytes.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint64_t v;
    const std::string pair = "0x" + text.substr(i, 2);
    if (!ParseNumber(pair, 255, &v)) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

}  // namespace

const char* ProxyUsage() {
  return "usage: socksproxy [options]\n"
         "  --port PORT           listen on 127.0.0.1:PORT (default 1080; 0 picks a free port)\n"
         "  --version 4|5         speak only this version (default: both)\n"
         "  --auth none|userpass  the SOCKS5 method to pick from the client's offer\n"
         "  --user U --password P the credentials that userpass accepts\n"
         "  --reject-credentials  refuse every user name and password\n"
         "  --method-reply N      answer the method selection with method byte N\n"
         "  --reply-version N     version byte of the method reply (default 5)\n"
         "  --connect-reply CODE  SOCKS5 connect reply code (0 connects)\n"
         "  --refuse              SOCKS4: refuse every request (reply 91)\n"
         "  --drip                send every reply byte in its own write, with a short pause\n"
         "  --drip-ms N           the pause of --drip in milliseconds (default 2)\n"
         "  --greeting HEX        bytes sent right behind a successful final reply\n"
         "  --max-seconds N       exit by itself after N seconds\n"
         "Destinations must be loopback addresses (127.0.0.0/8, or the name localhost).\n";
}

bool ParseProxyOptions(int argc, const char* const* argv, ProxyOptions* options, std::string* error) {
  ProxyOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string v;
    uint64_t n = 0;
    // Takes the next argument by advancing i, so the loop does not read the value again as an
    // option; an option in last place fails with "needs a value".
    auto value = [&]() {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    // Takes the value and parses it into n, capped at max, reporting the option and the text it
    // got on failure.
    auto number = [&](uint64_t max) {
      if (!value()) return false;
      if (!ParseNumber(v, max, &n)) {
        *error = "bad value for " + arg + ": \"" + v + "\"";
        return false;
      }
      return true;
    };
    if (arg == "--port") {
      if (!number(65535)) return false;
      o.port = static_cast<uint16_t>(n);
    } else if (arg == "--version") {
      // The cap of 5 rejects large numbers early; the check below then refuses 0 to 3 with its own
      // message.
      if (!number(5)) return false;
      if (n != 4 && n != 5) {
        *error = "--version takes 4 or 5";
        return false;
      }
      o.version = static_cast<int>(n);
    } else if (arg == "--auth") {
      if (!value()) return false;
      if (v == "none") o.auth = Auth::kNone;
      else if (v == "userpass") o.auth = Auth::kUserPass;
      else {
        *error = "--auth takes none or userpass";
        return false;
      }
    } else if (arg == "--user") {
      if (!value()) return false;
      o.user = v;
    } else if (arg == "--password") {
      if (!value()) return false;
      o.password = v;
    } else if (arg == "--reject-credentials") {
      o.rejectCredentials = true;
    } else if (arg == "--method-reply") {
      if (!number(255)) return false;
      o.methodReply = static_cast<int>(n);
    } else if (arg == "--reply-version") {
      if (!number(255)) return false;
      o.replyVersion = static_cast<int>(n);
    } else if (arg == "--connect-reply") {
      if (!number(255)) return false;
      o.connectReply = static_cast<int>(n);
    } else if (arg == "--refuse") {
      o.refuse = true;
    } else if (arg == "--drip") {
      o.drip = true;
    } else if (arg == "--drip-ms") {
      if (!number(1000)) return false;
      o.dripPauseMs = static_cast<int>(n);
    } else if (arg == "--greeting") {
      if (!value()) return false;
      if (!ParseHex(v, &o.greeting)) {
        *error = "--greeting takes an even number of hexadecimal digits";
        return false;
      }
    } else if (arg == "--max-seconds") {
      // Caps the self-exit timer at one day, 86400 seconds.
      if (!number(24 * 3600)) return false;
      o.maxSeconds = static_cast<int>(n);
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Checked once all arguments are read, since --user and --password may come in any order; the
  // SOCKS5 user/password exchange stores each length in one byte.
  if (o.user.size() > 255 || o.password.size() > 255) {
    *error = "user name and password are at most 255 bytes";
    return false;
  }
  *options = o;
  return true;
}

}  // namespace socks
