// The table view's rules without a window: the grid and its scroll bars, hit tests, the
// cached pictures' keys and the seats that clicks, "find a free seat" and joining choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableGrid.h"

namespace {

using flow::RoomState;
using flow::Size;

constexpr int kBar = 16;

TEST(TableGrid, LayoutFollowsTheWindowAndItsScrollBars) {
  const Size cell{100, 128};
  const struct {
    int tables;
    Size window;
    int columns, rows;
    bool horizontal, vertical;
    int widen, horizontalRange, verticalRange;
  } rows[] = {
      // Seven tables three cells wide: three rows, the last holding one; the rows are
      // taller than the window, so the vertical bar takes 16 pixels and a column.
      {7, {316, 1000}, 3, 3, false, false, 5, 0, 0},
      {7, {316, 300}, 3, 3, false, true, 0, 0, 84},
      // Narrower than one cell: one column and a horizontal bar.
      {3, {60, 1000}, 1, 3, true, false, 0, 40, 0},
      // A column lost to the vertical bar widens nothing.
      {12, {300, 200}, 2, 6, false, true, 42, 0, 568},
      {0, {300, 200}, 3, 0, false, false, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const flow::GridLayout g = flow::LayOutGrid(r.tables, cell, r.window, kBar, kBar);
    SCOPED_TRACE(std::to_string(r.tables) + " tables in " + std::to_string(r.window.width) + "x" +
                 std::to_string(r.window.height));
    EXPECT_EQ(g.columns, r.columns);
    EXPECT_EQ(g.rows, r.rows);
    EXPECT_EQ(g.horizontalBar, r.horizontal);
    EXPECT_EQ(g.verticalBar, r.vertical);
    EXPECT_EQ(g.widen, r.widen);
    EXPECT_EQ(g.cellWidth, cell.width + r.widen);
    EXPECT_EQ(g.horizontalRange, r.horizontalRange);
    EXPECT_EQ(g.verticalRange, r.verticalRange);
  }
}

TEST(TableGrid, CellsAreClampedWhateverTheLibrariesSay) {
  EXPECT_EQ(flow::CellSize({{200, 150}, {180, 170}}), (Size{200, 170 + 28}));
  EXPECT_EQ(flow::CellSize({{100000, -5}}), (Size{2048, 1 + 28}));
  EXPECT_EQ(flow::CellSize({{10, 5000}}), (Size{10, 2048}));
  EXPECT_EQ(flow::CellSize({}), (Size{1, 29}));
}

TEST(TableGrid, TablesAreCentredAboveTheirLabel) {
  const flow::GridLayout g = flow::LayOutGrid(5, {100, 128}, {316, 1000}, kBar, kBar);
  const flow::TablePlace p = flow::PlaceTable(g, 4, {80, 60}, {10, 20});
  EXPECT_EQ(p.cell, (flow::Rect{105, 128, 210, 256}));
  // Widened by 5: 2 of them on the left; the area 80 wide in the union's 100.
  EXPECT_EQ(p.area.x, 105 + 2 + 10);
  EXPECT_EQ(p.area.y, 128 + (100 - 60) / 2);
  EXPECT_EQ(p.picture.x, p.area.x + 10);
  EXPECT_EQ(p.picture.y, p.area.y + 20);
  EXPECT_EQ(p.label, (flow::Rect{105, 228, 210, 252}));
}

// A room of `tables` four-seat tables with the own user in the room.
class TableRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    state.Reset(3, 1, 7, 4);
    Add("me", true, flow::kStateInRoom, 0, 0);
    style.librarySeats = 4;
    style.gameSeats = 4;
    style.drawOrder = {3, 0, 2, 1};
    style.area = flow::Rect{0, 0, 80, 60};
    style.origin = flow::Point{10, 20};
    for (int s = 0; s < 4; ++s) style.seatRects.push_back(flow::Rect{s * 10, 0, s * 10 + 10, 10});
  }
  flow::RoomUser* Add(const std::string& account, bool own, uint16_t state_, uint16_t table, uint16_t seat,
                      int sex = 1) {
    net::UserInfo info;
    info.account.Set(account);
    info.state = state_;
    info.tableNumber = table;
    info.seat = seat;
    info.sex = static_cast<uint8_t>(sex);
    flow::RoomUser* u = state.Put(info, own, 1);
    if (table && state_ != flow::kStateWatching) state.Seat(*u, table, seat);
    return u;
  }
  flow::RoomUser& Own() { return *state.Find(RoomState::kOwnLocalId); }
  RoomState state;
  room::TableStyle style;
};

