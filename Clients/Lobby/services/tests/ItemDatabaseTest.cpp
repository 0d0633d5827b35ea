// The local item database on real SQLite files: the delivered mvcc.db as the build made
// it, copies of it in a temporary folder for the bag and the matching settings, faults
// injected with triggers, and the shop's item list text.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "ItemDatabase.h"

namespace {

namespace fs = std::filesystem;
using services::BagEntry;
using services::ItemBag;
using services::ItemDatabase;

// A temporary folder, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qorvix-items-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  std::string Path(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// Statements run directly on a file, for setting up and looking.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// The rows of a query, each as its columns joined by "|".
std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        row += (i ? "|" : "") + std::string(text ? text : "NULL");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A copy of the delivered database and an ItemDatabase on it that records its log.
struct Fixture {
  Fixture() {
    fs::copy_file(BUILT_ITEM_DB, path);
    database.SetLog([this](int level, const std::string& text) { log.push_back(std::to_string(level) + ":" + text); });
  }
  TempDir dir;
  std::string path = dir.Path("mvcc.db");
  ItemDatabase database{path};
  ItemBag bag{database};
  std::vector<std::string> log;
};

BagEntry Entry(int32_t id, int32_t count, int32_t durability = 0, int32_t lock = 0) {
  BagEntry e;
  e.itemId = id;
  e.count = count;
  e.durability = durability;
  e.lockState = lock;
  return e;
}

std::string Summary(const ItemBag& bag) {
  std::string s;
  for (const BagEntry& e : bag.Entries()) s += std::to_string(e.itemId) + ":" + e.name + "x" + std::to_string(e.count) + " ";
  return s;
}

TEST(ItemDatabaseFile, TheDeliveredDatabase) {
  const std::string db = BUILT_ITEM_DB;
  EXPECT_EQ(Rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"bag", "item", "match_option"}));
  EXPECT_EQ(Rows(db, "SELECT name FROM pragma_table_info('bag') ORDER BY cid"),
            (std::vector<std::string>{"account_id", "item_id", "num", "durability", "lock_state"}));
  EXPECT_EQ(Rows(db, "SELECT name FROM pragma_table_info('match_option') ORDER BY cid"),
            (std::vector<std::string>{"account_id", "game_id", "checked", "r_left", "r_right"}));
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM bag UNION ALL SELECT count(*) FROM match_option"),
            (std::vector<std::string>{"0", "0"}));
  // Names in GBK; item 3, used on a player in the dev server's chat, is the flowers.
  EXPECT_EQ(Rows(db, "SELECT id, myname, prop, picture FROM item WHERE id IN (1, 3) ORDER BY id"),
            (std::vector<std::string>{"1|小喇叭|0|item_horn.bmp", "3|鲜花|1|item_flower.bmp"}));
  std::vector<services::ItemInfo> items;
  ItemDatabase database(db);
  ASSERT_TRUE(database.ReadCatalogue(items));
  EXPECT_GE(items.size(), 10u);
  for (const services::ItemInfo& item : items) {
    EXPECT_FALSE(item.name.empty()) << item.id;
    EXPECT_FALSE(item.description.empty()) << item.id;
    // Every picture is drawn into the lobby's archive.
    EXPECT_TRUE(fs::exists(fs::path(BUILT_ARTWORK) / "commres" / item.picture)) << item.picture;
  }
}

TEST(ItemDatabaseFile, AMissingFileIsAnErrorAndIsNotMade) {
  TempDir dir;
  const std::string path = dir.Path("mvcc.db");
  std::vector<std::string> log;
  ItemDatabase database(path);
  database.SetLog([&](int level, const std::string& text) { log.push_back(std::to_string(level) + ":" + text); });
  ItemBag bag(database);
  bag.Add(Entry(3, 2));
  EXPECT_FALSE(bag.Load("demo"));
  EXPECT_TRUE(bag.Entries().empty());
  EXPECT_FALSE(bag.Save("demo"));
  EXPECT_FALSE(database.ReadMatchOption("demo", 1).has_value());
  EXPECT_FALSE(database.SetMatchRange("demo", 1, 0, 10));
  EXPECT_FALSE(fs::exists(path));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "3:sqlite error: 14 : unable to open database file\n");
}

