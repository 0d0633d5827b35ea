// Automatic (anti-cheat) matching without its window: the games the room offers, the rows
// of the matching dialog, their states, the range checks, the remembered options and the
// start and stop requests (11126) over the room connection. See docs/services.md.
//
// `AutoMatch` lives for the process (the main window owns it): the list of offered games,
// rebuilt on every room entry that carries the offered-games text, and the playing flag.
// `AutoMatchBoard` is the open dialog's machine: it keeps its own copy of the rows it
// made, so a rebuilt list never moves a row under the dialog; a room entry closes the
// dialog as cancelled and the board then takes no more actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LoginPorts.h"

namespace services {

// ---------------------------------------------------------------- the offered games

struct AutoMatchEntry {
  uint16_t gameId = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool running = false;  // a start went out and no stop, end or game start followed
};

// Rows of the dialog at most: their control ids (1000 + 10 i + k) stay below the dialog's
// own ids (1282 and up).
constexpr size_t kMaxAutoMatchRows = 16;

// The offered-games text of a room: records separated by ";", fields by ","; the first
// field is the decimal game id. A record whose first field is not a number from 1 to 65535
// (the wire's 16-bit id; 0 means every game) is skipped; at most kMaxAutoMatchRows entries.
std::vector<AutoMatchEntry> ParseOfferedGames(std::string_view text);

// ---------------------------------------------------------------- rows and controls

enum class RowControl : int { kCheck = 0, kMinEdit = 1, kMaxEdit = 2, kMinLabel = 3, kMaxLabel = 4, kStart = 5, kStop = 6 };
constexpr int kFirstRowControlId = 1000;
constexpr int RowControlId(size_t row, RowControl kind) {
  return kFirstRowControlId + 10 * static_cast<int>(row) + static_cast<int>(kind);
}
struct RowTarget {
  size_t row = 0;
  RowControl kind = RowControl::kCheck;
};
// The row and kind of a control id, for rows below rowCount (at most kMaxAutoMatchRows);
// none for any other id.
std::optional<RowTarget> DecodeRowControl(int controlId, size_t rowCount);

// Which of a row's controls are usable.
struct RowState {
  bool check = false;
  bool start = false;
  bool stop = false;
  bool operator==(const RowState& o) const { return check == o.check && start == o.start && stop == o.stop; }
};
// While a game plays start and stop are off; a running row offers only stop; otherwise the
// check box, and start while it is checked. A game that is not installed never offers its
// check box or start.
RowState EvaluateRow(bool playing, bool running, bool checked, bool installed);

// ---------------------------------------------------------------- ranges

// The user's silver (64-bit) as a value of the 32-bit ranges: 0 to 2147483647.
int32_t ClampSilver(int64_t silver);
// "%d万" of value / 10000.
std::string WanLabel(int32_t value);
// A range edit's text as a 32-bit value: decimal digits only; none when empty, not a
// number, or beyond 2147483647.
std::optional<int32_t> ParseRangeValue(std::string_view text);

inline constexpr char kBadRange[] = "范围设定不合理!";
inline constexpr char kMinAboveSilver[] = "匹配最小值不能大于您的银子!";
inline constexpr char kMaxAboveSilver[] = "匹配最大值不能大于您的银子!";

struct RangeProblem {
  std::string text;
  RowControl focus = RowControl::kMinEdit;  // the edit the box sends the user back to
};
struct RangeCheck {
  std::vector<RangeProblem> problems;  // in the order they are shown
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool Ok() const { return problems.empty(); }
};
// "开始配对": an empty or unreadable edit is kBadRange at that edit (the other checks then
// have nothing to compare); otherwise all three checks are made, silver compared in 64 bits.
RangeCheck CheckMatchRange(std::string_view minText, std::string_view maxText, int64_t silver);

// ---------------------------------------------------------------- remembered options

struct MatchOption {
  bool checked = false;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

// The remembered options per account and game (the match_option table of the item
// database). Set range inserts a checked row when there is none; set checked inserts one
// with range 0, 0.
class MatchOptionStore {
 public:
  virtual std::optional<MatchOption> ReadMatchOption(const std::string& account, uint32_t game) const = 0;
  virtual bool SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum) = 0;
  virtual bool SetMatchChecked(const std::string& account, uint32_t game, bool checked) = 0;

 protected:
  ~MatchOptionStore() = default;
};

// Any store with the three operations (whose read gives a row with checked, minimum and
// maximum) behind the port.
template <class Store>
class MatchOptionAdapter final : public MatchOptionStore {
 public:
  explicit MatchOptionAdapter(Store& store) : store_(store) {}
  std::optional<MatchOption> ReadMatchOption(const std::string& account, uint32_t game) const override {
    const auto row = store_.ReadMatchOption(account, game);
    if (!row) return std::nullopt;
    return MatchOption{row->checked, row->minimum, row->maximum};
  }
  bool SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum) override {
    return store_.SetMatchRange(account, game, minimum, maximum);
  }
  bool SetMatchChecked(const std::string& account, uint32_t game, bool checked) override {
    return store_.SetMatchChecked(account, game, checked);
  }

 private:
  Store& store_;
};

// ---------------------------------------------------------------- the process's state

class AutoMatchBoard;

class AutoMatch {
 public:
  using RunningChanged = std::function<void(bool anyRunning)>;
  AutoMatch() = default;
  AutoMatch(const AutoMatch&) = delete;
  AutoMatch& operator=(const AutoMatch&) = delete;

