// The dev server's command line: its listeners and how the link handshake behaves,
// including the ways it can be told to misbehave for client tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ChatScript.h"
#include "Misbehaviour.h"

namespace devserver {

struct ListenerOption {
  std::string role;  // "lobby", "shop", "game" or "echo"
  uint16_t port = 0;  // 0 picks a free port
  uint16_t gameId = 0;  // a game server's game (from --game PORT:GAME or the catalogue's port)
};

// Where the handshake stops and the server closes the connection.
enum class CloseAfter {
  kNever,
  kAccept,       // right after accepting, before reading anything
  kVersion,      // after sending the version result
  kCipherStart,  // after receiving the cipher start, without answering it
  kCipherParams  // after sending the cipher parameters
};

// A deliberately bad cipher-parameters message.
enum class Malformed {
  kNone,
  kCount16,   // a table count of 16 (the limit is 15)
  kTruncated  // the body ends inside the seed table
};

struct LinkBehaviour {
  uint32_t versionResult = 1;
  CloseAfter closeAfter = CloseAfter::kNever;
  Malformed malformed = Malformed::kNone;
  bool drip = false;     // every outgoing byte in its own write
  int dripPauseMs = 2;   // pause between dripped bytes
  bool coalesce = false; // the cipher parameters and a server-time message in one write
  // The seed table and selector sent in the cipher parameters. The default selector picks
  // entries 2, 5 and 7: three different non-zero seeds.
  std::vector<uint32_t> seeds = {0x1A2B3C4Du, 0x5E6F7081u, 0x92A3B4C5u, 0xD6E7F809u,
                                 0x1B2C3D4Eu, 0x5F607182u, 0x93A4B5C6u, 0xD7E8F90Au};
  uint32_t selector = 2u | 5u << 6 | 7u << 16;
  // One misbehaviour at one step of the conversation (--misbehave), once per connection.
  Misbehaviour misbehaviour;
};

// A deliberately broken catalogue download, for the lobby's error paths.
enum class DownloadFault {
  kNone,
  kEmptyList,    // 10006 with no entries
  kUnsafeName,   // one more entry whose name leaves the program folder
  kOverflow,     // every file sends one byte more than its entry announces
  kCloseMidFile, // the connection closes after the first chunk of the first file
  kNoEnd         // the online counts come, the end of login (104 with -1) never does
};

// How the lobby role answers (see docs/devserver.md).
struct LobbyBehaviour {
  uint8_t versionResult = 0;   // 10002: 0 accepted, 3 server older, other: lobby too old
  int loginResult = -1;        // every login answers this result; -1: as the accounts say
  std::string loginMachineCode;  // taken as every login's machine code ("": the login's own)
  uint16_t chunkSize = 8194;   // data bytes per 10008
  uint32_t compressAbove = 1024;  // files larger than this go compressed (catalogue files always)
  DownloadFault fault = DownloadFault::kNone;
  std::string messageBox;      // GBK text of a server message box (101) after the login reply
  bool messageBoxQuit = false;
  bool messageBoxAnswer = false;
};

// How the user list of a room goes out.
enum class UserListForm { kBatches, kSingle };

// How the game servers answer (see docs/devserver.md).
struct GameBehaviour {
  uint8_t versionResult = 0;    // 11106: 0 and 1 accepted, 2 client too old, 3 server older
  int ticketResult = -1;        // every ticket answers this refusal (1 to 255); -1: by the tickets
  int roomResult = -1;          // every room request answers this refusal (1 to 255); -1: by the rooms
  bool roomKeep = false;        // ... with the keep-connection flag
  UserListForm userList = UserListForm::kBatches;
  int seatResult = -1;          // every seat request answers this (0 to 255) and changes nothing; -1: by the rules
  uint32_t crowd = 40;          // generated users per room (0 to 5000)
  uint32_t seed = 1;            // of the crowd and the live changes
  uint32_t liveMs = 0;          // between two live changes; 0: none
  uint32_t probeMs = 30000;     // between two speed probes (11116); 0: none
  uint32_t gameSeconds = 30;    // the length of a game
  uint32_t matchMs = 2000;      // automatic matching pairs the waiting users this long after a start; 0: never
  uint32_t dropInRoomSeconds = 0;  // close the first connection that entered a room this long after; 0: never
  uint32_t inviteAfterSeconds = 0;  // a generated user invites the first client in a room this long after; 0: never
  bool inviteOnConditions = false;  // a generated user invites a client each time it changes its conditions in a room
  std::string chatScriptPath;   // --chat-script, "" for none
  std::vector<ChatScriptLine> chatScript;  // played to every client that enters a room
  bool chatRepeat = false;      // the script starts over after its last line
};

// What the shop role does with a request instead of answering it.
enum class ShopFault {
  kNone,
  kClose,  // closes the connection when the request arrives
  kSilent  // never answers
};

// How the shop role and the in-game bank route answer (see docs/devserver.md). A forced
// result answers every request of its kind and changes nothing.
struct ShopBehaviour {
  int queryResult = -1;     // 13032: 1 to 255; -1: by the bank
  int bankResult = -1;      // 13018
  int passwordResult = -1;  // 13034
  int roomBankResult = -1;  // 11123 of the game servers: 2 to 255
  ShopFault fault = ShopFault::kNone;
  std::string bankFile;     // "": bank.txt in the data folder
  std::string tournamentsFile;  // "": tournaments.txt in the data folder
  bool signUpForced = false;    // --signup-result: every 13042 answers signUpResult
  int8_t signUpResult = 0;
  std::string itemsFile;    // "": items.txt in the data folder
  bool forceItemList = false;  // --item-list: every 13123 answer carries itemList
  std::string itemList;     // GBK
  // The account services (13030, 13029, 13021, 13025, 13007): a forced result answers
  // every request of its kind and changes nothing; -1: by the account store.
  int registerResult = -1;    // 13024 for 13030: 1 to 255
  int supplementResult = -1;  // 13024 for 13029: 1 to 255
  int nicknameResult = -1;    // 13022: 1 to 255
  int passwordChangeResult = -1;// 13026: 1 to 255
  int lockResult = -1;        // 13008: 0 to 255
  std::string accountFile;    // "": registered.txt in the data folder
};

struct ServerOptions {
  std::vector<ListenerOption> listeners;  // lobby and shop unless switched off, then games and echoes
  LinkBehaviour link;
  LobbyBehaviour lobby;
  GameBehaviour game;
  ShopBehaviour shop;
  std::string logFile;  // also log here ("" for stdout only)
  std::string dataDir;  // accounts and catalogue files for the roles ("": the demo data)
  int maxSeconds = 0;   // 0: run until a signal
};

// Parses argv[1..argc-1]. False with a message in *error for unknown options, bad values,
// a missing data folder, a game listener whose game the data folder's catalogue lacks.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* options, std::string* error);

// The data folder the roles read: --data, else the demo data of the source tree.
std::string DataFolder(const ServerOptions& options);

// The bank file: --bank-file, else bank.txt in the data folder.
std::string BankFile(const ServerOptions& options);
// The item shop's file: --items-file, else items.txt in the data folder.
std::string ItemsFile(const ServerOptions& options);

// The tournament calendar: --tournaments-file, else tournaments.txt in the data folder.
std::string TournamentsFile(const ServerOptions& options);

// The usage text.
const char* ServerUsage();

// Names of the enum values, as the command line spells them.
const char* CloseAfterName(CloseAfter c);
const char* DownloadFaultName(DownloadFault f);

// UTF-8 (the command line, the accounts file) to GBK (the wire). False when the text is
// not UTF-8 or has a character GBK lacks.
bool Utf8ToGbk(const std::string& utf8, std::string* gbk);

}  // namespace devserver
