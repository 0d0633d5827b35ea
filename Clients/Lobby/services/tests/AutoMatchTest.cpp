// Automatic matching without its window: the offered games, the control ids, the row
// states, the range checks, the remembered options and the 11126 requests and notices.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AutoMatch.h"
#include "Frame.h"
#include "ServiceMessages.h"

namespace {

using services::AutoMatch;
using services::AutoMatchBoard;
using services::RowControl;
using services::RowState;

// Collects game ids in list order so a parse can be compared with a plain vector.
std::vector<uint16_t> Ids(const std::vector<services::AutoMatchEntry>& entries) {
  std::vector<uint16_t> ids;
  for (const auto& e : entries) ids.push_back(e.gameId);
  return ids;
}

// Entries are split on ';', and the id is the text before the first ','. Anything after it is
// ignored, so "2,a,b,c" gives 2. An entry is dropped when its id is not plain digits, is 0 or does
// not fit 16 bits. Duplicates are kept, and every entry starts not running with a 0..0 range.
TEST(AutoMatchList, OfferedGamesText) {
  struct Case {
    const char* text;
    std::vector<uint16_t> ids;
  } cases[] = {
      {"1,斗地主;3,中国象棋;5,五子棋", {1, 3, 5}},
      {"", {}},
      {";;", {}},
      {"7", {7}},
      {"7;", {7}},
      {"2,a,b,c;4", {2, 4}},
      // Not a number, signs, blanks, 0 (every game) and ids the 16-bit wire cannot carry.
      {"x,坏;-3,负;+4,正; 5,空格;0,零;65535,最大;65536,太大;4294967297,溢出;9,好", {65535, 9}},
      {"1,a;1,a", {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto entries = services::ParseOfferedGames(c.text);
    EXPECT_EQ(Ids(entries), c.ids);
    for (const auto& e : entries) {
      EXPECT_FALSE(e.running);
      EXPECT_EQ(e.minimum, 0);
      EXPECT_EQ(e.maximum, 0);
    }
  }
  // At most sixteen rows, whatever follows.
  std::string many;
  // Twenty entries go in and only ids 1 to 16 come out.
  for (int i = 1; i <= 20; ++i) many += std::to_string(i) + ",g;";
  std::vector<uint16_t> first16;
  for (uint16_t i = 1; i <= 16; ++i) first16.push_back(i);
  EXPECT_EQ(Ids(services::ParseOfferedGames(many)), first16);
}

// A control id is 1000 + row × 10 + control. For example, row 2's maximum edit is 1000 + 20 + 2 =
// 1022, and row 15's stop is 1000 + 150 + 6 = 1156. Decoding rejects ids below 1000, unused
// control digits, rows at or past the row count, and any row from 16 up even when more rows are
// claimed.
TEST(AutoMatchList, ControlIds) {
  EXPECT_EQ(services::RowControlId(0, RowControl::kCheck), 1000);
  EXPECT_EQ(services::RowControlId(2, RowControl::kMaxEdit), 1022);
  EXPECT_EQ(services::RowControlId(15, RowControl::kStop), 1156);
  struct Case {
    int id;
    size_t rows;
    std::optional<std::pair<size_t, RowControl>> want;
  } cases[] = {
      {1000, 3, std::pair{size_t{0}, RowControl::kCheck}},
      {1005, 3, std::pair{size_t{0}, RowControl::kStart}},
      {1016, 3, std::pair{size_t{1}, RowControl::kStop}},
      {1021, 3, std::pair{size_t{2}, RowControl::kMinEdit}},
      {1024, 3, std::pair{size_t{2}, RowControl::kMaxLabel}},
      {1030, 3, std::nullopt},  // a row beyond the list
      {1007, 3, std::nullopt},  // no control 7 in a row
      {1009, 3, std::nullopt},
      {999, 3, std::nullopt},
      {1, 3, std::nullopt},     // the dialog's own buttons
      {2, 3, std::nullopt},
      {1282, 16, std::nullopt},
      {1155, 16, std::pair{size_t{15}, RowControl::kStart}},
      {1160, 40, std::nullopt},  // never more than sixteen rows
      {1000, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto got = services::DecodeRowControl(c.id, c.rows);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->row, c.want->first);
      EXPECT_EQ(got->kind, c.want->second);
    }
  }
}

// The three RowState flags are the check box, then start and stop, as the board test reads them.
// Playing turns start and stop off, and a game that is not installed has every control off.
TEST(AutoMatchList, RowStates) {
  struct Case {
    bool playing, running, checked, installed;
    RowState want;
  } cases[] = {
      {false, false, false, true, {true, false, false}},
      {false, false, true, true, {true, true, false}},
      {false, true, true, true, {false, false, true}},
      {true, false, true, true, {true, false, false}},
      {true, true, true, true, {false, false, false}},
      {false, false, true, false, {false, false, false}},  // not installed
      {true, false, false, false, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playing << c.running << c.checked << c.installed);
    EXPECT_EQ(services::EvaluateRow(c.playing, c.running, c.checked, c.installed), c.want);
  }
}

// Problems come in a fixed order: bad range, then minimum above the silver, then maximum above the
// silver, each with the control to focus. A field that is empty, has a sign or non-digits, or
// exceeds 2147483647 is a bad range on that field, and then no above-silver check follows. A value
// equal to the silver passes.
TEST(AutoMatchList, RangeChecksAndLabels) {
  using services::kBadRange;
  using services::kMaxAboveSilver;
  using services::kMinAboveSilver;
  using Problems = std::vector<std::pair<std::string, RowControl>>;
  const RowControl kMin = RowControl::kMinEdit, kMax = RowControl::kMaxEdit;
  struct Case {
    const char* name;
    const char* minimum;
    const char* maximum;
    int64_t silver;
    Problems want;
  } cases[] = {
      {"fine", "0", "3000", 5000, {}},
      {"equal to the silver", "5000", "5000", 5000, {}},
      {"maximum below minimum", "5000", "3000", 100000, {{kBadRange, kMin}}},
      {"minimum above the silver", "6000", "7000", 5000, {{kMinAboveSilver, kMin}, {kMaxAboveSilver, kMax}}},
      {"all three", "9000", "8000", 5000, {{kBadRange, kMin}, {kMinAboveSilver, kMin}, {kMaxAboveSilver, kMax}}},
      {"maximum above the silver", "0", "5001", 5000, {{kMaxAboveSilver, kMax}}},
      {"silver beyond 32 bits", "0", "2147483647", int64_t{1} << 40, {}},
      {"negative silver", "0", "0", -5, {{kMinAboveSilver, kMin}, {kMaxAboveSilver, kMax}}},
      {"empty minimum", "", "100", 5000, {{kBadRange, kMin}}},
      {"empty maximum", "0", "", 5000, {{kBadRange, kMax}}},
      {"both empty", "", "", 5000, {{kBadRange, kMin}}},
      {"minimum beyond 32 bits", "2147483648", "1", 5000, {{kBadRange, kMin}}},
      {"maximum far beyond 32 bits", "1", "99999999999999999999", 5000, {{kBadRange, kMax}}},
      {"not digits", "1e3", "2000", 5000, {{kBadRange, kMin}}},
      {"a sign", "0", "-1", 5000, {{kBadRange, kMax}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const services::RangeCheck check = services::CheckMatchRange(c.minimum, c.maximum, c.silver);
    Problems got;
    for (const auto& p : check.problems) got.push_back({p.text, p.focus});
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(check.Ok(), c.want.empty());
  }
  // ClampSilver keeps the silver within 0..2147483647. WanLabel divides by 10000 and drops the
  // rest: 123456 gives 12, and 9999 gives 0.
  EXPECT_EQ(services::ClampSilver(-1), 0);
  EXPECT_EQ(services::ClampSilver(123), 123);
  EXPECT_EQ(services::ClampSilver(int64_t{1} << 40), 2147483647);
  EXPECT_EQ(services::WanLabel(123456), "12万");
  EXPECT_EQ(services::WanLabel(9999), "0万");
  EXPECT_EQ(services::WanLabel(2147483647), "214748万");
}

// ---------------------------------------------------------------- the board

class MemoryOptions final : public services::MatchOptionStore {
 public:
  // Options are kept per account and game, so another account's row for the same game is never
  // read.
  std::map<std::pair<std::string, uint32_t>, services::MatchOption> rows;
  std::optional<services::MatchOption> ReadMatchOption(const std::string& account, uint32_t game) const override {
    const auto it = rows.find({account, game});
    if (it == rows.end()) return std::nullopt;
    return it->second;
  }
  bool SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum) override {
    // try_emplace keeps an existing row. A new row made by a range write starts checked, while one
    // made by a check write starts unchecked with a 0..0 range.
    auto [it, added] = rows.try_emplace({account, game}, services::MatchOption{true, 0, 0});
    it->second.minimum = minimum;
    it->second.maximum = maximum;
    return true;
  }
  bool SetMatchChecked(const std::string& account, uint32_t game, bool checked) override {
    rows.try_emplace({account, game}, services::MatchOption{false, 0, 0}).first->second.checked = checked;
    return true;
  }
};

class RecordingConnection final : public flow::Connection {
 public:
  std::vector<net::AutoMatch> sent;
  bool Create() override { return true; }
  bool Connect(const std::string&, uint16_t) override { return true; }
  bool Send(const uint8_t* frame, size_t length) override {
    // A frame has a one-byte header, or three bytes when the first is 255. Then come the two-byte
    // little-endian message code and the body, which is decoded into an AutoMatch.
    const size_t header = frame[0] == 255 ? 3 : 1;
    const auto code = static_cast<uint16_t>(frame[header] | frame[header + 1] << 8);
    EXPECT_EQ(code, 11126);
    sent.push_back(net::DecodeBody<net::AutoMatch>(frame + header + 2, length - header - 2));
    return true;
  }
  net::LinkCipher* Cipher() override { return nullptr; }
  void EnableCipher() override {}
  void SetCipherSeeds(uint32_t, uint32_t, uint32_t) override {}
  int LastError() const override { return 0; }
};

// One object serves as both the board's port and its view, counting row changes and cancelled
// closes.
class Rig final : public services::AutoMatchBoardPort, public services::AutoMatchView {
 public:
  // The second field marks a game as installed; game 3 is not, so its row shows the not-installed
  // label.
  std::map<uint16_t, Game> games = {{1, {"斗地主", true}}, {3, {"中国象棋", false}}, {5, {"五子棋", true}}};
  RecordingConnection connection;
  bool connected = true;
  int rowsChanged = 0;
  int closed = 0;
  std::vector<std::string> log;

  std::optional<Game> MatchGame(uint16_t gameId) override {
    const auto it = games.find(gameId);
    if (it == games.end()) return std::nullopt;
    return it->second;
  }
  // Clearing connected makes the port return no connection, as when the room connection is gone.
  flow::Connection* MatchConnection() override { return connected ? &connection : nullptr; }
  void MatchLog(int, const std::string& text) override { log.push_back(text); }
  void RowsChanged() override { ++rowsChanged; }
  void CloseCancelled() override { ++closed; }
};

// Rows follow the list order, one per entry. Game 9, missing from the catalogue, gets an uncreated
// row that still takes index 1, so game 3 is row 2 and game 5 is row 3. A stored maximum above the
// silver is lowered to 50000. A game with no row for this account gets 0 to the silver.
TEST(AutoMatchBoard, RowsFromTheListTheCatalogueAndTheOptions) {
  AutoMatch match;
  match.RoomEntered("1,斗地主;9,不在目录;3,中国象棋;5,五子棋");
  MemoryOptions options;
  options.rows[{"demo", 1}] = {true, 1000, 900000};  // maximum above the silver
  options.rows[{"demo", 5}] = {false, 200, 300};
  options.rows[{"other", 3}] = {true, 1, 2};
  Rig rig;
  AutoMatchBoard board(match, options, rig, "demo", 50000);
  const auto& rows = board.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[0].created);
  EXPECT_EQ(rows[0].label, "斗地主");
  EXPECT_TRUE(rows[0].checked);
  EXPECT_EQ(rows[0].minimum, 1000);
  EXPECT_EQ(rows[0].maximum, 50000) << "lowered to the silver";
  EXPECT_EQ(rows[0].state, (RowState{true, true, false}));
  EXPECT_FALSE(rows[1].created) << "a game outside the catalogue has no row, and keeps its place";
  EXPECT_EQ(rows[2].label, "中国象棋(未安装)");
  EXPECT_EQ(rows[2].state, (RowState{false, false, false}));
  EXPECT_EQ(rows[2].maximum, 50000) << "no row of this account: 0 to the silver";
  EXPECT_EQ(rows[3].minimum, 200);
  EXPECT_EQ(rows[3].maximum, 300);
  EXPECT_EQ(rows[3].state, (RowState{true, false, false})) << "not checked: no start";

  // Only the controls of created rows decode.
  EXPECT_TRUE(board.Decode(1005).has_value());
  EXPECT_FALSE(board.Decode(1010).has_value()) << "the row of game 9 was not made";
  // 1036 is row 3's stop control, which exists. 1040 is row 4, past the list.
  EXPECT_TRUE(board.Decode(1036).has_value());
  EXPECT_FALSE(board.Decode(1040).has_value());

  // A silver beyond 32 bits is clamped where it becomes a range value.
  AutoMatchBoard rich(match, options, rig, "nobody", int64_t{1} << 40);
  EXPECT_EQ(rich.Rows()[0].maximum, 2147483647);
}

TEST(AutoMatchBoard, CheckStartStopAndTheWire) {
  AutoMatch match;
  bool anyRunning = false;
  match.SetRunningChanged([&](bool any) { anyRunning = any; });
  match.RoomEntered("1,斗地主;5,五子棋");
  MemoryOptions options;
  Rig rig;
  AutoMatchBoard board(match, options, rig, "demo", 50000);
  board.SetView(&rig);

  // Unchecked: start is off and a start does nothing.
  EXPECT_FALSE(board.Rows()[1].state.start);
  // Start on an unchecked row reports no range problem but changes nothing and sends nothing.
  EXPECT_TRUE(board.Start(1, "0", "100").Ok());
  EXPECT_TRUE(rig.connection.sent.empty());

  // Checking enables start and stores checked for this account and game.
  board.CheckClicked(1, true);
  EXPECT_TRUE(board.Rows()[1].state.start);
  EXPECT_TRUE(options.rows.at({"demo", 5}).checked);

  // A bad range shows its boxes and sends nothing.
  const auto bad = board.Start(1, "5000", "3000");
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_EQ(bad.problems[0].text, services::kBadRange);
  EXPECT_TRUE(rig.connection.sent.empty());
  EXPECT_FALSE(board.Rows()[1].running);

  // A good start sends action 1 with the game, account and range. It marks the list entry running
  // with that range, fires the running callback with true and stores the range.
  EXPECT_TRUE(board.Start(1, "1000", "20000").Ok());
  ASSERT_EQ(rig.connection.sent.size(), 1u);
  const net::AutoMatch& start = rig.connection.sent[0];
  EXPECT_EQ(start.zero, 0);
  EXPECT_EQ(start.action, 1);
  EXPECT_EQ(start.gameId, 5);
  EXPECT_EQ(start.account.Str(), "demo");
  EXPECT_EQ(start.minSilver, 1000);
  EXPECT_EQ(start.maxSilver, 20000);
  EXPECT_EQ(board.Rows()[1].state, (RowState{false, false, true}));
  EXPECT_TRUE(match.Entries()[1].running);
  EXPECT_EQ(match.Entries()[1].maximum, 20000);
  EXPECT_TRUE(anyRunning);
  EXPECT_EQ(options.rows.at({"demo", 5}).minimum, 1000);
  EXPECT_EQ(options.rows.at({"demo", 5}).maximum, 20000);

  // Stop sends action 0 with a zero range and clears the running flag seen by the callback.
  board.Stop(1);
  ASSERT_EQ(rig.connection.sent.size(), 2u);
  EXPECT_EQ(rig.connection.sent[1].action, 0);
  EXPECT_EQ(rig.connection.sent[1].gameId, 5);
  EXPECT_EQ(rig.connection.sent[1].minSilver, 0);
  EXPECT_EQ(rig.connection.sent[1].maxSilver, 0);
  EXPECT_EQ(board.Rows()[1].state, (RowState{true, true, false}));
  EXPECT_FALSE(anyRunning);

  // Without the room connection the rows change all the same, and nothing goes out.
  rig.connected = false;
  EXPECT_TRUE(board.Start(1, "0", "100").Ok());
  EXPECT_EQ(rig.connection.sent.size(), 2u);
  EXPECT_TRUE(board.Rows()[1].running);

  // Label texts of the edits.
  EXPECT_EQ(board.EditChanged(0, RowControl::kMinEdit, "123456").value_or(""), "12万");
  EXPECT_FALSE(board.EditChanged(0, RowControl::kMaxEdit, "abc").has_value());
  EXPECT_FALSE(board.EditChanged(0, RowControl::kStart, "1").has_value());
}

TEST(AutoMatchBoard, NoticesPlayingAndRoomEntry) {
  AutoMatch match;
  match.RoomEntered("1,斗地主;5,五子棋;3,中国象棋");
  MemoryOptions options;
  options.rows[{"demo", 1}] = {true, 0, 100};
  options.rows[{"demo", 5}] = {true, 0, 100};
  Rig rig;
  auto board = std::make_unique<AutoMatchBoard>(match, options, rig, "demo", 50000);
  board->SetView(&rig);
  ASSERT_TRUE(board->Start(0, "0", "100").Ok());
  ASSERT_TRUE(board->Start(1, "0", "100").Ok());

  // Game 0: every row usable again, and nothing stops running.
  match.EndNotice(0);
  EXPECT_EQ(board->Rows()[0].state, (RowState{true, true, false}));
  EXPECT_EQ(board->Rows()[1].state, (RowState{true, true, false}));
  EXPECT_EQ(board->Rows()[2].state, (RowState{false, false, false})) << "not installed stays off";
  EXPECT_TRUE(match.Entries()[0].running);
  EXPECT_TRUE(match.Entries()[1].running);
  EXPECT_EQ(rig.rowsChanged, 1);

  // One game: only its entry stops, through the wire message as the room hands it over.
  net::AutoMatchToClient notice;
  notice.gameId = 5;
  const std::vector<uint8_t> frame = net::EncodeMessage(notice);
  // The header and the two code bytes are skipped so OnServerMessage gets only the body.
  const size_t header = frame[0] == 255 ? 3 : 1;
  EXPECT_TRUE(match.OnServerMessage(frame.data() + header + 2, frame.size() - header - 2));
  EXPECT_TRUE(match.Entries()[0].running);
  EXPECT_FALSE(match.Entries()[1].running);
  EXPECT_FALSE(board->Rows()[1].running);
  EXPECT_FALSE(match.OnServerMessage(frame.data() + header + 2, 3)) << "a short body is dropped";

  // The matched game starts: playing, that game stops, every start and stop is off.
  match.GameStarted(1);
  EXPECT_TRUE(match.Playing());
  EXPECT_FALSE(match.Entries()[0].running);
  for (const auto& row : board->Rows()) {
    EXPECT_FALSE(row.state.start);
    EXPECT_FALSE(row.state.stop);
  }
  // A start that slipped through while playing does nothing.
  board->Start(0, "0", "100");
  EXPECT_FALSE(board->Rows()[0].running);

  // Back in the room: nothing runs, rows usable.
  match.GameEnded();
  EXPECT_FALSE(match.Playing());
  EXPECT_EQ(board->Rows()[0].state, (RowState{true, true, false}));
  EXPECT_FALSE(match.AnyRunning());

  // A room entry closes the dialog as cancelled; the board takes no more actions, and a
  // board made on the new list sees the new games.
  const size_t sent = rig.connection.sent.size();
  // A new room list closes the open board as cancelled and detaches it. It stops decoding and
  // sending, and the list is replaced by fresh entries that are not running.
  match.RoomEntered("5,五子棋");
  EXPECT_EQ(rig.closed, 1);
  EXPECT_TRUE(board->Closed());
  EXPECT_EQ(match.OpenBoard(), nullptr);
  EXPECT_FALSE(board->Decode(1005).has_value());
  board->Start(0, "0", "100");
  board->Stop(0);
  EXPECT_EQ(rig.connection.sent.size(), sent);
  ASSERT_EQ(match.Entries().size(), 1u);
  EXPECT_FALSE(match.Entries()[0].running);
  board.reset();  // its destruction leaves the list alone

  // A new board made on the replaced list registers itself as the open board.
  AutoMatchBoard next(match, options, rig, "demo", 50000);
  next.SetView(&rig);
  ASSERT_EQ(next.Rows().size(), 1u);
  EXPECT_EQ(next.Rows()[0].gameId, 5);
  EXPECT_EQ(match.OpenBoard(), &next);

  // Leaving the room (another room without matching, a lost connection) closes the dialog
  // and ends the offer.
  match.RoomLeft();
  EXPECT_EQ(rig.closed, 2);
  EXPECT_TRUE(next.Closed());
  EXPECT_EQ(match.OpenBoard(), nullptr);
  EXPECT_TRUE(match.Entries().empty());
}

// The port's template fits any store whose rows have checked, minimum and maximum.
struct OtherRow {
  bool checked = false;
  int32_t minimum = 0;
  int32_t maximum = 0;
};
// Only the three members the adapter uses are present. A range write always sets checked, and a
// check write resets the range to 0..0.
struct OtherStore {
  std::optional<OtherRow> row;
  std::optional<OtherRow> ReadMatchOption(const std::string&, uint32_t) const { return row; }
  bool SetMatchRange(const std::string&, uint32_t, int32_t minimum, int32_t maximum) {
    row = OtherRow{true, minimum, maximum};
    return true;
  }
  bool SetMatchChecked(const std::string&, uint32_t, bool checked) {
    row = OtherRow{checked, 0, 0};
    return true;
  }
};

// The adapter is used through the MatchOptionStore interface. A read before any write gives
// nothing, and a range write reads back as checked with its minimum and maximum.
TEST(AutoMatchBoard, AdapterOverAnotherStore) {
  OtherStore store;
  services::MatchOptionAdapter<OtherStore> adapter(store);
  services::MatchOptionStore& port = adapter;
  EXPECT_FALSE(port.ReadMatchOption("a", 1).has_value());
  port.SetMatchRange("a", 1, 5, 9);
  const auto read = port.ReadMatchOption("a", 1);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->checked);
  EXPECT_EQ(read->minimum, 5);
  EXPECT_EQ(read->maximum, 9);
}

}  // namespace
