// Table styles on Windows: table.dll and table2.dll of dist/ through the real loader (seat
// counts, geometry, pictures decoded by GDI+), the sample plug-in in a game folder the test
// lays out beside itself (its log shows every notification and player record byte for
// byte), the deferred release, and the failures: a missing or damaged library, a plug-in
// without an entry point or interface, an unsafe inter, a program directory that is not
// the program's own folder. Runs under wine64.
#include <gtest/gtest.h>
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GdiPlusTestSession.h"
#include "PlayerRecord.h"
#include "TableStyles.h"

#include "BuildPaths.h"  // QORVIX_DIST_DIR, QORVIX_PLUGINS_DIR

namespace room::win {
namespace {

namespace fs = std::filesystem;

const auto* const kGdiPlus = winutil::StartGdiPlusForTests();

// A folder of the build seen from Windows (Wine maps the Unix root to drive Z), with its
// final separator.
std::string WindowsDir(const char* unixDir) {
  std::string p = std::string("Z:") + unixDir + "\\";
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

std::string ExeDir() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1);
}

// Collects the log lines of a TableStyles.
struct LogLines {
  std::vector<std::string> lines;
  LogFunction Function() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  bool Has(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  std::string All() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
};

// A game folder "<exe dir><inter>\" holding a plug-in built by the tree (plugins/<from>/
// <from>.dll) as "<inter>.dll", and optionally its settings file; removed at the end.
class GameFolder {
 public:
  GameFolder(const std::string& inter, const std::string& from, const std::string& ini = "")
      : inter_(inter), dir_(fs::path(ExeDir()) / inter) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(WindowsDir(QORVIX_PLUGINS_DIR)) / from / (from + ".dll"), Dll());
    if (!ini.empty()) std::ofstream(dir_ / (inter + "-plugin.ini"), std::ios::binary) << "[plugin]\r\n" << ini;
  }
  ~GameFolder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path Dll() const { return dir_ / (inter_ + ".dll"); }
  // Whether the plug-in is mapped in this process.
  bool Mapped() const { return GetModuleHandleW(Dll().wstring().c_str()) != nullptr; }
  // The plug-in's own log, line by line.
  std::vector<std::string> PluginLog() const {
    std::ifstream in(dir_ / (inter_ + "-plugin.log"), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string inter_;
  fs::path dir_;
};

std::string Unique(const char* stem) { return stem + std::to_string(GetCurrentProcessId()); }

std::string Hex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

uint32_t BlockCount() {
  uint32_t count = 0;
  std::memcpy(&count, TableStyles::PluginBlock(), sizeof count);
  return count;
}

TableStyleRequest Request(uint16_t gameId, uint8_t number, const std::string& inter, int32_t appPlus,
                          int32_t sitnumber) {
  TableStyleRequest r;
  r.gameId = gameId;
  r.number = number;
  r.inter = inter;
  r.appPlus = appPlus;
  r.sitnumber = sitnumber;
  return r;
}

// ------------------------------------------------------------------ table libraries

TEST(TableLibraries, TwoSeatsFromTable2Dll) {
  LogLines log;
  TableStyles styles(WindowsDir(QORVIX_DIST_DIR), log.Function());
  ASSERT_TRUE(styles.LoadStyle(Request(5, 1, "wzq", 0, 2))) << log.All();
  EXPECT_TRUE(log.Has("table2.dll")) << log.All();
  EXPECT_EQ(styles.SeatCount(5, 1), 2);
  EXPECT_FALSE(styles.PluginLoaded(5));
  const TableStyle* s = styles.Find(5, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->librarySeats, 2);
  EXPECT_EQ(s->styleId, 1);
  EXPECT_EQ(s->drawOrder, (std::vector<uint16_t>{0, 1}));
  EXPECT_EQ(s->picturePositions, (std::vector<uint16_t>{0, 2}));
  EXPECT_EQ(s->seatRects, (std::vector<Rect>{{6, 30, 54, 94}, {126, 30, 174, 94}}));
  EXPECT_EQ(s->nameRects, (std::vector<Rect>{{0, 96, 60, 110}, {120, 96, 180, 110}}));
  EXPECT_EQ(s->extraNumber, 40);
  EXPECT_EQ(s->area, (Rect{0, 0, 180, 150}));
  EXPECT_EQ(s->origin, (Point{0, 0}));
  EXPECT_EQ(styles.TableSize(5, 1), (Size{180, 150}));
  EXPECT_FALSE(s->chairs[kChairP1].Present());
  EXPECT_FALSE(s->chairs[kChairP3].Present());
  EXPECT_EQ(styles.Picture(5, 1, TablePart::kChairP1), nullptr);

  // The pictures decode, at their sizes: transparent in the corner, felt in the middle.
  Gdiplus::Bitmap* table = styles.Picture(5, 1, TablePart::kTable);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetWidth(), 180u);
  EXPECT_EQ(table->GetHeight(), 150u);
  Gdiplus::Color corner, middle;
  ASSERT_EQ(table->GetPixel(0, 0, &corner), Gdiplus::Ok);
  ASSERT_EQ(table->GetPixel(90, 75, &middle), Gdiplus::Ok);
  EXPECT_EQ(corner.GetA(), 0);
  EXPECT_EQ(middle.GetA(), 255);
  EXPECT_GT(middle.GetG(), middle.GetR() + 40);
  EXPECT_GT(middle.GetG(), middle.GetB() + 40);
  Gdiplus::Bitmap* chair = styles.Picture(5, 1, TablePart::kChairP2);
  ASSERT_NE(chair, nullptr);
  EXPECT_EQ(chair->GetWidth(), 28u);
  EXPECT_EQ(chair->GetHeight(), 36u);
  EXPECT_EQ(styles.Picture(5, 1, TablePart::kTable), table);  // decoded once
}

TEST(TableLibraries, FourSeatsFromTableDllForOtherSeatCounts) {
  LogLines log;
  TableStyles styles(WindowsDir(QORVIX_DIST_DIR), log.Function());
  ASSERT_TRUE(styles.LoadStyle(Request(2, 1, "sj", 0, 4))) << log.All();
  ASSERT_TRUE(styles.LoadStyle(Request(1, 1, "ddz", 0, 3))) << log.All();
  ASSERT_TRUE(styles.LoadStyle(Request(9, 3, "six", 0, 6))) << log.All();
  EXPECT_FALSE(log.Has("table2.dll")) << log.All();
  EXPECT_EQ(styles.SeatCount(2, 1), 4);
  EXPECT_EQ(styles.SeatCount(1, 1), 3);  // the game's sitnumber
  EXPECT_EQ(styles.SeatCount(9, 3), 6);
  EXPECT_EQ(styles.SeatCount(2, 2), 0);  // not loaded
  const TableStyle* s = styles.Find(1, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->librarySeats, 4);
  EXPECT_EQ(s->drawOrder, (std::vector<uint16_t>{3, 0, 2, 1}));
  EXPECT_EQ(s->seatPoints.size(), 8u);
  EXPECT_EQ(s->seatRects[3], (Rect{66, 4, 114, 68}));
  EXPECT_EQ(s->readyRects[1], (Rect{104, 98, 120, 114}));
  EXPECT_EQ(s->area, (Rect{0, 0, 180, 150}));
  const struct {
    TablePart part;
    UINT width, height;
  } pictures[] = {{TablePart::kTable, 180, 150},  {TablePart::kTop, 180, 28},    {TablePart::kChairP0, 28, 36},
                  {TablePart::kChairP1, 24, 24}, {TablePart::kChairP2, 28, 36}, {TablePart::kChairP3, 52, 20}};
  for (const auto& p : pictures) {
    Gdiplus::Bitmap* bitmap = styles.Picture(1, 1, p.part);
    ASSERT_NE(bitmap, nullptr) << static_cast<int>(p.part);
    EXPECT_EQ(bitmap->GetWidth(), p.width) << static_cast<int>(p.part);
    EXPECT_EQ(bitmap->GetHeight(), p.height) << static_cast<int>(p.part);
  }
  // Loaded once: a second request is answered at once.
  const size_t lines = log.lines.size();
  EXPECT_TRUE(styles.LoadStyle(Request(1, 1, "ddz", 0, 3)));
  EXPECT_EQ(log.lines.size(), lines);
  styles.ReleaseStyles();
  EXPECT_EQ(styles.Find(1, 1), nullptr);
  EXPECT_EQ(styles.SeatCount(1, 1), 0);
  // A game of more seats than any table can show has no table file to draw with.
  EXPECT_FALSE(styles.LoadStyle(Request(8, 1, "big", 0, 17)));
  EXPECT_TRUE(log.Has("outside 1 to 16")) << log.All();
}

TEST(TableLibraries, MissingOrDamagedLibraryFails) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const fs::path dir = fs::path(temp) / Unique("qorvix-tables-");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string programDir = dir.string() + "\\";
  LogLines log;
  TableStyles styles(programDir, log.Function());
  EXPECT_FALSE(styles.LoadStyle(Request(2, 1, "sj", 0, 4)));
  EXPECT_TRUE(log.Has("table.dll: cannot be opened")) << log.All();
  EXPECT_TRUE(log.Has("a missing table file")) << log.All();
  EXPECT_EQ(styles.Find(2, 1), nullptr);
  EXPECT_EQ(styles.SeatCount(2, 1), 0);
  // Not a library at all; a library of another kind (our plug-in has no PNG resources).
  std::ofstream(dir / "table.dll", std::ios::binary) << "MZ but nothing more";
  EXPECT_FALSE(styles.LoadStyle(Request(2, 1, "sj", 0, 4)));
  fs::copy_file(fs::path(WindowsDir(QORVIX_PLUGINS_DIR)) / "xq" / "xq.dll", dir / "table2.dll");
  log.lines.clear();
  EXPECT_FALSE(styles.LoadStyle(Request(5, 1, "wzq", 0, 2)));
  EXPECT_TRUE(log.Has("table2.dll: PNG 10 missing")) << log.All();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

// ------------------------------------------------------------------ the sample plug-in

net::UserInfo SomeUser() {
  net::UserInfo u;
  u.account.Set("acct567890");
  u.nickname.Set("\xc6\xe5\xca\xd6");  // 棋手
  u.memberFlags = 2;
  u.sex = 1;
  u.money = 123456789012;
  u.score = -5;
  u.scoreTitle.Set("title");
  u.wins = 7;
  u.textT.Set("replaced");
  u.tableNumber = 3;
  u.seat = 1;
  u.state = 5;
  return u;
}

TEST(TablePlugin, NotificationsAndRecordsReachThePlugin) {
  const std::string inter = Unique("xqt");
  GameFolder folder(inter, "xq");
  LogLines log;
  TableStyles styles(ExeDir(), log.Function());
  const uint32_t before = BlockCount();
  ASSERT_TRUE(styles.LoadStyle(Request(3, 1, inter, 1, 2))) << log.All();
  EXPECT_EQ(BlockCount(), before + 1);  // the plug-in counted in the lobby's block
  EXPECT_TRUE(styles.PluginLoaded(3));
  EXPECT_EQ(styles.SeatCount(3, 1), 2);
  const TableStyle* s = styles.Find(3, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->librarySeats, 2);
  EXPECT_EQ(s->area, (Rect{0, 0, 220, 180}));
  EXPECT_EQ(s->seatRects, (std::vector<Rect>{{0, 40, 60, 140}, {160, 40, 220, 140}}));
  EXPECT_EQ(styles.TableSize(3, 1), (Size{220, 180}));
  EXPECT_EQ(styles.Picture(3, 1, TablePart::kTable), nullptr);  // a plug-in has no pictures
  // A second style of the same game shares the plug-in: no second mvapp_init.
  ASSERT_TRUE(styles.LoadStyle(Request(3, 2, inter, 1, 2))) << log.All();

  const uint8_t entered[] = {0, 1, 0x05, 0x00};  // 11108: result 0, keep 1, room 5
  const uint8_t kind[] = {0x02, 0x00, 0x07, 0x01};
  styles.NotifyMessage(3, 11108, entered, sizeof entered);
  styles.NotifyMessage(3, 11112, kind, 3);
  styles.NotifyMessage(4, 11112, kind, 3);  // another game: no plug-in
  const net::UserInfo user = SomeUser();
  styles.AddPlayer(3, user, 7, 0);
  styles.AddPlayer(3, user, 1001, 1);
  net::UserScoreUpdate score;
  score.account.Set("acct567890");
  score.money = 99;
  score.score = 12;
  score.wins = 8;
  styles.AddScore(3, score, 7);
  ASSERT_TRUE(folder.Mapped());
  styles.ReleaseStyles();
  EXPECT_FALSE(styles.PluginLoaded(3));
  EXPECT_FALSE(folder.Mapped());

  const PlayerRecord first = BuildPlayerRecord(user, 7);
  const PlayerRecord second = BuildPlayerRecord(user, 1001);
  const PlayerRecord third = BuildScoreRecord(score, 7);
  const std::vector<std::string> expected = {
      "init block=" + std::to_string(before),
      "property table_width=220",
      "property table_height=180",
      // 64-bit: {1, code, body pointer at 8, length at 16, spare at 20}, 24 bytes.
      "notify code=9 size=24 one=1 message=11108 length=4 spare=00000000 body=00010500",
      "notify code=9 size=24 one=1 message=11112 length=3 spare=00000000 body=020007",
      "player flag=0 record=" + Hex(first.data(), first.size()),
      "player flag=1 record=" + Hex(second.data(), second.size()),
      "player flag=0 record=" + Hex(third.data(), third.size()),
      "clear style=1",
  };
  EXPECT_EQ(folder.PluginLog(), expected);
  // The record as the plug-in saw it, by the record's offsets: the account at 0, the
  // nickname at 11, money at 32, the local id in place of text T at 117.
  const std::string hex = Hex(first.data(), first.size());
  EXPECT_EQ(hex.substr(0, 22), Hex(reinterpret_cast<const uint8_t*>("acct567890"), 11));
  EXPECT_EQ(hex.substr(22, 10), "c6e5cad600");
  EXPECT_EQ(hex.substr(64, 16), "141a99be1c000000");  // 123456789012
  EXPECT_EQ(hex.substr(234, 6), "370000");             // "7"
  EXPECT_EQ(hex.size(), 304u);
}

TEST(TablePlugin, EveryPluginGetsTheSameBlock) {
  const std::string a = Unique("xqa"), b = Unique("xqb");
  GameFolder first(a, "xq"), second(b, "xq");
  TableStyles styles(ExeDir(), nullptr);
  const uint32_t before = BlockCount();
  ASSERT_TRUE(styles.LoadStyle(Request(3, 1, a, 1, 2)));
  ASSERT_TRUE(styles.LoadStyle(Request(4, 1, b, 1, 2)));
  EXPECT_EQ(first.PluginLog().at(0), "init block=" + std::to_string(before));
  EXPECT_EQ(second.PluginLog().at(0), "init block=" + std::to_string(before + 1));
  // The lobby writes nothing else into it.
  const auto* bytes = static_cast<const uint8_t*>(TableStyles::PluginBlock());
  EXPECT_TRUE(std::all_of(bytes + 4, bytes + 16, [](uint8_t v) { return v == 0; }));
}

TEST(TablePlugin, SizeAnswersAtLoadAndInTheView) {
  const std::string inter = Unique("xqz");
  {
    GameFolder folder(inter, "xq", "width=0\r\nheight=0\r\n");
    TableStyles styles(ExeDir(), nullptr);
    ASSERT_TRUE(styles.LoadStyle(Request(3, 1, inter, 1, 2)));
    EXPECT_EQ(styles.Find(3, 1)->area, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(styles.TableSize(3, 1), (Size{256, 256}));
  }
  {
    GameFolder folder(inter, "xq", "width=5000\r\nheight=-3\r\n");
    TableStyles styles(ExeDir(), nullptr);
    ASSERT_TRUE(styles.LoadStyle(Request(3, 1, inter, 1, 2)));
    EXPECT_EQ(styles.Find(3, 1)->area, (Rect{0, 0, 2048, 1}));
    EXPECT_EQ(styles.TableSize(3, 1), (Size{2048, 1}));
  }
}

TEST(TablePlugin, ReleaseDuringADispatchWaitsForItsEnd) {
  const std::string inter = Unique("xqd");
  GameFolder folder(inter, "xq");
  TableStyles styles(ExeDir(), nullptr);
  ASSERT_TRUE(styles.LoadStyle(Request(3, 1, inter, 1, 2)));
  {
    auto dispatch = styles.Dispatching();
    styles.ReleaseStyles();
    // Gone for the room, still mapped and not cleared.
    EXPECT_FALSE(styles.PluginLoaded(3));
    EXPECT_EQ(styles.Find(3, 1), nullptr);
    EXPECT_EQ(styles.RetiredCount(), 2u);
    EXPECT_TRUE(folder.Mapped());
    styles.Collect();  // nothing while the dispatch lasts
    EXPECT_TRUE(folder.Mapped());
    EXPECT_NE(folder.PluginLog().back(), "clear style=1");
    styles.NotifyMessage(3, 11112, nullptr, 0);  // retired: not reached
  }
  EXPECT_EQ(styles.RetiredCount(), 0u);
  EXPECT_FALSE(folder.Mapped());
  EXPECT_EQ(folder.PluginLog().back(), "clear style=1");
}

TEST(TablePlugin, BrokenPluginsAreRefused) {
  const std::string inter = Unique("xqf");
  {
    // No game folder at all.
    LogLines log;
    TableStyles styles(ExeDir(), log.Function());
    EXPECT_FALSE(styles.LoadStyle(Request(3, 1, inter, 1, 2)));
    EXPECT_TRUE(log.Has(inter + ".dll: cannot be loaded")) << log.All();
    EXPECT_FALSE(styles.PluginLoaded(3));
  }
  {
    // Without mvapp_clear: refused before any of it runs.
    GameFolder folder(inter, "broken");
    LogLines log;
    TableStyles styles(ExeDir(), log.Function());
    EXPECT_FALSE(styles.LoadStyle(Request(3, 1, inter, 1, 2)));
    EXPECT_TRUE(log.Has("mvapp_clear is not exported")) << log.All();
    EXPECT_TRUE(folder.PluginLog().empty());
    EXPECT_FALSE(folder.Mapped());
  }
  for (const char* ini : {"broken=1\r\n", "nointerface=1\r\n"}) {
    // An interface without entry 1, or none: initialised, then cleared and freed.
    GameFolder folder(inter, "xq", ini);
    LogLines log;
    TableStyles styles(ExeDir(), log.Function());
    EXPECT_FALSE(styles.LoadStyle(Request(3, 1, inter, 1, 2))) << ini;
    EXPECT_TRUE(log.Has("mvapp_init gave no interface")) << log.All();
    EXPECT_FALSE(styles.PluginLoaded(3));
    EXPECT_FALSE(folder.Mapped());
    const auto lines = folder.PluginLog();
    ASSERT_EQ(lines.size(), 2u) << ini;
    EXPECT_EQ(lines[1], "clear style=1");
  }
}

TEST(TablePlugin, UnsafeNamesAndForeignProgramFoldersAreRefused) {
  LogLines log;
  TableStyles styles(ExeDir(), log.Function());
  for (const char* inter : {"..", "a\\b", "a/b", "con", "xq.", ""}) {
    log.lines.clear();
    EXPECT_FALSE(styles.LoadStyle(Request(3, 1, inter, 1, 2))) << inter;
    EXPECT_TRUE(log.Has("is not a plain folder name")) << inter << ": " << log.All();
  }
  // The plug-in is there, but the program directory is not the program's own folder.
  const std::string inter = Unique("xqo");
  GameFolder folder(inter, "xq");
  LogLines other;
  TableStyles elsewhere(WindowsDir(QORVIX_DIST_DIR), other.Function());
  EXPECT_FALSE(elsewhere.LoadStyle(Request(3, 1, inter, 1, 2)));
  EXPECT_TRUE(other.Has("is not the program's own folder")) << other.All();
  EXPECT_TRUE(folder.PluginLog().empty());
  // The same folder spelt another way is the program's own.
  std::string spelt = ExeDir() + "./";
  spelt[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(spelt[0])));
  TableStyles own(spelt, nullptr);
  EXPECT_TRUE(own.LoadStyle(Request(3, 1, inter, 1, 2)));
}

}  // namespace
}  // namespace room::win
