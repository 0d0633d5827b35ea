/*
 * Turns the dev server's command line into ServerOptions and derives the default data and file
 * paths. ParseServerOptions walks the arguments once, checking each value and its range as it goes
 * and filling a local copy. The cross-option checks, for the chat repeat length and the game
 * catalogue, run only after the whole line is read, so option order does not matter for them.
 * ResolveGames ties game listeners to catalogue entries, and the lobby, shop and extra listeners
 * are then joined in a fixed order. Utf8ToGbk converts the text of the message box and item list
 * options to GBK.
 */
#include "ServerOptions.h"

#include <iconv.h>

#include <algorithm>
#include <filesystem>

#include "GameData.h"
#include "Numbers.h"

#include "BuildPaths.h"  // DEVSERVER_DEMO_DATA: the demo data folder of the source tree

namespace devserver {

namespace {

using tools::ParseNumber;

// Accepts 0 to 65535. A 0 is kept as is, and the listener then picks a free port.
bool ParsePort(const std::string& text, uint16_t* port) {
  uint64_t v;
  if (!ParseNumber(text, 65535, &v)) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

// Splits on commas and parses each piece up to 0xFFFFFFFF. The last piece has no comma, so comma
// is npos and substr takes the rest of the text. Example: "7,8" gives 7, then 8.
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
  // Takes one to fifteen values; a longer list is read in full and then refused. On failure seeds
  // keeps what was parsed, and the caller discards it with its local options.
  return !seeds->empty() && seeds->size() <= 15;
}

// "PORT" or "PORT:GAME".
bool ParseGameListener(const std::string& text, ListenerOption* out) {
  // Example: "7100" leaves gameId 0 for ResolveGames to fill, and "7100:5" names game 5. "7100:0"
  // and games above 32767 are refused.
  const size_t colon = text.find(':');
  uint64_t game = 0;
  // The port is written before the game part is checked, so a refused value can leave out->port
  // set; the caller drops that listener.
  if (!ParsePort(text.substr(0, colon), &out->port)) return false;
  if (colon != std::string::npos && (!ParseNumber(text.substr(colon + 1), 32767, &game) || game == 0)) return false;
  out->role = "game";
  out->gameId = static_cast<uint16_t>(game);
  return true;
}

// Gives every game listener its game from the catalogue (by its port when --game named
// none) and adds those of --games. False with *error when the catalogue cannot tell.
bool ResolveGames(const std::string& dataDir, bool allGames, std::vector<ListenerOption>* extra, std::string* error) {
  // The catalogue is loaded only when some game listener or --games needs it, so a line without
  // games never reads it.
  const bool any = allGames || std::any_of(extra->begin(), extra->end(),
                                           [](const ListenerOption& l) { return l.role == "game"; });
  if (!any) return true;
  std::vector<GameInfo> games;
  if (!LoadGames(dataDir, &games, error)) return false;
  for (ListenerOption& l : *extra) {
    if (l.role != "game") continue;
    const std::string port = std::to_string(l.port);
    if (l.gameId == 0) {
      // Port 0 asks for a free port, so no catalogue port can match it.
      if (l.port == 0) {
        *error = "--game 0 needs its game: --game 0:GAME";
        return false;
      }
      // The first catalogue game with that port wins. Example: a game with id 3 on port 7100 turns
      // --game 7100 into a listener for game 3.
      const auto it = std::find_if(games.begin(), games.end(), [&](const GameInfo& g) { return g.port == l.port; });
      if (it == games.end()) {
        *error = "--game " + port + ": no game of the catalogue has the port " + port + "; name it: --game " + port +
                 ":GAME";
        return false;
      }
      l.gameId = it->id;
    } else if (std::none_of(games.begin(), games.end(), [&](const GameInfo& g) { return g.id == l.gameId; })) {
      *error = "--game " + port + ":" + std::to_string(l.gameId) + ": the catalogue has no game " +
               std::to_string(l.gameId);
      return false;
    }
  }
  if (allGames) {
    for (const GameInfo& g : games) {
      // A port given by --game already has its listener.
      const bool taken = std::any_of(extra->begin(), extra->end(),
                                     [&](const ListenerOption& l) { return l.role == "game" && l.port == g.port; });
      // Games without a port get no listener. extra grows inside this loop, so a second catalogue
      // game on a port already added counts as taken and is skipped.
      if (g.port != 0 && !taken) extra->push_back({"game", g.port, g.id});
    }
  }
  return true;
}

}  // namespace

// An empty --data means the demo data folder compiled into the build.
std::string DataFolder(const ServerOptions& options) {
  return options.dataDir.empty() ? std::string(DEVSERVER_DEMO_DATA) : options.dataDir;
}

// The explicit file option wins. Otherwise the file of that name in the data folder is used:
// --data D gives D/items.txt. BankFile and TournamentsFile below follow the same rule.
std::string ItemsFile(const ServerOptions& options) {
  return options.shop.itemsFile.empty() ? DataFolder(options) + "/items.txt" : options.shop.itemsFile;
}

std::string BankFile(const ServerOptions& options) {
  return options.shop.bankFile.empty() ? DataFolder(options) + "/bank.txt" : options.shop.bankFile;
}

std::string TournamentsFile(const ServerOptions& options) {
  return options.shop.tournamentsFile.empty() ? DataFolder(options) + "/tournaments.txt"
                                              : options.shop.tournamentsFile;
}

// These are the option spellings. The parser matches command-line text against them, so renaming
// one changes the accepted value. "?" is returned only for a value outside the enum.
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

// Same role as CloseAfterName: the --download-fault parser matches against these spellings.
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

// gbk is cleared first, so it is empty after any failure.
bool Utf8ToGbk(const std::string& utf8, std::string* gbk) {
  gbk->clear();
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv takes mutable input pointers, so the text is copied.
  std::string in = utf8;
  std::string out(in.size() + 4, '\0');  // GBK never needs more bytes than UTF-8
  char* inp = in.data();
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  // Succeeds only when iconv reports no error and consumed all input. A character with no GBK form
  // fails, and so does a cut-off UTF-8 sequence.
  const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!ok) return false;
  // outLeft counts the unused bytes. Example: two CJK characters take 6 UTF-8 bytes, so out holds
  // 10. iconv writes 4 and leaves 6, and the result is cut to 4.
  out.resize(out.size() - outLeft);
  *gbk = std::move(out);
  return true;
}

