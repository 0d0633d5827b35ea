// The account dialogs: registration (296, "帐号注册"), nickname change (256, "修改昵称"),
// password change (257, "修改密码") and supplementary information (353, "补登信息"). The
// checks are accounts::InputRules'; the requests go through services::RegistrationFlow on
// the main window's ServiceHost. See docs/accounts.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "ServiceHost.h"

#include <windows.h>

#include <functional>
#include <string>

#include "Accounts.h"

namespace ui {

// What the account dialogs need of the lobby.
struct AccountEnvironment {
  std::string programDir;  // forbidden.txt and license.txt live here
  std::function<void(int level, const std::string& text)> log;
};

// The forbidden words of "forbidden.txt" in the program folder; a missing file is logged
// and gives no words.
accounts::ForbiddenWords LoadForbiddenWords(const AccountEnvironment& environment);
// The agreement "license.txt" of the program folder with CR LF line ends; empty when
// missing.
std::string LoadAgreement(const std::string& programDir);

// ProtectedPasswordEdit: while the edit has the password style, a read of its text from
// outside (WM_GETTEXT) gets one "*" per character; ReadProtected is the dialog's own read.
void ProtectPasswordEdit(HWND edit);
std::string ReadProtected(HWND edit);

// Registration: modal over owner; true after a successful registration with the new
// account and password (the caller wipes the password).
bool RunRegistration(HWND owner, ServiceHost& host, const AccountEnvironment& environment, std::string* account,
                     std::string* password);
// Supplementary information for the logged-in account: modal; true when stored.
bool RunSupplement(HWND owner, ServiceHost& host, const AccountEnvironment& environment, const std::string& account);
// Nickname change: the current nickname shown; true with the checked new nickname.
bool AskNewNickname(HWND owner, const AccountEnvironment& environment, const std::string& current,
                    std::string* nickname);
// Password change: true with the checked new password (the caller wipes it).
bool AskNewPassword(HWND owner, std::string* password);

}  // namespace ui
