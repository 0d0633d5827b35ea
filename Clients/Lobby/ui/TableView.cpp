/*
 * Runs the scrollable child window that shows the room's tables in a grid and turns clicks into
 * seat requests. A TablePainter made in Create draws each visible cell, into a back buffer from
 * the drawing library when one attaches, else onto the window. The grid's cell and layout are
 * recomputed from the tables' areas on rebuild, on resize, or when a table outgrows its cell. Left
 * clicks are hit-tested to a seat, decided by the flow rules, and sent through the host as sit,
 * stand or watch requests, asking for table passwords when needed. A timer shrinks a ring that
 * points out a seat, and an owner-drawn start button follows the own table's label.
 */
#include "TableView.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "LobbyApp.h"
#include "Text.h"
#include "resource.h"

namespace ui {

namespace {

// The ring timer's interval in milliseconds; each tick removes one step of the ring.
constexpr UINT kRingMs = 100;

}  // namespace

TableView::~TableView() {
  // The render is detached from the window before the library deletes it, and the window is
  // destroyed last. deleteGdiRender is a function pointer that may be empty, so it is checked
  // first.
  if (render_) {
    render_->Detach();
    if (app_.Drawing().deleteGdiRender) app_.Drawing().deleteGdiRender(&render_);
  }
  if (Hwnd()) DestroyWindow(Hwnd());
}

bool TableView::Create(HWND parent, room::ClothingSetCache& sets) {
  // The painter logs through the app, and it holds the room state, styles and clothing sets by
  // reference, so they must outlive this view.
  painter_ = std::make_unique<TablePainter>(host_.RoomState(), styles_, sets,
                                            [this](const std::string& line) { app_.LogLine(line); });
  // Both pictures are loaded before SetArt reads them; missing art only leaves the marks out.
  for (const char* name : {"ready.bmp", "lock.bmp"}) app_.LoadArchivePicture(name, true);
  painter_->SetArt(app_.Picture("ready.bmp"), app_.Picture("lock.bmp"), app_.DefaultFont());
  CreateArgs args;
  args.className = kTableViewClass;
  args.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP;
  args.parent = parent;
  args.id = kId;
  if (!CreateFrom(args)) return false;
  // The back buffer of the visible part, never of the whole grid.
  if (app_.Drawing().createGdiRender && app_.Drawing().createGdiRender(&render_) == MAVODRAW_OK && render_) {
    // A render that cannot attach to the window is deleted, and the view then paints straight onto
    // the window.
    if (!render_->Attach(Hwnd())) {
      app_.Drawing().deleteGdiRender(&render_);
      render_ = nullptr;
    }
  }
  // The program's hand cursor, else the system one, shown over seats.
  hand_ = LoadCursorW(ProgramInstance(), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
  if (!hand_) hand_ = LoadCursorW(nullptr, IDC_HAND);
  startPicture_.Reset(static_cast<HBITMAP>(
      LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDB_START_BUTTON), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  // The owner-drawn button's default 60x26 size is replaced by half the picture's width and its
  // full height. The picture holds the normal and pressed faces side by side, and DrawStartButton
  // picks the half.
  start_ = CreateControl(Hwnd(), {L"BUTTON", "开始", BS_OWNERDRAW, 0, kStart, {0, 0, 60, 26}});
  if (startPicture_.Get()) {
    BITMAP b = {};
    GetObjectW(startPicture_.Get(), sizeof b, &b);
    MoveTo(start_, {0, 0, b.bmWidth / 2, b.bmHeight});
  }
  // The button stays hidden until PlaceStartButton finds the own user seated with the label strip
  // in view.
  ShowWindow(start_, SW_HIDE);
  return true;
}

int TableView::SeatsAt(const flow::TableRecord& table) const {
  const room::TableStyle* style = painter_ ? painter_->StyleOf(table) : nullptr;
  // The result is 0 when there is no painter or the style is not loaded.
  return style ? flow::UsableSeats(table, style, style->gameSeats) : 0;
}

void TableView::RecomputeCell() {
  // Collects each distinct area by value for flow::CellSize. For example, areas 200x150, 200x150
  // and 180x160 give {200x150, 180x160}. Unstyled tables yield a zero area and are left out.
  std::vector<room::Size> areas;
  const flow::RoomState& state = host_.RoomState();
  for (uint16_t n = 1; n <= state.TableCount(); ++n) {
    const room::Size area = painter_->AreaOf(*state.Table(n));
    if (area.width > 0 && std::find(areas.begin(), areas.end(), area) == areas.end()) areas.push_back(area);
  }
  cell_ = flow::CellSize(areas);
}

void TableView::Rebuild() {
  if (!Hwnd() || !painter_) return;
  // Resets everything tied to the old room: the game-name lookup, the cached pictures, the cell,
  // the scroll position, the free-seat cursor and any running ring.
  painter_->SetRoomGame(host_.RoomGameId(), [this](uint16_t id) { return host_.GameName(id); });
  painter_->ClearCache();
  RecomputeCell();
  scroll_ = {};
  lastFreeTable_ = 0;
  // The next free-seat search starts again from the beginning.
  lastFreeSeat_ = -1;
  ring_ = {};
  KillTimer(Hwnd(), kRingTimer);
  LayOut();
  InvalidateRect(Hwnd(), nullptr, FALSE);
  PlaceStartButton();
}

void TableView::LayOut() {
  if (!Hwnd() || layingOut_) return;
  // The flag blocks re-entry: ShowScrollBar changes the client area and can send WM_SIZE, whose
  // handler calls LayOut again.
  layingOut_ = true;
  // The size without scroll bars: the bars are the layout's to choose.
  RECT window;
  GetWindowRect(Hwnd(), &window);
  const LONG style = GetWindowLongW(Hwnd(), GWL_STYLE);
  RECT client = ClientRect(Hwnd());
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
  // Adding back the bars now shown gives the size with no bars. For example, a 600-pixel client
  // with a 17-pixel vertical bar lays out as 617 wide.
  const room::Size full{Width(client) + ((style & WS_VSCROLL) ? barWidth : 0),
                        Height(client) + ((style & WS_HSCROLL) ? barHeight : 0)};
  // LayOutGrid decides which bars are needed, the columns and the scroll ranges.
  layout_ = flow::LayOutGrid(host_.RoomState().TableCount(), cell_, full, barWidth, barHeight);
  ShowScrollBar(Hwnd(), SB_HORZ, layout_.horizontalBar);
  ShowScrollBar(Hwnd(), SB_VERT, layout_.verticalBar);
  // A shrunk range can leave the old position out of bounds, so it is clamped.
  scroll_.x = std::clamp(scroll_.x, 0, layout_.horizontalRange);
  scroll_.y = std::clamp(scroll_.y, 0, layout_.verticalRange);
  SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS};
  if (layout_.horizontalBar) {
    // The range spans page plus scroll range. With a 400-pixel page and a range of 600, nMax is
    // 999 and positions run 0..600.
    info.nMax = layout_.client.width + layout_.horizontalRange - 1;
    info.nPage = static_cast<UINT>(layout_.client.width);
    info.nPos = scroll_.x;
    SetScrollInfo(Hwnd(), SB_HORZ, &info, TRUE);
  }
  if (layout_.verticalBar) {
    info.nMax = layout_.client.height + layout_.verticalRange - 1;
    info.nPage = static_cast<UINT>(layout_.client.height);
    info.nPos = scroll_.y;
    SetScrollInfo(Hwnd(), SB_VERT, &info, TRUE);
  }
  // A new back buffer only for a new size: a rebuild or a table of a new style keeps it.
  const RECT now = ClientRect(Hwnd());
  const room::Size size{Width(now), Height(now)};
  if (render_ && !(size == bufferSize_)) {
    render_->Resize();
    // bufferSize_ remembers the last size the buffer was resized to.
    bufferSize_ = size;
  }
  layingOut_ = false;
}

std::optional<flow::TablePlace> TableView::PlaceOf(uint16_t number) const {
  const flow::TableRecord* table = host_.RoomState().Table(number);
  if (!table || !painter_) return std::nullopt;
  const room::TableStyle* style = painter_->StyleOf(*table);
  // The grid index is number-1. The style's origin is used, or (0,0) when the table is unstyled;
  // an unknown table gives nothing.
  return flow::PlaceTable(layout_, number - 1, painter_->AreaOf(*table), style ? style->origin : room::Point{});
}

RECT TableView::ClientCell(uint16_t number) const {
  const std::optional<flow::TablePlace> place = PlaceOf(number);
  // An unknown table gives an empty rectangle, which invalidates nothing.
  if (!place) return RECT{};
  return RECT{place->cell.left - scroll_.x, place->cell.top - scroll_.y, place->cell.right - scroll_.x,
              place->cell.bottom - scroll_.y};
}

void TableView::TableChanged(uint16_t number) {
  if (!Hwnd() || !painter_) return;
  const flow::TableRecord* table = host_.RoomState().Table(number);
  if (!table) return;
  const room::Size area = painter_->AreaOf(*table);
  // A table of a style the cell was not made for: the grid changes.
  if (area.width > cell_.width || area.height + flow::kLabelStrip + flow::kCellMargin > cell_.height) {
    RecomputeCell();
    LayOut();
    InvalidateRect(Hwnd(), nullptr, FALSE);
  } else {
    const RECT cell = ClientCell(number);
    InvalidateRect(Hwnd(), &cell, FALSE);
  }
  // The button is placed again because the change may concern the own user's seat.
  PlaceStartButton();
}

void TableView::PaintTables(HDC dc, const RECT& area) {
  SetBkColor(dc, kTableBackground);
  // The whole dirty area is cleared first, so space past the last table or the last column stays
  // background.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  const flow::RoomState& state = host_.RoomState();
  if (!painter_ || layout_.cellWidth <= 0 || state.TableCount() == 0) return;
  const int h = layout_.cell.height;
  // Finds the rows overlapping the dirty band in grid coordinates. With a cell height of 180 and a
  // scroll of 300, a dirty band from y 0 to 99 covers grid y 300..399, which is rows 1 and 2.
  const int firstRow = (area.top + scroll_.y) / h, lastRow = (area.bottom - 1 + scroll_.y) / h;
  const int firstColumn = (area.left + scroll_.x) / layout_.cellWidth;
  // The last column is capped at the grid's column count.
  const int lastColumn = std::min<int>((area.right - 1 + scroll_.x) / layout_.cellWidth, layout_.columns - 1);
  const room::Point offset{-scroll_.x, -scroll_.y};
  for (int row = std::max(firstRow, 0); row <= lastRow; ++row) {
    for (int column = std::max(firstColumn, 0); column <= lastColumn; ++column) {
      // Tables fill rows left to right: index row*columns+column is table number index+1. The
      // break ends the row once the index passes the last table.
      const long long index = static_cast<long long>(row) * layout_.columns + column;
      if (index >= state.TableCount()) break;
      const uint16_t number = static_cast<uint16_t>(index + 1);
      const std::optional<flow::TablePlace> place = PlaceOf(number);
      painter_->Paint(dc, *place, offset, *state.Table(number));
      // The ring's radius shrinks with the steps left: 5 steps left with a step of 3 give a radius
      // of 15.
      if (ring_.stepsLeft > 0 && ring_.table == number) {
        painter_->PaintRing(dc, *place, offset, *state.Table(number), ring_.seat, ring_.stepsLeft * ring_.step);
      }
    }
  }
}

void TableView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Hwnd(), &ps);
  // The dirty area is drawn off-screen and copied in one BitBlt, so the clear and redraw are never
  // seen. WM_ERASEBKGND returning 1 keeps the window from being erased in between.
  if (render_ && render_->GetBackDC()) {
    PaintTables(render_->GetBackDC(), ps.rcPaint);
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, Width(ps.rcPaint), Height(ps.rcPaint), render_->GetBackDC(),
           ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  } else {
    PaintTables(dc, ps.rcPaint);  // no back buffer: straight onto the window
  }
  EndPaint(Hwnd(), &ps);
}

