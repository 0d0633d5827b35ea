/*
 * Turns the bank dialog's forms and server replies into texts and requests. The free helpers
 * format amounts, check typed forms and map reply codes to message boxes. BankFlow sends each
 * operation by one of two routes, chosen in Open. One route is the service connection's
 * one-request flow, whose handlers were registered in the constructor. The other is the room
 * connection while the user is in a game, and its replies arrive through OnRoomReply and are timed
 * by OnTick. Balances, the password flag and the operation in flight are shared by both routes,
 * and View reads them to draw the dialog.
 */
#include "Bank.h"

#include <charconv>
#include <utility>

#include "Md5.h"

namespace services {

namespace {

namespace box = flow::box;

const char kNotice[] = "提示";
const char kBankCaption[] = "银行";
// Box styles: a plain information box, and a yes/no question used where the answer decides whether
// to log in again.
constexpr uint32_t kInfo = box::kIconInformation;
constexpr uint32_t kAsk = box::kYesNo | box::kIconQuestion;

// Texts shared by the form checks, the precondition checks and the reply handlers.
const char kNotPositive[] = "银子数量不可以小于或等于0!";
const char kPasswordEmpty[] = "密码不能为空!";
const char kNoSuchTarget[] = "对方帐号不存在!";
const char kConnectionLost[] = "连接被中断!";
const char kRoomWait[] = "操作中,请稍候......";
const char kMostInDeposit[] = "存入的银子数量太多,不能超过20亿两!";
const char kMostInWithdrawal[] = "取款的银子数量太多,不能超过20亿两!";

// The longest target account both routes carry (13035: capacity 15; 11122: 16).
constexpr size_t kMaxTarget = 14;

// Negates in unsigned arithmetic, so INT64_MIN gives 9223372036854775808 with no signed overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Whole units of ten thousand, split into units of a hundred million when there are any. For
// example, 123456789 gives n = 12345 and y = 1, so the text is "1亿2345万". Values below 10000 give
// "0万".
std::string WanOfMagnitude(uint64_t m) {
  const uint64_t n = m / 10000;
  const uint64_t y = n / 10000;
  if (y != 0) return std::to_string(y) + "亿" + std::to_string(n % 10000) + "万";
  return std::to_string(n) + "万";
}

const char* OperationWord(BankOperation operation) {
  switch (operation) {
    case BankOperation::kWithdraw: return "取款";
    case BankOperation::kTransfer: return "转帐";
    default: return "存款";
  }
}

}  // namespace

std::string AmountText(int64_t amount) { return std::to_string(amount); }

// The minus sign is added only when the magnitude reaches one unit of ten thousand. So -5000 gives
// "0万" rather than "-0万", and -20000 gives "-2万".
std::string WanText(int64_t amount) {
  const uint64_t m = Magnitude(amount);
  if (amount < 0 && m >= 10000) return "-" + WanOfMagnitude(m);
  return WanOfMagnitude(m);
}

// The exact number, followed by the ten-thousands form in brackets once the magnitude is at least
// 10000. For example, 25000 gives "25000(2万)".
std::string StatementAmountText(int64_t amount) {
  std::string text = AmountText(amount);
  if (Magnitude(amount) >= 10000) text += "(" + WanText(amount) + ")";
  return text;
}

// The MD5 of the password as 32 upper-case hex digits. The raw digest on the stack is wiped before
// the function returns; the caller owns the returned text.
std::string PasswordDigest(std::string_view password) {
  unsigned char digest[16];
  mavo::Md5Digest(password.data(), password.size(), digest);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  flow::WipeBytes(digest, sizeof digest);
  return out;
}

// Decimal only, and the whole text must be consumed. A leading '-' is accepted, but a '+',
// trailing characters or a value beyond int64 all fail and leave *amount untouched.
bool ParseAmount(std::string_view text, int64_t* amount) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const char* start = text.data();
  if (*start == '+') return false;
  int64_t v = 0;
  const auto r = std::from_chars(start, end, v, 10);
  if (r.ec != std::errc() || r.ptr != end) return false;
  *amount = v;
  return true;
}

