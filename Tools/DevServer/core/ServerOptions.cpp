#include "ServerOptions.h"

#include <iconv.h>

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

const char* DownloadFaultName(DownloadFault f) {
  switch (f) {
    case DownloadFault::kNone: return "none";
    case DownloadFault::kEmptyList: return "empty-list";
    case DownloadFault::kUnsafeName: return "unsafe-name";
    case DownloadFault::kOverflow: return "overflow";
    case DownloadFault::kCloseMidFile: return "close-mid-file";
    case DownloadFault::kNoEnd: return "no-end";
  }
  return "?";
}

bool Utf8ToGbk(const std::string& utf8, std::string* gbk) {
  gbk->clear();
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  std::string out(in.size() + 4, '\0');  // GBK never needs more bytes than UTF-8
  char* inp = in.data();
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!ok) return false;
  out.resize(out.size() - outLeft);
  *gbk = std::move(out);
  return true;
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
         "  --coalesce            send the cipher parameters and a server time in one write\n"
         "  --misbehave FAULT@STEP  misbehave once per connection at STEP: FAULT is duplicate,\n"
         "                        inject:CODE, truncate, long-text, over-count, unsafe-name,\n"
         "                        close or silent; STEP accept, lobby-version, version,\n"
         "                        cipher-params, login-reply, file-list, file-chunk, counts, end\n"
         "lobby role:\n"
         "  --lobby-version-result N   answer to the lobby version report 10002 (default 0)\n"
         "  --login-result N      answer every login with result N (0 to 10, or any other)\n"
         "  --chunk-size N        data bytes per catalogue chunk, 1 to 8194 (default 8194)\n"
         "  --compress-above N    send files larger than N bytes compressed (default 1024)\n"
         "  --download-fault KIND empty-list | unsafe-name | overflow | close-mid-file | no-end\n"
         "  --message-box TEXT    a server message box after the login reply\n"
         "  --message-box-quit    ... with the quit flag\n"
         "  --message-box-answer  ... with the answer flag (the lobby replies with 102)\n";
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
    } else if (arg == "--misbehave") {
      if (!value(&v)) return false;
      std::string why;
      if (!ParseMisbehaviour(v, &o.link.misbehaviour, &why)) {
        *error = "bad value for --misbehave: " + why;
        return false;
      }
    } else if (arg == "--lobby-version-result") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 255, &n)) return bad(v);
      o.lobby.versionResult = static_cast<uint8_t>(n);
    } else if (arg == "--login-result") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 32767, &n)) return bad(v);
      o.lobby.loginResult = static_cast<int>(n);
    } else if (arg == "--chunk-size") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 8194, &n) || n == 0) return bad(v);
      o.lobby.chunkSize = static_cast<uint16_t>(n);
    } else if (arg == "--compress-above") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 0xFFFFFFFFu, &n)) return bad(v);
      o.lobby.compressAbove = static_cast<uint32_t>(n);
    } else if (arg == "--download-fault") {
      if (!value(&v)) return false;
      const DownloadFault faults[] = {DownloadFault::kEmptyList, DownloadFault::kUnsafeName, DownloadFault::kOverflow,
                                      DownloadFault::kCloseMidFile, DownloadFault::kNoEnd};
      o.lobby.fault = DownloadFault::kNone;
      for (DownloadFault f : faults) {
        if (v == DownloadFaultName(f)) o.lobby.fault = f;
      }
      if (o.lobby.fault == DownloadFault::kNone) return bad(v);
    } else if (arg == "--message-box") {
      if (!value(&v)) return false;
      if (!Utf8ToGbk(v, &o.lobby.messageBox) || o.lobby.messageBox.empty() || o.lobby.messageBox.size() > 250) {
        return bad(v);
      }
    } else if (arg == "--message-box-quit") {
      o.lobby.messageBoxQuit = true;
    } else if (arg == "--message-box-answer") {
      o.lobby.messageBoxAnswer = true;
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