std::optional<flow::SeatHit> TableView::Hit(POINT client) const {
  if (!painter_) return std::nullopt;
  const TablePainter& painter = *painter_;
  // The hit test uses the same StyleOf and AreaOf as painting, so the clickable seats match the
  // drawn ones.
  return flow::HitTest(
      layout_, host_.RoomState(), room::Point{client.x, client.y}, scroll_,
      [&](const flow::TableRecord& t) { return painter.StyleOf(t); },
      [&](const flow::TableRecord& t) { return painter.AreaOf(t); });
}

void TableView::Request(flow::SeatKind kind, uint16_t table, int seat, const std::string& password) {
  // A failed send is only logged.
  if (!host_.SeatRequest(kind, table, seat, password)) app_.LogLine("seat request not sent");
}

bool TableView::PasswordFor(uint16_t table, bool needed, std::string* password) {
  // No password needed gives an empty one. The password typed for a table is reused while the own
  // user is still at that table, by seat or by table number. Otherwise the host asks; a cancelled
  // box returns false so nothing is sent, and a typed password replaces the remembered one.
  password->clear();
  if (!needed) return true;
  const flow::RoomUser* own = host_.RoomState().Find(flow::RoomState::kOwnLocalId);
  if (own && passwordTable_ == table && (own->seatedTable == table || own->info.tableNumber == table)) {
    *password = password_;
    return true;
  }
  std::optional<std::string> typed = host_.AskTablePassword(table);
  if (!typed) return false;
  passwordTable_ = table;
  password_ = *typed;
  *password = *typed;
  return true;
}

