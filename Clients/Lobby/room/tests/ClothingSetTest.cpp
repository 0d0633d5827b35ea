// Clothing sets and their cache, from tables: the value rules, the seat-anchor rule, what
// a set's settings file makes of it, and which set a player is drawn with. The files are
// set folders kept in memory behind the two ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ClothingSet.h"
#include "ClothingSetCache.h"
#include "ClothingValues.h"

namespace room {
namespace {

// Ends with its separator because paths are built by plain concatenation, as in Dir.
const std::string kProgramDir = "C:\\Q\\";

// Stands in for a decoded picture: only its size is kept.
class FakePicture : public Picture {
 public:
  explicit FakePicture(Size size) : size_(size) {}
  Size Dimensions() const override { return size_; }

 private:
  Size size_;
};

// Set folders in memory: settings files as INI text and pictures as sizes, by path. Reads
// behave as the profile functions do: the first section and key of a name win, blanks
// around keys and values go, a value is cut to capacity - 1 bytes.
class Folders : public SettingsSource, public PictureLoader {
 public:
  // A later call for the same path replaces the text, which lets a test swap a set's settings file
  // after AddFolder.
  void AddFile(const std::string& path, const std::string& text) { files_[path] = text; }
  void AddPicture(const std::string& path, Size size) { pictures_[path] = size; }

  // Every path asked for is recorded, even an absent one, so a test can prove a folder was never
  // read. An absent file or key gives the default, and a found value is cut to capacity - 1 bytes:
  // with capacity 4, "abcdef" reads "abc".
  std::string Read(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& defaultValue, size_t capacity) const override {
    reads.insert(path);
    const auto file = files_.find(path);
    if (file == files_.end()) return defaultValue;
    std::optional<std::string> value = Find(file->second, section, key);
    if (!value) return defaultValue;
    return value->substr(0, capacity - 1);
  }

  // Every attempt is recorded in order, failed ones included; an unknown path gives a null
  // picture.
  std::unique_ptr<Picture> Load(const std::string& path) const override {
    loads.push_back(path);
    const auto it = pictures_.find(path);
    if (it == pictures_.end()) return nullptr;
    return std::make_unique<FakePicture>(it->second);
  }

  // Mutable because the port's Read and Load are const.
  mutable std::set<std::string> reads;
  mutable std::vector<std::string> loads;

 private:
  // Carriage returns go too, because Text writes CRLF lines and Find splits only at LF.
  static std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
  }
  // Scans line by line and returns the first matching key inside the first section of that name; a
  // later section of the same name is ignored entirely.
  static std::optional<std::string> Find(const std::string& text, const std::string& section, const std::string& key) {
    std::string current;
    bool seenSection = false, inSection = false;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = Trim(text.substr(start, end - start));
      start = end + 1;
      if (!line.empty() && line.front() == '[' && line.back() == ']') {
        // Only the first section of a name counts.
        inSection = !seenSection && line.substr(1, line.size() - 2) == section;
        seenSection = seenSection || inSection;
        continue;
      }
      const size_t eq = line.find('=');
      // Key lines before any header never match, since inSection starts false.
      if (inSection && eq != std::string::npos && Trim(line.substr(0, eq)) == key) return Trim(line.substr(eq + 1));
    }
    return std::nullopt;
  }

  std::map<std::string, std::string> files_;
  std::map<std::string, Size> pictures_;
};

// A settings file as an ordered list of entries, so that a test can change or drop one.
struct SetFile {
  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries;

  // An existing section and key is changed in place and keeps its position; a new pair goes to the
  // end. Returning *this allows chained Puts.
  SetFile& Put(const std::string& section, const std::string& key, const std::string& value) {
    for (Entry& e : entries) {
      if (e.section == section && e.key == key) {
        e.value = value;
        return *this;
      }
    }
    entries.push_back({section, key, value});
    return *this;
  }
  // Put keeps each section and key pair unique, so at most one entry goes.
  SetFile& Drop(const std::string& section, const std::string& key) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].section == section && entries[i].key == key) entries.erase(entries.begin() + static_cast<long>(i));
    }
    return *this;
  }
  // Writes a header whenever an entry's section differs from the previous one. A pair Put after
  // another section's entries therefore opens a second header of its section, which Folders
  // ignores.
  std::string Text() const {
    std::string text, section;
    for (const Entry& e : entries) {
      // text.empty() forces a header for the first entry even when its section matches the empty
      // starting name.
      if (e.section != section || text.empty()) text += "[" + e.section + "]\r\n";
      section = e.section;
      text += e.key + "=" + e.value + "\r\n";
    }
    return text;
  }
};

