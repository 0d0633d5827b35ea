// acc.dat records, their rules, and the sealed passwords of acc.key, with a fake protector.
#include <gtest/gtest.h>

#include <algorithm>

#include "AccountFile.h"
#include "LockedFile.h"
#include "TempDir.h"

namespace settings {
namespace {

// Seals by reversing and XOR-ing behind a tag, so the sealed bytes never hold the text.
class FakeProtector : public PasswordProtector {
 public:
  // Set to make Protect fail, to show that a failed seal writes nothing.
  bool fail = false;
  // Counts successful seals; tests use it to show a password is sealed once and not again on later
  // loads.
  int sealed = 0;

  bool Protect(const std::string& plain, std::vector<uint8_t>* out) override {
    if (fail) return false;
    ++sealed;
    out->assign({'S', 'E', 'A', 'L'});
    // For "ab" the output is S, E, A, L, then 0x62^0x5A = 0x38 and 0x61^0x5A = 0x3B.
    for (auto it = plain.rbegin(); it != plain.rend(); ++it) out->push_back(static_cast<uint8_t>(*it ^ 0x5A));
    return true;
  }
  bool Unprotect(const std::vector<uint8_t>& in, std::string* plain) override {
    if (in.size() < 4 || !std::equal(in.begin(), in.begin() + 4, "SEAL")) return false;
    plain->clear();
    // Walks backwards from the end down to just past the 4-byte tag, undoing both the reversal and
    // the XOR.
    for (auto it = in.rbegin(); it != in.rend() - 4; ++it) plain->push_back(static_cast<char>(*it ^ 0x5A));
    return true;
  }
};

// Members are built in declaration order, so dir, protector and log exist before file takes them;
// the logger lambda records each (level, text) in log.
struct Accounts {
  TempDir dir;
  FakeProtector protector;
  std::vector<std::pair<int, std::string>> log;
  AccountFile file{dir.File("acc.dat"), protector, [this](int level, const std::string& text) {
                     log.emplace_back(level, text);
                   }};