void TableView::SitAtEmpty(uint16_t table, int seat) {
  const flow::TableRecord* record = host_.RoomState().Table(table);
  if (!record) return;
  const flow::ClickAction action = flow::DecideEmptySeat(host_.RoomState(), *record);
  // DecideEmptySeat may answer with a message, which is shown here, or allow sitting.
  if (action.kind == flow::ClickAction::kMessage) host_.ShowInfo(action.text);
  if (action.kind != flow::ClickAction::kSit) return;
  std::string password;
  if (!PasswordFor(table, action.password, &password)) return;
  // A first-sit password from the seat rules overrides anything typed or remembered.
  if (action.firstSitPassword) password = host_.SeatRules().firstSitPwd;
  // The box may have let the room change: the table must still be there.
  if (!host_.RoomState().Table(table)) return;
  Request(flow::SeatKind::kSitDown, table, seat, password);
}

void TableView::OnLeftClick(POINT client) {
  // Focus comes first so keyboard scrolling works after a click. A pending seat request blocks
  // further clicks, so one click cannot send a second request.
  SetFocus(Hwnd());
  if (host_.SeatRequestPending()) return;
  const std::optional<flow::SeatHit> hit = Hit(client);
  if (!hit || hit->seat < 0) return;
  const flow::RoomState& state = host_.RoomState();
  const flow::TableRecord* table = state.Table(hit->table);
  // Hits on seats past the usable count are ignored.
  if (!table || hit->seat >= SeatsAt(*table)) return;
  flow::ClickContext context;
  context.state = &state;
  context.appPlus = host_.RoomAppPlus();
  context.roomGameId = host_.RoomGameId();
  // For another game's table, the decision needs to know whether that game is installed and its
  // version, which is 0 when it is not.
  if (table->gameId != 0 && table->gameId != context.roomGameId) {
    const std::optional<uint32_t> installed = host_.InstalledVersion(table->gameId);
    context.otherGameInstalled = installed.has_value();
    context.otherGameVersion = installed.value_or(0);
  }
  const flow::ClickAction action = flow::DecideSeatClick(context, hit->table, hit->seat);
  // The decision may select the clicked player whatever its kind.
  if (action.selectPlayer) host_.SelectPlayer(action.selectPlayer);
  switch (action.kind) {
    case flow::ClickAction::kNothing:
      return;
    case flow::ClickAction::kMessage:
      host_.ShowInfo(action.text);
      return;
    case flow::ClickAction::kStand:
      Request(flow::SeatKind::kStandUp, hit->table, hit->seat, std::string());
      return;
    case flow::ClickAction::kWatch: {
      std::string password;
      if (!PasswordFor(hit->table, action.password, &password)) return;
      Request(flow::SeatKind::kWatch, hit->table, hit->seat, password);
      return;
    }
    case flow::ClickAction::kSit:
      // With a nonzero appPlus, the sit request goes out directly with no password. Otherwise
      // SitAtEmpty applies the empty-seat rules and passwords.
      if (context.appPlus != 0) {
        Request(flow::SeatKind::kSitDown, hit->table, hit->seat, std::string());
      } else {
        SitAtEmpty(hit->table, hit->seat);
      }
      return;
  }
}

