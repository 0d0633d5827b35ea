// Clothing sets on Windows: the generated sets of dist/cloths through the profile
// functions and GDI+, fixture sets that are missing or invalid, a seat's figure and the
// user card drawn into DIB sections and checked pixel by pixel. Runs under wine64.
#include <gtest/gtest.h>
#include <windows.h>
#include <gdiplus.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ClothingSetCache.h"
#include "ClothingWin.h"
#include "DibCanvas.h"
#include "GdiPlusTestSession.h"
#include "UserCard.h"

#include "BuildPaths.h"  // QORVIX_DIST_DIR: the program directory the build lays out

namespace room::win {
namespace {

namespace fs = std::filesystem;

// The build's program directory seen from Windows (Wine maps the Unix root to drive Z),
// with its final separator.
std::string DistDir() {
  std::string p = std::string("Z:") + QORVIX_DIST_DIR + "\\";
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// A program directory of the test's own under the temporary folder, removed at the end.
class TempProgramDir {
 public:
  TempProgramDir() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = fs::path(temp) / ("qorvix-cloths-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(path_);
    fs::create_directories(path_ / "cloths");
  }
  ~TempProgramDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Dir() const { return path_.string() + "\\"; }
  fs::path Set(int number) const { return path_ / "cloths" / std::to_string(number); }
  // A copy of the generated set `from` under the number `to`.
  void CopySet(int from, int to) const {
    fs::copy(fs::path(DistDir()) / "cloths" / std::to_string(from), Set(to), fs::copy_options::recursive);
  }
  void Write(int number, const std::string& name, const std::string& text) const {
    fs::create_directories(Set(number));
    std::ofstream(Set(number) / name, std::ios::binary) << text;
  }

 private:
  fs::path path_;
};

// The generated set.ini of set `from` with some values replaced.
std::string EditedSettings(int from, const std::vector<std::pair<std::string, std::string>>& changes) {
  std::ifstream in(fs::path(DistDir()) / "cloths" / std::to_string(from) / "set.ini", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& [key, value] : changes) {
    const size_t at = text.find("\r\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) continue;
    const size_t end = text.find("\r\n", at + 2);
    text = text.substr(0, at + 2) + key + "=" + value + text.substr(end);
  }
  return text;
}

const std::string kWomen = "\xc5\xae\xd7\xb0", kMen = "\xc4\xd0\xd7\xb0";
const std::string kFestival = "\xbd\xda\xc8\xd5\xca\xa2\xd7\xb0";

TEST(ClothingWin, GeneratedSetsLoad) {
  ProfileSettings settings;
  GdiPlusPictureLoader pictures;
  ClothingSetCache cache(DistDir(), settings, pictures);
  ASSERT_TRUE(cache.LoadDefaults()) << DistDir();
  const struct {
    uint16_t number;
    const std::string& name;
  } sets[] = {{0, kWomen}, {1, kMen}, {12, kFestival}};
  for (const auto& s : sets) {
    const ClothingSet& set = cache.ByNumber(s.number);
    ASSERT_EQ(set.State(), ClothingSetState::kLoaded) << s.number;
    EXPECT_EQ(set.Name(), s.name) << s.number;
    ASSERT_NE(BitmapOf(set.Head()), nullptr) << s.number;
    EXPECT_EQ(set.Head()->Dimensions(), (Size{74, 74})) << s.number;
    for (int seat = 0; seat < 4; ++seat) {
      for (bool playing : {false, true}) {
        ASSERT_NE(BitmapOf(set.SeatPicture(1, seat, playing)), nullptr) << s.number << " seat " << seat;
        EXPECT_EQ(set.SeatPicture(1, seat, playing)->Dimensions(), (Size{48, 64}));
      }
    }
    EXPECT_EQ(set.FigureHalfSize(1, 2), (Size{24, 32}));
    EXPECT_EQ(set.Anchors(), (std::vector<Point>{{6, 30}, {66, 72}, {126, 30}, {66, 4}}));
    EXPECT_EQ(set.Anchor(2, 1), (Point{126, 30}));
    Rect name;
    EXPECT_TRUE(set.NameRect(3, 2, &name));
    EXPECT_EQ(name, (Rect{120, 96, 180, 110}));
    EXPECT_EQ(set.Hands()[3], (Point{90, 40}));
  }
  EXPECT_EQ(cache.ForPlayer(12, 0).Number(), 12);
  EXPECT_EQ(cache.Preload(12), std::nullopt);
}

TEST(ClothingWin, MissingAndInvalidFixtures) {
  TempProgramDir dir;
  {
    // No sets at all: the start-up check fails.
    ProfileSettings settings;
    GdiPlusPictureLoader pictures;
    ClothingSetCache empty(dir.Dir(), settings, pictures);
    EXPECT_FALSE(empty.LoadDefaults());
  }
  dir.CopySet(0, 0);
  dir.CopySet(1, 1);
  for (int copy : {8, 20, 21, 22}) dir.CopySet(12, copy);
  dir.Write(8, "set.ini", EditedSettings(12, {{"id", "7"}}));  // folder 8 says 7: Missing
  dir.Write(20, "set.ini", EditedSettings(12, {{"id", "20"}}));
  dir.Write(20, "sit1_p.png", "not a picture");  // a seat picture GDI+ cannot read
  dir.Write(21, "set.ini", EditedSettings(12, {{"id", "21"}, {"rcname2", "1,2,3"}}));  // too short
  dir.Write(22, "set.ini", EditedSettings(12, {{"id", "22"}, {"anchor1", "12 -30"}, {"name", std::string(1100, 'n')}}));

  ProfileSettings settings;
  GdiPlusPictureLoader pictures;
  ClothingSetCache cache(dir.Dir(), settings, pictures);
  ASSERT_TRUE(cache.LoadDefaults());
  const struct {
    uint16_t number;
    ClothingSetState state;
    uint16_t drawnWithSex1;
  } cases[] = {
      {8, ClothingSetState::kMissing, 1},
      {20, ClothingSetState::kInvalid, 1},
      {21, ClothingSetState::kInvalid, 1},
      {22, ClothingSetState::kLoaded, 22},
      {30, ClothingSetState::kMissing, 1},  // no folder
  };
  for (const auto& c : cases) {
    const std::optional<std::string> message = cache.Preload(c.number);
    EXPECT_EQ(message.has_value(), c.state != ClothingSetState::kLoaded) << c.number;
    if (message) {
      EXPECT_EQ(*message, InvalidClothingText(c.number));
    }
    EXPECT_EQ(cache.ByNumber(c.number).State(), c.state) << c.number;
    EXPECT_EQ(cache.ForPlayer(c.number, 1).Number(), c.drawnWithSex1) << c.number;
    EXPECT_EQ(cache.Preload(c.number), std::nullopt) << c.number;
  }
  // Through the profile functions too: blanks and a minus separate, the name stops at 1023.
  ASSERT_EQ(cache.ByNumber(22).Anchors().size(), 4u);
  EXPECT_EQ(cache.ByNumber(22).Anchors()[1], (Point{12, 30}));
  EXPECT_EQ(cache.ByNumber(22).Name(), std::string(1023, 'n'));
}

TEST(ClothingWin, FigureDrawsAtItsOwnSizeOrLogs) {
  ProfileSettings settings;
  GdiPlusPictureLoader pictures;
  ClothingSetCache cache(DistDir(), settings, pictures);
  ASSERT_TRUE(cache.LoadDefaults());
  const ClothingSet& set = cache.ByNumber(12);
  ASSERT_TRUE(set.IsLoaded());
  std::vector<std::string> log;
  const LogFunction record = [&log](const std::string& line) { log.push_back(line); };

  constexpr uint32_t kGround = 0x608060;
  winutil::DibCanvas canvas(200, 150);
  canvas.Clear(kGround);
  {
    Gdiplus::Graphics graphics(canvas.dc);
    EXPECT_TRUE(DrawFigure(set, graphics, {10, 20}, 1, 0, true, 0, record));
    EXPECT_FALSE(DrawFigure(set, graphics, {100, 20}, 1, 5, false, 1, record));  // no seat 5
    EXPECT_FALSE(DrawFigure(set, graphics, {100, 20}, 9, 0, false, 0, record));  // no style 9
    EXPECT_FALSE(DrawFigure(cache.ByNumber(777), graphics, {100, 20}, 1, 0, false, 1, record));  // not loaded
  }
  EXPECT_EQ(log, (std::vector<std::string>{"cloth id=12 get image failed sex=1", "cloth id=12 get image failed sex=0"}));

  // Opaque pixels land unscaled at their place; transparent ones leave the ground.
  Gdiplus::Bitmap* figure = BitmapOf(set.SeatPicture(1, 0, true));
  ASSERT_NE(figure, nullptr);
  int opaque = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 48; ++x) {
      Gdiplus::Color c;
      figure->GetPixel(x, y, &c);
      if (c.GetA() == 255) {
        ++opaque;
        EXPECT_EQ(canvas.At(10 + x, 20 + y), c.GetValue() & 0xFFFFFFu) << x << "," << y;
      } else if (c.GetA() == 0) {
        EXPECT_EQ(canvas.At(10 + x, 20 + y), kGround) << x << "," << y;
      }
    }
  }
  EXPECT_GT(opaque, 500);
  EXPECT_EQ(canvas.At(9, 50), kGround);
  EXPECT_EQ(canvas.At(58, 50), kGround);
  for (int y = 0; y < 150; ++y) EXPECT_EQ(canvas.At(120, y), kGround);  // nothing drawn for the failures
}

// Counts the pixels of `canvas` in [x0,x1) x [y0,y1) that are not white.
int Inked(const winutil::DibCanvas& canvas, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += canvas.At(x, y) != 0xFFFFFF;
  return n;
}

TEST(ClothingWin, UserCard) {
  ProfileSettings settings;
  GdiPlusPictureLoader pictures;
  ClothingSetCache cache(DistDir(), settings, pictures);
  ASSERT_TRUE(cache.LoadDefaults());
  const ClothingSet& set = cache.ByNumber(CardSetNumber(12, 0));
  Gdiplus::Bitmap* head = BitmapOf(set.Head());
  ASSERT_NE(head, nullptr);

  constexpr int kW = 300, kH = 100, kLeft = 10, kTop = 5;
  const RECT rect = {kLeft, kTop, kLeft + 260, kTop + 90};
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  winutil::DibCanvas card(kW, kH), reference(kW, kH);
  card.Clear(0x2040A0);
  reference.Clear(0xFFFFFF);
  SelectObject(card.dc, font);
  SelectObject(reference.dc, font);

  UserCardData data;
  data.known = true;
  data.account = "tester01";
  data.nickname = "\xd0\xa1\xc3\xf7";  // GBK for 小明
  data.head = set.Head();
  DrawUserCard(card.dc, rect, data);

  // White inside the rect, untouched outside.
  EXPECT_EQ(card.At(kLeft, kTop), 0xFFFFFFu);
  EXPECT_EQ(card.At(kLeft + 259, kTop + 89), 0xFFFFFFu);
  EXPECT_EQ(card.At(kLeft - 1, kTop), 0x2040A0u);
  EXPECT_EQ(card.At(kLeft + 260, kTop + 10), 0x2040A0u);
  // The grey frame through (1,1) and (75,75).
  for (int t = 1; t <= 75; ++t) {
    EXPECT_EQ(card.At(kLeft + t, kTop + 1), 0xC0C0C0u) << t;
    EXPECT_EQ(card.At(kLeft + t, kTop + 75), 0xC0C0C0u) << t;
    EXPECT_EQ(card.At(kLeft + 1, kTop + t), 0xC0C0C0u) << t;
    EXPECT_EQ(card.At(kLeft + 75, kTop + t), 0xC0C0C0u) << t;
  }
  EXPECT_EQ(card.At(kLeft + 76, kTop + 76), 0xFFFFFFu);
  // The head 74 x 74 at (1,1): its own pixels inside the frame.
  for (const POINT p : {POINT{2, 2}, POINT{37, 37}, POINT{73, 73}, POINT{10, 60}}) {
    Gdiplus::Color c;
    head->GetPixel(p.x, p.y, &c);
    EXPECT_EQ(card.At(kLeft + 1 + p.x, kTop + 1 + p.y), c.GetValue() & 0xFFFFFFu) << p.x << "," << p.y;
  }
  EXPECT_GT(Inked(card, kLeft + 2, kTop + 2, kLeft + 75, kTop + 75), 74 * 74 / 2);

  // The texts, as the same font writes them at x = 82 from y = 7, each next one its
  // height plus 12 lower.
  const std::wstring lines[3] = {L"帐号:tester01", L"昵称:小明", L"麦沃币:0"};
  int y = kTop + 7;
  SetBkMode(reference.dc, TRANSPARENT);
  for (const std::wstring& line : lines) {
    SIZE extent;
    GetTextExtentPoint32W(reference.dc, line.c_str(), static_cast<int>(line.size()), &extent);
    TextOutW(reference.dc, kLeft + 82, y, line.c_str(), static_cast<int>(line.size()));
    EXPECT_GT(Inked(reference, kLeft + 82, y, kLeft + 260, y + extent.cy), 10);
    y += extent.cy + 12;
  }
  int differing = 0;
  for (int py = kTop; py < kTop + 90; ++py)
    for (int px = kLeft + 76; px < kLeft + 260; ++px) differing += card.At(px, py) != reference.At(px, py);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(Inked(card, kLeft + 82, kTop + 7, kLeft + 260, kTop + 90), 60);
}

TEST(ClothingWin, UserCardBeforeLogin) {
  winutil::DibCanvas picture(74, 74);
  picture.Clear(0xCC2020);  // stands for bitmap resource 370
  HBITMAP resource = CreateCompatibleBitmap(picture.dc, 74, 74);
  {
    HDC dc = CreateCompatibleDC(picture.dc);
    HGDIOBJ old = SelectObject(dc, resource);
    BitBlt(dc, 0, 0, 74, 74, picture.dc, 0, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  winutil::DibCanvas card(260, 90);
  card.Clear(0x000000);
  UserCardData data;
  data.account = "tester01";  // not shown before login
  data.beforeLogin = resource;
  DrawUserCard(card.dc, RECT{0, 0, 260, 90}, data);
  EXPECT_EQ(card.At(2, 2), 0xCC2020u);
  EXPECT_EQ(card.At(74, 74), 0xCC2020u);
  EXPECT_EQ(card.At(1, 1), 0xC0C0C0u);
  EXPECT_EQ(card.At(75, 75), 0xC0C0C0u);
  EXPECT_EQ(card.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(Inked(card, 76, 0, 260, 90), 0);  // no texts
  DeleteObject(resource);
}

}  // namespace
}  // namespace room::win

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  winutil::StartGdiPlusForTests();
  return RUN_ALL_TESTS();
}
