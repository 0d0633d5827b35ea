/*
 * Lays out the room's tables in a scrolling grid and decides what a click on a seat does. CellSize
 * gives one cell big enough for every table picture, LayOutGrid fits the cells and the scroll bars
 * into the window, and PlaceTable places one table inside its cell. The seat functions work over a
 * RoomState: they find free seats, pick a seat beside or behind a player, and turn a click into
 * sitting, watching, standing or a message. A key from TableSignature tells whether two tables
 * draw the same picture.
 */
#include "TableGrid.h"

#include <algorithm>

namespace flow {

const char kNotInstalledText[] = "此游戏没有安装,请先安装!";
const char kOutdatedText[] = "此游戏已经有新版本,请先更新!";
const char kWatchingText[] = "您正在旁观,不能坐到别的座位上去.";

namespace {

// Keeps every side between 1 and kMaxCellSide, so later divisions by a cell side never divide by
// zero.
int ClampSide(int side) { return std::clamp(side, 1, kMaxCellSide); }

bool PlayingOrWatching(const RoomUser& user) {
  return user.info.state == kStatePlaying || user.info.state == kStateWatching;
}

bool TableEmpty(const TableRecord& table) {
  return std::all_of(table.seats.begin(), table.seats.end(), [](uint32_t id) { return id == 0; });
}

const RoomUser* Own(const RoomState& state) { return state.Find(RoomState::kOwnLocalId); }

// A watcher holds no seat in the table records; the server's table and seat say where.
uint16_t TableOf(const RoomUser& user) { return user.seatedTable ? user.seatedTable : user.info.tableNumber; }
int SeatOf(const RoomUser& user) { return user.seatedTable ? user.seatedSeat : user.info.seat; }

}  // namespace

// The widest and tallest table areas set the cell. The height also takes the label strip and
// margin, but the total still stops at kMaxCellSide. With no areas the cell is 1 wide.
Size CellSize(const std::vector<Size>& tableAreas) {
  int width = 1, height = 1;
  for (const Size& a : tableAreas) {
    width = std::max(width, ClampSide(a.width));
    height = std::max(height, ClampSide(a.height));
  }
  return Size{width, std::min(height + kLabelStrip + kCellMargin, kMaxCellSide)};
}

GridLayout LayOutGrid(int tables, Size cell, Size window, int barWidth, int barHeight) {
  GridLayout layout;
  layout.cell = Size{ClampSide(cell.width), ClampSide(cell.height)};
  tables = std::max(tables, 0);
  const int w = layout.cell.width, h = layout.cell.height;
  bool vertical = false, horizontal = false;
  int previous = -1;
  // Each bar shown narrows the other side; four rounds settle every case.
  for (int round = 0; round < 4; ++round) {
    const int width = std::max(window.width - (vertical ? barWidth : 0), 0);
    horizontal = width < w;
    const int height = std::max(window.height - (horizontal ? barHeight : 0), 0);
    // At least one column even when the window is narrower than a cell; the horizontal bar then
    // scrolls that one cell.
    layout.columns = std::max(width / w, 1);
    layout.rows = (tables + layout.columns - 1) / layout.columns;
    const bool needVertical = static_cast<long long>(layout.rows) * h >= height && tables > 0;
    layout.client = Size{width, height};
    if (layout.columns == previous && needVertical == vertical) break;
    previous = layout.columns;
    vertical = needVertical;
  }
  layout.horizontalBar = horizontal;
  layout.verticalBar = vertical;
  const int width = layout.client.width, height = layout.client.height;
  if (width < w) {
    layout.horizontalRange = w - width;
    layout.widen = 0;
  } else {
    // The spare width is shared evenly among the columns; PlaceTable centres each picture in its
    // widened cell by half of it.
    layout.widen = (width - w * layout.columns) / layout.columns;
  }
  layout.cellWidth = w + layout.widen;
  const long long tall = static_cast<long long>(h) * layout.rows;
  // Capped so that the int range stays valid even for a very large row count.
  if (vertical && tall > height) layout.verticalRange = static_cast<int>(std::min<long long>(tall - height, 1 << 30));
  return layout;
}

// Table index is 0-based and runs row by row. The picture is centred horizontally in the unwidened
// cell. Vertically it is centred in the space above the label strip, which sits kCellMargin above
// the cell's bottom.
TablePlace PlaceTable(const GridLayout& layout, int index, Size area, Point origin) {
  TablePlace place;
  const int columns = std::max(layout.columns, 1);
  const int column = index % columns, row = index / columns;
  const int h = layout.cell.height;
  place.cell = Rect{column * layout.cellWidth, row * h, (column + 1) * layout.cellWidth, (row + 1) * h};
  const int left = place.cell.left + layout.widen / 2;
  const int bottom = place.cell.bottom - kCellMargin - kLabelStrip;
  const int width = ClampSide(area.width), height = ClampSide(area.height);
  place.area = Point{left + (layout.cell.width - width) / 2, place.cell.top + (bottom - place.cell.top - height) / 2};
  place.picture = Point{place.area.x + origin.x, place.area.y + origin.y};
  place.label = Rect{place.cell.left, bottom, place.cell.right, bottom + kLabelStrip};
  return place;
}

// The seat count is the smallest of four: the game's seat count (negative counts as 0), the
// record's seats, the library's seats, and the style's seat rectangles. It is 0 without a style.
int UsableSeats(const TableRecord& table, const room::TableStyle* style, int gameSeats) {
  if (!style) return 0;
  size_t seats = std::min<size_t>(static_cast<size_t>(std::max(gameSeats, 0)), table.seats.size());
  seats = std::min<size_t>(seats, style->librarySeats);
  seats = std::min(seats, style->seatRects.size());
  return static_cast<int>(seats);
}

// The key starts with the seat count. Then each usable seat, in draw order, adds 'x' when empty or
// unknown, or else the sex digit, 'p' or 's', and any own clothing set. Example: "4_1p0sx".
std::string TableSignature(const TableRecord& table, const RoomState& state, const room::TableStyle& style,
                           int gameSeats) {
  std::string key = std::to_string(gameSeats) + "_";
  const int seats = UsableSeats(table, &style, gameSeats);
  for (uint16_t seat : style.drawOrder) {
    if (seat >= seats) continue;
    const RoomUser* user = state.Find(table.seats[seat]);
    if (!user) {
      key += 'x';
      continue;
    }
    key += std::to_string(user->info.sex != 0 ? 1 : 0);
    key += user->info.state == kStatePlaying ? 'p' : 's';
    // A set of its own draws other clothes than the defaults of the same sex.
    if (user->info.clothingNumber >= 10) key += "c" + std::to_string(user->info.clothingNumber);
  }
  return key;
}

// Either tested member-flag bit lets the user into a locked table without a password.
bool PassesLocks(const RoomUser& own) { return (own.info.memberFlags & 0x1) != 0 || (own.info.memberFlags & 0x10) != 0; }

// Starts at the seat after afterSeat in afterTable, or at table 1 seat 0 when afterTable is out of
// range, and then tries the other tables in wrap-around order. Example: 3 tables, afterTable 2,
// afterSeat 1. The search goes table 2 from seat 2, then table 3, then table 1, and last table 2
// seats 0 and 1. A table missing from usableSeats counts as having no seats.
std::optional<SeatChoice> FindFreeSeat(const RoomState& state, uint16_t afterTable, int afterSeat,
                                       const std::vector<int>& usableSeats) {
  const int count = state.TableCount();
  if (count == 0) return std::nullopt;
  int start = afterTable >= 1 && afterTable <= count ? afterTable : 1;
  int first = afterTable >= 1 && afterTable <= count ? afterSeat + 1 : 0;
  auto seatsOf = [&](int number) {
    const size_t i = static_cast<size_t>(number - 1);
    return i < usableSeats.size() ? usableSeats[i] : 0;
  };
  auto emptyIn = [&](int number, int from, int to) -> std::optional<SeatChoice> {
    const TableRecord* table = state.Table(static_cast<uint16_t>(number));
    if (!table) return std::nullopt;
    for (int s = std::max(from, 0); s < to; ++s) {
      if (table->seats[static_cast<size_t>(s)] == 0) return SeatChoice{static_cast<uint16_t>(number), s};
    }
    return std::nullopt;
  };
  if (auto found = emptyIn(start, first, seatsOf(start))) return found;
  for (int k = 1; k < count; ++k) {
    const int number = (start - 1 + k) % count + 1;
    if (auto found = emptyIn(number, 0, seatsOf(number))) return found;
  }
  // The seats of the first table before the starting one come last.
  return emptyIn(start, 0, std::min(first, seatsOf(start)));
}

// Example with 4 seats and playerSeat 1. The first pass tries seats 1 and 3, the seats two apart.
// The second pass tries 1, 2, 3 and 0 in turn.
std::optional<int> JoinSeat(const TableRecord& table, int playerSeat, int seatCount) {
  seatCount = std::min<int>(seatCount, static_cast<int>(table.seats.size()));
  if (seatCount <= 0 || playerSeat < 0 || playerSeat >= seatCount) return std::nullopt;
  auto empty = [&](int s) { return table.seats[static_cast<size_t>(s)] == 0; };
  for (int k = 0; k < seatCount / 2; ++k) {
    const int s = (playerSeat + 2 * k) % seatCount;
    if (empty(s)) return s;
  }
  for (int k = 0; k < seatCount; ++k) {
    const int s = (playerSeat + k) % seatCount;
    if (empty(s)) return s;
  }
  return std::nullopt;
}

ClickAction DecideEmptySeat(const RoomState& state, const TableRecord& table) {
  ClickAction action;
  const RoomUser* own = Own(state);
  // No own user, or a game being played: the default action, which does nothing.
  if (!own || own->info.state == kStatePlaying) return action;
  if (own->info.state == kStateWatching) {
    action.kind = ClickAction::kMessage;
    action.text = kWatchingText;
    return action;
  }
  action.kind = ClickAction::kSit;
  action.password = table.locked && !PassesLocks(*own);
  // An unlocked table with nobody at it lets the first sitter set a password.
  action.firstSitPassword = !table.locked && TableEmpty(table);
  return action;
}

ClickAction DecideSeatClick(const ClickContext& context, uint16_t tableNumber, int seat) {
  ClickAction action;
  const RoomState& state = *context.state;
  const RoomUser* own = Own(state);
  const TableRecord* table = state.Table(tableNumber);
  if (!own || !table || seat < 0 || static_cast<size_t>(seat) >= table->seats.size()) return action;
  // A non-zero appPlus sits at once and skips every check below.
  if (context.appPlus != 0) {
    action.kind = ClickAction::kSit;
    return action;
  }
  // A table of another game needs that game installed at exactly the table's required version.
  if (table->gameId != 0 && table->gameId != context.roomGameId) {
    if (!context.otherGameInstalled || context.otherGameVersion != table->requiredVersion) {
      action.kind = ClickAction::kMessage;
      action.text = context.otherGameInstalled ? kOutdatedText : kNotInstalledText;
      return action;
    }
  }
  const uint32_t occupant = table->seats[static_cast<size_t>(seat)];
  if (occupant == 0) return DecideEmptySeat(state, *table);
  // While playing or watching, a click on a taken seat does nothing.
  if (PlayingOrWatching(*own)) return action;
  if (occupant != RoomState::kOwnLocalId) {
    action.selectPlayer = occupant;
    const RoomUser* other = state.Find(occupant);
    if (other && other->info.state == kStatePlaying) {
      action.kind = ClickAction::kWatch;
      action.password = table->locked && !PassesLocks(*own);
    }
    return action;
  }
  if (own->info.state == kStateSeated || own->info.state == kStateReady) action.kind = ClickAction::kStand;
  return action;
}

// A watcher's table and seat come from the server's values, as TableOf and SeatOf choose.
std::optional<PlayerSeat> JoinPlayerSeat(const RoomState& state, uint32_t playerId, int seatCount) {
  const RoomUser* own = Own(state);
  const RoomUser* player = state.Find(playerId);
  if (!own || !player || PlayingOrWatching(*own)) return std::nullopt;
  const TableRecord* table = state.Table(TableOf(*player));
  if (!table) return std::nullopt;
  const std::optional<int> seat = JoinSeat(*table, SeatOf(*player), seatCount);
  if (!seat) return std::nullopt;
  return PlayerSeat{table->number, *seat, table->locked && !PassesLocks(*own)};
}

std::optional<PlayerSeat> WatchPlayerSeat(const RoomState& state, uint32_t playerId) {
  const RoomUser* own = Own(state);
  const RoomUser* player = state.Find(playerId);
  if (!own || !player || PlayingOrWatching(*own) || !PlayingOrWatching(*player)) return std::nullopt;
  const TableRecord* table = state.Table(TableOf(*player));
  if (!table) return std::nullopt;
  // Unlike the sit paths, the password flag here is the table's lock alone, without PassesLocks.
  return PlayerSeat{table->number, SeatOf(*player), table->locked};
}

}  // namespace flow
