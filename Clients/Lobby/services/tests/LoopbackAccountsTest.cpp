// The account services against the dev server (a native child process) over POSIX
// sockets: a registered account logs in; a changed password and nickname show at the next
// login; a lock refuses a login from another machine code with result 7 until unlocked.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Accounts.h"
#include "BuildPaths.h"
#include "ChildProcess.h"
#include "LoopbackNetwork.h"
#include "ServiceFakes.h"

namespace {

using testkit::ChildProcess;

struct Ports {
  uint16_t lobby = 0, shop = 0;
};

// Starts the dev server with port 0 for both its lobby and shop roles, and with its log, bank file
// and registered-account file in the child's own folder; a test's extra switches go after these.
// If the process does not start, both ports come back as 0. WaitListening(2) waits for the two
// roles to report their ports.
Ports Start(ChildProcess& server, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--lobby", "0", "--shop", "0", "--data", DEMO_DATA, "--max-seconds", "120",
                                   "--log", server.PathFor("log"), "--bank-file", server.PathFor("bank.txt"),
                                   "--account-file", server.PathFor("registered.txt")};
  args.insert(args.end(), extra.begin(), extra.end());
  Ports p;
  if (!server.Start(DEVSERVER_BIN, args)) return p;
  auto ports = server.WaitListening(2);
  // A role the server did not report stays 0, so each test asserts a nonzero shop port before
  // going on.
  p.lobby = ports.count("lobby") ? ports["lobby"] : 0;
  p.shop = ports.count("shop") ? ports["shop"] : 0;
  return p;
}

// Reads the log file at the moment of the call, so each call shows what the server has written up
// to then.
std::string Log(ChildProcess& server) { return testkit::ReadFile(server.PathFor("log")); }

// Serves as both the registration port and the account-service port. The address and the machine
// code are fixed, and the logged-in state comes from the public ticket and account fields that
// Lobby::LogIn fills. Each UI callback becomes a note in the shared fake ports, where the tests
// look for it with Has.
class FixedIdentity : public services::RegistrationPort, public services::AccountServicePort {
 public:
  explicit FixedIdentity(servicetest::ServiceFakePorts& ui) : ui_(ui) {}
  accounts::MachineIdentity FreshIdentity() override {
    accounts::MachineIdentity id;
    id.machineCode = "0A1B2C3D4E5FWD-123456";
    id.addressText = "127.0.0.1";
    return id;
  }
  void Registered(const std::string& name, const std::string&) override { ui_.Note("registered:" + name); }
  void Supplemented() override { ui_.Note("supplemented"); }
  void FocusControl(int id) override { ui_.Note("focus:" + std::to_string(id)); }
  // Counts as logged in as soon as any ticket is set, even one the server never handed out. The
  // stale-ticket test relies on this.
  bool AccountLoggedIn() override { return ticket.has_value(); }
  std::string AccountName() override { return account; }
  net::Block<16> AccountTicket() override { return ticket.value_or(net::Block<16>()); }
  void SetOwnNickname(const std::string& nickname) override { ui_.Note("nickname:" + nickname); }
  void AskAccountLogin() override { ui_.Note("ask-login"); }
  // A lock binds the account to this code. It starts out different from FreshIdentity's code, so a
  // lock taken with it refuses the next login. Setting it to FreshIdentity's code makes the lock
  // match the login.
  std::string FreshMachineCode() override { return machineCode; }

  std::optional<net::Block<16>> ticket;
  std::string account;
  std::string machineCode = "LOCKEDHERE0001";

 private:
  servicetest::ServiceFakePorts& ui_;
};