// Section `section` describing `seats` seats with pictures "<prefix>sit<j>_s.png" and
// "<prefix>sit<j>_p.png" and points that tell the seats apart (anchor j: (10j, 100+j)).
void AddSection(SetFile& f, const std::string& section, int style, int seats, const std::string& prefix = "") {
  // The entry order is tablestyle_id, sit_count and then per-seat keys, which Text keeps.
  f.Put(section, "tablestyle_id", std::to_string(style)).Put(section, "sit_count", std::to_string(seats));
  for (int j = 0; j < seats; ++j) {
    const std::string n = std::to_string(j);
    f.Put(section, "sit" + n + "_s", prefix + "sit" + n + "_s.png");
    f.Put(section, "sit" + n + "_p", prefix + "sit" + n + "_p.png");
    // Anchor of seat 2: "20,102".
    f.Put(section, "anchor" + n, std::to_string(10 * j) + "," + std::to_string(100 + j));
    // Name rectangle of seat 3: "3,20,60,43", the value checked later as Rect{3, 20, 60, 43}.
    f.Put(section, "rcname" + n, std::to_string(j) + ",20,60," + std::to_string(40 + j));
    f.Put(section, "hand" + n, std::to_string(j) + ",7");
  }
}

// The usual set: one table style (1) of four seats.
SetFile FourSeatSet(int id, const std::string& name = "set") {
  SetFile f;
  // style_num 1 matches the single table section AddSection writes.
  f.Put("global", "id", std::to_string(id)).Put("global", "style_num", "1").Put("global", "name", name);
  AddSection(f, "Table0", 1, 4);
  return f;
}

// Dir(12) is "C:\Q\cloths\12\".
std::string Dir(int number) { return kProgramDir + "cloths\\" + std::to_string(number) + "\\"; }

// A set folder: its settings file and every picture the file names; seat j's sitting
// picture is (40 + 2j + 1) x (60 + 2j + 1), the playing one 2 pixels wider.
void AddFolder(Folders& folders, int number, const SetFile& file, bool head = true) {
  folders.AddFile(Dir(number) + "set.ini", file.Text());
  if (head) folders.AddPicture(Dir(number) + "head.bmp", {74, 74});
  for (const SetFile::Entry& e : file.entries) {
    // Only the sitN_s and sitN_p keys name pictures; sit_count starts with "sit" but is skipped.
    if (e.key.rfind("sit", 0) != 0 || e.key == "sit_count") continue;
    // stoi of "2_s" stops at the underscore and gives 2.
    const int j = std::stoi(e.key.substr(3));
    const int wider = e.key.back() == 'p' ? 2 : 0;
    // Seat 3's sitting picture is 47 by 67 and its playing one 49 by 67.
    folders.AddPicture(Dir(number) + e.value, {41 + 2 * j + wider, 61 + 2 * j});
  }
}

// ParseInteger accepts blanks around the number and a leading minus. It rejects a plus sign,
// trailing letters, an inner blank, an empty text and values beyond int.
TEST(ClothingValues, Integers) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"12", 12},     {" 7 ", 7},    {"-1", -1},         {"0", 0},   {"65536", 65536},
      {"", {}},       {"-", {}},     {"+3", {}},         {"3a", {}}, {"a", {}},
      {"1 2", {}},    {"99999999999", {}},                 // beyond int
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