  // Starts from an empty list because AccountFile::Load only adds accounts missing from the list
  // it gets.
  std::vector<SavedAccount> Load() {
    std::vector<SavedAccount> list;
    file.Load(list);
    return list;
  }
  std::string Bytes() const { return ReadBytes(file.Path()); }
  // Copies the i-th fixed-size record out of the raw file; i must name a record the file holds.
  AccountRecord Record(size_t i) const {
    const std::string all = Bytes();
    AccountRecord r{};
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(i * kAccountRecordSize), kAccountRecordSize, r.begin());
    return r;
  }
  std::string Log() const {
    std::string all;
    for (const auto& [level, text] : log) all += std::to_string(level) + " " + text + "\n";
    return all;
  }
};

// Flattens a list into account|password|flag; entries, e.g. "one|1|0;" for a non-default account.
std::string Describe(const std::vector<SavedAccount>& list) {
  std::string s;
  for (const SavedAccount& a : list) s += a.account + "|" + a.password + "|" + (a.isDefault ? "1" : "0") + ";";
  return s;
}

// Bytes 64, 65 and 66 of a record hold the shift, its direction and the default flag; white space
// or a second comma ends a field.
TEST(AccountRecord, ShiftRoundTripsEitherWay) {
  const struct {
    const char* text;
    uint8_t shift, direction;
    const char* account;
    const char* password;
  } cases[] = {
      {"player,secret", 200, 1, "player", "secret"},
      {"player,secret", 200, 0, "player", "secret"},
      {"\xc2\xf3\xce\xd6,pw", 255, 1, "\xc2\xf3\xce\xd6", "pw"},
      {"alone", 0, 0, "alone", ""},
      {"a b,c", 7, 0, "a", "c"},   // white space ends a field
      {"acc,p w", 7, 1, "acc", "p"},
      {"acc,,x", 1, 0, "acc", ""},
      {"acc,pw,extra", 1, 0, "acc", "pw"},
  };
  for (const auto& c : cases) {
    const AccountRecord r = EncodeAccountRecord(c.text, c.shift, c.direction, true);
    EXPECT_EQ(r[64], c.shift);
    EXPECT_EQ(r[65], c.direction);
    EXPECT_EQ(r[66], 1);
    const SavedAccount a = DecodeAccountRecord(r);
    EXPECT_EQ(a.account, c.account) << c.text;
    EXPECT_EQ(a.password, c.password) << c.text;
    EXPECT_TRUE(a.isDefault);
  }
  // The stored bytes themselves: 'a' (0x61) minus 1 when D = 0, padding 0 minus 1.
  const AccountRecord minus = EncodeAccountRecord("a", 1, 0, false);
  EXPECT_EQ(minus[0], 0x60);
  EXPECT_EQ(minus[1], 0xFF);
  const AccountRecord plus = EncodeAccountRecord("a", 200, 1, false);
  // 0x61 + 200 = 297, which wraps to 0x29 in a byte.
  EXPECT_EQ(plus[0], static_cast<uint8_t>(0x61 + 200));
  EXPECT_EQ(plus[66], 0);
}

// The password holds a comma, a space and a tab, which end fields in the record text, so reading
// it back whole shows it came from acc.key.
TEST(AccountFile, PasswordsAreSealedAndSurviveCommasAndSpaces) {
  Accounts a;
  const std::string tricky = "p,w d\t\xc3\xdc!";  // comma, space, tab, GBK
  ASSERT_TRUE(a.file.Save("first", tricky, true));
  ASSERT_TRUE(a.file.Save("second", "", false));
  EXPECT_EQ(Describe(a.Load()), "first|" + tricky + "|1;second||0;");
  EXPECT_EQ(a.Bytes().size(), 2 * kAccountRecordSize);
  EXPECT_EQ(DecodeAccountRecord(a.Record(0)).password, "");  // nothing of it in the record
  const std::string key = ReadBytes(a.file.KeyPath());
  EXPECT_EQ(a.file.KeyPath(), a.dir.File("acc.key"));
  EXPECT_EQ(key.find("p,w"), std::string::npos);
  EXPECT_EQ(a.Log().find("p,w"), std::string::npos);
  // Each account looked up logs a level-1 "acc find user" line after the path line.
  EXPECT_NE(a.Log().find("1 acc path:" + a.file.Path() + "\n1 acc find user:first\n1 acc find user:second\n"),
            std::string::npos)
      << a.Log();

  // No longer remembered: the sealed password goes.
  ASSERT_TRUE(a.file.Save("first", "", true));
  EXPECT_EQ(Describe(a.Load()), "first||1;second||0;");
  EXPECT_EQ(ReadBytes(a.file.KeyPath()), "");
}

TEST(AccountFile, SavingAgainOverwritesInPlaceAndDefaultClearsTheOthers) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("one", "1", true));
  ASSERT_TRUE(a.file.Save("two", "2", true));
  ASSERT_TRUE(a.file.Save("three", "3", false));
  // Each default save clears the flag of the one before, leaving only two marked.
  EXPECT_EQ(Describe(a.Load()), "one|1|0;two|2|1;three|3|0;");
  const AccountRecord third = a.Record(2);

  // Saving a known account rewrites its own record, so the file stays three records long.
  ASSERT_TRUE(a.file.Save("one", "new", true));
  EXPECT_EQ(a.Bytes().size(), 3 * kAccountRecordSize);
  EXPECT_EQ(Describe(a.Load()), "one|new|1;two|2|0;three|3|0;");
  EXPECT_EQ(a.Record(2), third);  // untouched records keep their bytes

  ASSERT_TRUE(a.file.Save("two", "", false));  // not as default: other flags stay
  EXPECT_EQ(Describe(a.Load()), "one|new|1;two||0;three|3|0;");
}

TEST(AccountFile, AFileOfABadSizeIsEmptiedByTheNextSave) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("stale", "old", false));
  WriteBytes(a.file.Path(), std::string(100, 'x'));
  // A 100-byte file fails the size check: Load returns nothing and logs level 3 with the size.
  EXPECT_TRUE(a.Load().empty());
  EXPECT_NE(a.Log().find("3 acc read error:100\n"), std::string::npos) << a.Log();

  // The save starts the file over and drops the stale record.
  ASSERT_TRUE(a.file.Save("fresh", "pw", true));
  EXPECT_EQ(a.Bytes().size(), kAccountRecordSize);
  EXPECT_EQ(Describe(a.Load()), "fresh|pw|1;");
  // The stale account's sealed password went with its record.
  ASSERT_TRUE(a.file.Save("stale", "", false));
  EXPECT_EQ(Describe(a.Load()), "fresh|pw|1;stale||0;");
}

TEST(AccountFile, DeleteKeepsTheOthersAsTheyWere) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("one", "1", false));
  ASSERT_TRUE(a.file.Save("two", "2", true));
  ASSERT_TRUE(a.file.Save("three", "3", false));
  const AccountRecord two = a.Record(1), three = a.Record(2);
  // Later records move forward byte for byte; deleting an absent account changes nothing.
  a.file.Delete("one");
  EXPECT_EQ(a.Bytes().size(), 2 * kAccountRecordSize);
  EXPECT_EQ(a.Record(0), two);
  EXPECT_EQ(a.Record(1), three);
  EXPECT_EQ(Describe(a.Load()), "two|2|1;three|3|0;");
  a.file.Delete("absent");
  EXPECT_EQ(a.Bytes().size(), 2 * kAccountRecordSize);
}