// Runs the login, registration and account-service flows over one loopback network. The shop's
// port 7021 maps to the port the server actually reported.
class Lobby {
 public:
  explicit Lobby(const Ports& p) : network(p.lobby) {
    network.MapPort(7021, p.shop);
    // Repeats until neither fake set posts another box, because showing one box can queue the
    // next. The flags are cleared before the boxes are shown, so a box posted during a pass starts
    // one more pass.
    network.SetMessageLoop([this] {
      while (loginPorts.boxesPosted || ui.boxesPosted) {
        loginPorts.boxesPosted = ui.boxesPosted = false;
        login.ShowQueuedBoxes();
        registration.Service().ShowQueuedBoxes();
        services.Service().ShowQueuedBoxes();
      }
    });
  }
  // A login as the lobby makes one; the result's box lands in loginPorts.
  // A login keeps the user of the one before: success is a new ticket.
  bool LogIn(const std::string& account, const std::string& password) {
    // After a failed attempt the flow still holds the previous user. The old ticket is kept here
    // so that case does not count as a success.
    const std::optional<net::Block<16>> before =
        login.MyUser() ? std::optional<net::Block<16>>(login.MyUser()->ticket) : std::nullopt;
    login.ClearCredentials();
    network.Attach(&login);
    login.SetCredentials(account, password, false);
    login.StartLogin("127.0.0.1", 1);
    // The wait only ends once the flow is back in mode 0, or when the guard time runs out. Success
    // is judged afterwards from the user and the ticket.
    network.RunUntil([&] { return login.Mode() == 0; }, testkit::kGuardMs);
    if (!login.MyUser()) return false;
    // An unchanged ticket means no new login happened, as with a wrong password or a locked
    // account.
    if (before && std::memcmp(before->bytes, login.MyUser()->ticket.bytes, 16) == 0) return false;
    // From here on the identity ports report this login, so later account services run as this
    // account.
    identity.ticket = login.MyUser()->ticket;
    identity.account = account;
    return true;
  }
  std::string Nickname() const { return login.MyUser() ? login.MyUser()->reply.nickname.Str() : std::string(); }
  bool Register(accounts::RegistrationForm form) {
    network.AttachService(&registration.Service());
    // When Register returns true, the method returns false without running the network. Otherwise
    // it waits until the flow is idle and no box is left pending, because refusals arrive as
    // boxes.
    if (registration.Register(form, 1, {}, 2026)) return false;
    return network.RunUntil([&] { return !registration.Busy() && !ui.boxesPosted; }, testkit::kGuardMs);
  }
  template <typename F>
  bool Service(F&& start) {
    network.AttachService(&services.Service());
    if (!start()) return false;
    return network.RunUntil([&] { return services.InFlight() == services::AccountServiceFlow::kNone; },
                            testkit::kGuardMs);
  }

  flowtest::LoopbackNetwork network;
  flowtest::FakePorts loginPorts;
  // The network and the fake ports are declared before the flows that hold references to them, so
  // they are constructed first.
  flow::LoginFlow login{{network, loginPorts, loginPorts}};
  servicetest::ServiceFakePorts ui;
  FixedIdentity identity{ui};
  services::RegistrationFlow registration{{network, ui}, identity};
  services::AccountServiceFlow services{{network, ui}, identity};
};

accounts::RegistrationForm Form(const std::string& account) {
  accounts::RegistrationForm f;
  f.account = account;
  f.nickname = "环回玩家";
  f.password = f.confirmation = "Loop99pass";
  // The security answer set here is why the later Supplement call is refused as already
  // supplemented.
  f.question = accounts::kSecurityQuestions[0];
  f.answer = "2000-01-01";
  f.realName = "李四";
  f.citizenId = "110101199003071234";
  return f;
}

// The failure text for a login from a machine other than the locked one. It appears in a box with
// flag 0x20, not 0x40.
const char kLocked[] = "该帐号被绑定在其他电脑上使用,不能从该电脑进入麦沃游戏！";