// ParseNumbers splits at any character that is neither a digit nor a letter, the minus included. A
// letter or a non-ASCII byte fails the whole text.
TEST(ClothingValues, NumbersBetweenSeparators) {
  using V = std::vector<int>;
  const struct {
    const char* text;
    std::optional<V> numbers;
  } cases[] = {
      {"6,30", V{6, 30}},
      {"12 -30", V{12, 30}},  // the minus separates, it is no sign
      {"-5,-6", V{5, 6}},
      {"0,96,60,110", V{0, 96, 60, 110}},
      {"1;2:3.4/5(6)", V{1, 2, 3, 4, 5, 6}},
      {" \t1,,,2 ", V{1, 2}},
      {",,,", V{}},
      {"007,8", V{7, 8}},
      {"1,x", {}},            // a letter where a number belongs
      {"1,2a", {}},
      {"\xa3\xb1,2", {}},     // a GBK full-width digit is no number
      {"1,99999999999", {}},  // beyond int
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumbers(c.text), c.numbers) << '"' << c.text << '"';
}

// A four-entry list serves 2-, 3- and 4-seat tables; a 2-seat table uses entries 0 and 2. A
// six-entry list serves only 6-seat tables. Seats outside the table give null.
TEST(SeatAnchor, ByTableSizeAndListLength) {
  const std::vector<int> four = {100, 101, 102, 103};
  const std::vector<int> six = {0, 1, 2, 3, 4, 5};
  const struct {
    const std::vector<int>* list;
    int seatCount, seat;
    std::optional<int> entry;
  } cases[] = {
      {&four, 4, 0, 100}, {&four, 4, 3, 103},   {&four, 4, 4, {}},   {&four, 4, -1, {}},
      {&four, 2, 0, 100}, {&four, 2, 1, 102},   {&four, 2, 2, {}},   // players face each other
      {&four, 3, 0, 100}, {&four, 3, 1, 101},   {&four, 3, 2, 102},
      {&four, 6, 0, {}},  {&four, 5, 1, {}},    {&four, 1, 0, {}},
      {&six, 6, 5, 5},    {&six, 4, 0, {}},     {&six, 2, 1, {}},    {&six, 3, 1, {}},
  };
  for (const auto& c : cases) {
    const int* p = SeatAnchor(*c.list, c.seatCount, c.seat);
    // A null entry becomes nullopt so that both outcomes compare with one EXPECT_EQ.
    const std::optional<int> got = p ? std::optional<int>(*p) : std::nullopt;
    EXPECT_EQ(got, c.entry) << "list of " << c.list->size() << ", table of " << c.seatCount << ", seat " << c.seat;
  }
}