void TableView::OnRightClick(POINT client) {
  const std::optional<flow::SeatHit> hit = Hit(client);
  // Misses, empty seats and seats past the usable count do nothing. An occupant's menu opens at
  // the click point, converted to screen coordinates.
  if (!hit || hit->seat < 0) return;
  const flow::TableRecord* table = host_.RoomState().Table(hit->table);
  if (!table || hit->seat >= SeatsAt(*table)) return;
  const uint32_t occupant = table->seats[static_cast<size_t>(hit->seat)];
  if (!occupant) return;
  POINT screen = client;
  ClientToScreen(Hwnd(), &screen);
  host_.OpenPlayerMenu(occupant, screen);
}

void TableView::FindFreeSeat() {
  const flow::RoomState& state = host_.RoomState();
  std::vector<int> seats;
  seats.reserve(state.TableCount());
  // Seat counts are gathered in table order, index n-1. FindFreeSeat resumes after the last found
  // table and seat, so repeated use steps on to the next free seat.
  for (uint16_t n = 1; n <= state.TableCount(); ++n) seats.push_back(SeatsAt(*state.Table(n)));
  const std::optional<flow::SeatChoice> found = flow::FindFreeSeat(state, lastFreeTable_, lastFreeSeat_, seats);
  if (!found) return;
  lastFreeTable_ = found->table;
  lastFreeSeat_ = found->seat;
  PointOut(found->table, found->seat);
  // The seat is always pointed out. Sitting there follows only with findAutoSit and no request
  // pending.
  if (!host_.SeatRules().findAutoSit || host_.SeatRequestPending()) return;
  SitAtEmpty(found->table, found->seat);
}

