// The bank's machine through recording ports: the quiet first query, every operation's
// request over the shop server, the replies' effects, the statement, and the in-game
// route over the room connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Rankings.h"
#include "ServiceFakes.h"

namespace {

using services::BankFlow;
using services::BankOperation;
using servicetest::ServiceFakePorts;
using servicetest::ServiceRig;

// Members are initialized in declaration order. The fake ports therefore exist before the flow and
// the rig take references to them, and the flow exists before its Service() is handed to the rig.
// Reordering the fields would pass unconstructed objects.
struct Bank {
  Bank() : bank(ports.ServicePortsOf(), ports), rig(bank.Service(), ports) {}
  // The first query answered with balances (result 4: a bank password is set).
  void Opened(uint8_t result, int64_t silver, int64_t deposit) {
    // This follows the same order as the first test. Open starts the quiet query, the rig's
    // handshake lets it go out, and only then is the reply fed, so the tests that follow see its
    // balances.
    bank.Open();
    rig.Handshake();
    net::BankQueryReply r;
    r.result = result;
    r.silver = silver;
    r.deposit = deposit;
    rig.Feed(r);
  }
  ServiceFakePorts ports;
  BankFlow bank;
  ServiceRig rig;
};

// This searches every recorded log line for the secret as a substring, so a secret inside a longer
// line still counts. An empty log gives false.
bool LoggedAnywhere(const ServiceFakePorts& ports, const std::string& secret) {
  for (const std::string& line : ports.logLines) {
    if (line.find(secret) != std::string::npos) return true;
  }
  return false;
}

TEST(BankFlow, FirstQueryIsQuietAndAFailureLeavesBalancesUnknown) {
  Bank b;
  b.bank.Open();
  EXPECT_FALSE(b.ports.waitOpen);
  b.rig.Handshake();
  // Last gives the most recent sent message with that code, or null when none was sent, so the
  // ASSERT must come before dereferencing.
  const auto* query = b.ports.Last(net::BankQuery::kCode);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->As<net::BankQuery>().account, b.ports.ticket) << "the account block is the login ticket";
  // Closing without any reply must show no message box. No trace line may start with "box:", which
  // rfind(prefix, 0) == 0 tests.
  b.rig.Close();
  EXPECT_TRUE(b.ports.trace.end() == std::find_if(b.ports.trace.begin(), b.ports.trace.end(),
                                                  [](const std::string& l) { return l.rfind("box:", 0) == 0; }));
  const services::BankView unknown = b.bank.View();
  EXPECT_EQ(unknown.silver, "");
  EXPECT_EQ(unknown.deposit, "");
  EXPECT_FALSE(unknown.depositEnabled);
  EXPECT_EQ(b.bank.Precondition(BankFlow::Button::kDeposit), "对不起,您的银子不够!");

  Bank ok;
  // Result 4 marks a password set. 123456789 splits into 1 亿, 2345 万 and a remainder of 6789 that
  // the wan form drops, giving 1亿2345万. With a zero deposit, withdraw and transfer stay disabled
  // and the transfer precondition refuses.
  ok.Opened(4, 123456789, 0);
  const services::BankView v = ok.bank.View();
  EXPECT_EQ(v.silver, "123456789");
  EXPECT_EQ(v.silverWan, "1亿2345万");
  EXPECT_EQ(v.deposit, "0");
  EXPECT_EQ(v.passwordButton, "删除银行密码");
  EXPECT_TRUE(v.depositEnabled);
  EXPECT_FALSE(v.withdrawEnabled);
  EXPECT_FALSE(v.transferEnabled);
  EXPECT_EQ(ok.ports.ownSilver, 123456789);
  EXPECT_EQ(ok.bank.Precondition(BankFlow::Button::kTransfer), "对不起,您的银行存款不够!");
}

TEST(BankFlow, LimitsOfTheButtonsAndTheCatalogueFlags) {
  Bank b;
  b.ports.transferFlag = false;
  b.ports.recordFlag = false;
  // Silver 3000000000 and deposit 2000000001 both exceed 20亿 (2000000000), so both all-buttons are
  // refused. The plain deposit button is not refused, since CheckAmountForm applies that bound to
  // the typed amount.
  b.Opened(0, 3000000000LL, 2000000001LL);
  EXPECT_EQ(b.bank.Precondition(BankFlow::Button::kDepositAll), "存入的银子数量太多,不能超过20亿两!");
  EXPECT_EQ(b.bank.Precondition(BankFlow::Button::kWithdrawAll), "取款的银子数量太多,不能超过20亿两!");
  EXPECT_EQ(b.bank.Precondition(BankFlow::Button::kDeposit), "");
  const services::BankView v = b.bank.View();
  EXPECT_FALSE(v.transferShown);
  EXPECT_FALSE(v.recordShown);
  EXPECT_FALSE(v.transferEnabled);
  EXPECT_EQ(v.passwordButton, "设置银行密码");
  const services::AmountForm all = b.bank.FormFor(BankFlow::Button::kWithdrawAll);
  EXPECT_EQ(all.amountText, "2000000001");
  EXPECT_FALSE(all.passwordRequired);
}

