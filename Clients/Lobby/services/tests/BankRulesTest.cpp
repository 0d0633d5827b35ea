// The bank's rules without a connection: money texts, the amount edit and the amount
// dialog's checks, the password digest, the reply tables, the statement and ranking rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Bank.h"
#include "Rankings.h"

namespace {

using namespace services;

// The wan form splits the magnitude into 亿 (10^8) and 万 (10^4) and drops the remainder below
// 10000, writing the 万 part even when it is 0, so 100000000 gives 1亿0万. The statement text is the
// plain number below 10000 in magnitude, otherwise the number followed by its wan form in
// brackets.
TEST(BankTexts, WanFormAndStatementAmounts) {
  struct Case {
    int64_t amount;
    const char* wan;
    const char* statement;
  };
  const Case cases[] = {
      {0, "0万", "0"},
      {9999, "0万", "9999"},
      {10000, "1万", "10000(1万)"},
      {123456789, "1亿2345万", "123456789(1亿2345万)"},
      {100000000, "1亿0万", "100000000(1亿0万)"},
      // Beyond 32 bits the form stays exact.
      {2147483648LL * 10000, "214748亿3648万", "21474836480000(214748亿3648万)"},
      {INT64_MAX, "92233720368亿5477万", "9223372036854775807(92233720368亿5477万)"},
      // Negative amounts: the magnitude's form behind "-", no "-0万".
      {-9999, "0万", "-9999"},
      {-20000, "-2万", "-20000(-2万)"},
      {INT64_MIN, "-92233720368亿5477万", "-9223372036854775808(-92233720368亿5477万)"},
  };
  // INT64_MIN's magnitude, 9223372036854775808, is one more than INT64_MAX, yet it splits the same
  // way. It gives 92233720368 亿 with a remainder of 54775808, of which 5477 万.
  for (const Case& c : cases) {
    EXPECT_EQ(WanText(c.amount), c.wan) << c.amount;
    EXPECT_EQ(StatementAmountText(c.amount), c.statement) << c.amount;
  }
  // AmountText is the plain signed decimal, with no wan part.
  EXPECT_EQ(AmountText(-5), "-5");
}

TEST(BankTexts, PasswordDigestIsUppercaseMd5) {
  // These are MD5 test vectors written as 32 uppercase hex digits.
  EXPECT_EQ(PasswordDigest(""), "D495655882F9D46F63A4F23FEACB0C09");
  EXPECT_EQ(PasswordDigest("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
  // GBK bytes are digested as they are (密码 in GBK: C3 DC C2 EB).
  EXPECT_EQ(PasswordDigest("密码"), PasswordDigest(std::string("\xC3\xDC\xC2\xEB")));
  // 16 digest bytes always give 32 hex digits, whatever the input.
  EXPECT_EQ(PasswordDigest("密码").size(), 32u);
}

TEST(BankAmounts, EditParseAndTransferLimit) {
  struct Edit {
    const char* typed;
    int64_t limit;
    const char* text;
  };
  // Text above the limit loses its last digit until it fits, so 456 becomes 45 and then 4 under
  // 30. Non-numbers and values beyond 32 bits become 0 even under a 2^40 limit, and empty text
  // stays empty.
  const Edit edits[] = {
      {"456", 30, "4"},           // divided by 10 until within the limit
      {"30", 30, "30"},
      {"abc", 100, "0"},          // not a number
      {"12a", 100, "0"},
      {"2147483648", 1LL << 40, "0"},  // beyond 32 bits
      {"2147483647", 1LL << 40, "2147483647"},
      {"", 100, ""},
      {"-5", 100, "-5"},          // a negative value is below any limit: OK refuses it
  };
  for (const Edit& e : edits) EXPECT_EQ(FilterAmountEdit(e.typed, e.limit).text, e.text) << e.typed;

  int64_t v = 0;
  // ParseAmount takes the full int64 range but refuses an overflow by one, a leading plus and a
  // leading blank.
  EXPECT_TRUE(ParseAmount("9223372036854775807", &v));
  EXPECT_EQ(v, INT64_MAX);
  EXPECT_FALSE(ParseAmount("9223372036854775808", &v));
  EXPECT_FALSE(ParseAmount("+5", &v));
  EXPECT_FALSE(ParseAmount(" 5", &v));

  struct Limit {
    int64_t limit, amount;
    bool within;
  };
  // The cases agree with amount ≤ limit × 1.01 in exact arithmetic. 99 × 1.01 = 99.99 admits 99
  // but not 100, and -100 × 1.01 = -101 admits -101 but not -100.
  const Limit limits[] = {
      {1000, 1010, true}, {1000, 1011, false}, {99, 99, true}, {99, 100, false},
      // No overflow near the top of the range.
      {INT64_MAX, INT64_MAX, true}, {0, 1, false},
      {-100, -101, true}, {-100, -100, false}, {-150, -152, true}, {-150, -151, false},  // -150 × 1.01 = -151.5
  };
  for (const Limit& l : limits) EXPECT_EQ(TransferWithinLimit(l.limit, l.amount), l.within) << l.limit << " " << l.amount;
}

TEST(BankAmounts, AmountDialogChecksInOrder) {
  struct Case {
    AmountMode mode;
    int64_t limit;
    bool passwordRequired;
    const char* amount;
    const char* password;
    const char* target;
    const char* refusal;  // "" accepted
  };
  // The cases show the order of checks: amount above zero, then the limit, then the 20亿 bound,
  // then the password, then the target. 2100000000 under a 3000000000 limit passes the limit and
  // fails the bound. A transfer of -1 fails the first check before any limit, and 1011 against
  // 1000 fails the 1% rule.
  const Case cases[] = {
      {AmountMode::kDeposit, 30, false, "0", "", "", "银子数量不可以小于或等于0!"},
      {AmountMode::kDeposit, 30, false, "31", "", "", "存入的数量不能超过拥有数量!"},
      {AmountMode::kDeposit, 3000000000LL, false, "2100000000", "", "", "存入的银子数量太多,不能超过20亿两!"},
      {AmountMode::kDeposit, 30, false, "30", "", "", ""},
      {AmountMode::kWithdraw, 100, false, "101", "", "", "取款的银子数量不能超过银行的存款!"},
      {AmountMode::kWithdraw, 3000000000LL, false, "2000000001", "", "", "取款的银子数量太多,不能超过20亿两!"},
      {AmountMode::kWithdraw, 100, true, "50", "", "", "密码不能为空!"},
      {AmountMode::kWithdraw, 100, true, "50", "pw", "", ""},
      {AmountMode::kTransfer, 1000, false, "-1", "", "bob", "银子数量不可以小于或等于0!"},
      {AmountMode::kTransfer, 1000, false, "1011", "", "bob", "银行存款不够!"},
      {AmountMode::kTransfer, 1000, false, "1010", "", "bob", ""},
      {AmountMode::kTransfer, 3000000000LL, false, "2000000001", "", "bob", "转帐金额不能超过20亿两!"},
      {AmountMode::kTransfer, 1000, true, "10", "", "bob", "密码不能为空!"},
      {AmountMode::kTransfer, 1000, false, "10", "", "", "对方帐号不能为空!"},
      {AmountMode::kTransfer, 1000, false, "10", "", "abcdefghijklmno", "对方帐号不存在!"},  // 15 bytes: no field holds it
      {AmountMode::kSetPassword, 0, false, "", "", "", "密码不能为空!"},
      {AmountMode::kDeletePassword, 0, false, "", "x", "", ""},
  };
  for (const Case& c : cases) {
    AmountForm form;
    form.mode = c.mode;
    form.limit = c.limit;
    form.passwordRequired = c.passwordRequired;
    form.amountText = c.amount;
    form.password = c.password;
    form.target = c.target;
    // CheckAmountForm writes the parsed amount here, but only the refusal text is compared.
    int64_t amount = -1;
    EXPECT_EQ(CheckAmountForm(form, &amount), c.refusal) << AmountCaption(c.mode) << " " << c.amount;
  }
}

TEST(BankReplies, TablesGiveTheExactBoxes) {
  struct Case {
    BankBox box;
    const char* caption;
    const char* text;
    bool relogin, closeBank;
  };
  // A query result of 0 yields an empty box, meaning no message. In these rows every relogin box
  // also closes the bank, and the query's other failures close it without a relogin. Password and
  // transaction failures other than 1 leave the bank open.
  const Case cases[] = {
      {QueryReplyBox(0), "", "", false, false},
      {QueryReplyBox(1), "银行", "对不起,请您重新登陆麦沃游戏后再获取银行信息,是否现在登陆?", true, true},
      {QueryReplyBox(2), "银行", "对不起,您正在游戏中,获取银行信息失败!", false, true},
      {QueryReplyBox(3), "银行", "对不起,后台网络忙,获取银行信息失败!", false, true},
      {QueryReplyBox(9), "银行", "未知错误，获取银行信息失败!", false, true},
      {PasswordReplyBox(0, true), "银行", "设置银行密码成功!", false, false},
      {PasswordReplyBox(0, false), "银行", "删除银行密码成功!", false, false},
      {PasswordReplyBox(1, true), "银行", "对不起,请重新登陆麦沃游戏后再进行这项操作,是否现在登陆?", true, true},
      {PasswordReplyBox(2, true), "银行", "对不起,后台网络忙,操作失败!", false, false},
      {PasswordReplyBox(3, false), "银行", "对不起,取款密码错误!", false, false},
      {PasswordReplyBox(8, false), "银行", "对不起,未知错误!", false, false},
      {TransactionReplyBox(0, BankOperation::kDeposit), "存款", "存款成功!", false, false},
      {TransactionReplyBox(0, BankOperation::kTransfer), "转帐", "转帐成功!", false, false},
      {TransactionReplyBox(1, BankOperation::kWithdraw), "取款",
       "对不起,请重新登陆麦沃游戏后再进行取款这项操作,是否现在登陆?", true, true},
      {TransactionReplyBox(1, BankOperation::kTransfer), "存款",
       "对不起,请重新登陆麦沃游戏后再进行存款这项操作,是否现在登陆?", true, true},
      {TransactionReplyBox(2, BankOperation::kWithdraw), "取款", "对不起,您正在游戏中,取款失败!", false, false},
      {TransactionReplyBox(3, BankOperation::kDeposit), "存款", "对不起,后台网络忙,存款失败!", false, false},
      {TransactionReplyBox(4, BankOperation::kDeposit), "存款",
       "对不起,您的银子不够,存款失败!\n提示:获取最新个人银行信息,请关闭个人银行对话框,再点击银行.", false, false},
      {TransactionReplyBox(5, BankOperation::kTransfer), "转帐", "对不起,您的银行存款不够(转帐金额+手续费)!\n", false,
       false},
      {TransactionReplyBox(5, BankOperation::kWithdraw), "取款",
       "对不起,您的银行存款不够,取款失败!\n提示:获取最新个人银行信息,请关闭个人银行对话框,再点击银行.", false, false},
      {TransactionReplyBox(6, BankOperation::kTransfer), "取款", "对不起,取款密码错误!", false, false},
      {TransactionReplyBox(7, BankOperation::kTransfer), "转帐", "对方帐号不存在!", false, false},
      {TransactionReplyBox(7, BankOperation::kDeposit), "", "", false, false},
      {TransactionReplyBox(99, BankOperation::kWithdraw), "取款", "对不起,取款失败,未知错误!", false, false},
      {TransactionReplyBox(99, BankOperation::kTransfer), "转帐", "对不起,转帐失败,未知错误!", false, false},
  };
  // Each row checks the caption, the text and both flags, with the text printed as context on
  // failure.
  for (const Case& c : cases) {
    EXPECT_EQ(c.box.caption, c.caption) << c.text;
    EXPECT_EQ(c.box.text, c.text);
    EXPECT_EQ(c.box.relogin, c.relogin) << c.text;
    EXPECT_EQ(c.box.closeBank, c.closeBank) << c.text;
  }
}

TEST(BankReplies, StatementAndRankingRows) {
  net::BankStatement s;
  s.count = 3;
  // Entry 0 is built by aggregate, and its row must show kind 系统存入 and amount 9999.
  s.entries[0] = {0, {}, 9999, {}};
  s.entries[0].date.Set("2026-01-02 03:04:05");
  s.entries[1].kind = 1;
  s.entries[1].otherAccount.Set("guest");
  s.entries[1].amount = 10000;
  s.entries[2].kind = 7;
  s.entries[2].amount = -20000;
  // Rows follow count, 3 here. Kinds 0, 1 and 7 give 系统存入, 转入 and 转出, and amounts use the
  // statement text, so 10000 gains its wan form.
  const std::vector<StatementRow> rows = StatementRows(s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].date, "2026-01-02 03:04:05");
  EXPECT_EQ(rows[0].kind, "系统存入");
  EXPECT_EQ(rows[0].amount, "9999");
  EXPECT_EQ(rows[1].kind, "转入");
  EXPECT_EQ(rows[1].otherAccount, "guest");
  EXPECT_EQ(rows[1].amount, "10000(1万)");
  EXPECT_EQ(rows[2].kind, "转出");

  net::RankingList list;
  list.count = 2;
  list.entries[0].account.Set("top");
  // Scores show their low 32 bits as a signed value, so 2^32 + 7 shows 7 and 0xFFFFFFFF shows -1.
  // Places count from 1.
  list.entries[0].score = (int64_t(1) << 32) + 7;  // shown by its low 32 bits
  list.entries[1].account.Set("next");
  list.entries[1].score = 0xFFFFFFFFLL;
  const std::vector<RankingRow> ranks = RankingRows(list);
  ASSERT_EQ(ranks.size(), 2u);
  EXPECT_EQ(ranks[0].place, "第1名");
  EXPECT_EQ(ranks[0].score, "7");
  EXPECT_EQ(ranks[1].place, "第2名");
  EXPECT_EQ(ranks[1].score, "-1");
}

}  // namespace