  // Told whenever the list's running state may have changed (the room accepts a matched
  // launch only while matching runs).
  void SetRunningChanged(RunningChanged callback) { runningChanged_ = std::move(callback); }

  const std::vector<AutoMatchEntry>& Entries() const { return entries_; }
  bool Playing() const { return playing_; }
  bool AnyRunning() const;
  // Counts the rebuilds: a board made before the last one is stale.
  uint32_t Generation() const { return generation_; }

  // A room entry with its offered-games text (11127): the playing flag clears, an open
  // dialog closes as cancelled, and the list is made anew.
  void RoomEntered(std::string_view offered);
  // The room is left (another room, a lost connection): its offer ends with it, as an
  // entry without offered games would end it.
  void RoomLeft() { RoomEntered({}); }
  // The server launched a matched game (11125): playing; that game's entries stop running.
  void GameStarted(uint16_t gameId);
  // The own user is in the room again (state 0): not playing, nothing running.
  void GameEnded();
  // The server's end notice (11126, action 0): that game's entries stop running and its
  // rows are usable again; for game 0 every row is usable again and nothing stops running.
  void EndNotice(uint16_t gameId);
  // 11126 as it comes from the room connection (the body after the code): an end
  // notice when its action is 0, else nothing. False when the body does not decode.
  bool OnServerMessage(const uint8_t* body, size_t length);

  // For the board.
  void Attach(AutoMatchBoard* board) { board_ = board; }
  void Detach(AutoMatchBoard* board) {
    if (board_ == board) board_ = nullptr;
  }
  AutoMatchBoard* OpenBoard() const { return board_; }
  void SetEntry(size_t index, int32_t minimum, int32_t maximum, bool running);

 private:
  void Notify();

  std::vector<AutoMatchEntry> entries_;
  bool playing_ = false;
  uint32_t generation_ = 0;
  AutoMatchBoard* board_ = nullptr;
  RunningChanged runningChanged_;
};

// ---------------------------------------------------------------- the dialog's machine

// What the board needs from the lobby.
class AutoMatchBoardPort {
 public:
  struct Game {
    std::string name;
    bool installed = false;
  };
  // A game that is both in the catalogue and in the installed-games table; none otherwise
  // (the game gets no row).
  virtual std::optional<Game> MatchGame(uint16_t gameId) = 0;
  // The main connection while it is the room's, else null (requests then go unsent).
  virtual flow::Connection* MatchConnection() = 0;
  virtual void MatchLog(int level, const std::string& text) = 0;

 protected:
  ~AutoMatchBoardPort() = default;
};

// The dialog's controls.
class AutoMatchView {
 public:
  // Re-read every row's state from the board (message 1535 to the dialog).
  virtual void RowsChanged() = 0;
  // A room entry: the dialog ends as cancelled.
  virtual void CloseCancelled() = 0;

 protected:
  ~AutoMatchView() = default;
};

struct BoardRow {
  bool created = false;  // the game has a row; false leaves its place empty
  uint16_t gameId = 0;
  std::string label;     // the game's name, "(未安装)" behind it when not installed
  bool installed = false;
  bool checked = false;
  bool running = false;
  int32_t minimum = 0;   // the range shown when the dialog opens
  int32_t maximum = 0;
  RowState state;
};

class AutoMatchBoard {
 public:
  // Builds the rows from the process's list; attaches to it until Close or destruction.
  AutoMatchBoard(AutoMatch& match, MatchOptionStore& options, AutoMatchBoardPort& port, std::string account,
                 int64_t silver);
  ~AutoMatchBoard();
  AutoMatchBoard(const AutoMatchBoard&) = delete;
  AutoMatchBoard& operator=(const AutoMatchBoard&) = delete;

  void SetView(AutoMatchView* view) { view_ = view; }
  // One entry per list entry; rows without a game are not created.
  const std::vector<BoardRow>& Rows() const { return rows_; }
  // A control of a row the board created; none for anything else, and after Close.
  std::optional<RowTarget> Decode(int controlId) const;

  // The check box was clicked: checked or not.
  void CheckClicked(size_t row, bool checked);
  // A range edit's text changed: the new label, or none (the label stays).
  std::optional<std::string> EditChanged(size_t row, RowControl edit, std::string_view text) const;
  // "开始配对": the range problems to show, or the request sent (when connected).
  RangeCheck Start(size_t row, std::string_view minText, std::string_view maxText);
  // "停止配对".
  void Stop(size_t row);
  // The dialog ends: the board detaches and takes no more actions.
  void Close();
  bool Closed() const { return closed_; }

  // From AutoMatch.
  void OnGameStarted(uint16_t gameId);
  void OnGameEnded();
  void OnEndNotice(uint16_t gameId);
  void OnRoomEntered();

 private:
  BoardRow* Usable(size_t row);
  void Reevaluate();
  void Send(const BoardRow& row, bool start, int32_t minimum, int32_t maximum);

  AutoMatch& match_;
  MatchOptionStore& options_;
  AutoMatchBoardPort& port_;
  std::string account_;
  int64_t silver_;
  uint32_t generation_;
  std::vector<BoardRow> rows_;
  AutoMatchView* view_ = nullptr;
  bool closed_ = false;
};

}  // namespace services
