// The proxy settings in the machine-wide registry key, read at every connect. ProxyPWD is
// written protected (a DPAPI blob, REG_BINARY); a plain REG_SZ value is still accepted.
#pragma once

#include "Proxy.h"

namespace net {

extern const char kProxyKey[];  // "SoftWare\MavoGame\LobbyClient\ClientSocket" under HKLM

// Defaults stay for every value that cannot be read; a missing key leaves all of them.
ProxySettings ReadProxySettings();

// Writes the values of ProxyValuesToWrite (ProxyEnabled always, the other five only when
// enabled), as the connection settings dialog saves them. False when the key or a value
// cannot be written (the key is machine-wide: a user without the right to change it).
bool WriteProxySettings(const ProxySettings& settings);

}  // namespace net
