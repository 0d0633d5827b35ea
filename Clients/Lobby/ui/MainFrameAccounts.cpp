// The main frame's share of the account services: the service area in the "服务列表"
// pane, and what the account requests need of the lobby (the login, the user card).
#include "MainFrame.h"  // first: it brings winsock2.h before windows.h

#include "LobbyApp.h"
#include "Text.h"

namespace ui {

AccountEnvironment MainFrame::MakeAccountEnvironment() {
  AccountEnvironment environment;
  environment.programDir = app_.ProgramDir();
  environment.log = [this](int level, const std::string& text) { app_.LogLine(text, level); };
  return environment;
}

bool MainFrame::CreateAccountServices() {
  AccountSurroundings& surroundings = *this;  // a private base: converted here, not in make_unique
  accounts_ = std::make_unique<AccountServices>(*services_, surroundings, MakeAccountEnvironment());
  HWND view = accounts_->CreateView(serviceList_.Host(), serviceList_.ContentRect(), Hwnd());
  if (!view) {
    app_.LogLine("the service area could not be created", 3);
    return false;
  }
  serviceList_.SetContent(view);
  return true;
}

bool MainFrame::AccountsLoggedIn() { return LoggedIn() && loginFlow_.MyUser().has_value(); }

std::string MainFrame::AccountsNickname() {
  const std::optional<flow::OwnUser>& me = loginFlow_.MyUser();
  return me ? me->reply.nickname.Str() : std::string();
}

void MainFrame::AccountsSetNickname(const std::string& nickname) {
  if (flow::OwnUser* me = loginFlow_.EditMyUser()) me->reply.nickname.Set(nickname);
  app_.LogLine(Format("nickname changed to %s", nickname.c_str()));
  userCard_.Refresh();
}

void MainFrame::AccountsLoginWith(const std::string& account, const std::string& password) {
  // The login dialog opens filled with the new account and submits itself.
  loginFlow_.SetCredentials(account, password, false);
  PostToSelf(kOpenLoginDialog, 1, 0);
}

}  // namespace ui
