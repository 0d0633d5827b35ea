// The dev server's account store: registrations and changes kept across a reload (GBK
// names), merged into accounts.txt's accounts as a login sees them, passwords only as
// salted digests, and the packet log's masking of the passwords the account requests carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "AccountStore.h"
#include "Frame.h"
#include "PacketLog.h"
#include "ServiceMessages.h"

namespace {

using namespace devserver;

// The process id in the name keeps test processes that run at the same time from sharing one file.
std::string TempFile() { return "/tmp/qorvix-account-store-test-" + std::to_string(getpid()) + ".txt"; }

TEST(AccountStore, KeptAcrossAReloadAndMerged) {
  const std::string path = TempFile();
  // Removing any leftover file makes the first Load start from no file.
  std::remove(path.c_str());
  {
    AccountStore store(path);
    std::string error;
    ASSERT_TRUE(store.Load(&error)) << error;  // no file yet
    StoredAccount& fresh = store.Entry("新人");
    fresh.registered = true;
    fresh.sex = 0;
    fresh.nickname = "新昵称";
    store.SetPassword(fresh, "Secret99");
    // Entry also serves an account that exists only in accounts.txt, so the store can hold changes
    // to it.
    StoredAccount& demo = store.Entry("DEMO");  // a change of accounts.txt's demo
    demo.machineCode = "001122334455";
    store.SetPassword(demo, "other77");
    // The store is destroyed at the end of this block, so the second store sees only what Save
    // wrote.
    ASSERT_TRUE(store.Save(&error)) << error;
  }
  AccountStore store(path);
  std::string error;
  ASSERT_TRUE(store.Load(&error)) << error;
  ASSERT_NE(store.Find("新人"), nullptr);
  EXPECT_EQ(store.Find("Demo")->machineCode, "001122334455");  // ASCII letters fold

  std::map<std::string, Account> accounts;
  Account demo;
  demo.name = "demo";
  demo.password = "demo123";
  demo.nickname = "演示玩家";
  accounts["demo"] = demo;
  // The stored password replaces demo's "demo123", while the nickname, which the store entry never
  // set, stays the one from the map.
  store.MergeInto(&accounts);
  const Account* merged = FindAccount(accounts, "demo");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->nickname, "演示玩家");
  EXPECT_EQ(merged->machineCode, "001122334455");
  EXPECT_FALSE(PasswordOpens(*merged, "demo123"));
  EXPECT_TRUE(PasswordOpens(*merged, "other77"));
  const Account* registered = FindAccount(accounts, "新人");
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->nickname, "新昵称");
  EXPECT_EQ(registered->sex, 0);
  EXPECT_TRUE(PasswordOpens(*registered, "Secret99"));
  // Password checks are case-sensitive: "secret99" does not open an account whose password is
  // "Secret99".
  EXPECT_FALSE(PasswordOpens(*registered, "secret99"));

  // The file holds no password in clear.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[4096];
  const size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  const std::string text(buffer, n);
  EXPECT_EQ(text.find("Secret99"), std::string::npos);
  EXPECT_EQ(text.find("other77"), std::string::npos);
  std::remove(path.c_str());
}

TEST(AccountStore, ADamagedLineIsReported) {
  const std::string path = TempFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // A line the loader cannot read; the error must cite ":1:" for the first line.
  std::fputs("account x 2 1 - - - - 0\n", f);
  std::fclose(f);
  AccountStore store(path);
  std::string error;
  EXPECT_FALSE(store.Load(&error));
  EXPECT_NE(error.find(":1:"), std::string::npos) << error;
  std::remove(path.c_str());
}

TEST(AccountStore, PasswordsAreMaskedInThePacketLog) {
  net::ChangePassword change;
  change.password.Set("Visible1");
  net::Registration registration;
  registration.password.Set("Visible2");
  for (const std::vector<uint8_t>& frame : {net::EncodeMessage(change), net::EncodeMessage(registration)}) {
    // A first byte of 255 means a 3-byte length header, otherwise 1 byte. The 2-byte message code
    // follows and the body comes after it.
    const size_t header = frame[0] == 255 ? 3 : 1;
    // The code is little-endian: the low byte comes first.
    const uint16_t code = static_cast<uint16_t>(frame[header] | frame[header + 1] << 8);
    const std::string line =
        FormatPacket(1, "shop", net::Direction::kToServer, code, frame.data() + header + 2, frame.size() - header - 2);
    EXPECT_EQ(line.find("Visible"), std::string::npos) << line;
    // The masked field still appears by name; only its value is hidden.
    EXPECT_NE(line.find("password="), std::string::npos) << line;
  }
}

}  // namespace
