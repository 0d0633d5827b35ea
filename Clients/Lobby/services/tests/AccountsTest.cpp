// The account services: the reply tables, the registration and supplement machines (the
// registration's own connection texts), and the lobby's account requests — one at a time,
// a reply counted only for the request in flight, secrets sent only under the cipher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Accounts.h"
#include "ServiceFakes.h"

namespace {

using servicetest::ServiceFakePorts;
using servicetest::ServiceRig;
using services::AccountReplyBox;
using services::AccountServiceFlow;

// Each row checks one reply code against its table. A box that is not shown must have no text, so
// the loop compares the shown text, or "" when hidden, with the row's text and streams the row's
// text to name a failing row. Every table also gets one code outside its list (4, 2, 9, 200,
// action 0 with result 3) to pin what an unknown code gives.
TEST(AccountReplies, EveryTable) {
  struct Row {
    AccountReplyBox box;
    const char* text;  // "" no box
    bool success;
    // Only code 1 of the nickname and password tables sets this, and its text asks for a new
    // login.
    bool asksLogin;
  };
  const Row rows[] = {
      {services::RegistrationReplyBox(0), "", true, false},
      {services::RegistrationReplyBox(1), "格式不正确!", false, false},
      {services::RegistrationReplyBox(2), "对不起,该帐号已被注册过,请输入其他用户名!", false, false},
      {services::RegistrationReplyBox(3), "对不起,后台服务器忙,请稍候再试!", false, false},
      {services::RegistrationReplyBox(4), "", false, false},
      {services::SupplementReplyBox(0), "补登成功!", true, false},
      {services::SupplementReplyBox(1), "格式不正确或者已经补登!", false, false},
      {services::SupplementReplyBox(2), "", false, false},
      {services::SupplementReplyBox(3), "对不起,后台服务器忙,请稍候再试!", false, false},
      {services::NicknameReplyBox(0), "修改昵称成功!", true, false},
      {services::NicknameReplyBox(1), "对不起,请你重新登陆麦沃游戏后再进行修改昵称这项操作,是否现在登陆?", false, true},
      {services::NicknameReplyBox(2), "修改昵称失败,昵称格式有误!", false, false},
      {services::NicknameReplyBox(3), "修改昵称失败,后台网络忙,请稍候再试!", false, false},
      {services::NicknameReplyBox(9), "修改昵称失败,未知的错误!", false, false},
      {services::PasswordReplyBox(0), "修改密码成功!", true, false},
      {services::PasswordReplyBox(1), "对不起,请你重新登陆麦沃游戏后再进行修改密码这项操作,是否现在登陆?", false, true},
      {services::PasswordReplyBox(2), "修改密码失败,昵称格式有误!", false, false},
      {services::PasswordReplyBox(3), "修改密码失败,后台网络忙,请稍候再试!", false, false},
      {services::PasswordReplyBox(200), "修改密码失败,未知的错误!", false, false},
      {services::MachineLockReplyBox(0, 1), "锁机成功!", true, false},
      {services::MachineLockReplyBox(1, 2), "解锁成功!", true, false},
      {services::MachineLockReplyBox(0, 0), "锁机/解锁失败!", false, false},
      {services::MachineLockReplyBox(1, 0), "锁机/解锁失败!", false, false},
      {services::MachineLockReplyBox(0, 2), "锁机/解锁失败!", false, false},  // 解锁成功 answers no lock
      {services::MachineLockReplyBox(1, 1), "锁机/解锁失败!", false, false},
      {services::MachineLockReplyBox(0, 3), "", false, false},
  };
  for (const Row& r : rows) {
    // Reading text only when shown lets a hidden box carry any leftover text without failing the
    // row.
    EXPECT_EQ(r.box.shown ? r.box.text : "", r.text) << r.text;
    EXPECT_EQ(r.box.success, r.success) << r.text;
    EXPECT_EQ(r.box.asksLogin, r.asksLogin) << r.text;
  }
  // These fields lie outside the row table. The taken-account reply also asks to focus the account
  // field, and nickname code 1 carries its own style value.
  EXPECT_TRUE(services::RegistrationReplyBox(2).focusAccount);
  EXPECT_EQ(services::NicknameReplyBox(1).style, 0x24u);
  // The connect-failure box is chosen by the flow kind alone. The caption and the request's name
  // in the text both follow the kind, and the lock box has style 0x10.
  const AccountReplyBox lock = services::AccountConnectFailureBox(AccountServiceFlow::kLock);
  EXPECT_EQ(lock.caption, "锁机");
  EXPECT_EQ(lock.text, "请求锁机失败!\n原因:连接服务器失败!");
  EXPECT_EQ(lock.style, 0x10u);
  EXPECT_EQ(services::AccountConnectFailureBox(AccountServiceFlow::kNickname).caption, "昵称");
  EXPECT_EQ(services::AccountConnectFailureBox(AccountServiceFlow::kPassword).text, "修改密码失败!\n原因:连接服务器失败!");
  EXPECT_EQ(services::AccountConnectFailureBox(AccountServiceFlow::kUnlock).caption, "解锁");
}

// ---------------------------------------------------------------- registration

class FakeRegistrationPort : public services::RegistrationPort {
 public:
  // Each callback is turned into a note on the shared ports, so the tests check what the flow did
  // with Has.
  explicit FakeRegistrationPort(ServiceFakePorts& ports) : ports_(ports) {}
  // The machine code ends in the call count, so the first registration sends "0A1B2C3D4E5F1". That
  // lets a test see which fresh identity went out.
  accounts::MachineIdentity FreshIdentity() override {
    ++identities;
    accounts::MachineIdentity id;
    id.machineCode = "0A1B2C3D4E5F" + std::to_string(identities);
    id.addressText = "192.168.1.2";
    return id;
  }
  void Registered(const std::string& account, const std::string& password) override {
    ports_.Note("registered:" + account + ":" + password);
  }
  void Supplemented() override { ports_.Note("supplemented"); }
  void FocusControl(int id) override { ports_.Note("focus:" + std::to_string(id)); }
  int identities = 0;