TEST(ClothingSet, LoadsPicturesPointsAndRectangles) {
  Folders folders;
  // The name bytes are checked to come back unchanged.
  SetFile file = FourSeatSet(12, "\xbd\xda\xc8\xd5\xca\xa2\xd7\xb0");
  // Per NumbersBetweenSeparators, "12 -30" reads as 12 and 30, so anchor 1 becomes (12, 30).
  file.Put("Table0", "anchor1", "12 -30");
  AddFolder(folders, 12, file);
  ClothingSet set(12, kProgramDir);
  EXPECT_EQ(set.State(), ClothingSetState::kNotLoaded);
  // The same Folders serves as settings source and as picture loader.
  ASSERT_TRUE(set.Load(folders, folders));

  EXPECT_EQ(set.State(), ClothingSetState::kLoaded);
  EXPECT_EQ(set.Directory(), "C:\\Q\\cloths\\12\\");
  EXPECT_EQ(set.Name(), "\xbd\xda\xc8\xd5\xca\xa2\xd7\xb0");
  ASSERT_NE(set.Head(), nullptr);
  EXPECT_EQ(set.Head()->Dimensions(), (Size{74, 74}));
  EXPECT_EQ(set.TableStyles(), std::vector<uint16_t>{1});

  // Seat j's sitting picture at 2j, the playing one at 2j + 1.
  for (int j = 0; j < 4; ++j) {
    ASSERT_NE(set.SeatPicture(1, j, false), nullptr) << j;
    EXPECT_EQ(set.SeatPicture(1, j, false)->Dimensions(), (Size{41 + 2 * j, 61 + 2 * j})) << j;
    EXPECT_EQ(set.SeatPicture(1, j, true)->Dimensions(), (Size{43 + 2 * j, 61 + 2 * j})) << j;
  }
  EXPECT_EQ(set.SeatPicture(1, 4, false), nullptr);
  EXPECT_EQ(set.SeatPicture(1, -1, false), nullptr);
  EXPECT_EQ(set.SeatPicture(2, 0, false), nullptr);
  EXPECT_EQ(set.FigureHalfSize(1, 0), (Size{20, 30}));  // 41 x 61, integer halves
  // Seat 3's 47 by 67 picture halves to 23 by 33; style 7 is not in the set, so the size is empty.
  EXPECT_EQ(set.FigureHalfSize(1, 3), (Size{23, 33}));
  EXPECT_EQ(set.FigureHalfSize(7, 0), (Size{}));

  EXPECT_EQ(set.Anchors(), (std::vector<Point>{{0, 100}, {12, 30}, {20, 102}, {30, 103}}));
  EXPECT_EQ(set.NameRects().size(), 4u);
  EXPECT_EQ(set.NameRects()[3], (Rect{3, 20, 60, 43}));
  EXPECT_EQ(set.Hands()[2], (Point{2, 7}));

  // 2-seat tables use anchors 0 and 2, 3-seat tables 0, 1 and 2, 6-seat tables none.
  EXPECT_EQ(set.Anchor(2, 0), (Point{0, 100}));
  // In a 2-seat table, seat 1 takes anchor entry 2, (20, 102).
  EXPECT_EQ(set.Anchor(2, 1), (Point{20, 102}));
  EXPECT_EQ(set.Anchor(3, 1), (Point{12, 30}));
  EXPECT_EQ(set.Anchor(3, 2), (Point{20, 102}));
  // A table size the list cannot serve gives a default point rather than a failure.
  EXPECT_EQ(set.Anchor(6, 0), (Point{}));
  Rect r;
  // Seat 1 of a 2-seat table takes rcname2: {2, 20, 60, 42}.
  EXPECT_TRUE(set.NameRect(2, 1, &r));
  EXPECT_EQ(r, (Rect{2, 20, 60, 42}));
  // NameRect reports false both for an unserved table size and for a seat beyond the table.
  EXPECT_FALSE(set.NameRect(6, 0, &r));
  EXPECT_FALSE(set.NameRect(4, 4, &r));
}

TEST(ClothingSet, FirstSectionOfAStyleKeepsItsPicturesWhileEverySectionAddsPoints) {
  Folders folders;
  SetFile file;
  // style_num 3 matches the three sections; Table1 repeats style 1.
  file.Put("global", "id", "30").Put("global", "style_num", "3").Put("global", "name", "three");
  AddSection(file, "Table0", 1, 4, "a_");
  AddSection(file, "Table1", 1, 1, "b_");  // the same style again
  AddSection(file, "Table2", 2, 1, "c_");
  AddFolder(folders, 30, file);
  ClothingSet set(30, kProgramDir);
  ASSERT_TRUE(set.Load(folders, folders));

  // Styles appear once each, in the order of their first section.
  EXPECT_EQ(set.TableStyles(), (std::vector<uint16_t>{1, 2}));
  // Seat 3 exists because Table0, the first section of style 1, has four seats.
  ASSERT_NE(set.SeatPicture(1, 3, true), nullptr);  // Table0 has four seats, Table1 one
  EXPECT_EQ(set.SeatPicture(2, 1, false), nullptr);
  // Table1's pictures were read (a bad one would fail the set) but not kept.
  EXPECT_NE(std::find(folders.loads.begin(), folders.loads.end(), Dir(30) + "b_sit0_s.png"), folders.loads.end());
  // Anchors come from every section: 4 + 1 + 1.
  EXPECT_EQ(set.Anchors().size(), 6u);
  // With six entries, entry 4 is Table1's seat 0, anchor (0, 100).
  EXPECT_EQ(set.Anchor(6, 4), (Point{0, 100}));  // Table1 seat 0
  EXPECT_EQ(set.Anchor(4, 0), (Point{}));        // six entries serve only 6-seat tables
  EXPECT_EQ(set.Anchor(2, 1), (Point{}));
}