void TableView::JoinPlayer(uint32_t localId) {
  const flow::RoomState& state = host_.RoomState();
  const flow::RoomUser* player = state.Find(localId);
  // The player's table is the seated one if set, else the info's table number; an unknown player
  // gives 0, which matches no table.
  const uint16_t number = player ? (player->seatedTable ? player->seatedTable : player->info.tableNumber) : 0;
  const flow::TableRecord* table = state.Table(number);
  if (!table || host_.SeatRequestPending()) return;
  const std::optional<flow::PlayerSeat> seat = flow::JoinPlayerSeat(state, localId, SeatsAt(*table));
  if (!seat) return;
  std::string password;
  if (!PasswordFor(seat->table, seat->password, &password)) return;
  // The password box may have let the room change, so the table must still exist.
  if (!host_.RoomState().Table(seat->table)) return;
  Request(flow::SeatKind::kSitDown, seat->table, seat->seat, password);
}

void TableView::WatchPlayer(uint32_t localId) {
  if (host_.SeatRequestPending()) return;
  const std::optional<flow::PlayerSeat> seat = flow::WatchPlayerSeat(host_.RoomState(), localId);
  if (!seat) return;
  std::string password;
  // Unlike sitting, watching asks afresh whenever a password is needed and does not remember it.
  if (seat->password) {
    std::optional<std::string> typed = host_.AskTablePassword(seat->table);
    if (!typed) return;
    password = *typed;
  }
  if (!host_.RoomState().Table(seat->table)) return;
  Request(flow::SeatKind::kWatch, seat->table, seat->seat, password);
}