TEST(AccountFile, DeletingTheOnlyAccountLeavesAnEmptyFile) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("only", "pw", true));
  // The file stays, at 0 bytes, and the sealed password goes; a 0-byte file then loads as a read
  // error.
  a.file.Delete("only");
  EXPECT_EQ(a.Bytes(), "");
  EXPECT_EQ(ReadBytes(a.file.KeyPath()), "");
  EXPECT_TRUE(a.Load().empty());
  EXPECT_NE(a.Log().find("3 acc read error:0\n"), std::string::npos);
}

TEST(AccountFile, OlderShiftedPasswordsAreReadThenSealed) {
  Accounts a;
  // An older record carries the password shifted inside the record itself, as "account,password".
  const AccountRecord older = EncodeAccountRecord("veteran,hunter2", 200, 1, true);
  const AccountRecord plain = EncodeAccountRecord("casual", 3, 0, false);
  std::string bytes(older.begin(), older.end());
  bytes.append(plain.begin(), plain.end());
  WriteBytes(a.file.Path(), bytes);

  // Load returns the password, seals it into acc.key and rewrites the record without it, so the
  // second Load reads acc.key and seals nothing more.
  EXPECT_EQ(Describe(a.Load()), "veteran|hunter2|1;casual||0;");
  EXPECT_EQ(a.protector.sealed, 1);
  // The record now holds no password; the default flag stayed; the other record is as it was.
  EXPECT_EQ(DecodeAccountRecord(a.Record(0)).password, "");
  EXPECT_EQ(a.Record(0)[66], 1);
  EXPECT_EQ(a.Record(1), plain);
  EXPECT_EQ(a.Bytes().find("hunter2"), std::string::npos);
  EXPECT_EQ(a.Log().find("hunter2"), std::string::npos);
  EXPECT_EQ(Describe(a.Load()), "veteran|hunter2|1;casual||0;");
  EXPECT_EQ(a.protector.sealed, 1);
}

TEST(AccountFile, LoadSkipsAccountsAlreadyListed) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("one", "1", false));
  ASSERT_TRUE(a.file.Save("two", "2", false));
  // An account already listed keeps its own values and place; only the missing one is appended.
  std::vector<SavedAccount> list = {{"two", "", true}};
  a.file.Load(list);
  EXPECT_EQ(Describe(list), "two||1;one|1|0;");
}

TEST(AccountFile, RefusesWhatItCannotKeep) {
  Accounts a;
  // Refused: empty, with a comma, with a space, and 63 bytes long; 62 bytes is accepted.
  for (const std::string& account : {std::string(), std::string("a,b"), std::string("a b"), std::string(63, 'x')}) {
    EXPECT_FALSE(a.file.Save(account, "pw", true)) << account;
  }
  EXPECT_TRUE(a.file.Save(std::string(62, 'x'), "pw", true));
  EXPECT_EQ(Describe(a.Load()), std::string(62, 'x') + "|pw|1;");

  a.protector.fail = true;  // a password that cannot be sealed is not written at all
  const std::string before = a.Bytes();
  EXPECT_FALSE(a.file.Save("other", "pw", true));
  EXPECT_EQ(a.Bytes(), before);
}

TEST(AccountFile, ExclusiveWhileChanging) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("one", "1", true));
  {
    // On POSIX this rests on flock, where locks taken through separate opens conflict even inside
    // one process.
    const auto holder = OpenLockedFile(a.file.Path(), LockedFile::Mode::kExclusive);
    ASSERT_TRUE(holder);
    // While another holds the file exclusively, Save fails and Load finds nothing.
    EXPECT_FALSE(a.file.Save("two", "2", false));
    EXPECT_TRUE(a.Load().empty());
  }
  {
    const auto reader = OpenLockedFile(a.file.Path(), LockedFile::Mode::kSharedRead);
    ASSERT_TRUE(reader);
    EXPECT_EQ(Describe(a.Load()), "one|1|1;");  // readers share
    // A shared reader lets Load through but still blocks Save.
    EXPECT_FALSE(a.file.Save("two", "2", false));
  }
  EXPECT_TRUE(a.file.Save("two", "2", false));
}

TEST(AccountFile, ASealedPasswordBelongsToItsAccount) {
  Accounts a;
  ASSERT_TRUE(a.file.Save("alice", "apw", false));
  ASSERT_TRUE(a.file.Save("bobby", "", false));
  // Rename alice's entry in acc.key to bobby (same length): it must not unseal for bobby.
  std::string key = ReadBytes(a.file.KeyPath());
  const size_t at = key.find("alice");
  ASSERT_NE(at, std::string::npos);
  key.replace(at, 5, "bobby");
  WriteBytes(a.file.KeyPath(), key);
  // Alice finds no entry under her name, and the renamed entry gives bobby nothing.
  EXPECT_EQ(Describe(a.Load()), "alice||0;bobby||0;");
}

}  // namespace
}  // namespace settings
