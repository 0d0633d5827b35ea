#include "ServerOptions.h"

#include <filesystem>

#include "Numbers.h"

namespace devserver {

namespace {

using tools::ParseNumber;

bool ParsePort(const std::string& text, uint16_t* port) {
  uint64_t v;
  if (!ParseNumber(text, 65535, &v)) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

bool ParseSeeds(const std::string& text, std::vector<uint32_t>* seeds) {
  seeds->clear();
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    uint64_t v;
    if (!ParseNumber(text.substr(start, comma - start), 0xFFFFFFFFu, &v)) return false;
    seeds->push_back(static_cast<uint32_t>(v));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !seeds->empty() && seeds->size() <= 15;
}

}  // namespace

const char* CloseAfterName(CloseAfter c) {
  switch (c) {
    case CloseAfter::kNever: return "never";
    case CloseAfter::kAccept: return "accept";
    case CloseAfter::kVersion: return "version";
    case CloseAfter::kCipherStart: return "cipher-start";
    case CloseAfter::kCipherParams: return "cipher-params";
  }
  return "?";
}

const char* ServerUsage() {
  return "usage: devserver [options]\n"
         "  --lobby PORT          lobby server listener (default 7020; 0 picks a free port;\n"
         "                        -1 or off: none)\n"
         "  --shop PORT           shop server listener (default 7021; -1 or off: none)\n"
         "  --game PORT           a game server listener (repeatable)\n"
         "  --echo PORT           a test listener that sends back every packet (repeatable)\n"
         "  --data DIR            data folder for the roles (accounts, catalogue files)\n"
         "  --log FILE            also write the packet log to FILE\n"
         "  --max-seconds N       exit by itself after N seconds\n"
         "  --seeds A,B,...       seed table of the cipher parameters (1 to 15 values)\n"
         "  --selector S          selector of the cipher parameters\n"
         "  --version-result N    answer to the version check (default 1)\n"
         "  --refuse-version      answer the version check with 0\n"
         "  --close-after STEP    accept | version | cipher-start | cipher-params\n"
         "  --malformed KIND      count16 | truncated: a bad cipher-parameters body\n"
         "  --drip                send every byte in its own write, with a short pause\n"
         "  --drip-ms N           the pause of --drip in milliseconds (default 2)\n"
         "  --coalesce            send the cipher parameters and a server time in one write\n";
}

bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error) {
  ServerOptions o;
  uint16_t lobby = 7020, shop = 7021;
  bool lobbyOn = true, shopOn = true;
  std::vector<ListenerOption> extra;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    auto bad = [&](const std::string& v) {
      *error = "bad value for " + arg + ": \"" + v + "\"";
      return false;
    };
    std::string v;
    uint64_t n;
    if (arg == "--lobby" || arg == "--shop") {
      if (!value(&v)) return false;
      bool& on = arg == "--lobby" ? lobbyOn : shopOn;
      uint16_t& port = arg == "--lobby" ? lobby : shop;
      on = !(v == "-1" || v == "off");
      if (on && !ParsePort(v, &port)) return bad(v);
    } else if (arg == "--game" || arg == "--echo") {
      uint16_t port;
      if (!value(&v)) return false;
      if (!ParsePort(v, &port)) return bad(v);
      extra.push_back({arg.substr(2), port});
    } else if (arg == "--data") {
      if (!value(&o.dataDir)) return false;
      std::error_code ec;
      if (!std::filesystem::is_directory(o.dataDir, ec)) {
        *error = "--data " + o.dataDir + ": not a folder";
        return false;
      }
    } else if (arg == "--log") {
      if (!value(&o.logFile)) return false;
    } else if (arg == "--max-seconds") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 24 * 3600, &n) || n == 0) return bad(v);
      o.maxSeconds = static_cast<int>(n);
    } else if (arg == "--seeds") {
      if (!value(&v)) return false;
      if (!ParseSeeds(v, &o.link.seeds)) return bad(v);
    } else if (arg == "--selector") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 0xFFFFFFFFu, &n)) return bad(v);
      o.link.selector = static_cast<uint32_t>(n);
    } else if (arg == "--version-result") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 0xFFFFFFFFu, &n)) return bad(v);
      o.link.versionResult = static_cast<uint32_t>(n);
    } else if (arg == "--refuse-version") {
      o.link.versionResult = 0;
    } else if (arg == "--close-after") {
      if (!value(&v)) return false;
      const CloseAfter steps[] = {CloseAfter::kAccept, CloseAfter::kVersion, CloseAfter::kCipherStart,
                                  CloseAfter::kCipherParams};
      o.link.closeAfter = CloseAfter::kNever;
      for (CloseAfter s : steps) {
        if (v == CloseAfterName(s)) o.link.closeAfter = s;
      }
      if (o.link.closeAfter == CloseAfter::kNever) return bad(v);
    } else if (arg == "--malformed") {
      if (!value(&v)) return false;
      if (v == "count16") o.link.malformed = Malformed::kCount16;
      else if (v == "truncated") o.link.malformed = Malformed::kTruncated;
      else return bad(v);
    } else if (arg == "--drip") {
      o.link.drip = true;
    } else if (arg == "--drip-ms") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 1000, &n)) return bad(v);
      o.link.dripPauseMs = static_cast<int>(n);
    } else if (arg == "--coalesce") {
      o.link.coalesce = true;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (lobbyOn) o.listeners.push_back({"lobby", lobby});
  if (shopOn) o.listeners.push_back({"shop", shop});
  if (o.listeners.empty() && extra.empty()) {
    *error = "no listener left";
    return false;
  }
  o.listeners.insert(o.listeners.end(), extra.begin(), extra.end());
  *options = o;
  return true;
}

}  // namespace devserver
