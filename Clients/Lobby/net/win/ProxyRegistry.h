// The proxy settings in the machine-wide registry key, read at every connect. ProxyPWD is
// written protected (a DPAPI blob, REG_BINARY); a plain REG_SZ value is still accepted.
#pragma once

#include "Proxy.h"

namespace net {

extern const char kProxyKey[];  // "SoftWare\MavoGame\LobbyClient\ClientSocket" under HKLM

// Defaults stay for every value that cannot be read; a missing key leaves all of them.
ProxySettings ReadProxySettings();

// Writes ProxyEnabled always and the other five values only when enabled, as the
// connection settings dialog does. False when the key cannot be written.
bool WriteProxySettings(const ProxySettings& settings);

}  // namespace net