 private:
  ServiceFakePorts& ports_;
};

// Members are built in declaration order, so ports and port exist before flow and rig take
// references to them. Moving flow or rig above them would hand over unbuilt objects.
struct Registration {
  Registration() : flow(ports.ServicePortsOf(), port), rig(flow.Service(), ports) {}
  ServiceFakePorts ports;
  FakeRegistrationPort port{ports};
  services::RegistrationFlow flow;
  ServiceRig rig;
};

// The account keeps blanks around it so the sent message can show it trimmed to "newbie". The
// password and its confirmation match so the form passes the refusal checks.
accounts::RegistrationForm Form() {
  accounts::RegistrationForm f;
  f.account = " newbie ";
  f.nickname = "新手";
  f.password = f.confirmation = "Secret99";
  f.question = accounts::kSecurityQuestions[2];
  f.answer = "42";
  f.email = "n@example.com";
  f.realName = "张三";
  f.citizenId = "110101199003071234";
  return f;
}

// Only the result code matters to the registration and supplement replies, so the rest stays
// default.
net::RegistrationResult Result(uint8_t r) {
  net::RegistrationResult m;
  m.result = r;
  return m;
}

TEST(RegistrationFlow, SendsUnderTheCipherAndHandsTheAccountOver) {
  Registration s;
  accounts::RegistrationForm f = Form();
  // A false return means nothing was refused and the request has started. The same form object is
  // checked next for its cleared password.
  ASSERT_FALSE(s.flow.Register(f, 1, {}, 2026));
  EXPECT_TRUE(f.password.empty());  // wiped once the request is built
  EXPECT_TRUE(s.ports.Has("wait-show:正在和服务器建立连接,请稍候..."));
  s.rig.Connect(0);
  EXPECT_TRUE(s.ports.Has("wait-text:正在等待服务器验证客户端信息..."));
  // Connecting alone only changes the waiting text. The registration is held until the handshake
  // ends, so it goes out after the cipher is on.
  EXPECT_EQ(s.ports.Last(net::Registration::kCode), nullptr);
  s.rig.Handshake();
  const auto* sent = s.ports.Last(net::Registration::kCode);
  ASSERT_NE(sent, nullptr);
  EXPECT_TRUE(s.ports.cipherOn);
  const auto m = sent->As<net::Registration>();
  EXPECT_EQ(m.account.Str(), "newbie");
  EXPECT_EQ(m.nickname.Str(), "新手");
  EXPECT_EQ(m.password.Str(), "Secret99");
  EXPECT_EQ(m.gender, 1);
  EXPECT_EQ(m.question.Str(), accounts::kSecurityQuestions[2]);
  // This is the first FreshIdentity call, hence the suffix 1.
  EXPECT_EQ(m.machineCode.Str(), "0A1B2C3D4E5F1");
  EXPECT_EQ(m.addressText.Str(), "192.168.1.2");
  EXPECT_EQ(m.realName.Str(), "张三");
  EXPECT_EQ(m.citizenId.Str(), "110101199003071234");
  EXPECT_TRUE(m.empty.Str().empty());
  // Result 0 passes the trimmed account and the password to Registered, then the flow drops its
  // service connection.
  s.rig.Feed(Result(0));
  EXPECT_TRUE(s.ports.Has("registered:newbie:Secret99"));
  EXPECT_EQ(s.ports.ServiceConnection(), nullptr);
}

// Each block builds its own Registration so no connection, trace or box carries over between
// cases.
TEST(RegistrationFlow, RefusalsAndTheRegistrationTexts) {
  {
    Registration s;
    accounts::RegistrationForm f = Form();
    f.account = "";
    // An empty account is refused before connecting. The returned problem names control 1146 for
    // focus, and no connection is made.
    const auto p = s.flow.Register(f, 0, {}, 2026);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->focus, 1146);
    EXPECT_EQ(s.ports.connectionsMade, 0);
  }
  {
    Registration s;
    accounts::RegistrationForm f = Form();
    s.flow.Register(f, 0, {}, 2026);
    s.rig.Handshake();
    // Result 2 refocuses the same control 1146 that the empty-account refusal names, and the
    // dialog stays open so the user can try another account.
    s.rig.Feed(Result(2));
    EXPECT_TRUE(s.ports.Has("box:提示:对不起,该帐号已被注册过,请输入其他用户名!:0x40"));
    EXPECT_TRUE(s.ports.Has("focus:1146"));
    EXPECT_FALSE(s.ports.Has("close-dialog"));
  }
  {
    Registration s;  // a close: "连接被中断!" titled 错误 with the stop icon
    accounts::RegistrationForm f = Form();
    s.flow.Register(f, 0, {}, 2026);
    s.rig.Connect(0);
    s.rig.Close();
    EXPECT_TRUE(s.ports.Has("box:错误:连接被中断!:0x10"));
  }
  {
    Registration s;  // a connect error through the proxy
    accounts::RegistrationForm f = Form();
    s.flow.Register(f, 0, {}, 2026);
    s.rig.Connect(1);
    EXPECT_TRUE(s.ports.Has("box:提示:代理服务错误,无法建立连接!:0x40"));
  }
  {
    Registration s;  // a failure at once keeps the dialog
    s.ports.failAtOnce.insert("127.0.0.1");
    accounts::RegistrationForm f = Form();
    s.flow.Register(f, 0, {}, 2026);
    // failAtOnce makes the connect to that address fail right away. The box appears only after
    // Pump runs the queued work.
    s.rig.Pump();
    EXPECT_TRUE(s.ports.Has("box:提示:连接服务器失败!:0x40"));
    EXPECT_FALSE(s.ports.Has("close-dialog"));
  }
  {
    Registration s;  // a cancel gives the request up: a late reply is not handled
    accounts::RegistrationForm f = Form();
    s.flow.Register(f, 0, {}, 2026);
    s.rig.Handshake();
    // The old connection is kept so a reply can still be fed on it after the cancel has dropped it
    // from the ports.
    const flow::Connection* old = s.ports.ServiceConnection();
    s.flow.Service().OnWaitBoxCancel();
    EXPECT_EQ(s.ports.ServiceConnection(), nullptr);
    s.rig.FeedFrom(old, net::RegistrationResult::kCode, servicetest::BodyOf(Result(0)));
    EXPECT_FALSE(s.ports.Has("registered:newbie:Secret99"));
  }
  {
    Registration s;  // too old
    accounts::RegistrationForm f = Form();
    s.flow.Register(f, 0, {}, 2026);
    s.rig.Connect(0);
    net::VersionResult refused;
    // A default-constructed version result counts as a refusal; the acceptance used in a later
    // test sets result to 1.
    s.rig.Feed(refused);
    EXPECT_TRUE(s.ports.Has("box:提示:大厅客户端版本过低,请立即升级:0x10"));
  }
}

