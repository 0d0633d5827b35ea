/*
 * Implements the login flow's environment port on top of the lobby application. Each override
 * forwards to one source: the app (program directory, log), the game catalogue (login servers),
 * the account file (saved logins), the lobby settings file, or Windows (own file version, tick
 * count). The account file is the only state built here: it is made once in the constructor on the
 * app's account path, seals through protector_ and logs through the app. Nothing else is cached,
 * so every call reads its source again.
 */
#include "LobbyEnvironment.h"

#include <windows.h>

#include "BuildMachineIdentity.h"
#include "InstalledGames.h"
#include "LobbyApp.h"
#include "ProfileFile.h"
#include "ProgramFiles.h"

namespace ui {

uint32_t OwnPackedVersion() {
  wchar_t self[MAX_PATH] = {};
  // A return of 0 is a failure, and n equal to MAX_PATH means the path was cut short. Both cases
  // give 0 instead of reading the version of a wrong file.
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  catalogue::FileVersion version;
  if (!catalogue::win::ReadFileVersion(self, version)) return 0;
  return catalogue::win::PackFileVersion(version);
}

// protector_ is declared before accounts_, so it is already constructed when it is handed to the
// account file.
LobbyEnvironment::LobbyEnvironment(LobbyApp& app, const catalogue::GameCatalogue& catalogue)
    : app_(app),
      catalogue_(catalogue),
      accounts_(settings::AccountFilePath(app.ProgramDir()), protector_,
                [&app](int level, const std::string& text) { app.LogLine(text, level); }) {}

void LobbyEnvironment::SaveAccount(const std::string& account, const std::string& password, bool makeDefault) {
  // Level 3 is the level this lobby uses for failures that are only logged.
  if (!accounts_.Save(account, password, makeDefault)) app_.LogLine("account " + account + " not saved", 3);
}

void LobbyEnvironment::WriteLastLobbyServer(const std::string& host) {
  settings::OpenLobbySettings(app_.ProgramDir()).WriteLastLobbyServer(host);
}

flow::MachineIdentityValues LobbyEnvironment::BuildMachineIdentity() {
  const accounts::MachineIdentity identity = accounts::BuildMachineIdentity();
  return {identity.machineCode, identity.windowsVersion, identity.address};
}

std::vector<flow::LoginServer> LobbyEnvironment::LoginServers() {
  std::vector<flow::LoginServer> servers;
  for (const catalogue::ServerEntry& s : catalogue_.LoginServers()) servers.push_back({s.id, s.name, s.ip});
  return servers;
}

uint32_t LobbyEnvironment::LobbyVersion() { return OwnPackedVersion(); }

std::string LobbyEnvironment::ProgramDir() { return app_.ProgramDir(); }

uint32_t LobbyEnvironment::FileCrc32(const std::string& name) {
  // The name is appended with no separator added, as other callers do with ProgramDir.
  return flow::FileCrc32AtPath(app_.ProgramDir() + name);
}

flow::WriteResult LobbyEnvironment::WriteProgramFile(const std::string& name, const uint8_t* data, size_t size) {
  return flow::WriteFileReplacing(app_.ProgramDir(), name, data, size);
}

void LobbyEnvironment::Log(int level, const std::string& text) { app_.LogLine(text, level); }

// The tick count is milliseconds since boot and only ever grows, so it suits timeouts and not
// wall-clock time.
int64_t LobbyEnvironment::NowMs() { return static_cast<int64_t>(GetTickCount64()); }

}  // namespace ui
