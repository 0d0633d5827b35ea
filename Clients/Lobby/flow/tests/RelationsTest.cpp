// relation.dat through the profile store, with odd and hostile accounts; the private chat
// log's name and date.
#include <gtest/gtest.h>

#include <unordered_map>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "../../settings/tests/TempDir.h"
#include "AccountNames.h"
#include "Relations.h"

namespace {

using flow::NameProblem;

// Checks the account name rule behind relation.dat and the chat log names, and the toggling of the
// friend and unwelcome relations. It drives RelationFile on a temporary directory through the
// Files helper, writing and reading back, reading odd and malformed files, and refusing bad
// writes; ExpectReadAllAgrees then confirms that ReadAll and Read agree. The private chat log date
// is chosen by LogDate from the server time or the local clock, with Utc as the converter.
// ChatLogPath builds log paths only from acceptable accounts, and ChatSaveName makes a file name
// out of any nicknames.
TEST(Relations, AccountNameRule) {
  const struct {
    const char* account;
    NameProblem problem;
  } rows[] = {
      {"player1", NameProblem::kNone},
      {"小明", NameProblem::kNone},
      {"乗俓", NameProblem::kNone},        // trail bytes 0x5C ("\") inside characters
      {"亅[乚]", NameProblem::kReserved},  // trail bytes "|" and "]" are fine, the real "[" is not
      {"亅乚", NameProblem::kNone},
      {"1234567890", NameProblem::kNone},
      {"12345678901", NameProblem::kTooLong},
      {"", NameProblem::kEmpty},
      {"..", NameProblem::kNone},          // no separator, so no way out of the folder
      {"CON", NameProblem::kNone},         // the log name goes on with "-", never a device
      {"a\\b", NameProblem::kReserved},
      {"../x", NameProblem::kReserved},
      {"c:x", NameProblem::kReserved},
      {"a=b", NameProblem::kReserved},
      {"[a", NameProblem::kReserved},
      {"a]", NameProblem::kReserved},
      {"a;b", NameProblem::kReserved},
      {"a*?", NameProblem::kReserved},
      {"\"a\"", NameProblem::kReserved},
      {"<a>", NameProblem::kReserved},
      {"a b", NameProblem::kControl},
      {"a\tb", NameProblem::kControl},
      {"a\r\nb", NameProblem::kControl},
      {"a\x7F", NameProblem::kControl},
      {"a\x81", NameProblem::kBrokenCharacter},     // a lead byte at the end
      {"\x81\x2F" "a", NameProblem::kBrokenCharacter},  // "/" is no trail byte
      {"\x80" "a", NameProblem::kBrokenCharacter},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::AccountNameProblem(r.account), r.problem) << r.account;
  }
}

TEST(Relations, Toggles) {
  const struct {
    // Toggling a relation already held clears it, toggling the other relation replaces it, and the
    // self relation never changes.
    int before, afterFriend, afterUnwelcome;
  } rows[] = {
      {flow::kRelationNone, flow::kRelationFriend, flow::kRelationUnwelcome},
      {flow::kRelationFriend, flow::kRelationNone, flow::kRelationUnwelcome},
      {flow::kRelationUnwelcome, flow::kRelationFriend, flow::kRelationNone},
      {flow::kRelationSelf, flow::kRelationSelf, flow::kRelationSelf},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::ToggledFriend(r.before), r.afterFriend) << r.before;
    EXPECT_EQ(flow::ToggledUnwelcome(r.before), r.afterUnwelcome) << r.before;
  }
}

struct Files {
  settings::TempDir dir;
  bool folderMayBeMade = true;