// The supplement answer is trimmed and no citizen id is sent. Result 1 shows its box but does not
// call Supplemented. The same flow then starts a second request with empty fields, and result 0
// both shows the success box and calls Supplemented.
TEST(RegistrationFlow, Supplement) {
  Registration s;
  ASSERT_FALSE(s.flow.Supplement("demo", accounts::kSecurityQuestions[0], " 2000-01-01 ", "d@example.com"));
  s.rig.Handshake();
  const auto* sent = s.ports.Last(net::SupplementaryInformation::kCode);
  ASSERT_NE(sent, nullptr);
  const auto m = sent->As<net::SupplementaryInformation>();
  EXPECT_EQ(m.account.Str(), "demo");
  EXPECT_EQ(m.answer.Str(), "2000-01-01");
  EXPECT_TRUE(m.citizenId.Str().empty());
  s.rig.Feed(Result(1));
  EXPECT_TRUE(s.ports.Has("box:提示:格式不正确或者已经补登!:0x40"));
  EXPECT_FALSE(s.ports.Has("supplemented"));
  ASSERT_FALSE(s.flow.Supplement("demo", "", "", ""));
  s.rig.Handshake();
  s.rig.Feed(Result(0));
  EXPECT_TRUE(s.ports.Has("box:提示:补登成功!:0x40"));
  EXPECT_TRUE(s.ports.Has("supplemented"));
}

