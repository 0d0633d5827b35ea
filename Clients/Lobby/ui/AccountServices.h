// The main frame's service area ("服务列表" pane): the tree view "ServiceView" with the
// root "服务专区" and its six services, and the account requests the main window sends
// itself (nickname, password, machine lock and unlock) over a silent service connection,
// with services::AccountServiceFlow deciding. See docs/accounts.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "AccountDialogs.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "Accounts.h"

namespace ui {

// What the account services need of the main window.
class AccountSurroundings {
 public:
  virtual bool AccountsLoggedIn() = 0;
  virtual std::string AccountsName() = 0;
  virtual net::Block<16> AccountsTicket() = 0;
  virtual std::string AccountsNickname() = 0;
  // The user card and the lobby's own record take the new nickname.
  virtual void AccountsSetNickname(const std::string& nickname) = 0;
  // Opens the login dialog (posted 1528).
  virtual void AccountsAskLogin() = 0;
  // Logs in with a newly registered account (the login dialog, filled and submitted).
  virtual void AccountsLoginWith(const std::string& account, const std::string& password) = 0;

 protected:
  ~AccountSurroundings() = default;
};

class AccountServices final : private services::AccountServicePort {
 public:
  // Service numbers of the tree's items.
  enum Service : int { kRegister = 1, kNickname = 2, kPassword = 3, kLock = 4, kUnlock = 5, kSupplement = 8 };

  AccountServices(ServiceHost& host, AccountSurroundings& surroundings, AccountEnvironment environment);
  ~AccountServices();
  AccountServices(const AccountServices&) = delete;
  AccountServices& operator=(const AccountServices&) = delete;

  // The tree view inside parent (the pane's host), at bounds; the main window's handle
  // owns the boxes and gets the posted kServiceShowBoxes.
  HWND CreateView(HWND parent, const RECT& bounds, HWND mainWindow);
  HWND View() const { return view_; }
  // The main window's WM_NOTIFY: a double click activates the item, a right click only
  // selects it. True when it was the service view's.
  bool OnNotify(const NMHDR* header, LRESULT* result);
  // kServiceShowBoxes posted to the main window; the main window's second timer.
  void ShowQueuedBoxes() { flow_.Service().ShowQueuedBoxes(); }
  void OnTick() { flow_.Service().OnTick(); }

  // A service by its number (a double click on its item).
  void Activate(int service);
  // Registration over owner (the login dialog's "注册帐号" too): true with the new
  // account and password (the caller wipes the password).
  bool Register(HWND owner, std::string* account, std::string* password);

 private:
  // services::AccountServicePort
  bool AccountLoggedIn() override { return surroundings_.AccountsLoggedIn(); }
  std::string AccountName() override { return surroundings_.AccountsName(); }
  net::Block<16> AccountTicket() override { return surroundings_.AccountsTicket(); }
  void SetOwnNickname(const std::string& nickname) override { surroundings_.AccountsSetNickname(nickname); }
  void AskAccountLogin() override { surroundings_.AccountsAskLogin(); }
  std::string FreshMachineCode() override;

  // The silent connection's events go to this flow from now on.
  void Attach() { host_.Attach(&flow_.Service()); }

  ServiceHost& host_;
  AccountSurroundings& surroundings_;
  AccountEnvironment environment_;
  ServiceDialogPort port_;
  services::AccountServiceFlow flow_;
  HWND view_ = nullptr;
  HWND main_ = nullptr;
};

}  // namespace ui
