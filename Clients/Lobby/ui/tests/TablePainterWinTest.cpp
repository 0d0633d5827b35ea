// The tables as the room draws them, into DIB sections checked where it matters: the
// figure at its anchor, the ready mark, the lock, the own table's frame, the names'
// colours, identical tables drawn from one cached picture, the ring's circles and the
// cache's limit. table.dll and the clothing sets of dist/, under wine64.
#include <gtest/gtest.h>
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ClothingSetCache.h"
#include "ClothingWin.h"
#include "DibCanvas.h"
#include "GdiPlusTestSession.h"
#include "TableGrid.h"
#include "TablePainter.h"
#include "TableStyles.h"
#include "TestPictures.h"

#include "BuildPaths.h"  // QORVIX_DIST_DIR

namespace ui {
namespace {

const auto* const kGdiPlus = winutil::StartGdiPlusForTests();

std::string DistDir() {
  std::string p = std::string("Z:") + QORVIX_DIST_DIR + "\\";
  std::replace(p.begin(), p.end(), '/', '\\');
  return p;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A 斗地主 room (three seats at table.dll's tables) of two tables, with the own user.
class PaintedRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    // Not smoothed, so that the names' colours show exactly.
    font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, L"Tahoma");
    room::TableStyleRequest request;
    request.gameId = 1;
    request.number = 1;
    request.inter = "ddz";
    request.sitnumber = 3;
    ASSERT_TRUE(styles.LoadStyle(request));
    ASSERT_TRUE(sets.LoadDefaults());
    state.Reset(4, 1, 1, 3);
    painter.SetRoomGame(1, [](uint16_t) { return std::string("象棋"); });
    painter.SetArt(&ready, &lock, font);
    style = painter.StyleOf(*state.Table(1));
    ASSERT_NE(style, nullptr);
    area = painter.AreaOf(*state.Table(1));
    layout = flow::LayOutGrid(4, flow::CellSize({area}), {2 * flow::CellSize({area}).width, 1000}, 16, 16);
  }
  flow::RoomUser* Add(const std::string& name, bool own, uint16_t st, uint16_t table, uint16_t seat, int relation = 0) {
    net::UserInfo info;
    info.account.Set(name);
    info.nickname.Set(name);
    info.state = st;
    info.tableNumber = table;
    info.seat = seat;
    info.sex = 1;
    flow::RoomUser* u = state.Put(info, own, 1);
    u->relation = own ? flow::kRelationSelf : relation;
    if (table) state.Seat(*u, table, seat);
    return u;
  }
  flow::TablePlace Place(uint16_t number) { return flow::PlaceTable(layout, number - 1, area, style->origin); }
  // Paints table `number` into a fresh canvas of the grid's size.
  void Paint(winutil::DibCanvas& canvas, uint16_t number) {
    canvas.Clear(0);
    painter.Paint(canvas.dc, Place(number), {0, 0}, *state.Table(number));
  }
  bool AnyPixel(const winutil::DibCanvas& canvas, RECT r, uint32_t rgb) {
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, canvas.height); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, canvas.width); ++x)
        if (canvas.At(x, y) == rgb) return true;
    return false;
  }

  void TearDown() override { DeleteObject(font); }

  HFONT font = nullptr;
  room::win::TableStyles styles{DistDir(), nullptr};
  room::win::ProfileSettings settings;
  room::win::GdiPlusPictureLoader loader;
  room::ClothingSetCache sets{DistDir(), settings, loader};
  flow::RoomState state;
  TablePainter painter{state, styles, sets, nullptr};
  SquarePicture ready{RGB(10, 200, 30)};
  SquarePicture lock{RGB(200, 120, 10)};
  const room::TableStyle* style = nullptr;
  room::Size area;
  flow::GridLayout layout;
};