// ---------------------------------------------------------------- account requests

class FakeAccountPort : public services::AccountServicePort {
 public:
  // Login state and the machine-code counter are public so each test can set or read them.
  explicit FakeAccountPort(ServiceFakePorts& ports) : ports_(ports) {}
  bool AccountLoggedIn() override { return loggedIn; }
  std::string AccountName() override { return "demo"; }
  // The nickname request's account field carries these 16 ticket bytes, not the account name.
  net::Block<16> AccountTicket() override { return ports_.ticket; }
  void SetOwnNickname(const std::string& nickname) override { ports_.Note("nickname:" + nickname); }
  void AskAccountLogin() override { ports_.Note("ask-login"); }
  // Machine codes count up per call, so the first lock sends "001122334455DISK1".
  std::string FreshMachineCode() override { return "001122334455DISK" + std::to_string(++codes); }
  bool loggedIn = true;
  int codes = 0;

 private:
  ServiceFakePorts& ports_;
};

// Same ordering rule as Registration: ports and port must be declared before flow and rig.
struct Accounts {
  Accounts() : flow(ports.ServicePortsOf(), port), rig(flow.Service(), ports) {}
  ServiceFakePorts ports;
  FakeAccountPort port{ports};
  AccountServiceFlow flow;
  ServiceRig rig;
};

