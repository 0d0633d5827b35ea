// The game catalogue: games, game classes, servers and lobby configuration from
// "mavogame.dat", advertisements from "ad/ad.xml" and the game list layout from
// "gamelist.dat". The files are GBK XML from the lobby server; every text passes through
// as the file has it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

// The lobby's log: level 1 information, 3 errors; the text is GBK.
using LogFunction = std::function<void(int level, const std::string& text)>;

struct GameClassEntry {
  uint16_t id = 0;
  std::string name;
};

struct ServerEntry {
  uint16_t id = 0;
  std::string name;
  std::string ip;          // host name or dotted address
  int16_t maxplayer = 0;   // this many players or more: the server shows as full
  int16_t lobbyorder = 0;  // 1 or more: a login server, in ascending order
  int16_t downorder = 0;   // kept, not used
  std::string url;         // read only for login servers
};

struct GameEntry {
  uint16_t id = 0;
  std::string name;
  // The stem of the game's folder, program, setup and plug-in names. Never unsafe: a
  // value that IsSafeInter refuses is dropped at load (empty).
  std::string inter;
  std::string ver;  // newest client version, dotted; compare with PackVersion
  uint16_t port = 0;
  int32_t sitnumber = 4;  // seats per table; -1: a game without a room list
  bool canSave = false;
  bool bank = false;
  int32_t appPlus = 0;  // non-zero: tables drawn by a table plug-in
};

struct LobbyConfigEntry {
  std::string inter;  // the key: "homepage", "shopsvr", "topbaradv", "roomnote", ...
  std::string name, ver, url;
  bool embed = false;
  int32_t width = 600;  // width, height and time are read only when embed is set
  int32_t height = 480;
  int32_t time = 0;
};

struct AdImage {
  std::string img;  // relative to the "ad" folder
  std::string url;  // empty when absent
};

enum class GameListNodeType : int32_t { kFolder = 0, kClass = 1, kGame = 2, kServer = 3, kLink = 5 };

struct GameListNode {
  int32_t type = 0;  // a GameListNodeType
  std::string name;  // Folder and Link
  int32_t players = 0;
  uint8_t icon = 0;  // image number of a Class node
  std::string url;   // Link
  int16_t id = 0;    // class, game or server id; a counter value for Folder and Link
  // Index of the parent node. Held in 32 bits (not 16) so that a layout of more than
  // 32767 nodes cannot make a parent index negative.
  int32_t parent = 0;
  std::vector<int32_t> children;  // node indexes, in file order
};

// Index 0 is a hidden root; after a load that found the top element, index 1 is the top.
struct GameListLayout {
  std::vector<GameListNode> nodes;
  int32_t nextId = 1;
};

// A dotted four-part version ("." or "," between parts) packed with the first part in the
// lowest byte, each part modulo 256; missing parts are 0, parts past the fourth ignored,
// empty parts skipped. Parts are read like C atoi.
uint32_t PackVersion(std::string_view text);

// True for a game's internal name that may form folder, file and settings key names and
// an updater argument: 1 to kMaxInterLength bytes of ASCII letters, digits, "_" and "-",
// and not a device name.
constexpr size_t kMaxInterLength = 32;
bool IsSafeInter(std::string_view inter);

// The numbers of the files: C atoi (leading blanks, a sign, digits; 0 without digits),
// saturated to the 32-bit range as the Windows runtime does.
int32_t AtoI(const char* text);

class GameCatalogue {
 public:
  explicit GameCatalogue(LogFunction log = {});

  // Reads mavogame.dat. True when the whole file was read; a failure part-way keeps the
  // tables as filled up to the failing element. qbiSetting is the QBI value of qorvix.ini:
  // it becomes the transfer-record flag when the file has its LobbyConfig element.
  bool LoadCatalogue(const std::string& path, bool qbiSetting);
  // Reads ad.xml ("%sad/ad.xml"). True when the file could be read and parsed; a file
  // whose root is not "lobby" gives an empty table and true.
  bool LoadAdvertisements(const std::string& path);
  // Reads gamelist.dat. True when the top element was found; the layout is emptied to
  // the hidden root first, whatever the outcome.
  bool LoadGameListLayout(const std::string& path);

  // The same loaders over the text of a file (fuzzers and tests).
  bool LoadCatalogueText(std::string_view xml, bool qbiSetting);
  bool LoadAdvertisementsText(std::string_view xml);
  bool LoadGameListLayoutText(std::string_view xml);

  const GameEntry* FindGame(uint16_t id) const;
  const ServerEntry* FindServer(uint16_t id) const;
  std::optional<std::string> ClassName(uint16_t id) const;
  const LobbyConfigEntry* FindLobbyConfig(std::string_view inter) const;
  // Servers with lobbyorder 1 or more, by ascending lobbyorder.
  const std::vector<ServerEntry>& LoginServers() const { return loginServers_; }
  // The largest game id, 0 without games.
  uint16_t LargestGameId() const;
  const std::map<uint16_t, GameEntry>& Games() const { return games_; }

  const std::string& GridId() const { return gridId_; }
  const std::string& GridName() const { return gridName_; }

  // The images of an advertisement location, or null when the location is unknown.
  const std::vector<AdImage>* AdImages(std::string_view location) const;

  const GameListLayout& Layout() const { return layout_; }

  // The bank's transfer button and transfer-record button (both false before a load).
  bool TransferAllowed() const { return transfer_; }
  bool TransferRecordAllowed() const { return transferRecord_; }

 private:
  bool LoadCatalogueXml(const char* xml, size_t size, bool qbiSetting);
  bool LoadAdvertisementsXml(const char* xml, size_t size);
  bool LoadGameListLayoutXml(const char* xml, size_t size);
  void Log(const std::string& text) const;

  LogFunction log_;
  std::string gridId_ = "0";
  std::string gridName_ = "麦沃游戏";
  std::map<uint16_t, GameClassEntry> classes_;
  std::map<uint16_t, ServerEntry> servers_;
  std::vector<ServerEntry> loginServers_;
  std::map<uint16_t, GameEntry> games_;
  std::map<std::string, LobbyConfigEntry, std::less<>> lobbyConfig_;
  std::map<std::string, std::vector<AdImage>, std::less<>> ads_;
  GameListLayout layout_;
  bool transfer_ = false;
  bool transferRecord_ = false;
};

}  // namespace catalogue