TEST(BankFlow, EachOperationsRequestAndReply) {
  struct Case {
    BankOperation operation;
    bool passwordSet;
    uint16_t code;
    int kind;           // 13035 kind or 13033 set flag; -1 none
    bool digest;        // the request carries the password's digest
    const char* box;    // after result 0
  };
  const Case cases[] = {
      {BankOperation::kDeposit, true, net::BankTransaction::kCode, net::BankTransaction::kDeposit, false,
       "box:存款:存款成功!:0x40"},
      {BankOperation::kWithdraw, false, net::BankTransaction::kCode, net::BankTransaction::kWithdraw, false,
       "box:取款:取款成功!:0x40"},
      {BankOperation::kWithdraw, true, net::BankTransaction::kCode, net::BankTransaction::kWithdraw, true,
       "box:取款:取款成功!:0x40"},
      {BankOperation::kTransfer, true, net::BankTransaction::kCode, net::BankTransaction::kTransfer, true,
       "box:转帐:转帐成功!:0x40"},
      {BankOperation::kSetPassword, false, net::BankPassword::kCode, 1, true, "box:银行:设置银行密码成功!:0x40"},
      {BankOperation::kDeletePassword, true, net::BankPassword::kCode, 0, true, "box:银行:删除银行密码成功!:0x40"},
  };
  const std::string password = "s3cret";
  const std::string digest = services::PasswordDigest(password);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.operation));
    Bank b;
    // passwordSet chooses query result 4 or 0. The deposit case expects no digest even with a
    // password set, while the two withdraw cases show that a digest is sent only when a password
    // is set.
    b.Opened(c.passwordSet ? 4 : 0, 1000, 5000);
    ASSERT_TRUE(b.bank.Run(c.operation, 700, password, "guest"));
    EXPECT_TRUE(b.ports.Has("wait-show:正在和服务器建立连接,请稍候......"));
    EXPECT_FALSE(b.bank.Run(BankOperation::kDeposit, 1, "", "")) << "one operation at a time";
    b.rig.Handshake();
    const auto* sent = b.ports.Last(c.code);
    ASSERT_NE(sent, nullptr);
    if (c.code == net::BankTransaction::kCode) {
      const auto m = sent->As<net::BankTransaction>();
      EXPECT_EQ(m.kind, c.kind);
      EXPECT_EQ(m.amount, 700);
      EXPECT_EQ(m.account, b.ports.ticket);
      EXPECT_EQ(m.passwordDigest.Str(), c.digest ? digest : "");
      EXPECT_EQ(m.targetAccount.Str(), c.operation == BankOperation::kTransfer ? "guest" : "");
      net::BankTransactionResult r;
      // The result field keeps its default, which these cases treat as success. Silver 300 and
      // deposit 5700 are the new balances the flow must take.
      r.silver = 300;
      r.deposit = 5700;
      b.rig.Feed(r);
      EXPECT_EQ(b.bank.Deposit(), 5700);
      // A transfer moves only the deposit.
      EXPECT_EQ(b.bank.Silver(), c.operation == BankOperation::kTransfer ? 1000 : 300);
    } else {
      const auto m = sent->As<net::BankPassword>();
      EXPECT_EQ(m.set, c.kind);
      EXPECT_EQ(m.passwordDigest.Str(), digest);
      // A default password reply is success, so PasswordSet flips. It goes false to true after
      // setting and true to false after deleting.
      b.rig.Feed(net::BankPasswordResult{});
      EXPECT_EQ(b.bank.PasswordSet(), c.operation == BankOperation::kSetPassword);
    }
    EXPECT_TRUE(b.ports.Has(c.box));
    EXPECT_FALSE(LoggedAnywhere(b.ports, password));
    EXPECT_FALSE(LoggedAnywhere(b.ports, digest));
  }
}