void TableView::PointOut(uint16_t table, int seat) {
  const flow::TableRecord* record = host_.RoomState().Table(table);
  if (!record || !Hwnd()) return;
  // A ring still running on another table has that cell invalidated so its circles get erased.
  if (ring_.stepsLeft > 0 && ring_.table != table) {
    const RECT old = ClientCell(ring_.table);
    InvalidateRect(Hwnd(), &old, FALSE);
  }
  const room::TableStyle* style = painter_->StyleOf(*record);
  ring_.table = table;
  ring_.seat = seat;
  ring_.stepsLeft = kRingSteps;
  // The step comes from the style's extraNumber divided by 10 and clamped to 0..100, or 2 when the
  // table is unstyled. For example, an extraNumber of 35 gives a step of 3 and a first radius of
  // kRingSteps*3.
  ring_.step = style ? std::clamp(style->extraNumber / 10, 0, 100) : 2;
  // Bring the table into view first.
  const RECT cell = ClientCell(table);
  // Only vertical scrolling brings the table into view: the new position puts the cell's top at
  // the client's top.
  if (cell.top < 0 || cell.bottom > layout_.client.height) ScrollTo(scroll_.x, scroll_.y + cell.top);
  // The cell is read again because the scroll may have moved it.
  const RECT moved = ClientCell(table);
  InvalidateRect(Hwnd(), &moved, FALSE);
  SetTimer(Hwnd(), kRingTimer, kRingMs, nullptr);
}

void TableView::OnRingTick() {
  // Each tick removes one step, and the timer stops once none remain.
  if (ring_.stepsLeft > 0) --ring_.stepsLeft;
  if (ring_.stepsLeft == 0) KillTimer(Hwnd(), kRingTimer);
  // Each step restores the table and draws the smaller circles; the last only restores.
  const RECT cell = ClientCell(ring_.table);
  InvalidateRect(Hwnd(), &cell, FALSE);
}

void TableView::ScrollTo(int x, int y) {
  // The position is clamped to the layout's ranges, and an unchanged position does nothing.
  // Otherwise the bars move, the whole view repaints and the start button follows.
  x = std::clamp(x, 0, layout_.horizontalRange);
  y = std::clamp(y, 0, layout_.verticalRange);
  if (x == scroll_.x && y == scroll_.y) return;
  scroll_ = {x, y};
  if (layout_.horizontalBar) SetScrollPos(Hwnd(), SB_HORZ, x, TRUE);
  if (layout_.verticalBar) SetScrollPos(Hwnd(), SB_VERT, y, TRUE);
  InvalidateRect(Hwnd(), nullptr, FALSE);
  PlaceStartButton();
}

void TableView::OnScroll(int bar, int request) {
  SCROLLINFO info = {sizeof info, SIF_TRACKPOS};
  GetScrollInfo(Hwnd(), bar, &info);
  int at = bar == SB_VERT ? scroll_.y : scroll_.x;
  const int end = bar == SB_VERT ? layout_.verticalRange : layout_.horizontalRange;
  // Line and page moves use fixed sizes, while dragging uses the bar's track position. Other
  // requests are ignored, and ScrollTo clamps the result.
  switch (request) {
    case SB_LINEUP: at -= flow::kScrollLine; break;
    case SB_LINEDOWN: at += flow::kScrollLine; break;
    case SB_PAGEUP: at -= flow::kScrollPage; break;
    case SB_PAGEDOWN: at += flow::kScrollPage; break;
    case SB_TOP: at = 0; break;
    case SB_BOTTOM: at = end; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: at = info.nTrackPos; break;
    default: return;
  }
  if (bar == SB_VERT) {
    ScrollTo(scroll_.x, at);
  } else {
    ScrollTo(at, scroll_.y);
  }
}

