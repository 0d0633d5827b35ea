// The login dialog (dialog 130, "登录"): account, password, "记住密码", the login server,
// "注册帐号" and "删除帐号", and the login advertisement. A modal dialog as a function: the
// caller fills the inputs of the struct, the dialog fills its outputs on OK.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LoginRules.h"

namespace ui {

// One advertisement picture: a BMP file and the address its click opens.
struct AdPicture {
  std::string picturePath;  // full path, GBK
  std::string link;         // opened only when it is an http:// or https:// address
};

struct LoginDialogData {
  // Inputs.
  std::vector<SavedAccountItem> accounts;
  std::vector<LoginServerItem> servers;  // the login-server list, in its order
  std::string lastLobbyServer;           // preselects the server entry with this ip
  std::string defaultHost;               // the server box's text when the list is empty
  std::string passwordPlaceholder;       // shown for a remembered password; never returned
  // The texts of a previous attempt (reopened after a failure or a registration); an
  // empty account means a fresh start from the saved accounts.
  std::string currentAccount;
  std::string currentPassword;
  bool currentRemember = false;
  std::vector<AdPicture> ads;  // one is picked at random
  HICON smallIcon = nullptr;
  bool autoSubmit = false;  // presses OK as soon as the dialog is up
  // Removes an account from the saved accounts (after the user agreed).
  std::function<void(const std::string& account)> deleteAccount;
  // Registers a new account; true with the new account and password filled in. Empty
  // while registration is not available.
  std::function<bool(std::string& account, std::string& password)> registerAccount;
  // Opens the connection settings over the dialog, their test going to the host the login
  // would go to now. Empty: the button is hidden.
  std::function<void(HWND owner, const std::string& host)> connectionSettings;
  // Called once, when the dialog has painted for the first time (work that waits for the
  // dialog to be on the screen starts from here). May be empty.
  std::function<void()> painted;

  // Outputs, on OK.
  std::string account;
  std::string password;  // the typed password; empty when the remembered one is to be used
  bool useRememberedPassword = false;
  bool remember = false;
  std::string host;
  uint16_t serverId = 0;  // the login-server entry's id, 0 for a typed host
};

// Shows the dialog; true on OK with the outputs filled.
bool ShowLoginDialog(HWND owner, LoginDialogData& data);

}  // namespace ui