AmountEdit FilterAmountEdit(const std::string& typed, int64_t limit) {
  AmountEdit edit;
  if (typed.empty()) return edit;
  int64_t v = 0;
  // The edit holds a 32-bit number: anything else becomes "0".
  if (!ParseAmount(typed, &v) || v < INT32_MIN || v > INT32_MAX) {
    edit.text = "0";
    return edit;
  }
  while (v > limit && v > 0) v /= 10;
  edit.value = v;
  edit.text = std::to_string(v);
  return edit;
}

bool TransferWithinLimit(int64_t limit, int64_t amount) {
  // amount ≤ limit × 1.01 holds for an integer amount exactly when amount ≤ limit +
  // floor(limit / 100); no 128-bit type (the 32-bit build has none), no floating point.
  int64_t hundredth = limit / 100;
  // Integer division truncates toward zero, so this corrects it to the floor. For limit -150, -150
  // / 100 is -1 with remainder -50, so hundredth becomes -2 and the bound is -152. For limit 1000
  // the bound is 1010.
  if (limit % 100 < 0) --hundredth;  // floor, not truncation
  int64_t bound = 0;
  // The sum can only overflow upward when limit is large and positive. In that case every int64
  // amount is within the limit.
  if (__builtin_add_overflow(limit, hundredth, &bound)) return limit > 0;  // beyond the range: every amount fits
  return amount <= bound;
}

std::string AmountCaption(AmountMode mode) {
  switch (mode) {
    case AmountMode::kWithdraw: return "从银行取银子";
    case AmountMode::kDeposit: return "把银子存入银行";
    case AmountMode::kSetPassword: return "设定银行取款密码";
    case AmountMode::kDeletePassword: return "删除银行取款密码";
    case AmountMode::kTransfer: return "转帐";
  }
  return std::string();
}

// Checks run in the order their messages should appear, and only the first failure is returned.
// *amount is written only when the form passes, and an empty string means it passed. The password
// modes check nothing but the password. Unreadable amount text counts as 0, so it gives
// kNotPositive.
std::string CheckAmountForm(const AmountForm& form, int64_t* amount) {
  if (form.mode == AmountMode::kSetPassword || form.mode == AmountMode::kDeletePassword) {
    return form.password.empty() ? kPasswordEmpty : std::string();
  }
  int64_t v = 0;
  if (!ParseAmount(form.amountText, &v)) v = 0;
  if (v <= 0) return kNotPositive;
  if (form.mode == AmountMode::kTransfer) {
    // A transfer must also cover the 1% that TransferWithinLimit allows on top of the amount.
    if (!TransferWithinLimit(form.limit, v)) return "银行存款不够!";
    if (v > kMaxAmount) return "转帐金额不能超过20亿两!";
    if (form.passwordRequired && form.password.empty()) return kPasswordEmpty;
    if (form.target.empty()) return "对方帐号不能为空!";
    // A name longer than the account field cannot be an account.
    if (form.target.size() > kMaxTarget) return kNoSuchTarget;
    *amount = v;
    return std::string();
  }
  const bool withdraw = form.mode == AmountMode::kWithdraw;
  if (v > form.limit) return withdraw ? "取款的银子数量不能超过银行的存款!" : "存入的数量不能超过拥有数量!";
  if (v > kMaxAmount) return withdraw ? kMostInWithdrawal : kMostInDeposit;
  if (withdraw && form.passwordRequired && form.password.empty()) return kPasswordEmpty;
  *amount = v;
  return std::string();
}

// Statements have no room operation and give -1. Run never sends them to the room.
int32_t RoomOperationOf(BankOperation operation) {
  switch (operation) {
    case BankOperation::kQuery: return net::RoomBankRequest::kQuery;
    case BankOperation::kWithdraw: return net::RoomBankRequest::kWithdraw;
    case BankOperation::kDeposit: return net::RoomBankRequest::kDeposit;
    case BankOperation::kSetPassword: return net::RoomBankRequest::kSetPassword;
    case BankOperation::kDeletePassword: return net::RoomBankRequest::kDeletePassword;
    case BankOperation::kTransfer: return net::RoomBankRequest::kTransfer;
    case BankOperation::kStatement: return -1;
  }
  return -1;
}

