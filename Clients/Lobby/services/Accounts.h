// The account services without their windows: the registration (13030) and the
// supplementary information (13029), both answered by 13024, and the lobby's own account
// requests — nickname change (13021 → 13022), password change (13025 → 13026), machine
// lock and unlock (13007 → 13008) — each over a service connection of its own. The reply
// tables are pure functions; the machines sit on flow::ServiceFlow. See docs/accounts.md.
// Texts are GBK.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "InputRules.h"
#include "MachineIdentity.h"
#include "ServiceFlow.h"
#include "ServiceMessages.h"

namespace services {

// What a reply shows: a box (title, text, style) or nothing, and what follows it.
struct AccountReplyBox {
  bool shown = false;
  std::string caption = "提示";
  std::string text;
  uint32_t style = 0;
  bool success = false;     // the request did what it asked
  bool asksLogin = false;   // Yes/No: Yes opens the login
  bool focusAccount = false;  // the registration's account box takes the focus
};

// 13024 for a registration: 0 success (no box: the caller says "注册成功!"), 1, 2 (focus
// on the account), 3; other results nothing.
AccountReplyBox RegistrationReplyBox(uint8_t result);
// 13024 for supplementary information: 0 "补登成功!", 1, 3; other results nothing.
AccountReplyBox SupplementReplyBox(uint8_t result);
// 13022 and 13026: 0 success, 1 asks for a new login, 2, 3, anything else the unknown error.
AccountReplyBox NicknameReplyBox(uint8_t result);
AccountReplyBox PasswordReplyBox(uint8_t result);
// 13008 for the action sent (net::MachineLock::kLock or kUnlock): success only when the
// result answers that action (1 for a lock, 2 for an unlock); 0 and the other action's
// success are the failure text; other results nothing.
AccountReplyBox MachineLockReplyBox(uint8_t action, uint8_t result);

// The connect-error texts of the lobby's account requests (title, text, style).
AccountReplyBox AccountConnectFailureBox(int request);

// The remembered inputs of the registration dialog: process-wide, kept when the dialog is
// cancelled or the registration fails, cleared (and the password wiped) after a success.
struct RegistrationMemory {
  std::string account, nickname, password;
  int gender = 0;     // 0 女, 1 男
  int question = 0;   // the combo's index
  std::string questionText, answer, email;
  void Clear();
};
RegistrationMemory& RememberedRegistration();

// What the registration and supplement dialogs need.
class RegistrationPort {
 public:
  // A fresh machine identity, built at the moment of the request.
  virtual accounts::MachineIdentity FreshIdentity() = 0;
  // The registration succeeded: the dialog closes with OK; account and password are kept
  // for the caller (who wipes the password when done).
  virtual void Registered(const std::string& account, const std::string& password) = 0;
  // The supplementary information was stored: the dialog closes with OK.
  virtual void Supplemented() = 0;
  // Focus on a control of the dialog (after a box).
  virtual void FocusControl(int id) = 0;

 protected:
  ~RegistrationPort() = default;
};

// The machine of dialogs 296 and 353 (kRegistration variant of the service connection).
class RegistrationFlow {
 public:
  RegistrationFlow(flow::ServicePorts ports, RegistrationPort& port);
  // Checks form (trimmed in place) and, when it passes, sends 13030 after the handshake.
  // The first failing check is returned for the dialog to show and focus; the form's
  // passwords are wiped once the request is built.
  std::optional<accounts::FormProblem> Register(accounts::RegistrationForm& form, int gender,
                                                const accounts::ForbiddenWords& words, int currentYear);
  // Supplementary information for account; the checks of dialog 353 first.
  std::optional<accounts::FormProblem> Supplement(const std::string& account, std::string question,
                                                  std::string answer, std::string email);
  flow::ServiceFlow& Service() { return service_; }
  bool Busy() const { return service_.Busy(); }

 private:
  enum class Pending { kNone, kRegistration, kSupplement };
  void OnResult(const net::RegistrationResult& m);

  RegistrationPort& port_;
  flow::ServiceFlow service_;
  Pending pending_ = Pending::kNone;
  std::string account_, password_;  // of the registration in flight
};

// What the lobby's account requests need of the main window.
class AccountServicePort {
 public:
  virtual bool AccountLoggedIn() = 0;
  virtual std::string AccountName() = 0;
  // The account block of 13021, 13025 and 13007: the login ticket (as the bank's).
  virtual net::Block<16> AccountTicket() = 0;
  virtual void SetOwnNickname(const std::string& nickname) = 0;
  // Opens the login (posted 1528).
  virtual void AskAccountLogin() = 0;
  virtual std::string FreshMachineCode() = 0;

 protected:
  ~AccountServicePort() = default;
};

// The lobby main window's account requests: one at a time over a silent service
// connection (no waiting box); a new request ends the previous one first. The pending
// nickname and the request's kind are the machine's own: a reply counts only for the
// request in flight.
class AccountServiceFlow {
 public:
  enum Request : int { kNone = 0, kNickname = 2, kPassword = 3, kLock = 4, kUnlock = 5 };

  AccountServiceFlow(flow::ServicePorts ports, AccountServicePort& port);
  // Each returns false when nothing was sent (not logged in: the login is asked for; no
  // shop entry; no connection could be started: its box is queued).
  bool ChangeNickname(const std::string& nickname);
  // password is wiped once the request is built.
  bool ChangePassword(std::string& password);
  bool Lock();
  bool Unlock();

  flow::ServiceFlow& Service() { return service_; }
  Request InFlight() const { return inFlight_; }

 private:
  bool Start(Request request, flow::ServiceFlow::Request frame);
  void Finished(const AccountReplyBox& box);

  AccountServicePort& port_;
  flow::ServiceFlow service_;
  Request inFlight_ = kNone;
  bool opening_ = false;
  std::string pendingNickname_;
};

}  // namespace services