// Builds any reply type that has a result field, so one helper feeds nickname, password and lock
// replies.
template <typename T>
T WithResult(uint8_t result) {
  T m;
  m.result = result;
  return m;
}

// Unlike Register, these requests return true when started. A password reply fed while the
// nickname request is in flight shows nothing. Only the nickname's own reply sets the card's
// nickname, shows the success box and releases the connection.
TEST(AccountServiceFlow, NicknameReachesTheCardOnlyOnItsOwnReply) {
  Accounts s;
  ASSERT_TRUE(s.flow.ChangeNickname("新名字"));
  EXPECT_FALSE(s.ports.Has("wait-show:正在和服务器建立连接,请稍候......"));  // no waiting box
  s.rig.Handshake();
  const auto m = s.ports.Last(net::ChangeNickname::kCode)->As<net::ChangeNickname>();
  EXPECT_EQ(m.nickname.Str(), "新名字");
  EXPECT_EQ(std::vector<uint8_t>(m.account.bytes, m.account.bytes + 16),
            std::vector<uint8_t>(s.ports.ticket.bytes, s.ports.ticket.bytes + 16));
  // A password change's reply on this connection is out of step.
  s.rig.Feed(WithResult<net::ChangePasswordResult>(0));
  EXPECT_FALSE(s.ports.Has("box:提示:修改密码成功!:0x40"));
  s.rig.Feed(WithResult<net::ChangeNicknameResult>(0));
  EXPECT_TRUE(s.ports.Has("nickname:新名字"));
  EXPECT_TRUE(s.ports.Has("box:提示:修改昵称成功!:0x40"));
  EXPECT_EQ(s.ports.ServiceConnection(), nullptr);
}

// A second request replaces the first one's connection, so the first request's reply can no longer
// be counted. The password goes out only after the cipher parameters arrive. A stray nickname
// reply on that connection changes no nickname, and the success box follows only the password's
// own reply.
TEST(AccountServiceFlow, PasswordChangeNeverBecomesTheNickname) {
  Accounts s;
  ASSERT_TRUE(s.flow.ChangeNickname("旧请求"));
  s.rig.Handshake();
  // The user starts a password change before the nickname's reply: the first request
  // ends with its connection.
  std::string password = "NewPass1";
  const flow::Connection* first = s.ports.ServiceConnection();
  ASSERT_TRUE(s.flow.ChangePassword(password));
  // ChangePassword clears the caller's string, as Register clears the form's password.
  EXPECT_TRUE(password.empty());
  EXPECT_NE(s.ports.ServiceConnection(), first);
  s.rig.Connect(0);
  net::VersionResult accepted;
  accepted.result = 1;
  s.rig.Feed(accepted);
  EXPECT_EQ(s.ports.Last(net::ChangePassword::kCode), nullptr);  // not before the cipher parameters
  s.rig.Feed(net::CipherParameters{});
  const auto* sent = s.ports.Last(net::ChangePassword::kCode);
  ASSERT_NE(sent, nullptr);
  EXPECT_TRUE(s.ports.cipherOn);
  EXPECT_EQ(sent->As<net::ChangePassword>().password.Str(), "NewPass1");
  // A 13022 on the password connection (a confused server) changes no nickname.
  s.rig.Feed(WithResult<net::ChangeNicknameResult>(0));
  EXPECT_FALSE(s.ports.Has("nickname:旧请求"));
  EXPECT_FALSE(s.ports.Has("nickname:NewPass1"));
  s.rig.Feed(WithResult<net::ChangePasswordResult>(0));
  EXPECT_TRUE(s.ports.Has("box:提示:修改密码成功!:0x40"));
  EXPECT_FALSE(s.ports.Has("nickname:旧请求"));
  // No log line carries the password.
  for (const std::string& line : s.ports.logLines) EXPECT_EQ(line.find("NewPass1"), std::string::npos) << line;
}