void TableView::PlaceStartButton() {
  if (!start_) return;
  const flow::RoomUser* own = host_.RoomState().Find(flow::RoomState::kOwnLocalId);
  // The button shows only while the own user is seated and the whole button fits in the client
  // area, centred on that table's label strip. For example, a label from 40 to 160 and a 60-wide
  // button give x 70 before scrolling.
  bool show = own && own->info.state == flow::kStateSeated && own->seatedTable != 0;
  if (show) {
    const std::optional<flow::TablePlace> place = PlaceOf(own->seatedTable);
    const RECT button = ClientRect(start_);
    const int x = (place->label.left + place->label.right - Width(button)) / 2 - scroll_.x;
    const int y = place->label.top - scroll_.y;
    show = x >= 0 && y >= 0 && x + Width(button) <= layout_.client.width && y + Height(button) <= layout_.client.height;
    if (show) SetWindowPos(start_, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // ShowWindow is called only when visibility changes. SW_SHOWNA leaves focus where it is.
  if (show != (IsWindowVisible(start_) != FALSE)) ShowWindow(start_, show ? SW_SHOWNA : SW_HIDE);
}

void TableView::DrawStartButton(const DRAWITEMSTRUCT& item) {
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const RECT r = item.rcItem;
  if (startPicture_.Get()) {
    MemoryDc memory(item.hDC);
    Selected selected(memory.Dc(), startPicture_.Get());
    // The left half of the picture is the normal face. The pressed face is read from x equal to
    // the button's width.
    BitBlt(item.hDC, 0, 0, Width(r), Height(r), memory.Dc(), pressed ? Width(r) : 0, 0, SRCCOPY);
    return;
  }
  // Without its picture the button still works and says what it does.
  RECT edge = r;
  DrawFrameControl(item.hDC, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  SetBkMode(item.hDC, TRANSPARENT);
  RECT text = r;
  DrawTextW(item.hDC, L"\u5F00\u59CB", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT TableView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      LayOut();
      InvalidateRect(Hwnd(), nullptr, FALSE);
      PlaceStartButton();
      return 0;
    // The background is never erased, because Paint fills every dirty pixel itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETCURSOR:
      // The hand shows over any seat and the arrow elsewhere in the client area. Other hit areas
      // go to the default handling.
      if (LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(Hwnd(), &p);
        const std::optional<flow::SeatHit> hit = Hit(p);
        SetCursor(hit && hit->seat >= 0 ? hand_ : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      OnLeftClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_RBUTTONDOWN:
      OnRightClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wParam));
      return 0;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      if (layout_.verticalRange > 0) {
        // Each wheel message scrolls one line by the sign of the delta, whatever its size, and
        // only when there is vertical range.
        ScrollTo(scroll_.x, scroll_.y + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -flow::kScrollLine : flow::kScrollLine));
      }
      return 0;
    case WM_KEYDOWN: {
      // Keys scroll only when the grid is taller than the view, and only vertically. Other keys go
      // to the default handling.
      if (layout_.verticalRange <= 0) break;
      int y = scroll_.y;
      switch (wParam) {
        case VK_PRIOR: y -= flow::kScrollPage; break;
        case VK_NEXT: y += flow::kScrollPage; break;
        case VK_HOME: y = 0; break;
        case VK_END: y = layout_.verticalRange; break;
        case VK_UP: y -= flow::kScrollLine; break;
        case VK_DOWN: y += flow::kScrollLine; break;
        default: return Window::Handle(message, wParam, lParam);
      }
      ScrollTo(scroll_.x, y);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kRingTimer) {
        OnRingTick();
        return 0;
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == kStart && HIWORD(wParam) == BN_CLICKED) {
        // The start button sends a ready request, with table and seat passed as 0.
        Request(flow::SeatKind::kReady, 0, 0, std::string());
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == static_cast<UINT>(kStart)) {
        DrawStartButton(*item);
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      // The ring timer is stopped before the window goes; default handling then continues.
      KillTimer(Hwnd(), kRingTimer);
      break;
    default:
      break;
  }
  return Window::Handle(message, wParam, lParam);
}

}  // namespace ui