TEST(ItemBagStore, LoadSaveAndUseOne) {
  Fixture f;
  f.bag.Add(Entry(3, 2, 100, 0));
  f.bag.Add(Entry(1, 5, 0, 1));
  f.bag.Add(Entry(99, 1));  // not in the catalogue
  ASSERT_TRUE(f.bag.Save("Demo"));
  EXPECT_EQ(Rows(f.path, "SELECT account_id, item_id, num, durability, lock_state FROM bag ORDER BY rowid"),
            (std::vector<std::string>{"demo|3|2|100|0", "demo|1|5|0|1", "demo|99|1|0|0"}));

  ASSERT_TRUE(f.bag.Load("demo"));
  EXPECT_EQ(Summary(f.bag), "3:鲜花x2 1:小喇叭x5 99:x1 ");
  EXPECT_EQ(f.bag.Entries()[0].prop, 1);
  EXPECT_EQ(f.bag.Entries()[0].picture, "item_flower.bmp");
  EXPECT_TRUE(f.bag.Entries()[2].description.empty());

  // Another account's bag is another set of rows.
  ItemBag other(f.database);
  other.Add(Entry(3, 7));
  ASSERT_TRUE(other.Save("guest"));

  const auto used = f.bag.UseOne("demo", 3);
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(used->name, "鲜花");
  EXPECT_EQ(used->count, 2);
  EXPECT_EQ(Summary(f.bag), "3:鲜花x1 1:小喇叭x5 99:x1 ");
  // The last piece: the entry and its row go.
  ASSERT_TRUE(f.bag.UseOne("DEMO", 3).has_value());
  EXPECT_EQ(Summary(f.bag), "1:小喇叭x5 99:x1 ");
  EXPECT_FALSE(f.bag.UseOne("demo", 3).has_value());
  EXPECT_FALSE(f.bag.UseOne("demo", 4).has_value());
  EXPECT_EQ(Rows(f.path, "SELECT account_id, item_id, num FROM bag ORDER BY account_id, item_id"),
            (std::vector<std::string>{"demo|1|5", "demo|99|1", "guest|3|7"}));
  ASSERT_TRUE(f.bag.Load("demo"));
  EXPECT_EQ(Summary(f.bag), "1:小喇叭x5 99:x1 ");
  EXPECT_TRUE(f.log.empty());
}

TEST(ItemBagStore, AccountsAreBoundNotPasted) {
  Fixture f;
  const std::string sly = "x' OR '1'='1";
  f.bag.Add(Entry(2, 1));
  ASSERT_TRUE(f.bag.Save("demo"));
  ItemBag other(f.database);
  other.Add(Entry(5, 4));
  ASSERT_TRUE(other.Save(sly));
  ASSERT_TRUE(other.Load(sly));
  EXPECT_EQ(Summary(other), "5:香吻x4 ");
  ASSERT_TRUE(f.bag.Load("demo"));
  EXPECT_EQ(Summary(f.bag), "2:大喇叭x1 ");
}

TEST(ItemBagStore, AFailedWriteLeavesTheStoredBag) {
  Fixture f;
  f.bag.Add(Entry(1, 5));
  f.bag.Add(Entry(3, 2));
  ASSERT_TRUE(f.bag.Save("demo"));
  // The third insert of the next save fails: the delete and the first inserts are undone.
  Exec(f.path,
       "CREATE TRIGGER refuse_13 BEFORE INSERT ON bag WHEN NEW.item_id = 13 BEGIN SELECT RAISE(ABORT, 'no'); END;"
       "CREATE TRIGGER refuse_update BEFORE UPDATE ON bag WHEN NEW.item_id = 1 BEGIN SELECT RAISE(ABORT, 'no'); END;");
  f.bag.Clear();
  f.bag.Add(Entry(4, 1));
  f.bag.Add(Entry(6, 1));
  f.bag.Add(Entry(13, 1));
  EXPECT_FALSE(f.bag.Save("demo"));
  ASSERT_FALSE(f.log.empty());
  EXPECT_EQ(f.log.back(), "3:sqlite error: 19 : no\n");
  EXPECT_EQ(Rows(f.path, "SELECT item_id, num FROM bag ORDER BY rowid"), (std::vector<std::string>{"1|5", "3|2"}));

  // A failed use-one write: logged, the row keeps its count, the list still loses the
  // piece (the server used it).
  ASSERT_TRUE(f.bag.Load("demo"));
  f.log.clear();
  ASSERT_TRUE(f.bag.UseOne("demo", 1).has_value());
  EXPECT_EQ(f.log.size(), 1u);
  EXPECT_EQ(Summary(f.bag), "1:小喇叭x4 3:鲜花x2 ");
  EXPECT_EQ(Rows(f.path, "SELECT item_id, num FROM bag ORDER BY rowid"), (std::vector<std::string>{"1|5", "3|2"}));

  // A database another program holds in a write: the save waits, fails, and changes nothing.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open_v2(f.path.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  f.bag.Clear();
  EXPECT_FALSE(f.bag.Save("demo"));
  EXPECT_EQ(f.log.back().rfind("3:sqlite error: 5 : ", 0), 0u) << f.log.back();
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(Rows(f.path, "SELECT item_id, num FROM bag ORDER BY rowid"), (std::vector<std::string>{"1|5", "3|2"}));
}

