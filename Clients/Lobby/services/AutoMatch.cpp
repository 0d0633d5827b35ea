/*
 * Keeps the automatic-matching state of the current room, together with the machine of the dialog
 * that edits it. AutoMatch parses the room's offered games into entries and marks them stopped as
 * games start or end or as the server sends end notices. It reports through runningChanged_
 * whether any entry still runs. AutoMatchBoard builds its rows from those entries plus the
 * account's stored options and the port's install data. It attaches to AutoMatch to receive the
 * same events, and sends start and stop records over the room connection. The board writes back
 * into AutoMatch only while AutoMatch's generation, bumped on each room entry, equals the one the
 * board was built with.
 */
#include "AutoMatch.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "Dispatch.h"
#include "ServiceMessages.h"

namespace services {

namespace {

// Appended to the names of games that are not installed.
constexpr char kNotInstalled[] = "(未安装)";
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Decimal digits only, within limit; none otherwise.
std::optional<int64_t> ParseDigits(std::string_view text, int64_t limit) {
  // Checking the limit after each digit keeps the value at most limit*10+9, so int64 cannot
  // overflow. "65536" against 65535 fails on its last digit, "007" gives 7, and signs or spaces
  // give none.
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

// ---------------------------------------------------------------- the offered games

std::vector<AutoMatchEntry> ParseOfferedGames(std::string_view text) {
  std::vector<AutoMatchEntry> entries;
  size_t start = 0;
  // Records are split on ';', and only the text before the first ',' is the id. Invalid or zero
  // ids are skipped, and at most kMaxAutoMatchRows entries are kept. "12,x;0;abc;34" gives 12 and
  // 34. Using <= lets a final empty record end the loop.
  while (start <= text.size() && entries.size() < kMaxAutoMatchRows) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view record = text.substr(start, end - start);
    const std::string_view first = record.substr(0, record.find(','));
    const std::optional<int64_t> id = ParseDigits(first, 65535);
    if (id && *id != 0) {
      AutoMatchEntry entry;
      entry.gameId = static_cast<uint16_t>(*id);
      entries.push_back(entry);
    }
    start = end + 1;
  }
  return entries;
}

// ---------------------------------------------------------------- rows and controls

std::optional<RowTarget> DecodeRowControl(int controlId, size_t rowCount) {
  // Each row owns ten control ids from kFirstRowControlId. An offset of 23 is row 2, kind 3; kinds
  // above kStop, and rows past the capped count, give none.
  rowCount = std::min(rowCount, kMaxAutoMatchRows);
  if (controlId < kFirstRowControlId) return std::nullopt;
  const int offset = controlId - kFirstRowControlId;
  const auto row = static_cast<size_t>(offset / 10);
  const int kind = offset % 10;
  if (row >= rowCount || kind > static_cast<int>(RowControl::kStop)) return std::nullopt;
  return RowTarget{row, static_cast<RowControl>(kind)};
}

// Playing outranks running, which outranks the idle case; only the idle case looks at checked.
RowState EvaluateRow(bool playing, bool running, bool checked, bool installed) {
  if (playing) return RowState{installed && !running, false, false};
  if (running) return RowState{false, false, true};
  return RowState{installed, installed && checked, false};
}

// ---------------------------------------------------------------- ranges

int32_t ClampSilver(int64_t silver) { return static_cast<int32_t>(std::clamp<int64_t>(silver, 0, kInt32Max)); }

std::string WanLabel(int32_t value) {
  char text[32];
  // Integer division truncates: 25000 gives "2万" and 9999 gives "0万".
  std::snprintf(text, sizeof text, "%d万", value / 10000);
  return text;
}

std::optional<int32_t> ParseRangeValue(std::string_view text) {
  // The limit is the int32 maximum, so the cast cannot change the value.
  const std::optional<int64_t> value = ParseDigits(text, kInt32Max);
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

RangeCheck CheckMatchRange(std::string_view minText, std::string_view maxText, int64_t silver) {
  RangeCheck check;
  const std::optional<int32_t> minimum = ParseRangeValue(minText);
  const std::optional<int32_t> maximum = ParseRangeValue(maxText);
  if (!minimum || !maximum) {
    // When a value does not parse, only one problem is given: at the min box unless the min
    // parsed, then at the max box. Minimum and maximum keep their defaults.
    check.problems.push_back({kBadRange, minimum ? RowControl::kMaxEdit : RowControl::kMinEdit});
    return check;
  }
  check.minimum = *minimum;
  check.maximum = *maximum;
  // Problems accumulate. Min 500, max 300 and silver 400 give both a bad range and a min above the
  // silver.
  if (*maximum < *minimum) check.problems.push_back({kBadRange, RowControl::kMinEdit});
  if (int64_t{*minimum} > silver) check.problems.push_back({kMinAboveSilver, RowControl::kMinEdit});
  if (int64_t{*maximum} > silver) check.problems.push_back({kMaxAboveSilver, RowControl::kMaxEdit});
  return check;
}

// ---------------------------------------------------------------- the process's state

bool AutoMatch::AnyRunning() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const AutoMatchEntry& e) { return e.running; });
}