TEST(BankFlow, ReloginQuestionClosesTheBankAndYesAsksForALogin) {
  for (int answer : {flow::box::kAnswerYes, flow::box::kAnswerNo}) {
    Bank b;
    b.Opened(0, 1000, 0);
    // The answer is set before the operation so the fake returns it when the relogin box appears.
    // That box is flagged 0x24 instead of the 0x40 of plain boxes.
    b.ports.answer = answer;
    b.bank.Run(BankOperation::kDeposit, 10, "", "");
    b.rig.Handshake();
    net::BankTransactionResult r;
    // Result 1 is the relogin code of the transaction table. This reply's balances stay at their
    // defaults, and silver staying 1000 shows they are not applied.
    r.result = 1;
    b.rig.Feed(r);
    EXPECT_TRUE(b.ports.Has("box:存款:对不起,请重新登陆麦沃游戏后再进行存款这项操作,是否现在登陆?:0x24"));
    EXPECT_TRUE(b.ports.Has("close-bank"));
    EXPECT_EQ(b.ports.Has("ask-login"), answer == flow::box::kAnswerYes);
    EXPECT_EQ(b.bank.Silver(), 1000) << "a refusal changes nothing";
  }
}

TEST(BankFlow, StatementGoesOverTheShopServerOnEveryRoute) {
  Bank b;
  // In game with a room connection, Open sends its query over the room, and the statement must
  // wait for that reply.
  b.ports.inGame = true;
  b.ports.room = std::make_unique<flowtest::FakeConnection>(b.ports);
  b.bank.Open();
  EXPECT_FALSE(b.bank.Run(BankOperation::kStatement, 0, "", "")) << "the in-game query is still in flight";
  const std::vector<uint8_t> answered = servicetest::BodyOf(net::RoomBankReply{});
  b.bank.OnRoomReply(answered.data(), answered.size());
  ASSERT_TRUE(b.bank.Run(BankOperation::kStatement, 0, "", ""));
  EXPECT_FALSE(b.bank.Run(BankOperation::kStatement, 0, "", ""));
  // The statement still connects to the shop server on the in-game route, and its request names
  // the account, here the fake's "demo".
  b.rig.Handshake();
  EXPECT_EQ(b.ports.Last(net::BankStatementRequest::kCode)->As<net::BankStatementRequest>().accountName.Str(), "demo");
  net::BankStatement s;
  // Entry 0 with amount 10000 shows as 10000(1万), and entry 1 with kind 2 shows as 转出. The whole
  // list reaches the ports in a single statements call.
  s.count = 2;
  s.entries[0].amount = 10000;
  s.entries[1].kind = 2;
  b.rig.Feed(s);
  ASSERT_EQ(b.ports.statements.size(), 1u);
  EXPECT_EQ(b.ports.statements[0][0].amount, "10000(1万)");
  EXPECT_EQ(b.ports.statements[0][1].kind, "转出");
}

TEST(BankFlow, InGameRouteOverTheRoomConnection) {
  Bank b;
  b.ports.inGame = true;
  b.ports.room = std::make_unique<flowtest::FakeConnection>(b.ports);
  b.bank.Open();
  EXPECT_EQ(b.ports.connectionsMade, 0) << "no shop connection on the in-game route";
  ASSERT_EQ(b.ports.Codes(), (std::vector<uint16_t>{net::RoomBankRequest::kCode}));
  EXPECT_FALSE(b.ports.waitOpen) << "the first query shows no waiting box";
  auto reply = [&](uint8_t result, int32_t operation, int64_t silver, int64_t deposit) {
    net::RoomBankReply r;
    r.result = result;
    r.operation = operation;
    r.silver = silver;
    r.deposit = deposit;
    const std::vector<uint8_t> body = servicetest::BodyOf(r);
    b.rig.Event([&] { b.bank.OnRoomReply(body.data(), body.size()); });
  };
  // On the room route, result 1 to the query marks a password set, where the shop route uses 4.
  reply(1, net::RoomBankRequest::kQuery, 500, 800);
  EXPECT_TRUE(b.bank.PasswordSet());
  EXPECT_EQ(b.bank.Deposit(), 800);

  // With a password set, the withdraw carries the digest of "pw" and shows a waiting text
  // different from the shop route's.
  ASSERT_TRUE(b.bank.Run(BankOperation::kWithdraw, 300, "pw", ""));
  const auto m = b.ports.Last(net::RoomBankRequest::kCode)->As<net::RoomBankRequest>();
  EXPECT_EQ(m.operation, net::RoomBankRequest::kWithdraw);
  EXPECT_EQ(m.amount, 300);
  EXPECT_EQ(m.passwordDigest.Str(), services::PasswordDigest("pw"));
  EXPECT_TRUE(b.ports.Has("wait-show:操作中,请稍候......"));
  // A reply for another operation, or one nobody waits for, changes nothing.
  reply(0, net::RoomBankRequest::kDeposit, 1, 1);
  EXPECT_EQ(b.bank.Silver(), 500);
  reply(0, net::RoomBankRequest::kWithdraw, 800, 500);
  EXPECT_EQ(b.bank.Silver(), 800);
  EXPECT_TRUE(b.ports.Has("box:取款:取款成功!:0x40"));
  reply(0, net::RoomBankRequest::kWithdraw, 9, 9);
  EXPECT_EQ(b.bank.Silver(), 800);

  ASSERT_TRUE(b.bank.Run(BankOperation::kDeposit, 100, "", ""));
  reply(2, net::RoomBankRequest::kDeposit, 0, 0);
  EXPECT_TRUE(b.ports.Has("box:警告:银行操作失败:0x40"));
  EXPECT_EQ(b.bank.Silver(), 800);

  // The room connection goes while an operation waits: it ends as a lost connection.
  ASSERT_TRUE(b.bank.Run(BankOperation::kDeposit, 100, "", ""));
  // The flow notices the dropped room connection only on OnTick, which ends the pending deposit
  // with exactly one lost-connection box.
  b.ports.room.reset();
  b.rig.Event([&] { b.bank.OnTick(); });
  EXPECT_FALSE(b.bank.Busy());
  EXPECT_EQ(b.ports.Count("box:提示:连接被中断!:0x40"), 1u);
  // Without the room connection nothing is sent.
  EXPECT_FALSE(b.bank.Run(BankOperation::kDeposit, 100, "", ""));
  // The refused Run also reports the lost connection, and its box is counted once Pump has run,
  // giving two.
  b.rig.Pump();
  EXPECT_EQ(b.ports.Count("box:提示:连接被中断!:0x40"), 2u);
}

}  // namespace