TEST(ClothingSet, BrokenRulesAndMissingFiles) {
  using S = ClothingSetState;
  // Each change is applied to a fresh four-seat set 8, and the state the load must end in is
  // given.
  struct Case {
    const char* what;
    std::function<void(SetFile&)> change;
    S state;
  };
  // A wrong, negative or absent id means kMissing, and 65544 stays unequal to 8. style_num is
  // taken modulo 65536, so 65536 reads 0 and 65537 reads 1. Minimum lengths: picture name 5,
  // anchor 3, rcname 7, hand 3 characters. Extra numbers in an anchor are ignored; an rcname needs
  // four.
  const std::vector<Case> cases = {
      {"as made", [](SetFile&) {}, S::kLoaded},
      {"id of another set", [](SetFile& f) { f.Put("global", "id", "7"); }, S::kMissing},
      {"id -1", [](SetFile& f) { f.Put("global", "id", "-1"); }, S::kMissing},
      {"no id", [](SetFile& f) { f.Drop("global", "id"); }, S::kMissing},
      {"id 65544 is not 8", [](SetFile& f) { f.Put("global", "id", "65544"); }, S::kMissing},
      {"id not a number", [](SetFile& f) { f.Put("global", "id", "eight"); }, S::kInvalid},
      {"style_num 0", [](SetFile& f) { f.Put("global", "style_num", "0"); }, S::kInvalid},
      {"no style_num", [](SetFile& f) { f.Drop("global", "style_num"); }, S::kInvalid},
      {"style_num 65536 reads as 0", [](SetFile& f) { f.Put("global", "style_num", "65536"); }, S::kInvalid},
      {"style_num 65537 reads as 1", [](SetFile& f) { f.Put("global", "style_num", "65537"); }, S::kLoaded},
      {"style_num 2 with one section", [](SetFile& f) { f.Put("global", "style_num", "2"); }, S::kInvalid},
      {"style_num not a number", [](SetFile& f) { f.Put("global", "style_num", "one"); }, S::kInvalid},
      {"no name", [](SetFile& f) { f.Drop("global", "name"); }, S::kLoaded},
      {"sit_count 0", [](SetFile& f) { f.Put("Table0", "sit_count", "0"); }, S::kInvalid},
      {"no sit_count", [](SetFile& f) { f.Drop("Table0", "sit_count"); }, S::kInvalid},
      {"sit_count 5 with four seats", [](SetFile& f) { f.Put("Table0", "sit_count", "5"); }, S::kInvalid},
      {"sit_count 3 of four seats", [](SetFile& f) { f.Put("Table0", "sit_count", "3"); }, S::kLoaded},
      {"no tablestyle_id (style 0)", [](SetFile& f) { f.Drop("Table0", "tablestyle_id"); }, S::kLoaded},
      {"tablestyle_id not a number", [](SetFile& f) { f.Put("Table0", "tablestyle_id", "x"); }, S::kInvalid},
      {"picture name of 4 characters", [](SetFile& f) { f.Put("Table0", "sit2_s", "a.pn"); }, S::kInvalid},
      {"picture name of 5 characters", [](SetFile& f) { f.Put("Table0", "sit2_s", "a.png"); }, S::kLoaded},
      {"playing picture absent", [](SetFile& f) { f.Put("Table0", "sit3_p", "gone.png"); }, S::kInvalid},
      {"no playing picture name", [](SetFile& f) { f.Drop("Table0", "sit1_p"); }, S::kInvalid},
      {"anchor of 2 characters", [](SetFile& f) { f.Put("Table0", "anchor1", "12"); }, S::kInvalid},
      {"anchor of 3 characters", [](SetFile& f) { f.Put("Table0", "anchor1", "1,2"); }, S::kLoaded},
      {"anchor with one number", [](SetFile& f) { f.Put("Table0", "anchor1", "123"); }, S::kInvalid},
      {"anchor with a word", [](SetFile& f) { f.Put("Table0", "anchor1", "left,30"); }, S::kInvalid},
      {"anchor with three numbers", [](SetFile& f) { f.Put("Table0", "anchor1", "1,2,3"); }, S::kLoaded},
      {"rcname of 6 characters", [](SetFile& f) { f.Put("Table0", "rcname0", "1,2,34"); }, S::kInvalid},
      {"rcname of 7 characters", [](SetFile& f) { f.Put("Table0", "rcname0", "1,2,3,4"); }, S::kLoaded},
      {"rcname with three numbers", [](SetFile& f) { f.Put("Table0", "rcname0", "10,20,30"); }, S::kInvalid},
      {"no rcname", [](SetFile& f) { f.Drop("Table0", "rcname2"); }, S::kInvalid},
      {"hand of 2 characters", [](SetFile& f) { f.Put("Table0", "hand3", "12"); }, S::kInvalid},
      {"hand not numbers", [](SetFile& f) { f.Put("Table0", "hand3", "1,y"); }, S::kInvalid},
  };
  for (const Case& c : cases) {
    Folders folders;
    SetFile file = FourSeatSet(8);
    // Pictures are added from the unchanged file, so a changed picture name such as "gone.png" has
    // no picture behind it.
    AddFolder(folders, 8, file);  // every picture of the unchanged file exists
    c.change(file);
    folders.AddFile(Dir(8) + "set.ini", file.Text());
    // Gives the 5-character name "a.png" a picture, so that case loads.
    folders.AddPicture(Dir(8) + "a.png", {10, 10});
    ClothingSet set(8, kProgramDir);
    // Load's result must agree with the state it leaves.
    EXPECT_EQ(set.Load(folders, folders), c.state == S::kLoaded) << c.what;
    EXPECT_EQ(set.State(), c.state) << c.what;
    // A failed set holds no name, head, points or styles.
    if (c.state != S::kLoaded) {
      // A failed set holds nothing.
      EXPECT_EQ(set.Name(), "") << c.what;
      EXPECT_EQ(set.Head(), nullptr) << c.what;
      EXPECT_TRUE(set.Anchors().empty() && set.NameRects().empty() && set.Hands().empty()) << c.what;
      EXPECT_TRUE(set.TableStyles().empty()) << c.what;
    }
  }
}

