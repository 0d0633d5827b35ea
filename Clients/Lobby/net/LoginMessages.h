// Messages of the lobby-server connection: the lobby version report, the login, the
// catalogue download and the online counts; also the server time and the server message
// box, which the game servers send as well.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Fields.h"

namespace net {

// c→s 10013, the first message of a login: the program's own version as `PackVersion`.
struct LobbyVersionReport {
  static constexpr uint16_t kCode = 10013;
  static constexpr const char* kName = "LobbyVersionReport";
  static constexpr Direction kDirection = Direction::kToServer;
  uint32_t version = 0;
  uint32_t zero1 = 0;
  uint32_t zero2 = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("version", version);
    v("zero1", zero1);
    v("zero2", zero2);
  }
};

// s→c 10002: 0 accepted, 3 the server is older than the lobby, other values: lobby too old.
struct LobbyVersionResult {
  static constexpr uint16_t kCode = 10002;
  static constexpr const char* kName = "LobbyVersionResult";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr uint8_t kAccepted = 0;
  static constexpr uint8_t kServerOlder = 3;
  uint8_t result = 0;
  uint32_t value = 0;   // read and ignored
  ShortString<201> text;  // read and ignored
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("value", value);
    v("text", text);
  }
};

// c→s 10012: the account, the password and the `MachineIdentity` of this computer.
struct LoginRequest {
  static constexpr uint16_t kCode = 10012;
  static constexpr const char* kName = "LoginRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  uint8_t zero = 0;
  ShortString<11> account;
  ShortString<21> password;
  ShortString<43> machineCode;
  uint32_t windowsVersion = 0;
  uint32_t localAddress = 0;  // IPv4, as the name lookup returned it
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("account", account);
    v("password", password);
    v("machineCode", machineCode);
    v("windowsVersion", windowsVersion);
    v("localAddress", localAddress);
  }
};

// s→c 10004: `LoginReply`. Result 0 is success, 1 to 10 the failures; the user fields
// have the meaning they have in `UserInfo`.
struct LoginReply {
  static constexpr uint16_t kCode = 10004;
  static constexpr const char* kName = "LoginReply";
  static constexpr Direction kDirection = Direction::kToClient;
  int16_t result = 0;
  Block<16> ticket;  // presented to game servers and to the game client
  ShortString<11> account;
  uint32_t userId = 0;
  ShortString<11> nickname;
  uint32_t memberFlags = 0;
  uint8_t sex = 0;
  int64_t money = 0;
  std::array<uint32_t, 6> values{};  // kept with the user, not interpreted
  uint32_t valueQ = 0;
  ShortString<21> textR;
  ShortString<21> textT;
  ShortString<3> textS;
  uint16_t clothingNumber = 0;
  ShortString<101> message;  // the failure text of result 1
  int16_t lastServer = 0;    // with lastGame: the room to enter after login when both > 0
  int16_t lastGame = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("ticket", ticket);
    v("account", account);
    v("userId", userId);
    v("nickname", nickname);
    v("memberFlags", memberFlags);
    v("sex", sex);
    v("money", money);
    v.Items("values", values, values.size());
    v("valueQ", valueQ);
    v("textR", textR);
    v("textT", textT);
    v("textS", textS);
    v("clothingNumber", clothingNumber);
    v("message", message);
    v("lastServer", lastServer);
    v("lastGame", lastGame);
  }
};

// c→s 10010: asks for the catalogue file list; the text is always empty.
struct CatalogueListRequest {
  static constexpr uint16_t kCode = 10010;
  static constexpr const char* kName = "CatalogueListRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  ShortString<16> text;
  template <class V>
  constexpr void Fields(V& v) {
    v("text", text);
  }
};

// One entry of the catalogue file list. "+" in the name stands for the folder separator.
struct CatalogueFile {
  static constexpr uint8_t kKindMask = 0x0F;  // 0 skip, 1 "mavogame.dat", 2 "gamelist.dat", 3 other
  static constexpr uint8_t kCompressed = 0x10;
  uint32_t crc = 0;  // CRC-32 the local file must have
  uint8_t flags = 0;
  uint32_t value = 0;  // not used by the lobby
  uint32_t size = 0;
  int16_t id = 0;
  ShortString<262> name;
  template <class V>
  constexpr void Fields(V& v) {
    v("crc", crc);
    v("flags", flags);
    v("value", value);
    v("size", size);
    v("id", id);
    v("name", name);
  }
};