TEST(LoopbackAccounts, RegisterChangeLockUnlock) {
  ChildProcess server;
  const Ports ports = Start(server, {});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);

  ASSERT_TRUE(lobby.Register(Form("环回1")));
  ASSERT_TRUE(lobby.ui.Has("registered:环回1")) << Log(server);
  // The same name again, in other letters' case for an ASCII name too.
  ASSERT_TRUE(lobby.Register(Form("环回1")));
  EXPECT_TRUE(lobby.ui.Has("box:提示:对不起,该帐号已被注册过,请输入其他用户名!:0x40"));
  // The refusal box now appears twice, which shows that this second name was refused as well.
  ASSERT_TRUE(lobby.Register(Form("DEMO")));
  EXPECT_EQ(lobby.ui.Count("box:提示:对不起,该帐号已被注册过,请输入其他用户名!:0x40"), 2u);

  ASSERT_TRUE(lobby.LogIn("环回1", "Loop99pass")) << Log(server);
  EXPECT_EQ(lobby.Nickname(), "环回玩家");

  std::string password = "Changed77";
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.ChangePassword(password); }));
  EXPECT_TRUE(lobby.ui.Has("box:提示:修改密码成功!:0x40")) << Log(server);
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.ChangeNickname("新的昵称"); }));
  EXPECT_TRUE(lobby.ui.Has("nickname:新的昵称"));
  // The old password no longer works after the change.
  EXPECT_FALSE(lobby.LogIn("环回1", "Loop99pass"));
  EXPECT_TRUE(lobby.loginPorts.Has("box:登陆失败:您所输入密码不正确!:0x40"));
  ASSERT_TRUE(lobby.LogIn("环回1", "Changed77"));
  EXPECT_EQ(lobby.Nickname(), "新的昵称");

  // Locked to another machine code than the login's own: result 7.
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.Lock(); }));
  EXPECT_TRUE(lobby.ui.Has("box:提示:锁机成功!:0x40")) << Log(server);
  // The lock used machineCode "LOCKEDHERE0001", while the login sends FreshIdentity's code, so the
  // login is refused.
  EXPECT_FALSE(lobby.LogIn("环回1", "Changed77"));
  EXPECT_TRUE(lobby.loginPorts.Has(std::string("box:登陆失败:") + kLocked + ":0x20")) << Log(server);
  // The earlier login's ticket still counts: locked to the login's own code, it logs in.
  lobby.identity.machineCode = "0A1B2C3D4E5FWD-123456";
  // This lock binds the account to the login's own code, so the next login succeeds. The unlock
  // after it clears the binding.
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.Lock(); }));
  ASSERT_TRUE(lobby.LogIn("环回1", "Changed77"));
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.Unlock(); }));
  EXPECT_TRUE(lobby.ui.Has("box:提示:解锁成功!:0x40"));

  // The supplement: registered with an answer, so already supplemented.
  lobby.network.AttachService(&lobby.registration.Service());
  // Supplement returns false here. The refusal box comes only after the server answers, so the
  // test then waits until registration is idle.
  ASSERT_FALSE(lobby.registration.Supplement("环回1", accounts::kSecurityQuestions[1], "x", ""));
  ASSERT_TRUE(lobby.network.RunUntil([&] { return !lobby.registration.Busy(); }, testkit::kGuardMs));
  EXPECT_TRUE(lobby.ui.Has("box:提示:格式不正确或者已经补登!:0x40"));

  // The passwords never reach the server's log.
  const std::string log = Log(server);
  // Both the original and the changed password are checked as plain text in the server log.
  EXPECT_EQ(log.find("Loop99pass"), std::string::npos);
  EXPECT_EQ(log.find("Changed77"), std::string::npos);
}

TEST(LoopbackAccounts, RefusalSwitchesAndAStaleTicket) {
  ChildProcess server;
  // Each switch forces one server result: registration 3, nickname 2 and lock 0. Each of these
  // gives its own failure box below.
  const Ports ports = Start(server, {"--register-result", "3", "--nickname-result", "2", "--lock-result", "0"});
  ASSERT_NE(ports.shop, 0) << server.Stderr();
  Lobby lobby(ports);
  ASSERT_TRUE(lobby.Register(Form("nobody9")));
  EXPECT_TRUE(lobby.ui.Has("box:提示:对不起,后台服务器忙,请稍候再试!:0x40"));
  // A ticket the server never handed out: log in again.
  lobby.identity.ticket = net::Block<16>();
  lobby.identity.account = "demo";
  std::string password = "whatever1";
  // The fake answers No to the re-login question that the rejected ticket brings up.
  lobby.ui.answer = flow::box::kAnswerNo;
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.ChangePassword(password); }));
  EXPECT_TRUE(lobby.ui.Has("box:提示:对不起,请你重新登陆麦沃游戏后再进行修改密码这项操作,是否现在登陆?:0x24"));
  // Logs in with the demo account from the server's data, so the nickname and lock refusals run on
  // a valid ticket.
  ASSERT_TRUE(lobby.LogIn("demo", "demo123"));
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.ChangeNickname("abc"); }));
  EXPECT_TRUE(lobby.ui.Has("box:提示:修改昵称失败,昵称格式有误!:0x40"));
  ASSERT_TRUE(lobby.Service([&] { return lobby.services.Lock(); }));
  EXPECT_TRUE(lobby.ui.Has("box:提示:锁机/解锁失败!:0x40"));
}

}  // namespace