// Results 0 and 4 are successes and give an empty box, which Box shows nothing for. Every failure
// also closes the bank dialog, and result 1 first asks whether to log in again.
BankBox QueryReplyBox(uint8_t result) {
  switch (result) {
    case 0:
    case 4: return {};
    case 1: return {kBankCaption, "对不起,请您重新登陆麦沃游戏后再获取银行信息,是否现在登陆?", kAsk, true, true};
    case 2: return {kBankCaption, "对不起,您正在游戏中,获取银行信息失败!", kInfo, false, true};
    case 3: return {kBankCaption, "对不起,后台网络忙,获取银行信息失败!", kInfo, false, true};
    default: return {kBankCaption, "未知错误，获取银行信息失败!", kInfo, false, true};
  }
}

BankBox PasswordReplyBox(uint8_t result, bool setting) {
  switch (result) {
    case 0: return {kBankCaption, setting ? "设置银行密码成功!" : "删除银行密码成功!", kInfo};
    case 1: return {kBankCaption, "对不起,请重新登陆麦沃游戏后再进行这项操作,是否现在登陆?", kAsk, true, true};
    case 2: return {kBankCaption, "对不起,后台网络忙,操作失败!", kInfo};
    case 3: return {kBankCaption, "对不起,取款密码错误!", kInfo};
    default: return {kBankCaption, "对不起,未知错误!", kInfo};
  }
}

// Result 7 outside a transfer gives an empty box, so nothing is shown. A transfer uses its own
// word for success, target-not-found and unknown results. Results 1 to 3 name only withdrawal or
// deposit, and 4 always names deposit.
BankBox TransactionReplyBox(uint8_t result, BankOperation operation) {
  const bool withdraw = operation == BankOperation::kWithdraw;
  const bool transfer = operation == BankOperation::kTransfer;
  const std::string word = OperationWord(operation);        // results 0 and other
  const std::string plainWord = withdraw ? "取款" : "存款";  // results 1, 2 and 3
  switch (result) {
    case 0: return {word, word + "成功!", kInfo};
    case 1:
      return {plainWord, "对不起,请重新登陆麦沃游戏后再进行" + plainWord + "这项操作,是否现在登陆?", kAsk, true, true};
    case 2: return {plainWord, "对不起,您正在游戏中," + plainWord + "失败!", kInfo};
    case 3: return {plainWord, "对不起,后台网络忙," + plainWord + "失败!", kInfo};
    case 4:
      return {"存款", "对不起,您的银子不够,存款失败!\n提示:获取最新个人银行信息,请关闭个人银行对话框,再点击银行.",
              kInfo};
    case 5:
      if (transfer) return {"转帐", "对不起,您的银行存款不够(转帐金额+手续费)!\n", kInfo};
      return {"取款", "对不起,您的银行存款不够,取款失败!\n提示:获取最新个人银行信息,请关闭个人银行对话框,再点击银行.",
              kInfo};
    case 6: return {"取款", "对不起,取款密码错误!", kInfo};
    case 7:
      if (transfer) return {word, kNoSuchTarget, kInfo};
      return {};
    default: return {word, "对不起," + word + "失败,未知错误!", kInfo};
  }
}

std::vector<StatementRow> StatementRows(const net::BankStatement& statement) {
  std::vector<StatementRow> rows;
  // Bounded both by the declared count and by the entries actually decoded, so a count larger than
  // the list reads nothing past its end.
  for (size_t i = 0; i < statement.count && i < statement.entries.size(); ++i) {
    const net::StatementEntry& e = statement.entries[i];
    StatementRow row;
    row.date = e.date.Str();
    row.kind = e.kind == net::StatementEntry::kSystemDeposit ? "系统存入"
               : e.kind == net::StatementEntry::kTransferIn  ? "转入"
                                                             : "转出";
    row.otherAccount = e.otherAccount.Str();
    row.amount = StatementAmountText(e.amount);
    rows.push_back(std::move(row));
  }
  return rows;
}