void AutoMatch::Notify() {
  // runningChanged_ may be unset; it then gets no call.
  if (runningChanged_) runningChanged_(AnyRunning());
}

void AutoMatch::RoomEntered(std::string_view offered) {
  playing_ = false;
  // The dialog goes first: its rows belong to the old list.
  if (AutoMatchBoard* board = board_) board->OnRoomEntered();
  board_ = nullptr;
  entries_ = ParseOfferedGames(offered);
  // A new generation stops boards built for the old list from writing into the new entries.
  ++generation_;
  Notify();
}

void AutoMatch::GameStarted(uint16_t gameId) {
  playing_ = true;
  for (AutoMatchEntry& e : entries_) {
    // Only the started game stops matching here; the others keep running.
    if (e.gameId == gameId) e.running = false;
  }
  if (board_) board_->OnGameStarted(gameId);
  Notify();
}

void AutoMatch::GameEnded() {
  playing_ = false;
  for (AutoMatchEntry& e : entries_) e.running = false;
  if (board_) board_->OnGameEnded();
  Notify();
}

void AutoMatch::EndNotice(uint16_t gameId) {
  // An id of 0 changes no entry, but the board is still told.
  if (gameId != 0) {
    for (AutoMatchEntry& e : entries_) {
      if (e.gameId == gameId) e.running = false;
    }
  }
  if (board_) board_->OnEndNotice(gameId);
  Notify();
}

bool AutoMatch::OnServerMessage(const uint8_t* body, size_t length) {
  return net::HandleBody<net::AutoMatchToClient>(body, length, nullptr, [&](const net::AutoMatchToClient& m) {
    // Only action 0, the end notice, is acted on here.
    if (m.action == 0) EndNotice(m.gameId);
  });
}

void AutoMatch::SetEntry(size_t index, int32_t minimum, int32_t maximum, bool running) {
  if (index >= entries_.size()) return;
  AutoMatchEntry& e = entries_[index];
  // The range is stored only when starting; a stop keeps the last numbers.
  if (running) {
    e.minimum = minimum;
    e.maximum = maximum;
  }
  e.running = running;
  Notify();
}

// ---------------------------------------------------------------- the dialog's machine

AutoMatchBoard::AutoMatchBoard(AutoMatch& match, MatchOptionStore& options, AutoMatchBoardPort& port,
                               std::string account, int64_t silver)
    : match_(match),
      options_(options),
      port_(port),
      account_(std::move(account)),
      silver_(silver),
      generation_(match.Generation()) {
  // The default maximum of each row is the silver clamped into int32.
  const int32_t ceiling = ClampSilver(silver_);
  for (const AutoMatchEntry& entry : match_.Entries()) {
    BoardRow row;
    row.gameId = entry.gameId;
    row.running = entry.running;
    // A game the port does not know stays as an uncreated row, so row indexes still match the
    // entries, but every handler rejects it.
    if (const std::optional<AutoMatchBoardPort::Game> game = port_.MatchGame(entry.gameId)) {
      row.created = true;
      row.installed = game->installed;
      row.label = game->installed ? game->name : game->name + kNotInstalled;
      row.minimum = 0;
      row.maximum = ceiling;
      if (const std::optional<MatchOption> option = options_.ReadMatchOption(account_, entry.gameId)) {
        row.checked = option->checked;
        row.minimum = option->minimum;
        // A stored maximum above the current silver is replaced: 50000 with 30000 silver becomes
        // 30000.
        row.maximum = int64_t{option->maximum} > silver_ ? ceiling : option->maximum;
      }
      row.state = EvaluateRow(match_.Playing(), row.running, row.checked, row.installed);
    }
    rows_.push_back(row);
  }
  // Attaching last means events reach only a board whose rows are complete.
  match_.Attach(this);
}

AutoMatchBoard::~AutoMatchBoard() { Close(); }

void AutoMatchBoard::Close() {
  // Close runs once; the destructor calls it too.
  if (closed_) return;
  closed_ = true;
  match_.Detach(this);
}

std::optional<RowTarget> AutoMatchBoard::Decode(int controlId) const {
  if (closed_) return std::nullopt;
  const std::optional<RowTarget> target = DecodeRowControl(controlId, rows_.size());
  if (!target || !rows_[target->row].created) return std::nullopt;
  return target;
}

BoardRow* AutoMatchBoard::Usable(size_t row) {
  if (closed_ || row >= rows_.size() || !rows_[row].created) return nullptr;
  return &rows_[row];
}

