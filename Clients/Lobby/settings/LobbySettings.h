// The lobby's user settings in "%sLobbyClient\config.dat" and the flag in "%sqorvix.ini",
// both in the program directory. Every operation opens its file, uses it and closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ProfileStore.h"

namespace settings {

// The seating rules, read and written as a whole (section "Settings").
struct SeatRules {
  int16_t refuseIp = 4;        // RefuseIP: refuse players of the same address; always 4
  int16_t notPlaySpeed = 0;    // NotPlaySpeed: lowest network speed of a partner, 0 = off
  float notPlayEscape = 0.0f;  // NotPlayEscape: highest disconnect rate of a partner, 0 = off
  bool findAutoSit = false;    // FindAutoSit
  std::string firstSitPwd;     // FirstSitPwd: the password set when sitting first at an empty table

  bool operator==(const SeatRules& o) const {
    return refuseIp == o.refuseIp && notPlaySpeed == o.notPlaySpeed && notPlayEscape == o.notPlayEscape &&
           findAutoSit == o.findAutoSit && firstSitPwd == o.firstSitPwd;
  }
};

// One game's partner limits (section "<inter>Settings"). A value counts only while its
// bit is set in useMask.
struct PartnerLimits {
  enum Bits : uint32_t { kLowJF = 1, kIntervalJF = 2, kLowMoney = 4, kIntervalMoney = 8 };
  uint32_t useMask = 0;
  int64_t lowJF = 0;          // lowest score; may be negative
  int64_t intervalJF = 0;     // largest score difference
  int64_t lowMoney = 0;       // lowest silver
  int64_t intervalMoney = 0;  // largest silver difference

  bool operator==(const PartnerLimits& o) const {
    return useMask == o.useMask && lowJF == o.lowJF && intervalJF == o.intervalJF && lowMoney == o.lowMoney &&
           intervalMoney == o.intervalMoney;
  }
};

// Opens the store of one INI file by its full path.
using StoreOpener = std::function<std::unique_ptr<ProfileStore>(const std::string& path)>;
// Makes a folder; true when it exists afterwards (made now or already there).
using DirectoryMaker = std::function<bool(const std::string& path)>;

class LobbySettings {
 public:
  // programDir ends with a separator ("C:\Games\Qorvix/"); the file names are appended as
  // the lobby forms them.
  LobbySettings(std::string programDir, StoreOpener open, DirectoryMaker makeDirectory);

  std::string ConfigPath() const;     // "%sLobbyClient\config.dat"
  std::string ConfigFolder() const;   // "%sLobbyClient"
  std::string QorvixIniPath() const;  // "%sqorvix.ini"

  // [LobbyConfig] LastLobbyServer, default "127.0.0.1".
  std::string ReadLastLobbyServer();
  void WriteLastLobbyServer(const std::string& host);

  // [LobbyConfig] <inter>LastRoom = "%d" of (serverId << 16) | room. Never read back.
  void WriteLastRoom(const std::string& inter, uint16_t serverId, uint16_t room);

  // [Settings] Invite and Chat: 0, 1 or 2; anything else reads as 2.
  int ReadInviteRule();
  void WriteInviteRule(int rule);
  int ReadChatRule();
  void WriteChatRule(int rule);

  SeatRules ReadSeatRules();
  void WriteSeatRules(const SeatRules& rules);

  // Negative differences and lowest money read as 0 with their bit cleared.
  PartnerLimits ReadPartnerLimits(const std::string& inter);
  void WritePartnerLimits(const std::string& inter, const PartnerLimits& limits);

  // qorvix.ini [Set] QBI: non-zero is on.
  bool ReadQbi();
  // Any other value of qorvix.ini (the tournament contact keys REAL_TEL, REAL_ADDR).
  std::string ReadQorvixIni(const std::string& section, const std::string& key, const std::string& defaultValue);

 private:
  std::string ReadConfig(const std::string& section, const std::string& key, const std::string& defaultValue);
  // Skipped when the LobbyClient folder can neither be made nor is there already.
  void WriteConfig(const std::string& section, const std::string& key, const std::string& value);

  std::string programDir_;
  StoreOpener open_;
  DirectoryMaker makeDirectory_;
};

// The service's own addresses, from "service.ini" beside the program, section "Service".
// Absent file or key: lobbyHost "127.0.0.1", the rest empty (see docs/formats.md).
struct ServiceSettings {
  std::string webSite;              // WebSite: base address of the service's web site
  std::string lobbyHost;            // LobbyHost: lobby host shown when the server list is empty
  std::string topBarPage;           // TopBarPage: top strip page when the catalogue has none
  std::string passwordPlaceholder;  // PasswordPlaceholder: shown for a remembered password
};

ServiceSettings ReadServiceSettings(const ProfileStore& store);

}  // namespace settings