// Returns one constant help text that lists the options and their values.
const char* ServerUsage() {
  return "usage: devserver [options]\n"
         "  --lobby PORT          lobby server listener (default 7020; 0 picks a free port;\n"
         "                        -1 or off: none)\n"
         "  --shop PORT           shop server listener (default 7021; -1 or off: none)\n"
         "  --game PORT[:GAME]    a game server listener (repeatable); without GAME the game\n"
         "                        of the catalogue with that port\n"
         "  --games               a game server listener for every game of the catalogue\n"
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
         "  --message-box-answer  ... with the answer flag (the lobby replies with 102)\n"
         "game servers:\n"
         "  --game-version-result N   answer to the game's version report 11106 (default 0)\n"
         "  --ticket-result N     refuse every ticket with N (1 to 255)\n"
         "  --room-result N       refuse every room request with N (1 to 255)\n"
         "  --room-keep           ... and keep the connection\n"
         "  --user-list FORM      batch (11121, the default) | single (11109)\n"
         "  --seat-result N       answer every seat request with N (0 to 255), changing nothing\n"
         "  --crowd N             generated users per room, 0 to 5000 (default 40)\n"
         "  --seed N              seed of the crowd and the live changes (default 1)\n"
         "  --live-ms N           a live change in the rooms every N ms (default 0: none)\n"
         "  --probe-ms N          a speed probe every N ms (default 30000; 0: none)\n"
         "  --game-seconds N      the length of a game (default 30)\n"
         "  --match-ms N          automatic matching pairs waiting users N ms after a start\n"
         "                        (default 2000; 0: never)\n"
         "  --drop-in-room N      close the first connection that enters a room N s later\n"
         "  --invite-after N      N s after a client enters a room, a generated user waiting at\n"
         "                        a table with a free seat invites it (11115), once\n"
         "  --invite-on-conditions  a generated user invites a client each time it sends its\n"
         "                        seating conditions (11117) again in its room\n"
         "  --chat-script FILE    chat lines (11001) to every client that enters a room, each\n"
         "                        after its pause: DELAY_MS KIND SUBKIND FROM TO TEXT\n"
         "  --chat-repeat         ... starting over after the last line\n"
         "shop role and the in-game bank:\n"
         "  --bank-file FILE      the bank's file (default bank.txt in the data folder)\n"
         "  --bank-query-result N answer every bank query (13032) with N (1 to 255)\n"
         "  --bank-result N       answer every deposit, withdrawal, transfer (13018) with N\n"
         "  --bank-password-result N  answer every password change (13034) with N\n"
         "  --room-bank-result N  answer every in-game bank request (11123) with N (2 to 255)\n"
         "  --shop-fault KIND     close | silent: close on a request, or never answer\n"
         "  --items-file FILE     the item shop's items (default items.txt in the data folder)\n"
         "  --item-list TEXT      answer every item list request (13123) with TEXT (UTF-8) as the\n"
         "                        list, has-items 1\n"
         "account services (shop role):\n"
         "  --account-file FILE   registered accounts and account changes (default: a file of\n"
         "                        this process in /tmp, removed at its end)\n"
         "  --register-result N   answer every registration (13024) with N (1 to 255)\n"
         "  --supplement-result N answer every supplementary information (13024) with N\n"
         "  --nickname-result N   answer every nickname change (13022) with N (1 to 255)\n"
         "  --password-change-result N  answer every password change (13026) with N\n"
         "  --lock-result N       answer every lock and unlock (13008) with N (0 to 255)\n"
         "  --login-machine-code CODE  the lobby role takes CODE as every login's machine code\n"
         "tournaments (shop role):\n"
         "  --tournaments-file FILE  the tournament calendar (default tournaments.txt in the data folder)\n"
         "  --signup-result N     answer every tournament sign-up (13043) with N (-128 to 127)\n";
}