TEST_F(PaintedRoom, FiguresMarksNamesAndTheOwnFrame) {
  const int w = layout.cellWidth * layout.columns, h = layout.cell.height * layout.rows;
  winutil::DibCanvas empty(w, h), full(w, h);
  Paint(empty, 1);
  Add("me", true, flow::kStateReady, 1, 0);
  Add("pal", false, flow::kStateSeated, 1, 1, flow::kRelationFriend);
  state.Table(1)->locked = true;
  Paint(full, 1);
  const flow::TablePlace place = Place(1);
  const int x = place.picture.x, y = place.picture.y;

  // The own figure: something of it inside its picture's box at the anchor.
  const room::ClothingSet& set = sets.ForPlayer(0, 1);
  const room::Point anchor = set.Anchor(3, 0);
  const room::Size figure = set.FigureHalfSize(style->styleId, style->picturePositions[0]);
  ASSERT_GT(figure.width, 0);
  bool changed = false;
  for (int dy = 0; dy < 2 * figure.height && !changed; ++dy)
    for (int dx = 0; dx < 2 * figure.width && !changed; ++dx)
      changed = empty.At(x + anchor.x + dx, y + anchor.y + dy) != full.At(x + anchor.x + dx, y + anchor.y + dy);
  EXPECT_TRUE(changed);

  // The ready mark in seat 0's rectangle: its colour inside, its magenta edge not drawn.
  const room::Rect& r = style->readyRects[0];
  EXPECT_EQ(full.At(x + r.left + 8, y + r.top + 8), 0x0AC81Eu);
  EXPECT_NE(full.At(x + r.left, y + r.top), 0xFF00FFu);
  // Seat 1 is seated, not ready: no mark.
  EXPECT_NE(full.At(x + style->readyRects[1].left + 8, y + style->readyRects[1].top + 8), 0x0AC81Eu);

  // Names: the own one green, the friend's blue, in their rectangles.
  room::Rect own, friendRect;
  if (!set.NameRect(3, 0, &own)) own = style->nameRects[0];
  if (!set.NameRect(3, 1, &friendRect)) friendRect = style->nameRects[1];
  EXPECT_TRUE(AnyPixel(full, {x + own.left, y + own.top, x + own.right + 1, y + own.bottom + 1}, 0x00FF00));
  EXPECT_TRUE(AnyPixel(full, {x + friendRect.left, y + friendRect.top, x + friendRect.right + 1,
                              y + friendRect.bottom + 1},
                       0x0000FF));

  // The lock just above the label, and the yellow frame inside the own table's cell.
  EXPECT_EQ(full.At((place.label.left + place.label.right) / 2, place.label.top - 8), 0xC8780Au);
  EXPECT_EQ(full.At(place.cell.left, place.cell.top + 10), Rgb(kOwnFrame));
  EXPECT_EQ(empty.At(place.cell.left, place.cell.top + 10), Rgb(kTableBackground));
  // The label of the own table is green.
  EXPECT_TRUE(AnyPixel(full, {place.label.left, place.label.top, place.label.right, place.label.bottom},
                       Rgb(kOwnLabel)));
}

TEST_F(PaintedRoom, IdenticalTablesShareOnePicture) {
  Add("a", false, flow::kStatePlaying, 2, 0);
  Add("b", false, flow::kStateSeated, 2, 2);
  Add("c", false, flow::kStatePlaying, 3, 0);
  Add("d", false, flow::kStateReady, 3, 2);  // ready looks like seated until the mark
  const int w = layout.cellWidth * layout.columns, h = layout.cell.height * layout.rows;
  winutil::DibCanvas two(w, h), three(w, h);
  Paint(two, 2);
  const size_t drawn = painter.PicturesDrawn();
  Paint(three, 3);
  EXPECT_EQ(painter.PicturesDrawn(), drawn);
  EXPECT_EQ(painter.CachedPictures(), 1u);
  // Same pixels in the table picture's area, apart from the ready mark.
  const flow::TablePlace p2 = Place(2), p3 = Place(3);
  const room::Rect& mark = style->readyRects[2];
  int differing = 0;
  for (int dy = 0; dy < area.height; ++dy) {
    for (int dx = 0; dx < area.width; ++dx) {
      const int px = dx - style->origin.x, py = dy - style->origin.y;
      if (px >= mark.left && px < mark.right && py >= mark.top && py < mark.bottom) continue;
      differing += two.At(p2.area.x + dx, p2.area.y + dy) != three.At(p3.area.x + dx, p3.area.y + dy);
    }
  }
  // The names differ ("b" and "d"); nothing else does.
  EXPECT_LT(differing, 200);
  // A player of another sex makes another picture.
  state.FindAccount("c")->info.sex = 0;
  Paint(three, 3);
  EXPECT_EQ(painter.CachedPictures(), 2u);
}

TEST_F(PaintedRoom, TheRingsCirclesAroundTheSeat) {
  const int w = layout.cellWidth * layout.columns, h = layout.cell.height * layout.rows;
  winutil::DibCanvas canvas(w, h);
  Paint(canvas, 1);
  const flow::TablePlace place = Place(1);
  painter.PaintRing(canvas.dc, place, {0, 0}, *state.Table(1), 1, 12);
  const room::Point c{place.picture.x + style->extraPoints[1].x, place.picture.y + style->extraPoints[1].y};
  EXPECT_EQ(canvas.At(c.x - 12, c.y), 0xFF0000u);
  EXPECT_EQ(canvas.At(c.x - 11, c.y), 0xFF0000u);  // the second circle, one pixel smaller
  EXPECT_NE(canvas.At(c.x, c.y), 0xFF0000u);
}

TEST_F(PaintedRoom, TheCacheNeverHoldsMoreThanItsLimit) {
  flow::RoomUser* u = Add("x", false, flow::kStateSeated, 1, 0);
  const int w = layout.cellWidth * layout.columns, h = layout.cell.height * layout.rows;
  winutil::DibCanvas canvas(w, h);
  // Every clothing number of its own is another picture (the sets are missing: defaults).
  for (uint16_t n = 10; n < 10 + TablePainter::kCacheLimit + 40; ++n) {
    u->info.clothingNumber = n;
    Paint(canvas, 1);
    ASSERT_LE(painter.CachedPictures(), TablePainter::kCacheLimit);
    ASSERT_LE(painter.CachedBytes(), TablePainter::kCacheBytes);
  }
  EXPECT_GT(painter.CachedPictures(), 0u);
}

}  // namespace
}  // namespace ui