void AutoMatchBoard::CheckClicked(size_t index, bool checked) {
  BoardRow* row = Usable(index);
  if (!row || !row->installed) return;
  row->checked = checked;
  row->state = EvaluateRow(match_.Playing(), row->running, row->checked, row->installed);
  // The choice stays in the row even when storing it fails; the failure is only logged.
  if (!options_.SetMatchChecked(account_, row->gameId, checked)) {
    port_.MatchLog(2, "automatic matching: the choice of game " + std::to_string(row->gameId) + " was not stored");
  }
}

std::optional<std::string> AutoMatchBoard::EditChanged(size_t index, RowControl edit, std::string_view text) const {
  // Gives the 万 label for live display and changes no state.
  if (closed_ || index >= rows_.size() || !rows_[index].created) return std::nullopt;
  if (edit != RowControl::kMinEdit && edit != RowControl::kMaxEdit) return std::nullopt;
  const std::optional<int32_t> value = ParseRangeValue(text);
  if (!value) return std::nullopt;
  return WanLabel(*value);
}

RangeCheck AutoMatchBoard::Start(size_t index, std::string_view minText, std::string_view maxText) {
  BoardRow* row = Usable(index);
  // An unusable row, or one whose state does not allow a start, returns a default RangeCheck and
  // runs no checks.
  if (!row || !row->state.start) return RangeCheck{};
  RangeCheck check = CheckMatchRange(minText, maxText, silver_);
  if (!check.Ok()) return check;
  row->running = true;
  row->state = EvaluateRow(match_.Playing(), true, row->checked, row->installed);
  // A board from an earlier room changes only its own row.
  if (generation_ == match_.Generation()) match_.SetEntry(index, check.minimum, check.maximum, true);
  if (!options_.SetMatchRange(account_, row->gameId, check.minimum, check.maximum)) {
    port_.MatchLog(2, "automatic matching: the range of game " + std::to_string(row->gameId) + " was not stored");
  }
  // Sent after the local state is updated; a failed send is only logged and the row stays running.
  Send(*row, true, check.minimum, check.maximum);
  return check;
}

void AutoMatchBoard::Stop(size_t index) {
  BoardRow* row = Usable(index);
  if (!row || !row->state.stop) return;
  row->running = false;
  row->state = EvaluateRow(match_.Playing(), false, row->checked, row->installed);
  if (generation_ == match_.Generation()) match_.SetEntry(index, 0, 0, false);
  Send(*row, false, 0, 0);
}

void AutoMatchBoard::Send(const BoardRow& row, bool start, int32_t minimum, int32_t maximum) {
  const std::string what = std::string(start ? "start" : "stop") + " for game " + std::to_string(row.gameId);
  flow::Connection* link = port_.MatchConnection();
  // With no room connection nothing is sent, but the row's state already changed.
  if (!link) {
    port_.MatchLog(1, "automatic matching: no room connection, " + what + " not sent");
    return;
  }
  net::AutoMatchToServer m;
  m.action = start ? 1 : 0;
  m.gameId = row.gameId;
  m.account.Set(account_);
  m.minSilver = minimum;
  m.maxSilver = maximum;
  if (!flow::SendRecord(*link, m)) {
    port_.MatchLog(2, "automatic matching: the " + what + " could not be sent");
    return;
  }
  port_.MatchLog(1, "automatic matching: " + what + " sent");
}

void AutoMatchBoard::Reevaluate() {
  // Uncreated rows have no state to evaluate.
  for (BoardRow& row : rows_) {
    if (row.created) row.state = EvaluateRow(match_.Playing(), row.running, row.checked, row.installed);
  }
  if (view_) view_->RowsChanged();
}

void AutoMatchBoard::OnGameStarted(uint16_t gameId) {
  for (BoardRow& row : rows_) {
    if (row.gameId == gameId) row.running = false;
  }
  Reevaluate();
}

void AutoMatchBoard::OnGameEnded() {
  for (BoardRow& row : rows_) row.running = false;
  Reevaluate();
}

void AutoMatchBoard::OnEndNotice(uint16_t gameId) {
  for (BoardRow& row : rows_) {
    if (!row.created) continue;
    // An id of 0 evaluates every created row as not running, while leaving its running flag as it
    // was.
    if (gameId == 0) {
      // Every row usable again; what runs keeps running.
      row.state = EvaluateRow(match_.Playing(), false, row.checked, row.installed);
    } else if (row.gameId == gameId) {
      row.running = false;
      row.state = EvaluateRow(match_.Playing(), false, row.checked, row.installed);
    }
  }
  if (view_) view_->RowsChanged();
}

void AutoMatchBoard::OnRoomEntered() {
  AutoMatchView* view = view_;
  Close();
  // The view is told only after the board has detached, so from then on it sees a closed board.
  if (view) view->CloseCancelled();
}

}  // namespace services