// ---------------------------------------------------------------- BankFlow

BankFlow::BankFlow(flow::ServicePorts service, BankPort& bank)
    : ports_(service), service_(service, flow::ServiceFlow::Variant::kOneRequest, "bank"), bank_(bank) {
  service_.OnReply<net::BankQueryReply>([this](const net::BankQueryReply& m) { OnQuery(m); });
  service_.OnReply<net::BankTransactionResult>([this](const net::BankTransactionResult& m) { OnTransaction(m); });
  service_.OnReply<net::BankPasswordResult>([this](const net::BankPasswordResult& m) { OnPassword(m); });
  service_.OnReply<net::BankStatement>([this](const net::BankStatement& m) { OnStatement(m); });
  service_.OnFailure([this](flow::ServiceFlow::Failure f) { OnFailure(f); });
}

// The route is fixed once per opening. Every later operation of this dialog, except the statement,
// goes the same way.
void BankFlow::Open() {
  inGame_ = bank_.InGameRoute();
  Run(BankOperation::kQuery, 0, std::string(), std::string());
}

std::string BankFlow::Precondition(Button button) const {
  const int64_t silver = silver_.value_or(0);
  const int64_t deposit = deposit_.value_or(0);
  switch (button) {
    case Button::kDeposit:
    case Button::kDepositAll:
      if (silver <= 0) return "对不起,您的银子不够!";
      if (button == Button::kDepositAll && silver > kMaxAmount) return kMostInDeposit;
      return std::string();
    case Button::kWithdraw:
    case Button::kWithdrawAll:
      if (deposit <= 0) return "对不起,您的银行存款为0!";
      if (button == Button::kWithdrawAll && deposit > kMaxAmount) return kMostInWithdrawal;
      return std::string();
    case Button::kTransfer:
      return deposit <= 0 ? "对不起,您的银行存款不够!" : std::string();
  }
  return std::string();
}

AmountForm BankFlow::FormFor(Button button) const {
  AmountForm form;
  switch (button) {
    case Button::kDeposit:
    case Button::kDepositAll:
      form.mode = AmountMode::kDeposit;
      form.limit = silver_.value_or(0);
      break;
    case Button::kWithdraw:
    case Button::kWithdrawAll:
      form.mode = AmountMode::kWithdraw;
      form.limit = deposit_.value_or(0);
      form.passwordRequired = passwordSet_;
      if (button == Button::kWithdrawAll) form.amountText = AmountText(form.limit);  // prefilled
      break;
    case Button::kTransfer:
      form.mode = AmountMode::kTransfer;
      form.limit = deposit_.value_or(0);
      form.passwordRequired = passwordSet_;
      break;
  }
  return form;
}

