// The engine's system port on Win32: the log's place, starting programs, and the
// Authenticode check of a downloaded installer.
#pragma once

#include <string>

#include "Ports.h"

namespace freshen::win {

class WinSystem : public ISystem {
 public:
  std::unique_ptr<IWriteFile> OpenLog() override;
  bool StartProgram(const std::string& path, uint32_t* error) override;
  InstallerStart StartVerifiedInstaller(const std::string& path) override;
};

// "<per-user roaming application data>\MavoGame\updater.log".
std::wstring LogPath();

// The Authenticode check of an open file: WinVerifyTrust with the generic verify action,
// no user interface and no revocation check, and in addition the signer's chain must not
// end at an untrusted root (Wine's WinVerifyTrust accepts such a chain; Windows does not).
InstallerStart VerifySignature(const std::wstring& path, void* file);

}  // namespace freshen::win
