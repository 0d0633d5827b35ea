// Secrets kept at rest with the platform's data protection (DPAPI): the proxy password in
// the registry and the remembered passwords of acc.dat. Users link crypt32.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winutil {

// kUser: only the same Windows user can unseal. kMachine: every user of this computer can
// (for machine-wide settings such as the proxy), but nobody can on another computer.
enum class DpapiScope { kUser, kMachine };

// Seals size bytes; never shows any interface. False when the system refuses.
inline bool DpapiProtect(const void* data, size_t size, const wchar_t* description, DpapiScope scope,
                         std::vector<uint8_t>* sealed) {
  DATA_BLOB in = {static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(data))};
  DATA_BLOB out = {0, nullptr};
  DWORD flags = CRYPTPROTECT_UI_FORBIDDEN;
  if (scope == DpapiScope::kMachine) flags |= CRYPTPROTECT_LOCAL_MACHINE;
  if (!CryptProtectData(&in, description, nullptr, nullptr, nullptr, flags, &out)) return false;
  sealed->assign(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return true;
}

// Unseals what DpapiProtect sealed; the system's copy of the secret is wiped before it is
// freed. False for anything else (damaged, another user's or another computer's).
inline bool DpapiUnprotect(const uint8_t* sealed, size_t size, std::string* plain) {
  if (size == 0) return false;
  DATA_BLOB in = {static_cast<DWORD>(size), const_cast<BYTE*>(sealed)};
  DATA_BLOB out = {0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
  plain->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

}  // namespace winutil