TEST(ClothingSet, AbsentFolderIsMissingAndAbsentHeadStillLoads) {
  Folders folders;
  // A set with no folder at all is kMissing, not kInvalid.
  ClothingSet absent(40, kProgramDir);
  EXPECT_FALSE(absent.Load(folders, folders));
  EXPECT_EQ(absent.State(), ClothingSetState::kMissing);

  // Without head.bmp the set still loads, with a null Head.
  AddFolder(folders, 41, FourSeatSet(41), /*head=*/false);
  ClothingSet headless(41, kProgramDir);
  EXPECT_TRUE(headless.Load(folders, folders));
  EXPECT_EQ(headless.Head(), nullptr);
}

TEST(ClothingSet, ReloadStartsAfresh) {
  Folders folders;
  AddFolder(folders, 50, FourSeatSet(50));
  ClothingSet set(50, kProgramDir);
  ASSERT_TRUE(set.Load(folders, folders));
  // A second load starts from scratch: still 4 anchors.
  ASSERT_TRUE(set.Load(folders, folders));
  EXPECT_EQ(set.Anchors().size(), 4u);  // not appended twice

  // An empty hand0 makes the reload fail as kInvalid and drops the pictures of the first load.
  folders.AddFile(Dir(50) + "set.ini", FourSeatSet(50).Put("Table0", "hand0", "").Text());
  EXPECT_FALSE(set.Load(folders, folders));
  EXPECT_EQ(set.State(), ClothingSetState::kInvalid);
  EXPECT_EQ(set.SeatPicture(1, 0, false), nullptr);
}

// A program directory with the default sets, a good set 12, set 8 whose file says 7, a
// set folder 5 (numbers below 10 never read it for players) and an invalid set 20.
struct Installation {
  // Sets 0 and 1 are the defaults, 8's file claims id 7, 20 has style_num 0 and is invalid, and 5
  // is good but below 10.
  Folders folders;
  Installation() {
    AddFolder(folders, 0, FourSeatSet(0));
    AddFolder(folders, 1, FourSeatSet(1));
    AddFolder(folders, 12, FourSeatSet(12));
    AddFolder(folders, 8, FourSeatSet(7));
    AddFolder(folders, 5, FourSeatSet(5));
    AddFolder(folders, 20, FourSeatSet(20).Put("global", "style_num", "0"));
  }
};

