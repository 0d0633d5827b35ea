/*
 * Turns the server's result codes for account requests into message-box descriptions, and runs two
 * request machines on flow::ServiceFlow. RegistrationFlow checks a form, builds a registration or
 * supplement record, and remembers which of the two is pending. Both are answered by the same
 * result record, so OnResult picks the table by the pending kind and queues a box or the success
 * step. AccountServiceFlow sends nickname, password, lock and unlock requests one at a time and
 * records the kind in inFlight_, so replies meant for another kind are dropped. Finished and the
 * failure handler clear that state again. Passwords are wiped with flow::WipeText once they have
 * been used.
 */
#include "Accounts.h"

#include <utility>

namespace services {

namespace {

// MB_ICONSTOP of the Windows message box.
constexpr uint32_t kIconStop = 0x10;  // MB_ICONSTOP
const char kNotice[] = "提示";

// A shown box with the default caption and the information icon; success marks a request that did
// what it asked.
AccountReplyBox Box(const char* text, bool success = false) {
  AccountReplyBox b;
  b.shown = true;
  b.text = text;
  b.style = flow::box::kIconInformation;
  b.success = success;
  return b;
}

// A Yes/No question; asksLogin makes Finished open the login when the answer is Yes.
AccountReplyBox AskLoginBox(const char* text) {
  AccountReplyBox b = Box(text);
  b.style = flow::box::kYesNo | flow::box::kIconQuestion;
  b.asksLogin = true;
  return b;
}

// Overwrites every byte of a wire record. It is called once Make has built the frame, so the
// password fields do not stay in the local record.
template <typename T>
void WipeRecord(T& record) {
  flow::WipeBytes(&record, sizeof record);
}

}  // namespace

AccountReplyBox RegistrationReplyBox(uint8_t result) {
  switch (result) {
    // Success shows no box here, because the caller shows the success text itself.
    case 0: {
      AccountReplyBox b;
      b.success = true;
      return b;
    }
    case 1: return Box("格式不正确!");
    case 2: {
      AccountReplyBox b = Box("对不起,该帐号已被注册过,请输入其他用户名!");
      b.focusAccount = true;
      return b;
    }
    case 3: return Box("对不起,后台服务器忙,请稍候再试!");
    // Unknown codes leave shown false, so OnResult queues nothing.
    default: return AccountReplyBox{};
  }
}

AccountReplyBox SupplementReplyBox(uint8_t result) {
  switch (result) {
    case 0: return Box("补登成功!", true);
    case 1: return Box("格式不正确或者已经补登!");
    case 3: return Box("对不起,后台服务器忙,请稍候再试!");
    default: return AccountReplyBox{};
  }
}

AccountReplyBox NicknameReplyBox(uint8_t result) {
  switch (result) {
    case 0: return Box("修改昵称成功!", true);
    case 1: return AskLoginBox("对不起,请你重新登陆麦沃游戏后再进行修改昵称这项操作,是否现在登陆?");
    case 2: return Box("修改昵称失败,昵称格式有误!");
    case 3: return Box("修改昵称失败,后台网络忙,请稍候再试!");
    default: return Box("修改昵称失败,未知的错误!");
  }
}

AccountReplyBox PasswordReplyBox(uint8_t result) {
  switch (result) {
    case 0: return Box("修改密码成功!", true);
    case 1: return AskLoginBox("对不起,请你重新登陆麦沃游戏后再进行修改密码这项操作,是否现在登陆?");
    case 2: return Box("修改密码失败,昵称格式有误!");
    case 3: return Box("修改密码失败,后台网络忙,请稍候再试!");
    default: return Box("修改密码失败,未知的错误!");
  }
}

AccountReplyBox MachineLockReplyBox(uint8_t action, uint8_t result) {
  // The success code must match the action sent. A lock with result 1 succeeds; a lock with result
  // 2 gets the failure box, as does result 0; result 5 shows nothing.
  if (result == 1 && action == net::MachineLock::kLock) return Box("锁机成功!", true);
  if (result == 2 && action == net::MachineLock::kUnlock) return Box("解锁成功!", true);
  // A success of the other action answers no request of ours: the request failed.
  if (result <= 2) return Box("锁机/解锁失败!");
  return AccountReplyBox{};
}

// request takes the values of AccountServiceFlow::Request. kNone and any other value leave shown
// false. Lock and unlock use the stop icon, while nickname and password use information.
AccountReplyBox AccountConnectFailureBox(int request) {
  AccountReplyBox b;
  b.shown = true;
  switch (request) {
    case AccountServiceFlow::kNickname:
      b.caption = "昵称";
      b.text = "修改昵称失败!\n原因:连接服务器失败!";
      b.style = flow::box::kIconInformation;
      break;
    case AccountServiceFlow::kPassword:
      b.caption = "密码";
      b.text = "修改密码失败!\n原因:连接服务器失败!";
      b.style = flow::box::kIconInformation;
      break;
    case AccountServiceFlow::kLock:
      b.caption = "锁机";
      b.text = "请求锁机失败!\n原因:连接服务器失败!";
      b.style = kIconStop;
      break;
    case AccountServiceFlow::kUnlock:
      b.caption = "解锁";
      b.text = "请求解锁失败!\n原因:连接服务器失败!";
      b.style = kIconStop;
      break;
    default: b.shown = false; break;
  }
  return b;
}

// ---------------------------------------------------------------- remembered inputs

void RegistrationMemory::Clear() {
  // Only the password is wiped byte by byte before the other fields are cleared.
  flow::WipeText(password);
  account.clear();
  nickname.clear();
  gender = 0;
  question = 0;
  questionText.clear();
  answer.clear();
  email.clear();
}

// A function-local static gives one instance for the process, built on first use.
RegistrationMemory& RememberedRegistration() {
  static RegistrationMemory memory;
  return memory;
}

// ---------------------------------------------------------------- registration

RegistrationFlow::RegistrationFlow(flow::ServicePorts ports, RegistrationPort& port)
    : port_(port), service_(ports, flow::ServiceFlow::Variant::kRegistration, "registration") {
  // Every RegistrationResult goes to OnResult, whichever request is pending.
  service_.OnReply<net::RegistrationResult>([this](const net::RegistrationResult& m) { OnResult(m); });
  // After a failure no reply is awaited, so the pending kind is dropped and the kept password
  // wiped.
  service_.OnFailure([this](flow::ServiceFlow::Failure) {
    pending_ = Pending::kNone;
    flow::WipeText(password_);
  });
}

std::optional<accounts::FormProblem> RegistrationFlow::Register(accounts::RegistrationForm& form, int gender,
                                                                const accounts::ForbiddenWords& words,
                                                                int currentYear) {
  // A failed check is returned before the service is touched. A busy service makes the call return
  // nothing and send nothing.
  std::optional<accounts::FormProblem> problem = accounts::CheckRegistration(form, words, currentYear);
  if (problem) return problem;
  if (service_.Busy()) return std::nullopt;
  const accounts::MachineIdentity identity = port_.FreshIdentity();
  net::Registration r;
  r.account.Set(form.account);
  r.nickname.Set(form.nickname);
  r.password.Set(form.password);
  // A gender of 1 stays 1; any other value is sent as 0.
  r.gender = gender == 1 ? 1 : 0;
  r.citizenId.Set(form.citizenId);
  r.email.Set(form.email);
  r.question.Set(form.question);
  r.answer.Set(form.answer);
  r.machineCode.Set(accounts::CutGbk(identity.machineCode, 40));
  r.addressText.Set(accounts::CutGbk(identity.addressText, 31));
  r.realName.Set(form.realName);
  // The frame waits for the RegistrationResult code; the local record is wiped right after it is
  // built.
  flow::ServiceFlow::Request request = flow::ServiceFlow::Make(r, {net::RegistrationResult::kCode});
  WipeRecord(r);
  // Account and password are kept for the success step. The previous password_ is wiped before it
  // is overwritten, and both password boxes of the form are wiped.
  account_ = form.account;
  flow::WipeText(password_);
  password_ = form.password;
  flow::WipeText(form.password);
  flow::WipeText(form.confirmation);
  // Set before Open and undone when Open does not report kStarted, so a failed start leaves no
  // pending kind or password behind.
  pending_ = Pending::kRegistration;
  if (service_.Open(std::move(request)) != flow::ServiceFlow::OpenResult::kStarted) {
    pending_ = Pending::kNone;
    flow::WipeText(password_);
  }
  return std::nullopt;
}

std::optional<accounts::FormProblem> RegistrationFlow::Supplement(const std::string& account, std::string question,
                                                                  std::string answer, std::string email) {
  std::optional<accounts::FormProblem> problem = accounts::CheckSupplement(question, answer, email);
  if (problem) return problem;
  if (service_.Busy()) return std::nullopt;
  net::SupplementaryInformation s;
  // The account is cut to 10 GBK bytes by accounts::CutGbk.
  s.account.Set(accounts::CutGbk(account, 10));
  s.email.Set(email);
  s.question.Set(question);
  s.answer.Set(answer);
  pending_ = Pending::kSupplement;
  if (service_.Open(flow::ServiceFlow::Make(s, {net::RegistrationResult::kCode})) !=
      flow::ServiceFlow::OpenResult::kStarted) {
    pending_ = Pending::kNone;
  }
  return std::nullopt;
}

void RegistrationFlow::OnResult(const net::RegistrationResult& m) {
  // Taking and clearing the pending kind first means that any further result, with nothing
  // pending, falls through both branches.
  const Pending pending = pending_;
  pending_ = Pending::kNone;
  if (pending == Pending::kRegistration) {
    const AccountReplyBox box = RegistrationReplyBox(m.result);
    if (box.success) {
      // The account and password are copied into the queued step, and password_ is wiped now. The
      // remembered dialog inputs are cleared, Registered runs later through QueueStep, and the
      // step wipes its own copy afterwards.
      const std::string account = account_;
      std::string password = password_;
      flow::WipeText(password_);
      RememberedRegistration().Clear();
      service_.QueueStep([this, account, password]() mutable {
        port_.Registered(account, password);
        flow::WipeText(password);
      });
      return;
    }
    flow::WipeText(password_);
    if (box.shown) {
      const bool focus = box.focusAccount;
      // The focus flag is captured by value because box is a local that is gone when the box
      // closes.
      service_.Queue(box.caption, box.text, box.style, [this, focus](int) {
        if (focus) port_.FocusControl(accounts::kRegAccount);
      });
    }
    return;
  }
  if (pending == Pending::kSupplement) {
    const AccountReplyBox box = SupplementReplyBox(m.result);
    // An unknown supplement result shows nothing; pending is already cleared.
    if (!box.shown) return;
    const bool success = box.success;
    service_.Queue(box.caption, box.text, box.style, [this, success](int) {
      if (success) port_.Supplemented();
    });
  }
}

// ---------------------------------------------------------------- account requests

AccountServiceFlow::AccountServiceFlow(flow::ServicePorts ports, AccountServicePort& port)
    : port_(port), service_(ports, flow::ServiceFlow::Variant::kSilent, "account services") {
  service_.OnReply<net::ChangeNicknameResult>([this](const net::ChangeNicknameResult& m) {
    // A reply whose kind is not the one in flight is dropped, for example a late nickname reply
    // after a lock has replaced that request.
    if (inFlight_ != kNickname) return;
    const AccountReplyBox box = NicknameReplyBox(m.result);
    // The shown nickname comes from pendingNickname_, cut again to kNicknameMax, not from the
    // reply.
    if (box.success) port_.SetOwnNickname(accounts::CutGbk(pendingNickname_, accounts::kNicknameMax));
    Finished(box);
  });
  service_.OnReply<net::ChangePasswordResult>([this](const net::ChangePasswordResult& m) {
    if (inFlight_ != kPassword) return;
    Finished(PasswordReplyBox(m.result));
  });
  service_.OnReply<net::MachineLockResult>([this](const net::MachineLockResult& m) {
    if (inFlight_ != kLock && inFlight_ != kUnlock) return;
    // The table needs the action that was sent, and that action is known only from inFlight_.
    const uint8_t action = inFlight_ == kLock ? net::MachineLock::kLock : net::MachineLock::kUnlock;
    Finished(MachineLockReplyBox(action, m.result));
  });
  service_.OnFailure([this](flow::ServiceFlow::Failure failure) {
    // The kind is read before clearing, because the connect-failure text depends on it.
    const Request request = inFlight_;
    inFlight_ = kNone;
    pendingNickname_.clear();
    // A failure while opening is reported by Start; a close ends silently.
    if (opening_ || failure != flow::ServiceFlow::Failure::kConnectFailed) return;
    const AccountReplyBox box = AccountConnectFailureBox(request);
    if (box.shown) service_.Queue(box.caption, box.text, box.style);
  });
}

// State is cleared before the box is queued, so a new request can start while the box is still
// open.
void AccountServiceFlow::Finished(const AccountReplyBox& box) {
  inFlight_ = kNone;
  pendingNickname_.clear();
  if (!box.shown) return;
  const bool asksLogin = box.asksLogin;
  service_.Queue(box.caption, box.text, box.style, [this, asksLogin](int button) {
    if (asksLogin && button == flow::box::kAnswerYes) port_.AskAccountLogin();
  });
}

bool AccountServiceFlow::Start(Request request, flow::ServiceFlow::Request frame) {
  // A new request ends the one before (its connection goes with it).
  if (service_.Busy()) service_.OnDialogDestroyed();
  inFlight_ = request;
  // opening_ keeps the failure handler quiet while Open runs, because Start itself reports a
  // failed open below.
  opening_ = true;
  const flow::ServiceFlow::OpenResult result = service_.Open(std::move(frame));
  opening_ = false;
  if (result == flow::ServiceFlow::OpenResult::kStarted) return true;
  inFlight_ = kNone;
  pendingNickname_.clear();
  // Only kFailed gets a box; any other result that is not kStarted returns false silently.
  if (result == flow::ServiceFlow::OpenResult::kFailed) {
    // The connection-failure box with code 0.
    service_.Queue(kNotice, "连接服务器失败!", flow::box::kIconInformation);
  }
  return false;
}

bool AccountServiceFlow::ChangeNickname(const std::string& nickname) {
  if (!port_.AccountLoggedIn()) {
    port_.AskAccountLogin();
    return false;
  }
  net::ChangeNickname m;
  m.account = port_.AccountTicket();
  const std::string cut = accounts::CutGbk(nickname, accounts::kNicknameMax);
  m.nickname.Set(cut);
  flow::ServiceFlow::Request frame = flow::ServiceFlow::Make(m, {net::ChangeNicknameResult::kCode});
  if (!Start(kNickname, std::move(frame))) return false;
  // Set only after Start succeeds, because Start, and the end of any earlier request, clear
  // pendingNickname_.
  pendingNickname_ = cut;
  return true;
}

bool AccountServiceFlow::ChangePassword(std::string& password) {
  if (!port_.AccountLoggedIn()) {
    // The caller's password is wiped on this path too, so it never outlives the call.
    flow::WipeText(password);
    port_.AskAccountLogin();
    return false;
  }
  net::ChangePassword m;
  m.account = port_.AccountTicket();
  // The password is cut to kPasswordMax and wiped from the caller; the record is wiped once the
  // frame is built.
  m.password.Set(accounts::CutGbk(password, accounts::kPasswordMax));
  flow::WipeText(password);
  flow::ServiceFlow::Request frame = flow::ServiceFlow::Make(m, {net::ChangePasswordResult::kCode});
  WipeRecord(m);
  return Start(kPassword, std::move(frame));
}

bool AccountServiceFlow::Lock() {
  if (!port_.AccountLoggedIn()) {
    port_.AskAccountLogin();
    return false;
  }
  net::MachineLock m;
  m.account = port_.AccountTicket();
  m.action = net::MachineLock::kLock;
  m.accountName.Set(accounts::CutGbk(port_.AccountName(), 10));
  // Only the lock carries a fresh machine code, cut to 40 bytes; the unlock sends the account name
  // alone.
  m.machineCode.Set(accounts::CutGbk(port_.FreshMachineCode(), 40));
  return Start(kLock, flow::ServiceFlow::Make(m, {net::MachineLockResult::kCode}));
}

bool AccountServiceFlow::Unlock() {
  if (!port_.AccountLoggedIn()) {
    port_.AskAccountLogin();
    return false;
  }
  net::MachineLock m;
  m.account = port_.AccountTicket();
  m.action = net::MachineLock::kUnlock;
  m.accountName.Set(accounts::CutGbk(port_.AccountName(), 10));
  return Start(kUnlock, flow::ServiceFlow::Make(m, {net::MachineLockResult::kCode}));
}

}  // namespace services