namespace {

// Cancelling only hides the waiting box, and the withdraw stays pending. The late reply is
// reported as the withdraw, with deposit going from 5000 to 4900, and only then may the deposit
// start.
TEST(BankFlow, ALateReplyAfterACancelIsNeverTheNextOperationsResult) {
  Bank b;
  b.Opened(0, 1000, 5000);
  ASSERT_TRUE(b.bank.Run(BankOperation::kWithdraw, 100, "", ""));
  b.rig.Handshake();
  b.bank.OnWaitBoxCancel();
  EXPECT_FALSE(b.ports.waitOpen);
  EXPECT_FALSE(b.bank.Run(BankOperation::kDeposit, 50, "", "")) << "blocked until the late reply or a close";
  net::BankTransactionResult late;
  late.silver = 1100;
  late.deposit = 4900;
  b.rig.Feed(late);
  EXPECT_TRUE(b.ports.Has("box:取款:取款成功!:0x40"));
  EXPECT_FALSE(b.ports.Has("box:存款:存款成功!:0x40"));
  EXPECT_EQ(b.bank.Deposit(), 4900);
  EXPECT_TRUE(b.bank.Run(BankOperation::kDeposit, 50, "", ""));
}

// Show(4) while the game 3 request is pending opens no connection. The list that then arrives
// fills once and is cached under 3 only, and Show(4) is not answered from it. A later Show(3)
// fills from the cache without connecting, while Show(4) makes the second connection.
TEST(Rankings, OneRequestPerGameCachedUnderTheGameItWasSentFor) {
  ServiceFakePorts ports;
  services::RankingCache cache;
  std::vector<std::vector<services::RankingRow>> fills;
  services::RankingFlow rankings(ports.ServicePortsOf(), cache,
                                 [&](const std::vector<services::RankingRow>& rows) { fills.push_back(rows); });
  ServiceRig rig(rankings.Service(), ports);
  rankings.Show(3);
  rig.Handshake();
  EXPECT_EQ(ports.Last(net::RankingRequest::kCode)->As<net::RankingRequest>().gameId, 3);
  // The user is in another game's room by the time the empty list arrives.
  rankings.Show(4);
  EXPECT_EQ(ports.connectionsMade, 1) << "one request at a time";
  rig.Feed(net::RankingList{});
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_TRUE(fills[0].empty());
  ASSERT_NE(cache.Find(3), nullptr) << "an empty list is cached as such";
  EXPECT_EQ(cache.Find(4), nullptr);
  rankings.Show(3);
  EXPECT_EQ(fills.size(), 2u);
  EXPECT_EQ(ports.connectionsMade, 1);
  rankings.Show(4);
  EXPECT_EQ(ports.connectionsMade, 2);
}

}  // namespace