TEST(ClothingSetCache, DefaultsMustBothLoad) {
  {
    Installation i;
    ClothingSetCache cache(kProgramDir, i.folders, i.folders);
    EXPECT_TRUE(cache.LoadDefaults());
    EXPECT_EQ(cache.Default(0).Number(), 0);
    EXPECT_EQ(cache.Default(1).Number(), 1);
    // Sex 2 gets default set 1, as sex 1 does.
    EXPECT_EQ(cache.Default(2).Number(), 1);
  }
  for (int broken : {0, 1}) {
    Installation i;
    // A file holding only the id fails the other rules, so that default does not load and
    // LoadDefaults fails.
    i.folders.AddFile(Dir(broken) + "set.ini", "[global]\r\nid=" + std::to_string(broken) + "\r\n");
    ClothingSetCache cache(kProgramDir, i.folders, i.folders);
    EXPECT_FALSE(cache.LoadDefaults()) << broken;
  }
  // The message texts are compared byte for byte.
  EXPECT_STREQ(kDefaultsDamagedText,
               "\xb1\xd8\xd0\xeb\xb5\xc4\xb7\xfe\xd7\xb0\xca\xfd\xbe\xdd\xd2\xd1\xbe\xad\xcb\xf0\xbb\xb5,\xc7\xeb\xc4"
               "\xfa\xd6\xd8\xd0\xc2\xcf\xc2\xd4\xd8\xb0\xb2\xd7\xb0!\xcd\xf8\xd6\xb7:");
  EXPECT_STREQ(kDefaultsDamagedCaption, "\xc2\xf3\xce\xd6\xd3\xce\xcf\xb7");
}

// Numbers below 10 always give a default by sex: 0 gives set 0, any other sex set 1. Missing,
// invalid and absent sets fall back the same way.
TEST(ClothingSetCache, WhichSetAPlayerWears) {
  Installation i;
  ClothingSetCache cache(kProgramDir, i.folders, i.folders);
  ASSERT_TRUE(cache.LoadDefaults());
  const struct {
    uint16_t number;
    int sex;
    uint16_t drawnWith;
  } cases[] = {
      {0, 0, 0},   {0, 1, 1},   {1, 0, 0},    {5, 0, 0},  {5, 1, 1},  {9, 2, 1},  // below 10: by sex
      {12, 0, 12}, {12, 1, 12},                                                 // its own set
      {8, 0, 0},   {8, 1, 1},                                                   // file says 7: Missing
      {20, 1, 1},                                                               // Invalid
      {300, 0, 0}, {65535, 1, 1},                                               // no folder
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache.ForPlayer(c.number, c.sex).Number(), c.drawnWith) << c.number << " sex " << c.sex;
  }
  // Set 5's folder is never read when a player wears clothing 5.
  EXPECT_EQ(i.folders.reads.count(Dir(5) + "set.ini"), 0u);  // number 5's folder is never read
  EXPECT_EQ(cache.ByNumber(8).State(), ClothingSetState::kMissing);
  EXPECT_EQ(cache.ByNumber(20).State(), ClothingSetState::kInvalid);
  EXPECT_FALSE(cache.IsCached(5));
}

TEST(ClothingSetCache, ByNumberHasNoFallback) {
  Installation i;
  ClothingSetCache cache(kProgramDir, i.folders, i.folders);
  ASSERT_TRUE(cache.LoadDefaults());
  // ByNumber for 0 and 1 returns the very default objects.
  EXPECT_EQ(&cache.ByNumber(0), &cache.Default(0));
  EXPECT_EQ(&cache.ByNumber(1), &cache.Default(1));
  // Unlike ForPlayer, ByNumber reads a folder below 10.
  EXPECT_EQ(cache.ByNumber(5).Number(), 5);  // below 10 but read from its own folder
  EXPECT_TRUE(cache.ByNumber(5).IsLoaded());
  EXPECT_EQ(cache.ByNumber(8).Number(), 8);
  EXPECT_FALSE(cache.ByNumber(8).IsLoaded());
  // An unknown number gives a kMissing set rather than a default.
  EXPECT_EQ(cache.ByNumber(777).State(), ClothingSetState::kMissing);

  const struct {
    uint16_t clothing;
    int sex;
    uint16_t set;
  } cards[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 1}, {12, 0, 12}, {5, 1, 5}, {1, 0, 1}};
  // Clothing 0 maps by sex, 0 to set 0 and any other sex to set 1; every other clothing number, 1
  // and 5 included, stays itself.
  for (const auto& c : cards) EXPECT_EQ(CardSetNumber(c.clothing, c.sex), c.set) << c.clothing << " " << c.sex;
}