bool BankFlow::Run(BankOperation operation, int64_t amount, std::string password, const std::string& target) {
  // The digest goes where a password is needed; the typed password is wiped at once.
  const bool needsDigest = operation == BankOperation::kSetPassword ||
                           operation == BankOperation::kDeletePassword ||
                           (passwordSet_ && (operation == BankOperation::kWithdraw ||
                                             operation == BankOperation::kTransfer));
  // The digest is made and the typed password wiped before any early return, so no path leaves the
  // password in memory. The Wipe guard below then clears the digest whichever return is taken.
  std::string digest = needsDigest ? PasswordDigest(password) : std::string();
  flow::WipeBytes(password.data(), password.size());
  struct Wipe {
    std::string& s;
    ~Wipe() { flow::WipeBytes(s.data(), s.size()); }
  } wipeDigest{digest};

  // Only one operation at a time. Busy refuses the new one, and its digest is still wiped by the
  // guard.
  if (Busy()) {
    ports_.ui.ServiceLog(1, "bank: an operation is still in flight; the new one is refused");
    return false;
  }
  if (operation == BankOperation::kTransfer && target.size() > kMaxTarget) {
    service_.Queue("转帐", kNoSuchTarget, kInfo);
    return false;
  }
  // Remembered before sending, because the reply handlers read operation_ to choose their texts
  // and the state they update.
  operation_ = operation;
  pending_ = amount;
  if (inGame_ && operation != BankOperation::kStatement) return SendToRoom(operation, amount, digest, target);

  const net::Block<16> ticket = bank_.Ticket();
  flow::ServiceFlow::Request request;
  switch (operation) {
    case BankOperation::kQuery: {
      net::BankQuery m;
      m.account = ticket;
      request = flow::ServiceFlow::Make(m, {net::BankQueryReply::kCode});
      break;
    }
    case BankOperation::kDeposit:
    case BankOperation::kWithdraw:
    case BankOperation::kTransfer: {
      net::BankTransaction m;
      m.kind = operation == BankOperation::kDeposit    ? net::BankTransaction::kDeposit
               : operation == BankOperation::kWithdraw ? net::BankTransaction::kWithdraw
                                                       : net::BankTransaction::kTransfer;
      m.account = ticket;
      m.amount = amount;
      // Deposits carry no digest. Withdrawals and transfers carry it even when empty, in which
      // case needsDigest was false because no password is set.
      if (operation != BankOperation::kDeposit) m.passwordDigest.Set(digest);
      if (operation == BankOperation::kTransfer) m.targetAccount.Set(target);
      request = flow::ServiceFlow::Make(m, {net::BankTransactionResult::kCode});
      // Make has already built the frame, so the digest copy inside the message struct is no
      // longer needed.
      flow::WipeBytes(&m.passwordDigest, sizeof m.passwordDigest);
      break;
    }
    case BankOperation::kSetPassword:
    case BankOperation::kDeletePassword: {
      net::BankPassword m;
      m.account = ticket;
      m.set = operation == BankOperation::kSetPassword ? 1 : 0;
      m.passwordDigest.Set(digest);
      request = flow::ServiceFlow::Make(m, {net::BankPasswordResult::kCode});
      flow::WipeBytes(&m.passwordDigest, sizeof m.passwordDigest);
      break;
    }
    case BankOperation::kStatement: {
      const std::string account = bank_.Account();
      net::BankStatementRequest m;
      if (!FitsField(account, m.accountName)) {
        ports_.ui.ServiceLog(3, "bank: the account name does not fit the statement request");
        return false;
      }
      m.accountName.Set(account);
      request = flow::ServiceFlow::Make(m, {net::BankStatement::kCode});
      break;
    }
  }
  // The first query is quiet: no waiting box, no connection messages.
  const bool quiet = operation == BankOperation::kQuery;
  // The result is true only when the flow actually started a request.
  return service_.Open(std::move(request), quiet) == flow::ServiceFlow::OpenResult::kStarted;
}

bool BankFlow::SendToRoom(BankOperation operation, int64_t amount, const std::string& digest,
                          const std::string& target) {
  flow::Connection* room = bank_.RoomConnection();
  if (!room) {
    service_.Queue(kNotice, kConnectionLost, kInfo);
    return false;
  }
  net::RoomBankRequest m;
  m.passwordDigest.Set(digest);
  m.operation = RoomOperationOf(operation);
  m.amount = operation == BankOperation::kQuery ? 0 : amount;
  m.targetAccount.Set(operation == BankOperation::kTransfer ? target : std::string());
  // No reply codes are expected from the service flow. The room's answer (11123) comes through
  // OnRoomReply instead.
  flow::ServiceFlow::Request request = flow::ServiceFlow::Make(m, {});
  flow::WipeBytes(&m.passwordDigest, sizeof m.passwordDigest);
  const bool sent = flow::SendWipingFrame(*room, request.frame);
  if (!sent) {
    service_.Queue(kNotice, kConnectionLost, kInfo);
    return false;
  }
  // Marks an in-game operation as waiting. OnRoomReply accepts only a reply for this operation,
  // and OnTick times it from roomSince_.
  roomOperation_ = m.operation;
  roomSince_ = ports_.ui.ServiceNowMs();
  // The query shows no waiting box. With no box its timeout in OnTick runs at once, whereas with a
  // box the timeout waits until the user cancels it.
  if (operation != BankOperation::kQuery) {
    ports_.ui.ShowServiceWait(kRoomWait);
    roomWait_ = true;
  }
  return true;
}

