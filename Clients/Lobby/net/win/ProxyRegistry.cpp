/*
 * Reads and writes the lobby's proxy settings as named values under one key of HKEY_LOCAL_MACHINE.
 * ReadProxySettings opens the key for reading and fills a default ProxySettings value by value.
 * Each reader leaves its field untouched when the value is absent or has the wrong type or size.
 * WriteProxySettings creates or opens the key and writes the list that ProxyValuesToWrite
 * produces, choosing a DWORD, text or DPAPI-protected binary writer by each entry's kind. The
 * password is read either as plain text or as a protected blob, and either way it is cut to 49
 * characters.
 */
#include "ProxyRegistry.h"

#include <windows.h>

#include <vector>

#include "Dpapi.h"
#include "ProxyForm.h"

namespace net {

const char kProxyKey[] = "SoftWare\\MavoGame\\LobbyClient\\ClientSocket";

namespace {

// Only a REG_DWORD of exactly four bytes is taken. A value stored as text, or with another size,
// leaves the default.
void ReadDword(HKEY key, const char* name, int32_t* value) {
  DWORD v = 0, type = 0, size = sizeof v;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof v) {
    *value = static_cast<int32_t>(v);
  }
}

// A text value cut to capacity - 1 characters, as the fixed fields hold it.
void ReadText(HKEY key, const char* name, size_t capacity, std::string* value) {
  // The buffer is one byte larger than RegQueryValueExA may fill, and it starts zeroed, so the
  // text is terminated even when the stored string has no terminator.
  std::vector<char> buffer(capacity + 1, 0);
  DWORD type = 0, size = static_cast<DWORD>(capacity);
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    // A stored string longer than capacity bytes makes the query return ERROR_MORE_DATA and keeps
    // the default. This cut only matters for data that fills all capacity bytes without its own
    // terminator.
    buffer[capacity - 1] = '\0';
    *value = buffer.data();
  }
}

void ReadPassword(HKEY key, std::string* value) {
  DWORD type = 0, size = 0;
  // This first query has no buffer. It only learns the type and byte size of ProxyPWD.
  if (RegQueryValueExA(key, "ProxyPWD", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
  if (type == REG_SZ) {
    ReadText(key, "ProxyPWD", 50, value);
    return;
  }
  // A protected password is a REG_BINARY blob. Empty blobs and blobs over 4096 bytes are ignored,
  // which bounds the buffer allocated next.
  if (type != REG_BINARY || size == 0 || size > 4096) return;
  std::vector<uint8_t> blob(size);
  if (RegQueryValueExA(key, "ProxyPWD", nullptr, &type, blob.data(), &size) != ERROR_SUCCESS) return;
  std::string plain;
  // Any blob that DpapiUnprotect rejects leaves the password at its default.
  if (!winutil::DpapiUnprotect(blob.data(), size, &plain)) return;
  // This is the same 49-character limit that a plain-text password gets through ReadText with
  // capacity 50.
  if (plain.size() > 49) plain.resize(49);
  *value = plain;
}

bool WriteDword(HKEY key, const char* name, int32_t value) {
  const DWORD v = static_cast<DWORD>(value);
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

bool WriteText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// Protected for the machine: the settings are machine-wide, so every user of this
// computer may use the proxy, but the password is not readable from the registry.
bool WriteProtected(HKEY key, const char* name, const std::string& password) {
  std::vector<uint8_t> sealed;
  if (!winutil::DpapiProtect(password.data(), password.size(), L"ProxyPWD", winutil::DpapiScope::kMachine, &sealed)) {
    return false;
  }
  return RegSetValueExA(key, name, 0, REG_BINARY, sealed.data(), static_cast<DWORD>(sealed.size())) == ERROR_SUCCESS;
}

}  // namespace

ProxySettings ReadProxySettings() {
  ProxySettings s;
  HKEY key;
  // A missing or unreadable key returns the defaults unchanged.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProxyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return s;
  ReadDword(key, "ProxyEnabled", &s.enabled);
  ReadText(key, "ProxyAddr", 256, &s.address);
  ReadDword(key, "ProxyPort", &s.port);
  ReadText(key, "ProxyUser", 50, &s.user);
  ReadPassword(key, &s.password);
  ReadDword(key, "SocksType", &s.socksType);
  RegCloseKey(key);
  return s;
}

bool WriteProxySettings(const ProxySettings& s) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProxyKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  bool ok = true;
  // Each write is the left operand of &&, so it still runs after an earlier failure. ok ends false
  // if any single write failed.
  for (const ProxyValue& value : ProxyValuesToWrite(s)) {
    switch (value.kind) {
      case ProxyValue::Kind::kNumber:
        ok = WriteDword(key, value.name.c_str(), value.number) && ok;
        break;
      case ProxyValue::Kind::kText:
        ok = WriteText(key, value.name.c_str(), value.text) && ok;
        break;
      case ProxyValue::Kind::kProtectedText:
        ok = WriteProtected(key, value.name.c_str(), value.text) && ok;
        break;
    }
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace net