TEST(ClothingSetCache, SetsAreReadOnceFromTheirNumbersFolder) {
  Installation i;
  ClothingSetCache cache(kProgramDir, i.folders, i.folders);
  ASSERT_TRUE(cache.LoadDefaults());
  cache.ForPlayer(12, 0);
  // Set 12 is in the cache now; the later calls must add no loads.
  const size_t loads = i.folders.loads.size();
  cache.ForPlayer(12, 1);
  cache.ByNumber(12);
  // Preload of an already cached good set returns nothing and reads nothing.
  EXPECT_EQ(cache.Preload(12), std::nullopt);
  EXPECT_EQ(i.folders.loads.size(), loads);
  cache.ForPlayer(20, 0);
  const size_t afterInvalid = i.folders.loads.size();
  cache.ForPlayer(20, 0);
  // A failed set is cached too, so it is not read again.
  EXPECT_EQ(i.folders.loads.size(), afterInvalid);  // a failed set stays failed in the cache
  for (const std::string& path : i.folders.loads) {
    EXPECT_EQ(path.rfind(kProgramDir + "cloths\\", 0), 0u) << path;
  }
  EXPECT_TRUE(i.folders.reads.count("C:\\Q\\cloths\\12\\set.ini"));
  // Each picture of set 12 is loaded exactly once.
  EXPECT_TRUE(std::count(i.folders.loads.begin(), i.folders.loads.end(), "C:\\Q\\cloths\\12\\sit3_p.png") == 1);
}

TEST(ClothingSetCache, PreloadReportsAnInvalidNumberOnce) {
  Installation i;
  ClothingSetCache cache(kProgramDir, i.folders, i.folders);
  ASSERT_TRUE(cache.LoadDefaults());
  const struct {
    uint16_t number;
    std::optional<std::string> message;
  } calls[] = {
      {20, std::string("\xb4\xed\xce\xf3:\xce\xde\xd0\xa7\xb5\xc4\xb7\xfe\xd7\xb0\xb1\xe0\xba\xc5(20)!")},
      {20, std::nullopt},  // already cached
      {12, std::nullopt},
      {12, std::nullopt},
      {8, std::string("\xb4\xed\xce\xf3:\xce\xde\xd0\xa7\xb5\xc4\xb7\xfe\xd7\xb0\xb1\xe0\xba\xc5(8)!")},
      {5, std::nullopt},  // its folder holds a good set
      {3, std::string("\xb4\xed\xce\xf3:\xce\xde\xd0\xa7\xb5\xc4\xb7\xfe\xd7\xb0\xb1\xe0\xba\xc5(3)!")},
      {0, std::nullopt},
      {1, std::nullopt},
  };
  // Preload returns the message only the first time a number proves bad: 20 (invalid), 8 (id
  // mismatch) and 3 (no folder). Good sets and 0 and 1 give nothing.
  for (const auto& c : calls) EXPECT_EQ(cache.Preload(c.number), c.message) << c.number;
  // 0 and 1 are answered from the defaults and never enter the cache.
  EXPECT_FALSE(cache.IsCached(0));
  EXPECT_FALSE(cache.IsCached(1));
  // The message carries the number in parentheses, here 65535.
  EXPECT_EQ(InvalidClothingText(65535),
            "\xb4\xed\xce\xf3:\xce\xde\xd0\xa7\xb5\xc4\xb7\xfe\xd7\xb0\xb1\xe0\xba\xc5(65535)!");
  // The log line names the clothing number and the sex.
  EXPECT_EQ(FigureMissingLogText(12, 1), "cloth id=12 get image failed sex=1");
}

}  // namespace
}  // namespace room
