// The dev server's bank: operations and their refusals, the transfer fee, the file kept
// across restarts, the statement, the generated rankings and the packet log's masking of
// the bank's password digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BankStore.h"
#include "Frame.h"
#include "PacketLog.h"
#include "ServiceMessages.h"
#include "ShopRole.h"

namespace {

using namespace devserver;

// Two distinct 32-character digests. The long runs of one letter let the masking test search the
// log lines for "AAAA" and "BBBB".
const std::string kDigestA(32, 'A');
const std::string kDigestB(32, 'B');

std::map<std::string, Account> Accounts() {
  std::map<std::string, Account> accounts;
  Account demo;
  demo.name = "demo";
  demo.money = 1000;
  demo.deposit = 500;
  accounts["demo"] = demo;
  Account guest;
  guest.name = "Guest";
  accounts["Guest"] = guest;
  Account named;
  named.name = "\xD1\xDD\xCA\xBE";  // 演示 in GBK
  accounts[named.name] = named;
  Account banned;
  banned.name = "banned";
  // A nonzero result marks an account that cannot log in. OperationsAndRefusals expects such an
  // account to have no bank.
  banned.result = 3;
  accounts["banned"] = banned;
  return accounts;
}

class BankFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test process uses its own folder, and TearDown removes it with everything inside.
    dir_ = std::filesystem::temp_directory_path() / ("bankstore-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "bank.txt").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Every call builds a new store from the same file and accounts, so a second call sees what an
  // earlier Save wrote.
  BankStore Fresh() {
    BankStore store(path_, Accounts());
    std::string error;
    EXPECT_TRUE(store.Load(&error)) << error;
    return store;
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(BankFile, OperationsAndRefusals) {
  BankStore bank = Fresh();
  BankAccount& demo = *bank.Find("DEMO");  // ASCII letters fold
  EXPECT_EQ(bank.Find("banned"), nullptr) << "an account that cannot log in has no bank";
  struct Step {
    const char* what;
    BankResult expected;
    int64_t silver, deposit;
  };
  auto check = [&](const Step& s, BankResult got) {
    EXPECT_EQ(got, s.expected) << s.what;
    EXPECT_EQ(demo.silver, s.silver) << s.what;
    EXPECT_EQ(demo.deposit, s.deposit) << s.what;
  };
  // demo starts with 1000 silver (money) and 500 deposited. Depositing 600 gives 400/1100,
  // withdrawing 100 gives 500/1000, and the transfer then empties the deposit. A refused step
  // changes neither balance.
  check({"deposit more than carried", BankResult::kNotEnoughSilver, 1000, 500}, bank.Deposit(demo, 1001));
  check({"deposit nothing", BankResult::kBadRequest, 1000, 500}, bank.Deposit(demo, 0));
  check({"deposit", BankResult::kOk, 400, 1100}, bank.Deposit(demo, 600));
  check({"set password", BankResult::kOk, 400, 1100}, bank.SetPassword(demo, kDigestA));
  check({"withdraw, wrong password", BankResult::kWrongPassword, 400, 1100}, bank.Withdraw(demo, 100, kDigestB));
  check({"withdraw more than deposited", BankResult::kNotEnoughDeposit, 400, 1100}, bank.Withdraw(demo, 1101, kDigestA));
  check({"withdraw", BankResult::kOk, 500, 1000}, bank.Withdraw(demo, 100, kDigestA));
  check({"transfer to nobody", BankResult::kNoSuchTarget, 500, 1000}, bank.Transfer(demo, 10, kDigestA, "nobody"));
  // "Demo" folds to demo itself, and a transfer to oneself is refused as having no target.
  check({"transfer to oneself", BankResult::kNoSuchTarget, 500, 1000}, bank.Transfer(demo, 10, kDigestA, "Demo"));
  // 991 + fee 9 = 1000 fits; 992 + 9 does not.
  check({"transfer beyond the fee", BankResult::kNotEnoughDeposit, 500, 1000}, bank.Transfer(demo, 992, kDigestA, "guest"));
  check({"transfer", BankResult::kOk, 500, 0}, bank.Transfer(demo, 991, kDigestA, "guest"));
  check({"delete with a wrong digest", BankResult::kWrongPassword, 500, 0}, bank.DeletePassword(demo, kDigestB));
  check({"delete", BankResult::kOk, 500, 0}, bank.DeletePassword(demo, kDigestA));
  // "abc" is refused as a digest, and the deposit and silver stay unchanged.
  check({"set a digest that is none", BankResult::kBadRequest, 500, 0}, bank.SetPassword(demo, "abc"));
  // Guest receives the 991 without the fee.
  EXPECT_EQ(bank.Find("guest")->deposit, 991);

  // Only two records exist, so the deposit and withdrawal steps above leave none in the statement,
  // as the size check demands.
  const std::vector<BankRecord> statement = BankStore::Statement(demo);
  ASSERT_EQ(statement.size(), 2u);
  EXPECT_EQ(statement[0].kind, 2);  // newest first: the transfer out
  EXPECT_EQ(statement[0].other, "Guest");
  EXPECT_EQ(statement[0].amount, 991);
  EXPECT_EQ(statement[1].kind, 0);  // the starting deposit
  // Guest's newest record is kind 1, the transfer in.
  EXPECT_EQ(BankStore::Statement(*bank.Find("guest"))[0].kind, 1);
}

TEST_F(BankFile, KeptAcrossRestartsWithGbkNames) {
  {
    BankStore bank = Fresh();
    BankAccount& demo = *bank.Find("demo");
    ASSERT_EQ(bank.SetPassword(demo, kDigestA), BankResult::kOk);
    ASSERT_EQ(bank.Transfer(demo, 200, kDigestA, "\xD1\xDD\xCA\xBE"), BankResult::kOk);
    std::string error;
    ASSERT_TRUE(bank.Save(&error)) << error;
  }
  BankStore again = Fresh();
  const BankAccount& demo = *again.Find("demo");
  // 500 - 200 - a fee of 2 = 298; the password digest survives the restart as well.
  EXPECT_EQ(demo.deposit, 298);
  EXPECT_EQ(demo.digest, kDigestA);
  const BankAccount& named = *again.Find("\xD1\xDD\xCA\xBE");
  EXPECT_EQ(named.deposit, 200);
  ASSERT_EQ(named.records.size(), 1u);
  EXPECT_EQ(named.records[0].other, "demo");

  // A damaged file is reported, not guessed at.
  FILE* f = std::fopen(path_.c_str(), "a");
  // An amount that is no number; Load must fail with "cannot read" rather than skip the line.
  std::fputs("account demo lots 0 -\n", f);
  std::fclose(f);
  BankStore damaged(path_, Accounts());
  std::string error;
  EXPECT_FALSE(damaged.Load(&error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// RankingsFor builds the same 10 entries on every call for a game id, with strictly falling
// scores. Another id gives other scores, and id 0 gives an empty list.
TEST(ShopData, RankingsAreDeterministicPerGame) {
  const net::RankingList first = RankingsFor(1);
  const net::RankingList again = RankingsFor(1);
  ASSERT_EQ(first.count, 10);
  for (size_t i = 0; i < first.count; ++i) {
    EXPECT_EQ(first.entries[i].account.Str(), again.entries[i].account.Str());
    EXPECT_EQ(first.entries[i].score, again.entries[i].score);
    if (i > 0) {
      EXPECT_LT(first.entries[i].score, first.entries[i - 1].score) << "best first";
    }
  }
  EXPECT_NE(RankingsFor(2).entries[0].score, first.entries[0].score);
  // Game 5's leader needs a score wider than 32 bits, so the 64-bit score field gets exercised.
  EXPECT_GT(RankingsFor(5).entries[0].score, int64_t(0xFFFFFFFF)) << "every fifth game's leader is beyond 32 bits";
  EXPECT_EQ(RankingsFor(0).count, 0);
}

TEST(ShopData, PacketLogMasksBankDigests) {
  net::BankTransaction t;
  t.passwordDigest.Set(kDigestA);
  t.targetAccount.Set("guest");
  net::RoomBankRequest r;
  r.passwordDigest.Set(kDigestB);
  net::BankPassword p;
  p.passwordDigest.Set(kDigestA);
  // Each of the three bank requests carries a passwordDigest, and none of them may show it in the
  // log.
  for (const std::vector<uint8_t>& frame : {net::EncodeMessage(t), net::EncodeMessage(r), net::EncodeMessage(p)}) {
    const size_t header = frame[0] == 255 ? 3 : 1;
    const uint16_t code = static_cast<uint16_t>(frame[header] | frame[header + 1] << 8);
    const std::string line =
        FormatPacket(1, "shop", net::Direction::kToServer, code, frame.data() + header + 2, frame.size() - header - 2);
    EXPECT_EQ(line.find("AAAA"), std::string::npos) << line;
    EXPECT_EQ(line.find("BBBB"), std::string::npos) << line;
    EXPECT_NE(line.find("passwordDigest="), std::string::npos) << line;
  }
}

}  // namespace