// Builds everything in the local o and copies it into *options only at the end. A failed parse
// therefore leaves *options as it was, with *error naming the first bad argument.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error) {
  ServerOptions o;
  // Lobby and shop listen by default; every other listener exists only when asked for.
  uint16_t lobby = 7020, shop = 7021;
  bool lobbyOn = true, shopOn = true;
  std::vector<ListenerOption> extra;
  bool allGames = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop does not
    // read the value as an option.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    // Always returns false, so a branch can return bad(v) directly.
    auto bad = [&](const std::string& v) {
      *error = "bad value for " + arg + ": \"" + v + "\"";
      return false;
    };
    std::string v;
    uint64_t n;
    // A later --lobby or --shop overrides an earlier one: "--lobby off --lobby 7000" ends with a
    // lobby on 7000.
    if (arg == "--lobby" || arg == "--shop") {
      if (!value(&v)) return false;
      bool& on = arg == "--lobby" ? lobbyOn : shopOn;
      uint16_t& port = arg == "--lobby" ? lobby : shop;
      // The off spellings are tested before any parsing; when off, the port variable keeps its old
      // value and is never used.
      on = !(v == "-1" || v == "off");
      if (on && !ParsePort(v, &port)) return bad(v);
    } else if (arg == "--echo") {
      uint16_t port;
      if (!value(&v)) return false;
      if (!ParsePort(v, &port)) return bad(v);
      // --echo and --game listeners collect in extra in command-line order. In the final list they
      // come after the lobby and shop.
      extra.push_back({"echo", port});
    } else if (arg == "--game") {
      ListenerOption l;
      if (!value(&v)) return false;
      if (!ParseGameListener(v, &l)) return bad(v);
      extra.push_back(l);
    } else if (arg == "--games") {
      allGames = true;
    } else if (arg == "--data") {
      if (!value(&o.dataDir)) return false;
      std::error_code ec;
      // The error_code overload reports an unreadable path through ec instead of throwing. A
      // missing path and an unreadable one both end in the not-a-folder error.
      if (!std::filesystem::is_directory(o.dataDir, ec)) {
        *error = "--data " + o.dataDir + ": not a folder";
        return false;
      }
    } else if (arg == "--log") {
      if (!value(&o.logFile)) return false;
    } else if (arg == "--max-seconds") {
      if (!value(&v)) return false;
      // Allows 1 s to 86400 s (24 hours); 0 is refused.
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
      // Same effect as --version-result 0; whichever comes later on the line wins.
      o.link.versionResult = 0;
    } else if (arg == "--close-after") {
      if (!value(&v)) return false;
      const CloseAfter steps[] = {CloseAfter::kAccept, CloseAfter::kVersion, CloseAfter::kCipherStart,
                                  CloseAfter::kCipherParams};
      // kNever marks "no match". It is not in steps, so the text "never" is refused along with
      // unknown text.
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
    } else if (arg == "--login-machine-code") {
      if (!value(&o.lobby.loginMachineCode)) return false;
    } else if (arg == "--account-file") {
      if (!value(&o.shop.accountFile)) return false;
    } else if (arg == "--register-result" || arg == "--supplement-result" || arg == "--nickname-result" ||
               arg == "--password-change-result" || arg == "--lock-result") {
      if (!value(&v)) return false;
      // --lock-result allows 0; the other four need 1 to 255.
      const uint64_t least = arg == "--lock-result" ? 0 : 1;
      if (!ParseNumber(v, 255, &n) || n < least) return bad(v);
      // Binds result to this option's field; the final else is --password-change-result.
      int& result = arg == "--register-result"     ? o.shop.registerResult
                    : arg == "--supplement-result" ? o.shop.supplementResult
                    : arg == "--nickname-result"   ? o.shop.nicknameResult
                    : arg == "--lock-result"       ? o.shop.lockResult
                                                   : o.shop.passwordChangeResult;
      result = static_cast<int>(n);
    } else if (arg == "--login-result") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 32767, &n)) return bad(v);
      o.lobby.loginResult = static_cast<int>(n);
    } else if (arg == "--chunk-size") {
      if (!value(&v)) return false;
      // Allows 1 to 8194 bytes; 0 is refused.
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
      // kNone plays the same no-match part as kNever does for --close-after.
      o.lobby.fault = DownloadFault::kNone;
      for (DownloadFault f : faults) {
        if (v == DownloadFaultName(f)) o.lobby.fault = f;
      }
      if (o.lobby.fault == DownloadFault::kNone) return bad(v);
    } else if (arg == "--message-box") {
      if (!value(&v)) return false;
      // The length limit counts GBK bytes after conversion, 1 to 250. Text that does not convert
      // is refused too.
      if (!Utf8ToGbk(v, &o.lobby.messageBox) || o.lobby.messageBox.empty() || o.lobby.messageBox.size() > 250) {
        return bad(v);
      }
    } else if (arg == "--message-box-quit") {
      o.lobby.messageBoxQuit = true;
    } else if (arg == "--message-box-answer") {
      o.lobby.messageBoxAnswer = true;
    } else if (arg == "--game-version-result") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 255, &n)) return bad(v);
      o.game.versionResult = static_cast<uint8_t>(n);
    } else if (arg == "--ticket-result" || arg == "--room-result") {
      if (!value(&v)) return false;
      // 0 is refused: these two options only set refusals, 1 to 255.
      if (!ParseNumber(v, 255, &n) || n == 0) return bad(v);
      (arg == "--ticket-result" ? o.game.ticketResult : o.game.roomResult) = static_cast<int>(n);
    } else if (arg == "--room-keep") {
      o.game.roomKeep = true;
    } else if (arg == "--user-list") {
      if (!value(&v)) return false;
      if (v == "batch") o.game.userList = UserListForm::kBatches;
      else if (v == "single") o.game.userList = UserListForm::kSingle;
      else return bad(v);
    } else if (arg == "--seat-result") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 255, &n)) return bad(v);
      o.game.seatResult = static_cast<int>(n);
    } else if (arg == "--crowd") {
      if (!value(&v)) return false;
      // Allows 0 to 5000 generated users.
      if (!ParseNumber(v, 5000, &n)) return bad(v);
      o.game.crowd = static_cast<uint32_t>(n);
    } else if (arg == "--seed") {
      if (!value(&v)) return false;
      if (!ParseNumber(v, 0xFFFFFFFFu, &n)) return bad(v);
      o.game.seed = static_cast<uint32_t>(n);
    } else if (arg == "--live-ms" || arg == "--probe-ms" || arg == "--match-ms") {
      if (!value(&v)) return false;
      // Allows 0 to 3600000 ms (one hour), 0 included.
      if (!ParseNumber(v, 3600000, &n)) return bad(v);
      (arg == "--live-ms" ? o.game.liveMs : arg == "--probe-ms" ? o.game.probeMs : o.game.matchMs) =
          static_cast<uint32_t>(n);
    } else if (arg == "--game-seconds" || arg == "--drop-in-room" || arg == "--invite-after") {
      if (!value(&v)) return false;
      // Allows 1 to 3600 s; 0 is refused for all three options.
      if (!ParseNumber(v, 3600, &n) || n == 0) return bad(v);
      uint32_t& seconds = arg == "--game-seconds"   ? o.game.gameSeconds
                          : arg == "--drop-in-room" ? o.game.dropInRoomSeconds
                                                    : o.game.inviteAfterSeconds;
      seconds = static_cast<uint32_t>(n);
    } else if (arg == "--chat-script") {
      if (!value(&o.game.chatScriptPath)) return false;
      // The script is read and checked now, so a bad file fails at startup. LoadChatScript's own
      // message gets the option name put in front.
      if (!LoadChatScript(o.game.chatScriptPath, &o.game.chatScript, error)) {
        *error = "--chat-script " + *error;
        return false;
      }
    } else if (arg == "--invite-on-conditions") {
      o.game.inviteOnConditions = true;
    } else if (arg == "--chat-repeat") {
      o.game.chatRepeat = true;
    } else if (arg == "--items-file") {
      if (!value(&o.shop.itemsFile)) return false;
    } else if (arg == "--item-list") {
      if (!value(&v)) return false;
      // Allows up to 255 GBK bytes. Unlike --message-box, empty text is allowed and still forces
      // the list.
      if (!Utf8ToGbk(v, &o.shop.itemList) || o.shop.itemList.size() > 255) return bad(v);
      o.shop.forceItemList = true;
    } else if (arg == "--bank-file") {
      if (!value(&o.shop.bankFile)) return false;
    } else if (arg == "--bank-query-result" || arg == "--bank-result" || arg == "--bank-password-result" ||
               arg == "--room-bank-result") {
      if (!value(&v)) return false;
      // --room-bank-result starts at 2 and the other three at 1; all end at 255.
      const uint64_t least = arg == "--room-bank-result" ? 2 : 1;
      if (!ParseNumber(v, 255, &n) || n < least) return bad(v);
      int& result = arg == "--bank-query-result" ? o.shop.queryResult
                    : arg == "--bank-result"     ? o.shop.bankResult
                    : arg == "--bank-password-result" ? o.shop.passwordResult
                                                      : o.shop.roomBankResult;
      result = static_cast<int>(n);
    } else if (arg == "--tournaments-file") {
      if (!value(&o.shop.tournamentsFile)) return false;
    } else if (arg == "--signup-result") {
      if (!value(&v)) return false;
      long long r = 0;
      size_t used = 0;
      try {
        // stoll throws on text without a number or beyond the range of long long, and both are
        // refused. used then catches trailing text such as "5x".
        r = std::stoll(v, &used);
      } catch (...) {
        return bad(v);
      }
      if (used != v.size() || r < -128 || r > 127) return bad(v);
      o.shop.signUpForced = true;
      // The range check above makes the int8_t cast exact.
      o.shop.signUpResult = static_cast<int8_t>(r);
    } else if (arg == "--shop-fault") {
      if (!value(&v)) return false;
      if (v == "close") o.shop.fault = ShopFault::kClose;
      else if (v == "silent") o.shop.fault = ShopFault::kSilent;
      else return bad(v);
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  // Checked after the loop, so --chat-repeat and --chat-script may come in any order. The script's
  // pauses must add up to at least kMinRepeatMs.
  if (o.game.chatRepeat) {
    uint64_t total = 0;
    for (const ChatScriptLine& line : o.game.chatScript) total += line.delayMs;
    if (o.game.chatScript.empty() || total < kMinRepeatMs) {
      *error = "--chat-repeat needs a --chat-script whose pauses add up to " + std::to_string(kMinRepeatMs) +
               " ms or more";
      return false;
    }
  }
  // Uses the final data folder, so --data counts wherever it stands on the line.
  if (!ResolveGames(DataFolder(o), allGames, &extra, error)) return false;
  // Lobby comes first, then shop, then extra; Server::Listening reports listeners in this order.
  if (lobbyOn) o.listeners.push_back({"lobby", lobby});
  if (shopOn) o.listeners.push_back({"shop", shop});
  // Fails only when lobby and shop are both off and no --echo, --game or --games listener was
  // produced, for example --games with a catalogue where no game has a port.
  if (o.listeners.empty() && extra.empty()) {
    *error = "no listener left";
    return false;
  }
  o.listeners.insert(o.listeners.end(), extra.begin(), extra.end());
  *options = o;
  return true;
}

}  // namespace devserver