// A file whose bag table declares no types (as another tool may deliver it).
TEST(ItemBagStore, NumbersStoredAsTextOrNull) {
  Fixture f;
  Exec(f.path,
       "DROP TABLE bag; CREATE TABLE bag (account_id, item_id, num, durability, lock_state);"
       "INSERT INTO bag VALUES ('demo', 7, '12', NULL, ' 3x');");
  ASSERT_TRUE(f.bag.Load("demo"));
  ASSERT_EQ(f.bag.Entries().size(), 1u);
  EXPECT_EQ(f.bag.Entries()[0].count, 12);
  EXPECT_EQ(f.bag.Entries()[0].durability, 0);
  EXPECT_EQ(f.bag.Entries()[0].lockState, 3);
}

TEST(MatchOptions, ReadAndSet) {
  Fixture f;
  EXPECT_FALSE(f.database.ReadMatchOption("demo", 1).has_value());
  // A new row by its flag has the range 0, 0; by its range it is checked.
  ASSERT_TRUE(f.database.SetMatchChecked("demo", 1, false));
  ASSERT_TRUE(f.database.SetMatchRange("demo", 2, 1000, 50000));
  auto one = f.database.ReadMatchOption("Demo", 1);
  auto two = f.database.ReadMatchOption("demo", 2);
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(one->checked);
  EXPECT_EQ(one->minimum, 0);
  EXPECT_EQ(one->maximum, 0);
  EXPECT_TRUE(two->checked);
  EXPECT_EQ(two->minimum, 1000);
  EXPECT_EQ(two->maximum, 50000);
  // Updates keep the other columns.
  ASSERT_TRUE(f.database.SetMatchRange("demo", 1, -5, 2147483647));
  ASSERT_TRUE(f.database.SetMatchChecked("demo", 2, false));
  one = f.database.ReadMatchOption("demo", 1);
  two = f.database.ReadMatchOption("demo", 2);
  EXPECT_FALSE(one->checked);
  EXPECT_EQ(one->minimum, -5);
  EXPECT_EQ(one->maximum, 2147483647);
  EXPECT_FALSE(two->checked);
  EXPECT_EQ(two->maximum, 50000);
  EXPECT_FALSE(f.database.ReadMatchOption("guest", 1).has_value());
  EXPECT_FALSE(f.database.ReadMatchOption("demo", 4294967295u).has_value());
  EXPECT_EQ(Rows(f.path, "SELECT count(*) FROM match_option"), (std::vector<std::string>{"2"}));
}

TEST(ItemList, SplitFields) {
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"", ',', {}},
      {"a,b", ',', {"a", "b"}},
      {"a,,b,", ',', {"a", "", "b"}},
      {",", ',', {""}},
      {"  12 ,\tx", ',', {"12", "x"}},
      // A blank inside a field cuts it there; the rest up to the separator is dropped.
      {"ab cd,ef", ',', {"ab", "ef"}},
      {" a b c ;d", ';', {"a", "d"}},
      {"   ", ',', {}},
      {"x;  ", ';', {"x"}},
      // Bytes from 0x80 are never blanks nor separators (GBK, and 0xA0).
      {"鲜花,\xA0\xA1", ',', {"鲜花", "\xA0\xA1"}},
      {"\x85,\xFF", ',', {"\x85", "\xFF"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(services::SplitFields(c.text, c.separator), c.fields) << '"' << c.text << '"';
  }
}

TEST(ItemList, Records) {
  struct Case {
    const char* text;
    const char* entries;  // id:count/durability/lock ...
  };
  const Case cases[] = {
      {"12,a,b,3,100,0", "12:3/100/0 "},
      {"12,a,b,3,100", ""},  // five fields
      {"", ""},
      {"12,,,3,100,0,extra;5,x,y,1,0,1", "12:3/100/0 5:1/0/1 "},
      // Records are split by the same rules: blanks before a record go, a blank inside one
      // ends it there.
      {" 12,a,b,3,100,0 ;\t5,a,b,1,0,1", "12:3/100/0 5:1/0/1 "},
      {"12 ,a,b,3,100,0", ""},
      {"1 2,a,b,3,100,0;7,a,b,1,0,0", "7:1/0/0 "},
      {"x,a,b,3,0,0;7,a,b,y,0,0;8,a,b,-1,0,0;9,a,b,0,0,0", ""},
      {"0,a,b,1,0,0;-4,a,b,1,0,0;2147483648,a,b,1,0,0;6,a,b,1,z,0", ""},
      {"6,a,b,2147483647,,0", "6:2147483647/0/0 "},
      {"6,a,b,1,0,", ""},  // an empty last field is no field: five fields
      // One item twice: the counts are summed (capped), the first record's values stay.
      {"3,a,b,2,50,0;1,a,b,1,0,0;3,a,b,4,10,1", "3:6/50/0 1:1/0/0 "},
      {"3,a,b,2147483000,0,0;3,a,b,1000,0,0", "3:2147483647/0/0 "},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const BagEntry& e : services::ParseItemList(c.text)) {
      got += std::to_string(e.itemId) + ":" + std::to_string(e.count) + "/" + std::to_string(e.durability) + "/" +
             std::to_string(e.lockState) + " ";
    }
    EXPECT_EQ(got, c.entries) << '"' << c.text << '"';
  }
}

}  // namespace
