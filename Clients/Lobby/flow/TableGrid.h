// What the room's table view computes without a window: the grid of table cells with
// its scroll bars, where a table lies in its cell, which seat a point hits, the key of a
// table's cached picture, and the seat a click, "find a free seat", joining or watching
// a player chooses. The Win32 view (ui/TableView) draws and sends what these decide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RoomState.h"
#include "TableStyle.h"

namespace flow {

using room::Point;
using room::Rect;
using room::Size;

// Pixels below a table for its number and above the next row.
constexpr int kLabelStrip = 24;
constexpr int kCellMargin = 4;
// No cell grows past this either way: sizes come from libraries and plug-ins.
constexpr int kMaxCellSide = 2048;
// Scrolling steps.
constexpr int kScrollLine = 10;
constexpr int kScrollPage = 40;

// The cell of a room: the union of its styles' table areas, with the label strip and the
// margin below, each side clamped to 1..kMaxCellSide.
Size CellSize(const std::vector<Size>& tableAreas);

struct GridLayout {
  int columns = 1;
  int rows = 0;
  Size client;        // the view's client size with the scroll bars shown
  Size cell;          // the union cell, before widening
  int cellWidth = 0;  // after widening
  int widen = 0;      // extra width of every cell; tables are centred in it
  bool horizontalBar = false;
  bool verticalBar = false;
  int horizontalRange = 0;  // the largest scroll position, 0 without a bar
  int verticalRange = 0;
};

// Lays out `tables` cells in a window whose client area is `window` without scroll bars;
// a vertical bar takes `barWidth` pixels and a horizontal one `barHeight`. Repeats until
// the column count holds, since a bar shown or hidden changes the client size.
GridLayout LayOutGrid(int tables, Size cell, Size window, int barWidth, int barHeight);

// Where table `index` (0-based) lies, in grid coordinates (scroll positions not applied).
struct TablePlace {
  Rect cell;        // the widened cell
  Point area;       // top-left of the table area, centred above the label strip
  Point picture;    // top-left of the table picture: area + the style's origin
  Rect label;       // the strip for the number
};
TablePlace PlaceTable(const GridLayout& layout, int index, Size area, Point origin);

// The seats of a table the view draws and answers for: below the game's seat count, the
// table record's seats and every list of the style the seat needs.
int UsableSeats(const TableRecord& table, const room::TableStyle* style, int gameSeats);

struct SeatHit {
  uint16_t table = 0;  // table number (1-based)
  int seat = -1;       // -1: inside the cell but on no seat
};
// The table and seat under a point of the view's client area. `styleOf` gives the style
// of a table (null when it has none), `areaOf` its area size.
template <typename StyleOf, typename AreaOf>
std::optional<SeatHit> HitTest(const GridLayout& layout, const RoomState& state, Point client, Point scroll,
                               StyleOf styleOf, AreaOf areaOf);

// The key of a table's picture without its variable parts: "%d_" with the game's seat
// count, then per seat in draw order "%dp" (playing) or "%ds" (seated) with the sex as 0
// or 1, or "x" for an empty seat.
std::string TableSignature(const TableRecord& table, const RoomState& state, const room::TableStyle& style,
                           int gameSeats);

// ---------------------------------------------------------------- seat choices

// Who the own user is for seating: his record and whether he may pass a lock.
bool PassesLocks(const RoomUser& own);

// The first empty seat after (afterTable, afterSeat), walking each table's seats and then
// the next table, wrapping past the last, each table visited at most once. (0, -1) starts
// at table 1, seat 0.
struct SeatChoice {
  uint16_t table = 0;
  int seat = 0;
};
std::optional<SeatChoice> FindFreeSeat(const RoomState& state, uint16_t afterTable, int afterSeat,
                                       const std::vector<int>& usableSeats);

// The seat taken to join a player at `playerSeat` of a table of `seatCount` seats: first
// s, s+2, s+4, ... (half the seat count of tries), then s, s+1, ...; nothing for a seat
// count of 0, a seat not below it, or a full table.
std::optional<int> JoinSeat(const TableRecord& table, int playerSeat, int seatCount);

// What a left click on a seat asks for.
struct ClickAction {
  enum Kind {
    kNothing,
    kSit,         // sit down at the seat
    kStand,       // stand up
    kWatch,       // watch the occupant's game
    kMessage,     // show `text` (caption "提示")
  } kind = kNothing;
  std::string text;
  uint32_t selectPlayer = 0;  // the occupant to select in the player list first
  bool password = false;      // a password is needed (asked or remembered)
  bool firstSitPassword = false;  // the table is empty: send the first sitter's password
};

struct ClickContext {
  const RoomState* state = nullptr;
  int appPlus = 0;              // the room's game has its own table plug-in
  uint16_t roomGameId = 0;
  // The table's game when it is another one: installed (and at which version).
  bool otherGameInstalled = true;
  uint32_t otherGameVersion = 0;
};

extern const char kNotInstalledText[];
extern const char kOutdatedText[];
extern const char kWatchingText[];

ClickAction DecideSeatClick(const ClickContext& context, uint16_t tableNumber, int seat);

// Joining or watching a player from the player menu or an invitation: the table and
// seat to send, and whether the table asks for its password.
struct PlayerSeat {
  uint16_t table = 0;
  int seat = 0;
  bool password = false;
};
// Only while the own user is neither playing nor watching and the player sits at a table
// with a free seat; `seatCount` is the seats the view uses at that table.
std::optional<PlayerSeat> JoinPlayerSeat(const RoomState& state, uint32_t playerId, int seatCount);
// Only while the player plays or watches and the own user does neither; a lock always
// asks.
std::optional<PlayerSeat> WatchPlayerSeat(const RoomState& state, uint32_t playerId);
// The empty-seat part alone (also for "find a free seat").
ClickAction DecideEmptySeat(const RoomState& state, const TableRecord& table);

// ---------------------------------------------------------------- template body

template <typename StyleOf, typename AreaOf>
std::optional<SeatHit> HitTest(const GridLayout& layout, const RoomState& state, Point client, Point scroll,
                               StyleOf styleOf, AreaOf areaOf) {
  if (client.x < 0 || client.y < 0 || layout.cellWidth <= 0 || layout.cell.height <= 0) return std::nullopt;
  const int x = client.x + scroll.x, y = client.y + scroll.y;
  const int column = x / layout.cellWidth, row = y / layout.cell.height;
  if (column >= layout.columns) return std::nullopt;
  const long long index = static_cast<long long>(row) * layout.columns + column;
  if (index >= state.TableCount()) return std::nullopt;
  SeatHit hit;
  hit.table = static_cast<uint16_t>(index + 1);
  const TableRecord* table = state.Table(hit.table);
  const room::TableStyle* style = table ? styleOf(*table) : nullptr;
  if (!table || !style) return hit;
  const TablePlace place = PlaceTable(layout, static_cast<int>(index), areaOf(*table), style->origin);
  const int seats = UsableSeats(*table, style, style->gameSeats);
  for (int s = 0; s < seats; ++s) {
    const Rect& r = style->seatRects[static_cast<size_t>(s)];
    if (x >= place.picture.x + r.left && x < place.picture.x + r.right && y >= place.picture.y + r.top &&
        y < place.picture.y + r.bottom) {
      hit.seat = s;
      break;
    }
  }
  return hit;
}

}  // namespace flow
