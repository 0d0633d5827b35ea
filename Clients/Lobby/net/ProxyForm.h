// The connection settings dialog's decisions, apart from its window: what its fields must
// hold, the proxy settings they make, and the registry values that saving writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Proxy.h"

namespace net {

// The stored fields' sizes in bytes of GBK text, without the final zero.
constexpr size_t kMaxProxyAddress = 255;
constexpr size_t kMaxProxyUser = 49;
constexpr size_t kMaxProxyPassword = 49;

// What the dialog's fields hold, as typed.
struct ProxyForm {
  bool enabled = false;
  int socksType = 5;  // 4 or 5
  std::string address;
  std::string port;  // as typed
  std::string user;
  std::string password;  // the typed one; not used while keepStoredPassword
  // The password field still shows the placeholder of a stored password: that one is
  // meant. The dialog never holds the stored password itself.
  bool keepStoredPassword = false;
};

// The fields for stored settings; a stored password becomes the placeholder mark.
ProxyForm FormOf(const ProxySettings& stored);

enum class ProxyFormProblem { kNone, kAddressEmpty, kAddressInvalid, kPortInvalid, kUserTooLong, kPasswordTooLong };
enum class ProxyField { kNone, kAddress, kPort, kUser, kPassword };

// The checks of OK and of the test, in the fields' order. With the proxy switched off
// nothing is checked: only the switch is saved, and the test goes straight to the server.
// User and password are checked for SOCKS5 only, the one type that sends them.
ProxyFormProblem CheckProxyForm(const ProxyForm& form);
// The message for a problem (GBK), empty for kNone; and the field to put the focus in.
std::string ProxyFormMessage(ProxyFormProblem problem);
ProxyField ProxyFormField(ProxyFormProblem problem);

// A host name (dot-separated labels of letters, digits and inner hyphens, not all of its
// last label digits) or a dotted IPv4 address, within the stored field's size.
bool IsHostNameOrAddress(std::string_view text);
// "1" to "65535" (leading zeros allowed): true with the port.
bool ParseProxyPort(std::string_view text, uint16_t* port);

// The settings a checked form makes (address and port without surrounding blanks). The
// stored password stands in while the placeholder shows. Credentials are SOCKS5's only:
// a SOCKS4 proxy gets none, so no password stays stored for a proxy that cannot use it.
ProxySettings SettingsFromForm(const ProxyForm& form, const std::string& storedPassword);

// One registry value of the proxy key.
struct ProxyValue {
  enum class Kind { kNumber, kText, kProtectedText };  // REG_DWORD, REG_SZ, DPAPI blob
  std::string name;
  Kind kind = Kind::kNumber;
  int32_t number = 0;
  std::string text;
};

// What saving writes, in the record's field order: ProxyEnabled always; ProxyAddr,
// ProxyPort, ProxyUser, ProxyPWD (protected at rest) and SocksType only when enabled.
std::vector<ProxyValue> ProxyValuesToWrite(const ProxySettings& settings);

}  // namespace net