// An empty text means there is nothing to show. A relogin box closes the bank whatever the answer,
// then asks for a login only on yes.
void BankFlow::Box(const BankBox& b) {
  if (b.text.empty()) return;
  if (b.relogin) {
    service_.Queue(b.caption, b.text, b.style, [this](int answer) {
      bank_.CloseBank();
      if (answer == box::kAnswerYes) bank_.AskLogin();
    });
    return;
  }
  if (b.closeBank) {
    service_.Queue(b.caption, b.text, b.style, [this](int) { bank_.CloseBank(); });
    return;
  }
  service_.Queue(b.caption, b.text, b.style);
}

// The own silver is also handed to the lobby, so the user's amount outside the dialog follows the
// bank's answer.
void BankFlow::Store(int64_t silver, int64_t deposit) {
  silver_ = silver;
  deposit_ = deposit;
  bank_.SetOwnSilver(silver);
}

void BankFlow::OnQuery(const net::BankQueryReply& m) {
  if (m.result == 0 || m.result == 4) {
    Store(m.silver, m.deposit);
    // Result 4 is a successful query that also says a withdrawal password is set. Result 0 leaves
    // the flag as it was.
    if (m.result == 4) passwordSet_ = true;
    bank_.BankChanged();
    return;
  }
  Box(QueryReplyBox(m.result));
}

void BankFlow::OnTransaction(const net::BankTransactionResult& m) {
  if (m.result == 0) {
    if (operation_ == BankOperation::kTransfer) {
      // A transfer moves money between bank accounts only, so the own silver in the reply is not
      // taken.
      deposit_ = m.deposit;
    } else {
      Store(m.silver, m.deposit);
    }
    bank_.BankChanged();
  }
  // The box is queued for success as well as failure. On success it comes after the balances have
  // been updated.
  Box(TransactionReplyBox(m.result, operation_));
}

void BankFlow::OnPassword(const net::BankPasswordResult& m) {
  const bool setting = operation_ == BankOperation::kSetPassword;
  if (m.result == 0) {
    // After a successful delete the flag turns off, and after a successful set it turns on.
    passwordSet_ = setting;
    bank_.BankChanged();
  }
  Box(PasswordReplyBox(m.result, setting));
}

void BankFlow::OnStatement(const net::BankStatement& m) {
  // Shown whatever the result byte says, after the current event.
  std::vector<StatementRow> rows = StatementRows(m);
  // Deferred with QueueStep so the statement window opens after the current event has finished.
  service_.QueueStep([this, rows = std::move(rows)] { bank_.ShowStatement(rows); });
}

void BankFlow::OnFailure(flow::ServiceFlow::Failure failure) {
  // Balances stay as they are: unknown after a failed first query, never "0".
  ports_.ui.ServiceLog(1, "bank: operation " + std::to_string(static_cast<int>(operation_)) + " ended without reply (" +
                              std::to_string(static_cast<int>(failure)) + ")");
}