  // RelationFile builds backslash paths, and turning them into slashes lets them open on the test
  // host.
  static std::string Unix(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  flow::RelationFile Relations() {
    return flow::RelationFile(
        dir.Dir(), [](const std::string& path) { return settings::OpenIniFile(Unix(path)); },
        [this](const std::string& path) {
          // With folderMayBeMade false, the folder maker reports failure without creating
          // anything, so every write in that state must fail.
          if (!folderMayBeMade) return false;
          std::error_code ignored;
          std::filesystem::create_directories(Unix(path), ignored);
          return true;
        });
  }
  // The file lives in a LobbyClient folder under the temporary directory.
  std::string Content() const { return settings::ReadBytes(dir.File("LobbyClient/relation.dat")); }
};

// ReadAll gives what Read gives, for every account of the rows.
template <typename Rows>
void ExpectReadAllAgrees(const flow::RelationFile& relations, const Rows& rows) {
  for (const auto& r : rows) {
    const std::unordered_map<std::string, int> all = relations.ReadAll(r.own);
    const auto it = all.find(net::AccountKey(r.account));
    // The user himself maps to the self relation and a missing key maps to none, the same values
    // Read is expected to give.
    const int read = net::SameAccount(r.own, r.account) ? flow::kRelationSelf
                     : it == all.end()                   ? flow::kRelationNone
                                                         : it->second;
    EXPECT_EQ(read, relations.Read(r.own, r.account)) << r.own << " / " << r.account;
  }
}

TEST(Relations, ReadsWhatItWrote) {
  Files files;
  flow::RelationFile relations = files.Relations();
  // Write returns an empty string on success and an error text otherwise.
  EXPECT_EQ(relations.Write("Me", "Bob", flow::kRelationFriend), "");
  EXPECT_EQ(relations.Write("Me", "乗俓", flow::kRelationUnwelcome), "");
  EXPECT_EQ(relations.Write("Me", "Ann", flow::kRelationUnwelcome), "");
  EXPECT_EQ(relations.Write("Me", "Ann", flow::kRelationNone), "");  // cleared, the key stays
  // There is one section per own account, lines end in CRLF, and a cleared relation stays in the
  // file as 0.
  EXPECT_EQ(files.Content(), "[Me]\r\nBob=1\r\n乗俓=2\r\nAnn=0\r\n") << files.Content();

  const struct {
    const char* own;
    const char* account;
    int relation;
  } rows[] = {
      {"Me", "Bob", flow::kRelationFriend},
      {"me", "BOB", flow::kRelationFriend},  // ASCII case does not matter in the file either
      {"Me", "乗俓", flow::kRelationUnwelcome},
      {"Me", "Ann", flow::kRelationNone},
      {"Me", "Nobody", flow::kRelationNone},
      {"Me", "ME", flow::kRelationSelf},
      {"", "Bob", flow::kRelationNone},
      {"Other", "Bob", flow::kRelationNone},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(relations.Read(r.own, r.account), r.relation) << r.own << " / " << r.account;
  }
  ExpectReadAllAgrees(relations, rows);
}

TEST(Relations, OddValuesAndHostileNamesInTheFile) {
  Files files;
  std::filesystem::create_directories(files.dir.File("LobbyClient"));
  // The file holds values outside 0 to 2, trailing letters, spaces, an empty value, a line without
  // "=", and a section name containing "]".
  settings::WriteBytes(files.dir.File("LobbyClient/relation.dat"),
                       "[Me]\r\na=3\r\nb=-1\r\nc=2x\r\nd= 1 \r\ne=\r\nf\r\n[Me]x]\r\nBob=1\r\n");
  flow::RelationFile relations = files.Relations();
  const struct {
    const char* own;
    const char* account;
    int relation;
  } rows[] = {
      {"Me", "a", flow::kRelationNone},        // 3 is never stored
      {"Me", "b", flow::kRelationNone},
      {"Me", "c", flow::kRelationUnwelcome},   // read as atoi reads it
      {"Me", "d", flow::kRelationFriend},
      {"Me", "e", flow::kRelationNone},
      {"Me", "f", flow::kRelationNone},
      {"Me]x", "Bob", flow::kRelationNone},    // a section name that cannot be written is not read
  };
  for (const auto& r : rows) {
    EXPECT_EQ(relations.Read(r.own, r.account), r.relation) << r.own << " / " << r.account;
  }
  ExpectReadAllAgrees(relations, rows);
}

TEST(Relations, HostileAccountsWriteNothing) {
  const struct {
    const char* own;
    const char* account;
    int relation;
    bool mayMakeFolder;
  } rows[] = {
      {"Me", "a=b", 1, true},
      {"Me", "x]\r\n[y", 1, true},
      {"Me", "", 1, true},
      {"", "Bob", 1, true},
      {"Me]", "Bob", 1, true},
      {"Me", "12345678901", 2, true},
      {"Me", "a;b", 2, true},
      {"Me", "me", 1, true},   // the user himself is never stored
      {"Me", "Bob", 3, true},
      {"Me", "Bob", 1, false},  // no folder for the file
  };
  for (const auto& r : rows) {
    // Each row gets a fresh directory, so an empty Content shows that the refused write left no
    // file behind.
    Files files;
    files.folderMayBeMade = r.mayMakeFolder;
    flow::RelationFile relations = files.Relations();
    EXPECT_NE(relations.Write(r.own, r.account, r.relation), "") << r.own << " / " << r.account;
    EXPECT_EQ(files.Content(), "") << r.own << " / " << r.account;
  }
}

std::optional<flow::LocalDate> Utc(int64_t seconds) {
  const auto t = static_cast<time_t>(seconds);
  std::tm tm{};
  // A time gmtime_r cannot convert gives no date, and LogDate must then fall back.
  if (!gmtime_r(&t, &tm)) return std::nullopt;
  return flow::LocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

TEST(Relations, LogDateFallsBackToTheLocalClock) {
  constexpr int64_t kLocalNow = 1765700000;  // 2025-12-14
  const struct {
    std::optional<int64_t> server;
    const char* date;
  } rows[] = {
      {std::nullopt, "2025-12-14"},          // no server time yet
      {0, "1970-01-01"},
      {951782400, "2000-02-29"},
      {32535215999, "3000-12-31"},
      {32535216000, "2025-12-14"},           // past what the C library converts
      {-1, "2025-12-14"},
      {INT64_MIN, "2025-12-14"},
      {INT64_MAX, "2025-12-14"},
  };
  for (const auto& r : rows) {
    // When the server time is missing or the converter refuses it, the local clock's date is used.
    // Otherwise the server's UTC date wins, including 0 and a leap day.
    EXPECT_EQ(flow::LogDate(r.server, kLocalNow, Utc), r.date) << r.server.value_or(-42);
  }
  // A clock the library refuses as well still gives a date, never an empty one.
  EXPECT_EQ(flow::LogDate(std::nullopt, kLocalNow, [](int64_t) { return std::optional<flow::LocalDate>(); }), "1970-01-01");
}

TEST(Relations, LogNamesOnlyFromPlainAccounts) {
  // A path joins the folder, chat, the two accounts and the date with hyphens. Any unsuitable
  // account gives no path and a non-empty reason.
  const struct {
    const char* own;
    const char* peer;
    const char* path;  // nullptr: no log
  } rows[] = {
      {"Me", "Bob", "C:\\Q\\chat\\Me-Bob-2025-12-14.txt"},
      {"小明", "乗俓", "C:\\Q\\chat\\小明-乗俓-2025-12-14.txt"},
      {"Me", "..\\..\\x", nullptr},
      {"Me", "../boot", nullptr},
      {"Me", "C:x", nullptr},
      {"..\\Me", "Bob", nullptr},
      {"Me", "a|b", nullptr},
      {"Me", "nul\x01", nullptr},
      {"Me", "", nullptr},
      {"Me", "\x81", nullptr},
      {"Me", "abcdefghijk", nullptr},
  };
  for (const auto& r : rows) {
    std::string why;
    const auto path = flow::ChatLogPath("C:\\Q\\", r.own, r.peer, "2025-12-14", &why);
    if (r.path) {
      // value_or puts the reason into the failure message when no path came back.
      EXPECT_EQ(path.value_or("(none: " + why + ")"), r.path);
    } else {
      EXPECT_FALSE(path.has_value()) << *path;
      EXPECT_NE(why, "") << r.own << " / " << r.peer;
    }
  }
}

TEST(Relations, SaveNamesTameNicknames) {
  // ChatSaveName never refuses a name. Each reserved, control or broken byte becomes one
  // underscore, so CR LF gives two, while dots stay and two-byte characters stay whole.
  const struct {
    const char* own;
    const char* peer;
    const char* name;
  } rows[] = {
      {"小明", "Bob", "小明-Bob-2025-12-14.txt"},
      {"乗俓", "亅", "乗俓-亅-2025-12-14.txt"},              // trail bytes 0x5C and 0x7C stay in their characters
      {"..\\..\\boot", "a/b", ".._.._boot-a_b-2025-12-14.txt"},
      {"C:x", "a b\r\n", "C_x-a_b__-2025-12-14.txt"},
      {"<*?>", "\"\x81", "____-__-2025-12-14.txt"},
      {"", "", "--2025-12-14.txt"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::ChatSaveName(r.own, r.peer, "2025-12-14"), r.name) << r.own << " / " << r.peer;
  }
}

}  // namespace
