/*
 * Maps each lobby setting onto a section and key of config.dat or qorvix.ini, and turns the stored
 * text into typed values that are clamped on read. Paths are built by appending fixed names to
 * programDir_. Every file access by LobbySettings goes through the injected open_, so any
 * ProfileStore can stand behind it. Writes to config.dat first ask makeDirectory_ for the
 * LobbyClient folder, while reads never do. Readers of a group open one store and read all their
 * keys through it; ReadServiceSettings instead takes a store the caller has already opened.
 */
#include "LobbySettings.h"

#include <cstdio>

namespace settings {

namespace {

const char kLobbyConfig[] = "LobbyConfig";
const char kSettings[] = "Settings";

// Keeps 0, 1 and 2 and turns any other number into 2, so "7" and "-1" both give 2; text with no
// digits parses to 0 and so gives rule 0.
int RuleOf(const std::string& text) {
  const int v = ParseInt(text);
  return v >= 0 && v <= 2 ? v : 2;
}

// A 64-bit limit, read only while its bit is set; a negative one (unless negative values
// are allowed) reads as 0 and clears the bit.
void ReadLimit(ProfileStore& store, const std::string& section, const char* key, uint32_t bit, bool mayBeNegative,
               PartnerLimits* limits, int64_t* value) {
  // With the bit clear, value keeps what the caller put there. Example: kIntervalJF set and
  // IntervalJF="-5" gives 0 and clears bit 2, so a later write stores the mask without it.
  if (!(limits->useMask & bit)) return;
  *value = ParseInt64(store.Read(section, key, "0"));
  if (*value < 0 && !mayBeNegative) {
    *value = 0;
    limits->useMask &= ~bit;
  }
}

}  // namespace

LobbySettings::LobbySettings(std::string programDir, StoreOpener open, DirectoryMaker makeDirectory)
    : programDir_(std::move(programDir)), open_(std::move(open)), makeDirectory_(std::move(makeDirectory)) {}

std::string LobbySettings::ConfigFolder() const { return programDir_ + "LobbyClient"; }
std::string LobbySettings::ConfigPath() const { return programDir_ + "LobbyClient\\config.dat"; }
std::string LobbySettings::QorvixIniPath() const { return programDir_ + "qorvix.ini"; }

std::string LobbySettings::ReadConfig(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) {
  // Capacity 260 returns at most 259 bytes; an absent file or key yields defaultValue.
  return open_(ConfigPath())->Read(section, key, defaultValue, 260);
}

void LobbySettings::WriteConfig(const std::string& section, const std::string& key, const std::string& value) {
  // config.dat sits inside LobbyClient, so the folder is asked for first; when makeDirectory_
  // reports false nothing is written and the caller is not told.
  if (!makeDirectory_(ConfigFolder())) return;
  open_(ConfigPath())->Write(section, key, value);
}

std::string LobbySettings::ReadLastLobbyServer() { return ReadConfig(kLobbyConfig, "LastLobbyServer", "127.0.0.1"); }

void LobbySettings::WriteLastLobbyServer(const std::string& host) {
  WriteConfig(kLobbyConfig, "LastLobbyServer", host);
}

void LobbySettings::WriteLastRoom(const std::string& inter, uint16_t serverId, uint16_t room) {
  // serverId fills the high 16 bits and room the low: server 3, room 5 gives 196613; serverId
  // 32768 with room 0 writes -2147483648.
  const auto packed = static_cast<int32_t>((static_cast<uint32_t>(serverId) << 16) | room);
  WriteConfig(kLobbyConfig, inter + "LastRoom", std::to_string(packed));
}

int LobbySettings::ReadInviteRule() { return RuleOf(ReadConfig(kSettings, "Invite", "2")); }
void LobbySettings::WriteInviteRule(int rule) { WriteConfig(kSettings, "Invite", std::to_string(rule)); }
int LobbySettings::ReadChatRule() { return RuleOf(ReadConfig(kSettings, "Chat", "2")); }
void LobbySettings::WriteChatRule(int rule) { WriteConfig(kSettings, "Chat", std::to_string(rule)); }

SeatRules LobbySettings::ReadSeatRules() {
  const std::unique_ptr<ProfileStore> store = open_(ConfigPath());
  SeatRules r;
  const double escape = ParseFloat(store->Read(kSettings, "NotPlayEscape", "0.0"));
  r.notPlayEscape = escape > 0 ? static_cast<float>(escape) : 0.0f;
  const int32_t speed = ParseInt(store->Read(kSettings, "NotPlaySpeed", "0"));
  // Clamped into the int16_t range before narrowing: "40000" reads as 32767, "-3" as 0.
  r.notPlaySpeed = static_cast<int16_t>(speed <= 0 ? 0 : speed > 32767 ? 32767 : speed);
  // Only a positive number turns it on; "-1" reads as false.
  r.findAutoSit = ParseInt(store->Read(kSettings, "FindAutoSit", "0")) > 0;
  r.firstSitPwd = store->Read(kSettings, "FirstSitPwd", "");
  // RefuseIP is not read, so r keeps its default 4.
  return r;
}

void LobbySettings::WriteSeatRules(const SeatRules& rules) {
  if (!makeDirectory_(ConfigFolder())) return;
  const std::unique_ptr<ProfileStore> store = open_(ConfigPath());
  char escape[64];
  // One decimal only, so a rate of 0.37 reads back as 0.4.
  std::snprintf(escape, sizeof escape, "%.1f", static_cast<double>(rules.notPlayEscape));
  store->Write(kSettings, "NotPlayEscape", escape);
  store->Write(kSettings, "NotPlaySpeed", std::to_string(rules.notPlaySpeed));
  store->Write(kSettings, "FindAutoSit", rules.findAutoSit ? "1" : "0");
  store->Write(kSettings, "FirstSitPwd", rules.firstSitPwd);
  store->Write(kSettings, "RefuseIP", "4");
}

PartnerLimits LobbySettings::ReadPartnerLimits(const std::string& inter) {
  const std::unique_ptr<ProfileStore> store = open_(ConfigPath());
  const std::string section = inter + kSettings;
  PartnerLimits l;
  // Parsed as a signed int and reinterpreted, so "-1" sets every bit, including bits no limit
  // uses.
  l.useMask = static_cast<uint32_t>(ParseInt(store->Read(section, "UseMask", "0")));
  ReadLimit(*store, section, "LowJF", PartnerLimits::kLowJF, true, &l, &l.lowJF);
  ReadLimit(*store, section, "IntervalJF", PartnerLimits::kIntervalJF, false, &l, &l.intervalJF);
  ReadLimit(*store, section, "LowMoney", PartnerLimits::kLowMoney, false, &l, &l.lowMoney);
  ReadLimit(*store, section, "IntervalMoney", PartnerLimits::kIntervalMoney, false, &l, &l.intervalMoney);
  return l;
}

void LobbySettings::WritePartnerLimits(const std::string& inter, const PartnerLimits& limits) {
  if (!makeDirectory_(ConfigFolder())) return;
  const std::unique_ptr<ProfileStore> store = open_(ConfigPath());
  const std::string section = inter + kSettings;
  // Written signed so that a mask with bit 31 set parses back through ParseInt; limits are written
  // whatever their bit.
  store->Write(section, "UseMask", std::to_string(static_cast<int32_t>(limits.useMask)));
  store->Write(section, "LowJF", std::to_string(limits.lowJF));
  store->Write(section, "IntervalJF", std::to_string(limits.intervalJF));
  store->Write(section, "LowMoney", std::to_string(limits.lowMoney));
  store->Write(section, "IntervalMoney", std::to_string(limits.intervalMoney));
}

// Any non-zero number is on: "2" is true, text without digits false.
bool LobbySettings::ReadQbi() { return ParseInt(ReadQorvixIni("Set", "QBI", "0")) != 0; }

std::string LobbySettings::ReadQorvixIni(const std::string& section, const std::string& key,
                                         const std::string& defaultValue) {
  return open_(QorvixIniPath())->Read(section, key, defaultValue, 260);
}

ServiceSettings ReadServiceSettings(const ProfileStore& store) {
  ServiceSettings s;
  // Capacity 1024 lets the two page addresses hold 1023 bytes; host and placeholder get 259.
  s.webSite = store.Read("Service", "WebSite", "", 1024);
  s.lobbyHost = store.Read("Service", "LobbyHost", "127.0.0.1", 260);
  s.topBarPage = store.Read("Service", "TopBarPage", "", 1024);
  s.passwordPlaceholder = store.Read("Service", "PasswordPlaceholder", "", 260);
  return s;
}

}  // namespace settings