TEST_F(TableRoom, HitTestsFindSeatsInsideTheirCellsOnly) {
  const flow::GridLayout g = flow::LayOutGrid(3, {100, 128}, {316, 1000}, kBar, kBar);
  auto hit = [&](int x, int y, int scrollY = 0) {
    return flow::HitTest(g, state, {x, y}, {0, scrollY}, [&](const flow::TableRecord&) { return &style; },
                         [](const flow::TableRecord&) { return Size{80, 60}; });
  };
  // Table 1's picture at (2 + 10 + 10, 20 + 20) = (22, 40); seat 2 spans x 42..51.
  auto h = hit(42, 40);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->table, 1);
  EXPECT_EQ(h->seat, 2);
  EXPECT_EQ(hit(51, 49)->seat, 2);
  EXPECT_EQ(hit(52, 49)->seat, 3);
  EXPECT_EQ(hit(62, 49)->seat, -1);  // past the last seat: the cell, no seat
  EXPECT_EQ(hit(22, 50)->seat, -1);  // below the seats
  EXPECT_EQ(hit(105 + 42 + 5, 40)->table, 2);
  EXPECT_FALSE(hit(20, 128 + 40));  // row 2 holds no table
  EXPECT_FALSE(hit(-1, 40));
  // Scrolled down by a row, the point over table 1's seat 0 lies in row 2: nothing.
  EXPECT_FALSE(hit(22, 40, 128));
  // A table whose list is shorter than the game's seat count answers for its seats only.
  style.seatRects.resize(2);
  EXPECT_EQ(hit(42, 40)->seat, -1);
  EXPECT_EQ(hit(32, 40)->seat, 1);
}

TEST_F(TableRoom, SignaturesTellTablesApartByWhatTheyShow) {
  flow::TableRecord& one = *state.Table(1);
  flow::TableRecord& two = *state.Table(2);
  EXPECT_EQ(flow::TableSignature(one, state, style, 4), "4_xxxx");
  Add("a", false, flow::kStateSeated, 1, 0, 0);
  Add("b", false, flow::kStatePlaying, 1, 3, 7);  // any sex but 0 is 1
  Add("c", false, flow::kStateReady, 2, 0, 0);
  Add("d", false, flow::kStatePlaying, 2, 3, 1);
  EXPECT_EQ(flow::TableSignature(one, state, style, 4), "4_1p0sxx");
  // Ready or waiting look alike: the ready mark is drawn over the copy.
  EXPECT_EQ(flow::TableSignature(two, state, style, 4), flow::TableSignature(one, state, style, 4));
  state.FindAccount("d")->info.clothingNumber = 12;
  EXPECT_EQ(flow::TableSignature(two, state, style, 4), "4_1pc120sxx");
  // Draw-order entries past the seats the view uses are left out.
  EXPECT_EQ(flow::TableSignature(one, state, style, 2), "2_0sx");
}

TEST_F(TableRoom, FreeSeatsAreFoundAfterTheLastOneAndWrap) {
  const std::vector<int> seats = {4, 4, 4};
  for (int s = 0; s < 4; ++s) Add("t2s" + std::to_string(s), false, flow::kStateSeated, 2, static_cast<uint16_t>(s));
  Add("x", false, flow::kStateSeated, 1, 0);
  auto find = [&](uint16_t table, int seat) {
    auto c = flow::FindFreeSeat(state, table, seat, seats);
    return c ? std::to_string(c->table) + "/" + std::to_string(c->seat) : std::string("none");
  };
  EXPECT_EQ(find(0, -1), "1/1");
  EXPECT_EQ(find(1, 1), "1/2");
  EXPECT_EQ(find(1, 3), "3/0");  // table 2 is full
  EXPECT_EQ(find(3, 3), "1/1");  // wraps to table 1
  for (int s = 0; s < 4; ++s) Add("t3s" + std::to_string(s), false, flow::kStateSeated, 3, static_cast<uint16_t>(s));
  EXPECT_EQ(find(1, 3), "1/1");  // the starting table's earlier seats come last
  for (int s = 1; s < 4; ++s) Add("t1s" + std::to_string(s), false, flow::kStateSeated, 1, static_cast<uint16_t>(s));
  EXPECT_EQ(find(2, 0), "none");
  EXPECT_EQ(find(0, -1), "none");
}

TEST_F(TableRoom, JoiningTakesEverySecondSeatFirst) {
  flow::TableRecord& table = *state.Table(1);
  Add("p", false, flow::kStateSeated, 1, 1);
  EXPECT_EQ(flow::JoinSeat(table, 1, 4), 3);  // seat 3 before seat 2
  Add("q", false, flow::kStateSeated, 1, 3);
  EXPECT_EQ(flow::JoinSeat(table, 1, 4), 2);
  EXPECT_EQ(flow::JoinSeat(table, 1, 0), std::nullopt);  // no seat count: nothing, no division
  EXPECT_EQ(flow::JoinSeat(table, 4, 4), std::nullopt);
  EXPECT_EQ(flow::JoinSeat(table, 1, 9), 2);  // never past the table's own seats

  const uint32_t p = state.FindAccount("p")->localId;
  auto join = flow::JoinPlayerSeat(state, p, 4);
  ASSERT_TRUE(join);
  EXPECT_EQ(join->table, 1);
  EXPECT_EQ(join->seat, 2);
  EXPECT_FALSE(join->password);
  table.locked = true;
  EXPECT_TRUE(flow::JoinPlayerSeat(state, p, 4)->password);
  Own().info.memberFlags = 0x10;  // may pass locks
  EXPECT_FALSE(flow::JoinPlayerSeat(state, p, 4)->password);
  Own().info.state = flow::kStateWatching;
  EXPECT_FALSE(flow::JoinPlayerSeat(state, p, 4));
}