// A lock sends action 0 with the account name and a fresh machine code. Reply 2 is a failure for a
// lock. An unlock sends action 1 with an empty machine code, and the same reply 2 counts as
// success.
TEST(AccountServiceFlow, LockAndUnlock) {
  Accounts s;
  ASSERT_TRUE(s.flow.Lock());
  s.rig.Handshake();
  auto m = s.ports.Last(net::MachineLock::kCode)->As<net::MachineLock>();
  EXPECT_EQ(m.action, 0);
  EXPECT_EQ(m.accountName.Str(), "demo");
  EXPECT_EQ(m.machineCode.Str(), "001122334455DISK1");
  // 解锁成功 does not answer a lock.
  s.rig.Feed(WithResult<net::MachineLockResult>(2));
  EXPECT_TRUE(s.ports.Has("box:提示:锁机/解锁失败!:0x40"));

  ASSERT_TRUE(s.flow.Unlock());
  s.rig.Handshake();
  m = s.ports.Last(net::MachineLock::kCode)->As<net::MachineLock>();
  EXPECT_EQ(m.action, 1);
  EXPECT_TRUE(m.machineCode.Str().empty());
  s.rig.Feed(WithResult<net::MachineLockResult>(2));
  EXPECT_TRUE(s.ports.Has("box:提示:解锁成功!:0x40"));
}

TEST(AccountServiceFlow, FailuresAndTheLogin) {
  {
    Accounts s;
    // Logged out, the request is refused at once: false, a login is asked for, and nothing
    // connects.
    s.port.loggedIn = false;
    EXPECT_FALSE(s.flow.ChangeNickname("x1"));
    EXPECT_TRUE(s.ports.Has("ask-login"));
    EXPECT_EQ(s.ports.connectionsMade, 0);
  }
  {
    Accounts s;  // a later connect error: the request's own text
    ASSERT_TRUE(s.flow.Lock());
    // A connect error after the request started gives the request's own failure box (caption 锁机,
    // style 0x10), not the generic connect text.
    s.rig.Connect(10061);
    EXPECT_TRUE(s.ports.Has("box:锁机:请求锁机失败!\n原因:连接服务器失败!:0x10"));
  }
  {
    Accounts s;  // at once: the connection-failure box with code 0
    // Failing at once makes ChangeNickname return false. The generic connect-failure box shows
    // after Pump.
    s.ports.failAtOnce.insert("127.0.0.1");
    EXPECT_FALSE(s.flow.ChangeNickname("x1"));
    s.rig.Pump();
    EXPECT_TRUE(s.ports.Has("box:提示:连接服务器失败!:0x40"));
  }
  {
    Accounts s;  // a close: silent
    std::string password = "abcdef";
    ASSERT_TRUE(s.flow.ChangePassword(password));
    s.rig.Connect(0);
    s.rig.Close();
    // rfind with position 0 tests for a "box:" prefix, so this checks that the close showed no box
    // at all.
    for (const std::string& t : s.ports.trace) EXPECT_EQ(t.rfind("box:", 0), std::string::npos) << t;
  }
  {
    Accounts s;  // result 1: a new login on Yes
    // With Yes as the box answer, result 1 leads to AskAccountLogin and leaves the nickname
    // unchanged.
    s.ports.answer = flow::box::kAnswerYes;
    ASSERT_TRUE(s.flow.ChangeNickname("x1"));
    s.rig.Handshake();
    s.rig.Feed(WithResult<net::ChangeNicknameResult>(1));
    EXPECT_TRUE(s.ports.Has("ask-login"));
    EXPECT_FALSE(s.ports.Has("nickname:x1"));
  }
}

}  // namespace
