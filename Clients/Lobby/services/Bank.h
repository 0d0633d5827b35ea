// The personal bank without its windows: the money texts, the checks of the amount
// dialog, the password digest, the requests and the reply tables, and BankFlow, the
// machine behind the bank dialog (the shop server's route over a ServiceFlow, or the room
// connection's route while the user is in a room of a game with the bank flag). See
// docs/services.md. Texts are GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ServiceFlow.h"
#include "ServiceMessages.h"

namespace services {

// The most silver one operation may move: 20亿两.
constexpr int64_t kMaxAmount = 2000000000;

// "%I64d".
std::string AmountText(int64_t amount);
// The 万 form, in 64 bits: "%d亿%d万" with 亿 = amount / 10^8 and 万 = the rest / 10^4,
// or "%d万" below 1亿. A negative amount is the form of its magnitude behind a "-", and
// "0万" while the magnitude is below 1万 (there is no "-0万").
std::string WanText(int64_t amount);
// A statement's amount: the decimal number, and from 1万 (in magnitude) its 万 form in
// round brackets: 123456789(1亿2345万), -20000(-2万).
std::string StatementAmountText(int64_t amount);

// The bank password's digest: MD5 of its bytes as 32 uppercase hexadecimal digits.
std::string PasswordDigest(std::string_view password);

// A text fits a wire field of capacity C (terminator included): at most C - 1 bytes.
template <size_t C>
bool FitsField(std::string_view text, const net::ShortString<C>&) {
  return text.size() <= C - 1;
}

// The amount edit after a change: a text that is not a 32-bit decimal number becomes
// "0"; a value above the limit is divided by 10 until it is within it. An empty text
// stays empty (value 0).
struct AmountEdit {
  std::string text;
  int64_t value = 0;
};
AmountEdit FilterAmountEdit(const std::string& typed, int64_t limit);
// A signed 64-bit decimal number (an optional "-", digits only). False otherwise.
bool ParseAmount(std::string_view text, int64_t* amount);
// The transfer's check "limit × 1.01 < amount" in exact integers: false when the amount
// exceeds the deposit plus one hundredth of it.
bool TransferWithinLimit(int64_t limit, int64_t amount);

// The amount dialog's modes.
enum class AmountMode { kWithdraw = 1, kDeposit = 2, kSetPassword = 3, kDeletePassword = 4, kTransfer = 5 };
// The caption of the amount dialog.
std::string AmountCaption(AmountMode mode);

struct AmountForm {
  AmountMode mode = AmountMode::kDeposit;
  int64_t limit = 0;
  bool passwordRequired = false;
  std::string amountText;
  std::string password;
  std::string target;
};
// OK of the amount dialog: empty when accepted (*amount then holds the amount), else the
// text of the box (title "提示"), and the dialog stays.
std::string CheckAmountForm(const AmountForm& form, int64_t* amount);

// The operations of the bank dialog.
enum class BankOperation {
  kDeposit = 1,
  kWithdraw = 2,
  kQuery = 3,
  kSetPassword = 4,
  kDeletePassword = 5,
  kTransfer = 6,
  kStatement = 7
};
// The in-game route's number of an operation (11122); -1 for the statement.
int32_t RoomOperationOf(BankOperation operation);

// A box the bank shows, and what follows it.
struct BankBox {
  std::string caption;
  std::string text;
  uint32_t style = 0;
  bool relogin = false;    // Yes/No: close the bank, and on Yes ask for a new login
  bool closeBank = false;  // the bank closes after the box
};
// The reply tables. An empty text shows no box.
BankBox QueryReplyBox(uint8_t result);
BankBox PasswordReplyBox(uint8_t result, bool setting);
BankBox TransactionReplyBox(uint8_t result, BankOperation operation);

// One line of the statement dialog.
struct StatementRow {
  std::string date;
  std::string kind;  // "系统存入", "转入" or "转出"
  std::string otherAccount;
  std::string amount;
};
std::vector<StatementRow> StatementRows(const net::BankStatement& statement);

// What the bank dialog shows.
struct BankView {
  std::string silver, deposit;          // "%I64d"; empty while unknown
  std::string silverWan, depositWan;    // the 万 forms; empty while unknown
  bool transferShown = false;           // the catalogue's transfer flag
  bool recordShown = false;             // the catalogue's transfer-record flag
  bool depositEnabled = false;          // 存入银子
  bool withdrawEnabled = false;         // 取出银子
  bool transferEnabled = false;         // 转帐
  std::string passwordButton;           // "删除银行密码" or "设置银行密码"
};

// The bank dialog's surroundings, besides the service connection's ports.
class BankPort {
 public:
  // The logged-in user: the account name and the login ticket (the shop server's
  // account block).
  virtual std::string Account() = 0;
  virtual net::Block<16> Ticket() = 0;
  // The user is in a room whose game has the catalogue's bank flag (asked once, when the
  // dialog opens).
  virtual bool InGameRoute() = 0;
  // The room connection, when the main connection exists in the room's mode (2); else
  // null.
  virtual flow::Connection* RoomConnection() = 0;
  // The catalogue's transfer and transfer-record flags.
  virtual bool TransferFlag() = 0;
  virtual bool TransferRecordFlag() = 0;
  // The lobby's own record of the user's silver.
  virtual void SetOwnSilver(int64_t silver) = 0;
  // Asks the main window to open the login (message 1528).
  virtual void AskLogin() = 0;
  // Closes the bank dialog.
  virtual void CloseBank() = 0;
  // The balances or buttons changed: show View().
  virtual void BankChanged() = 0;
  // Shows the statement dialog (modal) with its rows.
  virtual void ShowStatement(const std::vector<StatementRow>& rows) = 0;