// Called with the body of each 11123 from the room connection. A reply that arrives when nothing
// waits, or that is for another operation, is dropped and any waiting operation keeps waiting.
void BankFlow::OnRoomReply(const uint8_t* body, size_t length) {
  if (roomOperation_ < 0) {
    ports_.ui.ServiceLog(1, "bank: 11123 while no in-game operation waits: ignored");
    return;
  }
  net::RoomBankReply m;
  try {
    m = net::DecodeBody<net::RoomBankReply>(body, length);
  } catch (const Win32Tools::biosexception&) {
    ports_.ui.ServiceLog(3, "bank: 11123 dropped: it does not decode");
    return;
  } catch (const Win32Tools::agproexception&) {
    ports_.ui.ServiceLog(3, "bank: 11123 dropped: it does not decode");
    return;
  }
  if (m.operation != roomOperation_) {
    ports_.ui.ServiceLog(1, "bank: 11123 for operation " + std::to_string(m.operation) + " while " +
                                std::to_string(roomOperation_) + " waits: ignored");
    return;
  }
  // From here on the wait is over, whatever the result.
  roomOperation_ = -1;
  if (roomWait_) {
    roomWait_ = false;
    ports_.ui.CloseServiceWait();
  }
  // In this reply result 1 is a success too. For a query it means a password is set, and for the
  // other operations it has no further effect.
  if (m.result != 0 && m.result != 1) {
    service_.Queue("警告", "银行操作失败", box::kOk | kInfo);
    return;
  }
  switch (m.operation) {
    case net::RoomBankRequest::kQuery:
      Store(m.silver, m.deposit);
      if (m.result == 1) passwordSet_ = true;
      break;
    case net::RoomBankRequest::kWithdraw:
    case net::RoomBankRequest::kDeposit: Store(m.silver, m.deposit); break;
    case net::RoomBankRequest::kTransfer: deposit_ = m.deposit; break;
    case net::RoomBankRequest::kSetPassword: passwordSet_ = true; break;
    case net::RoomBankRequest::kDeletePassword: passwordSet_ = false; break;
    default: break;
  }
  bank_.BankChanged();
  switch (m.operation) {
    case net::RoomBankRequest::kWithdraw: service_.Queue("取款", "取款成功!", kInfo); break;
    case net::RoomBankRequest::kDeposit: service_.Queue("存款", "存款成功!", kInfo); break;
    case net::RoomBankRequest::kTransfer: service_.Queue("转帐", "转帐成功!", kInfo); break;
    default: break;
  }
}

// Ends the in-game wait. It is used both when the room connection is gone and when no reply came
// in time.
void BankFlow::RoomLost(const std::string& why) {
  ports_.ui.ServiceLog(1, "bank: " + why);
  roomOperation_ = -1;
  if (roomWait_) {
    roomWait_ = false;
    ports_.ui.CloseServiceWait();
  }
  // The first query stays quiet.
  if (operation_ != BankOperation::kQuery) service_.Queue(kNotice, kConnectionLost, kInfo);
}

// Cancelling the room's waiting box does not drop the operation. It restarts the clock, so
// OnTick's timeout now counts from the cancel. Any other waiting box belongs to the service flow.
void BankFlow::OnWaitBoxCancel() {
  if (roomWait_) {
    roomWait_ = false;
    ports_.ui.CloseServiceWait();
    roomSince_ = ports_.ui.ServiceNowMs();
    return;
  }
  service_.OnWaitBoxCancel();
}

// The service flow ticks first. Then a waiting in-game operation ends as soon as the room
// connection disappears, and otherwise it times out only while no waiting box is shown.
void BankFlow::OnTick() {
  service_.OnTick();
  if (roomOperation_ < 0) return;
  if (!bank_.RoomConnection()) {
    RoomLost("the room connection ended while an in-game operation waited");
    return;
  }
  if (!roomWait_ && ports_.ui.ServiceNowMs() - roomSince_ >= flow::ServiceFlow::kQuietTimeoutMs) {
    RoomLost("no 11123 in time: handled as a lost connection");
  }
}

// A balance that is still unknown leaves its texts at their defaults rather than showing 0. The
// buttons follow the last known balances, and transfer also needs the lobby's transfer flag.
BankView BankFlow::View() const {
  BankView v;
  if (silver_) {
    v.silver = AmountText(*silver_);
    v.silverWan = WanText(*silver_);
  }
  if (deposit_) {
    v.deposit = AmountText(*deposit_);
    v.depositWan = WanText(*deposit_);
  }
  v.transferShown = bank_.TransferFlag();
  v.recordShown = bank_.TransferRecordFlag();
  v.depositEnabled = silver_.value_or(0) > 0;
  v.withdrawEnabled = deposit_.value_or(0) > 0;
  v.transferEnabled = v.transferShown && deposit_.value_or(0) > 0;
  v.passwordButton = passwordSet_ ? "删除银行密码" : "设置银行密码";
  return v;
}

}  // namespace services