// s→c 10006: the catalogue file list, at most 50 entries.
struct CatalogueFileList {
  static constexpr uint16_t kCode = 10006;
  static constexpr const char* kName = "CatalogueFileList";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxFiles = 50;
  uint16_t count = 0;
  std::array<CatalogueFile, kMaxFiles> files{};
  template <class V>
  constexpr void Fields(V& v) {
    v.Count("count", count, kMaxFiles);
    v.Items("files", files, count);
  }
};

// c→s 10007: asks for one catalogue file; id -1 with an empty name ends the requests.
struct CatalogueFileRequest {
  static constexpr uint16_t kCode = 10007;
  static constexpr const char* kName = "CatalogueFileRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  static constexpr int16_t kEnd = -1;
  int16_t id = 0;
  ShortString<260> name;
  template <class V>
  constexpr void Fields(V& v) {
    v("id", id);
    v("name", name);
  }
};

// s→c 10008: one chunk of a catalogue file; chunks are numbered from 1.
struct CatalogueFileChunk {
  static constexpr uint16_t kCode = 10008;
  static constexpr const char* kName = "CatalogueFileChunk";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxData = 8194;
  ShortString<260> name;
  uint32_t chunkCount = 0;
  uint32_t chunkNumber = 0;
  uint16_t length = 0;
  std::array<uint8_t, kMaxData> data{};
  template <class V>
  constexpr void Fields(V& v) {
    v("name", name);
    v("chunkCount", chunkCount);
    v("chunkNumber", chunkNumber);
    v.Count("length", length, kMaxData);
    v.Items("data", data, length);
  }
};

// c→s 103: the catalogue download is finished.
struct CatalogueDownloadDone {
  static constexpr uint16_t kCode = 103;
  static constexpr const char* kName = "CatalogueDownloadDone";
  static constexpr Direction kDirection = Direction::kToServer;
  uint16_t zero = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
  }
};

// The players of one game on one server.
struct ServerCount {
  uint16_t serverId = 0;
  uint16_t players = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("serverId", serverId);
    v("players", players);
  }
};

// s→c 104: the online counts of one game, at most 2000 servers. Game id -1 ends the login;
// that message still carries a count (0), so every 104 has the same layout.
struct OnlineCounts {
  static constexpr uint16_t kCode = 104;
  static constexpr const char* kName = "OnlineCounts";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr int16_t kEndOfLogin = -1;
  static constexpr size_t kMaxServers = 2000;
  int16_t gameId = 0;
  uint16_t count = 0;
  std::array<ServerCount, kMaxServers> servers{};
  template <class V>
  constexpr void Fields(V& v) {
    v("gameId", gameId);
    v.Count("count", count, kMaxServers);
    v.Items("servers", servers, count);
  }
};

// s→c 105: the server's time, kept by the main window.
struct ServerTime {
  static constexpr uint16_t kCode = 105;
  static constexpr const char* kName = "ServerTime";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t value = 0;  // ignored
  uint32_t time = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("value", value);
    v("time", time);
  }
};

// s→c 101: a message box the server asks the lobby to show; with the answer flag the
// lobby replies with 102, with the quit flag it quits.
struct ServerMessageBox {
  static constexpr uint16_t kCode = 101;
  static constexpr const char* kName = "ServerMessageBox";
  static constexpr Direction kDirection = Direction::kToClient;
  ShortString<101> caption;
  ShortString<251> text;
  uint32_t style = 0;  // message-box style bits
  uint32_t requestId = 0;
  uint8_t quit = 0;
  uint8_t answer = 0;
  uint32_t value = 0;  // ignored
  template <class V>
  constexpr void Fields(V& v) {
    v("caption", caption);
    v("text", text);
    v("style", style);
    v("requestId", requestId);
    v("quit", quit);
    v("answer", answer);
    v("value", value);
  }
};

// c→s 102: the button the user pressed in a server message box.
struct ServerMessageBoxAnswer {
  static constexpr uint16_t kCode = 102;
  static constexpr const char* kName = "ServerMessageBoxAnswer";
  static constexpr Direction kDirection = Direction::kToServer;
  uint32_t requestId = 0;
  uint32_t button = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("requestId", requestId);
    v("button", button);
  }
};

}  // namespace net
