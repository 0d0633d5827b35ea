// The connection settings dialog (dialog 140, "连接设置"): the SOCKS proxy the lobby's
// connections go through (on or off, SOCKS4 or SOCKS5, address, port, and SOCKS5's user
// and password) and "测试连接", which tries the settings as entered, before they are
// saved, against a lobby server and says what happened at which step. A modal dialog as a
// function: the caller fills the inputs, the dialog fills the settings on OK.
//
// The stored password never reaches a window: the password field shows a placeholder for
// it, and the dialog asks for it only to test or save while that placeholder stands.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LoginRules.h"
#include "ProxyForm.h"

namespace ui {

class LobbyApp;

struct ConnectionSettingsData {
  // Inputs.
  net::ProxyForm form;              // the stored settings as fields (net::FormOf)
  std::string passwordPlaceholder;  // shown while the stored password is kept
  std::string testHost;             // the lobby server the test goes to (empty: no test)
  uint16_t testPort = 7020;
  // The stored password; called only while the placeholder stands. May be empty.
  std::function<std::string()> storedPassword;
  // Log lines (never a password). May be empty.
  std::function<void(const std::string& line)> log;

  // Output, on OK: the settings to save.
  net::ProxySettings settings;
};

// Shows the dialog; true on OK with data.settings filled.
bool ShowConnectionSettingsDialog(HWND owner, ConnectionSettingsData& data);

// The whole round: reads the stored settings, shows the dialog over owner with the test
// going to testHost on the lobby port, and saves on OK (a box says when the machine-wide
// key cannot be written).
void EditConnectionSettings(HWND owner, LobbyApp& app, const std::string& testHost);
// The same for the server the login dialog would preselect now.
void EditConnectionSettings(HWND owner, LobbyApp& app, const std::vector<LoginServerItem>& loginServers);

}  // namespace ui
