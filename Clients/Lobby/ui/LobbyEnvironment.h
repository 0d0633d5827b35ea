// What the login needs of the machine (flow::EnvironmentPort), for the main window: the
// remembered accounts (acc.dat, passwords sealed with DPAPI), the lobby settings, the
// machine identity, the catalogue's login servers, the program's own version, the
// program files and the lobby's log.
#pragma once

#include <string>
#include <vector>

#include "AccountFile.h"
#include "DpapiProtector.h"
#include "GameCatalogue.h"
#include "LoginPorts.h"

namespace ui {

class LobbyApp;

// This program's own file version (the VERSIONINFO of Qorvix.exe) packed like
// PackVersion: the low byte of each part, first part in the lowest byte. 0 without one.
uint32_t OwnPackedVersion();

class LobbyEnvironment final : public flow::EnvironmentPort {
 public:
  // Both must outlive the object; the catalogue is read at every LoginServers call.
  LobbyEnvironment(LobbyApp& app, const catalogue::GameCatalogue& catalogue);
  LobbyEnvironment(const LobbyEnvironment&) = delete;
  LobbyEnvironment& operator=(const LobbyEnvironment&) = delete;

  // The remembered accounts, for the login dialog.
  settings::AccountFile& Accounts() { return accounts_; }

  void SaveAccount(const std::string& account, const std::string& password, bool makeDefault) override;
  void WriteLastLobbyServer(const std::string& host) override;
  flow::MachineIdentityValues BuildMachineIdentity() override;
  std::vector<flow::LoginServer> LoginServers() override;
  uint32_t LobbyVersion() override;
  std::string ProgramDir() override;
  uint32_t FileCrc32(const std::string& name) override;
  flow::WriteResult WriteProgramFile(const std::string& name, const uint8_t* data, size_t size) override;
  void Log(int level, const std::string& text) override;
  int64_t NowMs() override;

 private:
  LobbyApp& app_;
  const catalogue::GameCatalogue& catalogue_;
  settings::DpapiProtector protector_;
  settings::AccountFile accounts_;
};

}  // namespace ui
