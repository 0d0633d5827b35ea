// The personal bank's windows: the bank dialog (258, "个人银行"), the amount-and-password
// dialog (325) and the statement (357, "银行账单"). The dialogs show what
// services::BankFlow decides and forward the user's buttons to it; the shop server is
// reached through the main window's ServiceHost, the in-game route through the room
// connection. See docs/services.md.
#pragma once

// The services first: they bring winsock2.h before windows.h.
#include "ServiceHost.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Bank.h"

namespace ui {

// What the bank needs of the lobby (the main window).
class BankSurroundings {
 public:
  // The logged-in account and its login ticket.
  virtual std::string BankAccount() = 0;
  virtual net::Block<16> BankTicket() = 0;
  // In a room of a game with the catalogue's bank flag.
  virtual bool BankInGameRoute() = 0;
  // The main connection while it is in the room's mode, else null.
  virtual flow::Connection* BankRoomConnection() = 0;
  virtual bool BankTransferFlag() = 0;
  virtual bool BankTransferRecordFlag() = 0;
  virtual void SetOwnSilver(int64_t silver) = 0;
  // Opens the login again (posted message 1528).
  virtual void AskBankLogin() = 0;

 protected:
  ~BankSurroundings() = default;
};

class BankDialog final : private services::BankPort {
 public:
  BankDialog(ServiceHost& host, BankSurroundings& surroundings);
  BankDialog(const BankDialog&) = delete;
  BankDialog& operator=(const BankDialog&) = delete;

  // Shows the dialog modally over owner; returns when it has closed.
  void Run(HWND owner);
  // The room connection's 11123, handed on by the main window while the dialog is open.
  void OnRoomReply(const uint8_t* body, size_t length) { flow_.OnRoomReply(body, length); }
  HWND Hwnd() const { return port_.Dialog(); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInit();
  void OnButton(services::BankFlow::Button button);
  void OnPasswordButton();
  void OnDestroy();

  // services::BankPort
  std::string Account() override { return surroundings_.BankAccount(); }
  net::Block<16> Ticket() override { return surroundings_.BankTicket(); }
  bool InGameRoute() override { return surroundings_.BankInGameRoute(); }
  flow::Connection* RoomConnection() override { return surroundings_.BankRoomConnection(); }
  bool TransferFlag() override { return surroundings_.BankTransferFlag(); }
  bool TransferRecordFlag() override { return surroundings_.BankTransferRecordFlag(); }
  void SetOwnSilver(int64_t silver) override { surroundings_.SetOwnSilver(silver); }
  void AskLogin() override { surroundings_.AskBankLogin(); }
  void CloseBank() override;
  void BankChanged() override;
  void ShowStatement(const std::vector<services::StatementRow>& rows) override;

  ServiceHost& host_;
  BankSurroundings& surroundings_;
  ServiceDialogPort port_;
  services::BankFlow flow_;
};

// The amount dialog: caption, fields and checks by form.mode (services::CheckAmountForm).
// On OK, true with *amount, form.password and form.target filled; the caller wipes the
// password once it is used. Cancel: false, nothing filled.
bool AskAmount(HWND owner, services::AmountForm& form, int64_t* amount);
// The longest target account the amount dialog takes, in GBK bytes (an account's).
size_t MaxTargetBytes();

// The statement dialog, modally, with its rows in the order given.
void ShowBankStatement(HWND owner, const std::vector<services::StatementRow>& rows);

}  // namespace ui