TEST_F(TableRoom, WatchingAPlayerNeedsAGameAndAlwaysTheLock) {
  const uint32_t w = Add("w", false, flow::kStateSeated, 2, 1)->localId;
  EXPECT_FALSE(flow::WatchPlayerSeat(state, w));
  state.Find(w)->info.state = flow::kStatePlaying;
  state.Table(2)->locked = true;
  Own().info.memberFlags = 0x11;
  auto watch = flow::WatchPlayerSeat(state, w);
  ASSERT_TRUE(watch);
  EXPECT_EQ(watch->table, 2);
  EXPECT_EQ(watch->seat, 1);
  EXPECT_TRUE(watch->password);
  // A watcher holds no seat: his table and seat come from his record.
  const uint32_t v = Add("v", false, flow::kStateWatching, 3, 2)->localId;
  EXPECT_EQ(flow::WatchPlayerSeat(state, v)->table, 3);
}

TEST_F(TableRoom, ClicksDecideByTheSeatAndTheOwnState) {
  const uint32_t waiting = Add("w", false, flow::kStateSeated, 1, 0)->localId;
  const uint32_t playing = Add("p", false, flow::kStatePlaying, 2, 0)->localId;
  state.Table(2)->locked = true;
  flow::ClickContext context;
  context.state = &state;
  context.roomGameId = 7;
  using A = flow::ClickAction;
  const struct {
    uint16_t ownState;
    uint16_t table;
    int seat;
    A::Kind kind;
    uint32_t select;
    bool password, first;
    const char* text;
  } rows[] = {
      {flow::kStateInRoom, 1, 1, A::kSit, 0, false, false, ""},
      {flow::kStateInRoom, 3, 1, A::kSit, 0, false, true, ""},  // an empty table: the first sitter's password
      {flow::kStateInRoom, 2, 1, A::kSit, 0, true, false, ""},  // locked
      {flow::kStateInRoom, 1, 0, A::kNothing, waiting, false, false, ""},
      {flow::kStateInRoom, 2, 0, A::kWatch, playing, true, false, ""},
      {flow::kStateWatching, 1, 1, A::kMessage, 0, false, false, flow::kWatchingText},
      {flow::kStatePlaying, 1, 1, A::kNothing, 0, false, false, ""},
      {flow::kStatePlaying, 1, 0, A::kNothing, 0, false, false, ""},
  };
  for (const auto& r : rows) {
    Own().info.state = r.ownState;
    const A a = flow::DecideSeatClick(context, r.table, r.seat);
    SCOPED_TRACE("own state " + std::to_string(r.ownState) + ", table " + std::to_string(r.table) + " seat " +
                 std::to_string(r.seat));
    EXPECT_EQ(a.kind, r.kind);
    EXPECT_EQ(a.selectPlayer, r.select);
    EXPECT_EQ(a.password, r.password);
    EXPECT_EQ(a.firstSitPassword, r.first);
    EXPECT_EQ(a.text, r.text);
  }
  // The own seat: waiting or ready stands up, playing does nothing.
  flow::RoomUser& own = Own();
  own.info.state = flow::kStateReady;
  state.Seat(own, 3, 2);
  EXPECT_EQ(flow::DecideSeatClick(context, 3, 2).kind, A::kStand);
  own.info.state = flow::kStatePlaying;
  EXPECT_EQ(flow::DecideSeatClick(context, 3, 2).kind, A::kNothing);
  // A table of another game: installed at the table's version, or a message.
  own.info.state = flow::kStateInRoom;
  state.Unseat(own);
  state.Table(3)->gameId = 9;
  state.Table(3)->requiredVersion = 5;
  context.otherGameInstalled = false;
  EXPECT_EQ(flow::DecideSeatClick(context, 3, 0).text, flow::kNotInstalledText);
  context.otherGameInstalled = true;
  context.otherGameVersion = 4;
  EXPECT_EQ(flow::DecideSeatClick(context, 3, 0).text, flow::kOutdatedText);
  context.otherGameVersion = 5;
  EXPECT_EQ(flow::DecideSeatClick(context, 3, 0).kind, A::kSit);
  // A plug-in game sits at once, whatever the seat.
  context.appPlus = 1;
  EXPECT_EQ(flow::DecideSeatClick(context, 1, 0).kind, A::kSit);
  EXPECT_EQ(flow::DecideSeatClick(context, 1, 9).kind, A::kNothing);  // no such seat
}

}  // namespace