 protected:
  ~BankPort() = default;
};

class BankFlow {
 public:
  BankFlow(flow::ServicePorts service, BankPort& bank);
  BankFlow(const BankFlow&) = delete;
  BankFlow& operator=(const BankFlow&) = delete;

  // The dialog opens: chooses the route and sends the first query (no waiting box, no
  // connection messages).
  void Open();

  // A button's precondition: empty when the button may go on, else the box text (title
  // "提示"). For 全部存入 and 全部取出 also the 20亿 limit.
  enum class Button { kDeposit, kDepositAll, kWithdraw, kWithdrawAll, kTransfer };
  std::string Precondition(Button button) const;
  // The amount dialog a button opens (limit, password required, prefill). 全部存入 opens
  // none (the amount is the silver); 全部取出 opens it only while a password is set, for
  // the password alone: the amount sent stays the whole deposit.
  AmountForm FormFor(Button button) const;

  // Runs an operation once its amount dialog was accepted (or at once for 全部存入,
  // 全部取出 without a password, the password button's form, the statement). False when
  // it cannot start: another operation is in flight, the route is gone, or a typed text
  // does not fit its field (a box says why).
  bool Run(BankOperation operation, int64_t amount, std::string password, const std::string& target);

  // The room connection's 11123 (the main window hands it on while the bank is open).
  void OnRoomReply(const uint8_t* body, size_t length);
  // "取消" in the waiting box (either route): only the box goes.
  void OnWaitBoxCancel();
  // About every second: the service flow's tick, and the in-game route's: an operation
  // without a waiting box ends after ServiceFlow::kQuietTimeoutMs, and one whose room
  // connection went ends at once, as a lost connection.
  void OnTick();

  flow::ServiceFlow& Service() { return service_; }
  BankView View() const;
  bool InGameRoute() const { return inGame_; }
  bool Busy() const { return service_.Busy() || roomOperation_ >= 0; }
  const std::optional<int64_t>& Silver() const { return silver_; }
  const std::optional<int64_t>& Deposit() const { return deposit_; }
  bool PasswordSet() const { return passwordSet_; }

 private:
  void Box(const BankBox& box);
  void Store(int64_t silver, int64_t deposit);
  bool SendToRoom(BankOperation operation, int64_t amount, const std::string& digest, const std::string& target);
  void OnQuery(const net::BankQueryReply& m);
  void OnTransaction(const net::BankTransactionResult& m);
  void OnPassword(const net::BankPasswordResult& m);
  void OnStatement(const net::BankStatement& m);
  void OnFailure(flow::ServiceFlow::Failure failure);
  void RoomLost(const std::string& why);

  flow::ServicePorts ports_;
  flow::ServiceFlow service_;
  BankPort& bank_;
  bool inGame_ = false;
  std::optional<int64_t> silver_;
  std::optional<int64_t> deposit_;
  bool passwordSet_ = false;
  BankOperation operation_ = BankOperation::kQuery;
  int64_t pending_ = 0;
  int32_t roomOperation_ = -1;  // the 11122 operation awaiting its 11123, or -1
  bool roomWait_ = false;       // the in-game route's waiting box is shown
  int64_t roomSince_ = 0;
};

}  // namespace services
