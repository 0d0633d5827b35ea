// The tournaments' rules and machine: the open-now table on an injected clock, the
// column texts, the postal details form, the result table, the record's prize bound, the
// list's cap, and the sign-up over the connection that stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceFakes.h"
#include "Tournaments.h"

namespace {

using flow::ServiceFlow;
using services::LocalTime;
using services::PostalDetails;
using services::TournamentFlow;
using servicetest::ServiceFakePorts;
using servicetest::ServiceRig;

// Builds a record holding only the four schedule texts that SignUpOpen and RowOf read; every other
// field keeps the record's default value.
net::TournamentRecord Tournament(const char* period, const char* start, const char* end, const char* time) {
  net::TournamentRecord r;
  r.period.Set(period);
  r.start.Set(start);
  r.end.Set(end);
  r.time.Set(time);
  return r;
}

// 2026-12-13 was a Sunday.
LocalTime At(int year, int month, int day, int dayOfWeek, int hour, int minute) {
  // At passes dayOfWeek through unchanged, so each case must supply the weekday that matches its
  // own date; in these cases 1 is Monday and 7 is Sunday.
  return LocalTime{year, month, day, dayOfWeek, hour, minute};
}

// Each case gives a record's period, start, end and closing time, a local time, and whether
// sign-up is open then. Period names match without regard to case ("DAY", "Week"). The closing
// minute itself is already closed: a daily tournament closing at 20:30 is open at 20:29 and closed
// at 20:30.
TEST(TournamentRules, SignUpOpenNow) {
  struct Case {
    const char* period;
    const char* start;
    const char* end;
    const char* time;
    LocalTime now;
    bool open;
  };
  // For weekly 3 to 5, a Monday (1) and a Saturday (6) both fall outside. The dated cases show
  // that the year is compared as well. The malformed group refuses a time with a missing or extra
  // part, a sign or space, hour 24 or minute 60, weekdays outside 1..7, month days outside 1..31,
  // dates with slashes, extra or missing parts, a zero or 13th month, day 32, or a five-digit
  // year.
  const Case cases[] = {
      // Daily: before the closing time only.
      {"day", "", "", "20:30", At(2026, 12, 14, 1, 20, 29), true},
      {"DAY", "", "", "20:30", At(2026, 12, 14, 1, 20, 30), false},
      {"day", "", "", "20:30", At(2026, 12, 14, 1, 21, 0), false},
      {"day", "", "", "0:00", At(2026, 12, 14, 1, 0, 0), false},
      // Weekly 1 to 7: a Sunday before the closing time, and after it.
      {"week", "1", "7", "20:00", At(2026, 12, 13, 7, 19, 59), true},
      {"Week", "1", "7", "20:00", At(2026, 12, 13, 7, 20, 0), false},
      {"week", "1", "7", "20:00", At(2026, 12, 9, 3, 23, 59), true},
      {"week", "3", "5", "20:00", At(2026, 12, 14, 1, 10, 0), false},
      {"week", "3", "5", "20:00", At(2026, 12, 19, 6, 10, 0), false},
      // Monthly with start and end on the same day: that day before the closing time only.
      {"month", "15", "15", "18:00", At(2026, 12, 15, 2, 17, 59), true},
      {"month", "15", "15", "18:00", At(2026, 12, 15, 2, 18, 0), false},
      {"month", "15", "15", "18:00", At(2026, 12, 14, 1, 10, 0), false},
      {"month", "15", "15", "18:00", At(2026, 12, 16, 3, 10, 0), false},
      {"month", "1", "28", "18:00", At(2027, 2, 27, 6, 23, 0), true},
      // Dated: the whole date counts, the year included.
      {"match", "2026-12-01", "2026-12-20", "19:00", At(2026, 12, 14, 1, 12, 0), true},
      {"match", "2026-12-01", "2026-12-20", "19:00", At(2026, 12, 20, 7, 18, 59), true},
      {"match", "2026-12-01", "2026-12-20", "19:00", At(2026, 12, 20, 7, 19, 0), false},
      {"match", "2026-12-01", "2026-12-20", "19:00", At(2026, 11, 30, 1, 12, 0), false},
      {"match", "2026-12-01", "2026-12-20", "19:00", At(2027, 12, 14, 2, 12, 0), false},
      {"match", "2026-12-01", "2026-12-20", "19:00", At(2025, 12, 14, 7, 12, 0), false},
      // ... across a year end: open from the start date on, not on every day of the start year.
      {"cup", "2026-12-20", "2027-01-05", "12:00", At(2026, 12, 31, 4, 23, 0), true},
      {"cup", "2026-12-20", "2027-01-05", "12:00", At(2027, 1, 2, 6, 8, 0), true},
      {"cup", "2026-12-20", "2027-01-05", "12:00", At(2027, 1, 5, 2, 11, 59), true},
      {"cup", "2026-12-20", "2027-01-05", "12:00", At(2027, 1, 6, 3, 8, 0), false},
      {"cup", "2026-12-20", "2027-01-05", "12:00", At(2026, 1, 1, 4, 8, 0), false},
      {"cup", "2026-12-20", "2027-01-05", "12:00", At(2026, 12, 19, 6, 8, 0), false},
      // ... without a year: every year, wrapping at the year's end.
      {"cup", "12-20", "1-5", "12:00", At(2030, 12, 25, 3, 8, 0), true},
      {"cup", "12-20", "1-5", "12:00", At(2031, 1, 5, 7, 11, 0), true},
      {"cup", "12-20", "1-5", "12:00", At(2031, 1, 5, 7, 12, 0), false},
      {"cup", "12-20", "1-5", "12:00", At(2031, 6, 1, 7, 8, 0), false},
      {"cup", "03-01", "03-10", "12:00", At(2031, 3, 5, 7, 8, 0), true},
      // Start after end: never open before the end day.
      {"cup", "2027-01-05", "2026-12-20", "12:00", At(2026, 12, 25, 5, 8, 0), false},
      // Malformed texts: closed.
      {"day", "", "", "20", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", "20:30:00", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", "24:00", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", "20:60", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", " 20:30", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", "+20:30", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", "20:3a", At(2026, 12, 14, 1, 8, 0), false},
      {"day", "", "", "", At(2026, 12, 14, 1, 8, 0), false},
      {"week", "0", "7", "20:00", At(2026, 12, 14, 1, 8, 0), false},
      {"week", "1", "8", "20:00", At(2026, 12, 14, 1, 8, 0), false},
      {"week", "", "7", "20:00", At(2026, 12, 14, 1, 8, 0), false},
      {"month", "1", "32", "20:00", At(2026, 12, 14, 1, 8, 0), false},
      {"month", "-1", "20", "20:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026-13-01", "2026-12-20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026-12-00", "2026-12-20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026-12-01", "2026-12-32", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026-12-01-01", "2026-12-20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026-12", "2026-12-20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026/12/01", "2026/12/20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "2026--01", "2026-12-20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
      {"cup", "20260-12-01", "2026-12-20", "19:00", At(2026, 12, 14, 1, 8, 0), false},
  };
  // The streamed text prints the whole case, so a failure in the output names the case that broke.
  for (const Case& c : cases) {
    EXPECT_EQ(services::SignUpOpen(Tournament(c.period, c.start, c.end, c.time), c.now), c.open)
        << c.period << " " << c.start << " " << c.end << " " << c.time << " at " << c.now.year << "-"
        << c.now.month << "-" << c.now.day << " (" << c.now.dayOfWeek << ") " << c.now.hour << ":" << c.now.minute;
  }
}

// RowOf turns a record into the dialog's schedule and fee texts. Weekly and monthly periods spell
// start and end as weekday or day-of-month names, and daily ones use the same every-day text for
// both. A dated one shows its start date as given, and its end date followed by a space and the
// closing time.
TEST(TournamentRules, ColumnTexts) {
  struct Case {
    const char* period;
    const char* start;
    const char* end;
    const char* time;
    int fee;
    const char* signUpStart;
    const char* matchTime;
    const char* feeText;
  };
  // Fees of 0 and -1 give the same text, and positive fees up to the largest int are printed in
  // full. A week start of "9" and an end of "x" both come out as the Monday name, matching
  // WeekdayName's fallback below.
  const Case cases[] = {
      {"week", "1", "7", "20:00", 0, "每周一", "每周日20:00", "免费"},
      {"WEEK", "3", "6", "19:30", 5000, "每周三", "每周六19:30", "银子5000两"},
      {"week", "9", "x", "19:30", -1, "每周一", "每周一19:30", "免费"},
      {"Month", "1", "15", "18:00", 1, "每月1号", "每月15号18:00", "银子1两"},
      {"day", "", "", "21:00", 100000, "每天", "每天21:00", "银子100000两"},
      {"cup", "2026-12-01", "2026-12-20", "19:00", 2147483647, "2026-12-01", "2026-12-20 19:00", "银子2147483647两"},
  };
  for (const Case& c : cases) {
    net::TournamentRecord r = Tournament(c.period, c.start, c.end, c.time);
    r.name.Set("周末赛");
    r.fee = c.fee;
    const services::TournamentRow row = services::RowOf(r);
    EXPECT_EQ(row.name, "周末赛");
    EXPECT_EQ(row.signUpStart, c.signUpStart) << c.period;
    EXPECT_EQ(row.matchTime, c.matchTime) << c.period;
    EXPECT_EQ(row.fee, c.feeText) << c.fee;
  }
  // WeekdayName maps "1" to "7" to their names in order; "8" and "0", outside that range, fall
  // back to the name for "1".
  const char* names[] = {"一", "二", "三", "四", "五", "六", "日", "一", "一"};
  const char* values[] = {"1", "2", "3", "4", "5", "6", "7", "8", "0"};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(services::WeekdayName(values[i]), names[i]) << values[i];
}

// CheckPostalDetails trims both fields in place and returns an error text, or nothing when both
// fields are still non-empty.
TEST(TournamentRules, PostalDetailsAndResultTable) {
  struct Case {
    const char* telephone;
    const char* address;
    const char* error;  // null: accepted
  };
  // The telephone is checked before the address, so two empty fields report the telephone error.
  // Trimming removes tabs, CR and LF at the ends but keeps the space inside the address.
  const Case cases[] = {
      {"  13800000000 ", "\t北京市 1号  ", nullptr},
      {"   ", "北京", "电话号码不能为空"},
      {"", "", "电话号码不能为空"},
      {"138", " \r\n", "地址不能为空"},
  };
  for (const Case& c : cases) {
    PostalDetails d{c.telephone, c.address};
    const std::optional<std::string> error = services::CheckPostalDetails(d);
    if (c.error) {
      ASSERT_TRUE(error.has_value()) << c.telephone;
      EXPECT_EQ(*error, c.error);
    } else {
      EXPECT_FALSE(error.has_value());
      EXPECT_EQ(d.telephone, "13800000000");
      EXPECT_EQ(d.address, "北京市 1号");
    }
  }
  // Cut to what the wire fields hold, between characters: 31 and 127 bytes.
  PostalDetails longer{std::string(40, '1'), "a"};
  // The 40-digit telephone is cut to 31 bytes. Each 张 takes two bytes in this source, so "a" plus
  // 70 of them is 141 bytes, and the cut at 127 keeps "a" and 63 whole characters.
  for (int i = 0; i < 70; ++i) longer.address += "张";
  ASSERT_FALSE(services::CheckPostalDetails(longer).has_value());
  EXPECT_EQ(longer.telephone, std::string(31, '1'));
  EXPECT_EQ(longer.address.size(), 127u);
  EXPECT_EQ(longer.address.substr(123), "张张");

  struct Result {
    int result;
    const char* text;  // null: nothing shown
    uint32_t icon;
  };
  // SignUpResultBox maps each known result code to a text and an icon value. Codes outside the
  // table, such as 1, -8, -19 and 127, give no box at all.
  const Result results[] = {
      {0, "报名成功!", 0x40},        {-1, "已经报名了!", 0x40},     {-2, "没有这个帐号!", 0x10},
      {-3, "不满足报名条件!", 0x10}, {-4, "报名费用不足!", 0x10},   {-5, "比赛已经开始了!", 0x10},
      {-6, "此帐号禁止报名!", 0x10}, {-7, "报名失败!", 0x10},       {-20, "没有这个比赛!", 0x10},
      {1, nullptr, 0},               {-8, nullptr, 0},               {-19, nullptr, 0},
      {127, nullptr, 0},
  };
  for (const Result& r : results) {
    const std::optional<services::SignUpBox> box = services::SignUpResultBox(r.result);
    if (!r.text) {
      EXPECT_FALSE(box.has_value()) << r.result;
      continue;
    }
    ASSERT_TRUE(box.has_value()) << r.result;
    EXPECT_EQ(box->text, r.text);
    EXPECT_EQ(box->icon, r.icon) << r.result;
  }
}

// Round-trips a record with five prizes, then shows that DecodeBody throws rather than read a
// record whose prize count is six.
TEST(TournamentRecord, MoreThanFivePrizesIsADecodeError) {
  net::TournamentRecord r = Tournament("day", "", "", "20:00");
  r.id = 7;
  r.prizeCount = 5;
  r.prizes[4].value3 = -9;
  std::vector<uint8_t> body = servicetest::BodyOf(r);
  const net::TournamentRecord back = net::DecodeBody<net::TournamentRecord>(body.data(), body.size());
  EXPECT_EQ(back.prizeCount, 5);
  EXPECT_EQ(back.prizes[4].value3, -9);
  // The count byte is the one before the five entries of six bytes each.
  body[body.size() - 5 * 6 - 1] = 6;
  // A sixth six-byte entry is appended so the body's length fits six prizes, leaving only the
  // count out of range.
  body.insert(body.end(), {1, 2, 3, 4, 5, 6});
  EXPECT_THROW(net::DecodeBody<net::TournamentRecord>(body.data(), body.size()), Win32Tools::biosexception);
}

// The dialog's machine with a port that notes the rows.
struct Dialog final : services::TournamentPort {
  // Members are built in declaration order (ports, flow, rig); flow needs ports, and rig needs
  // flow's service, so that order must stay.
  Dialog() : flow(ports.ServicePortsOf(), *this), rig(flow.Service(), ports) {}
  // Notes each added row as "row:index:name", so the tests can check both the position and the
  // name.
  void TournamentAdded(size_t index, const services::TournamentRow& row) override {
    ports.Note("row:" + std::to_string(index) + ":" + row.name);
  }
  std::string SignUpAccount() override { return ports.account; }
  // Returns a daily record with a late closing time, the given id and name, and the postal flag
  // set when postal is true.
  net::TournamentRecord Listed(uint8_t id, const std::string& name, bool postal) {
    net::TournamentRecord r = Tournament("day", "", "", "23:59");
    r.id = id;
    r.name.Set(name);
    r.needsAddress = postal ? 1 : 0;
    return r;
  }
  // Feeds a sign-up result message carrying result through the rig, the way the server's reply
  // would arrive.
  void Result(int8_t result) {
    net::TournamentSignUpResult m;
    m.result = result;
    rig.Feed(m);
  }

  ServiceFakePorts ports;
  TournamentFlow flow;
  ServiceRig rig;
};

// Opens the connection and lists two records, then drives three sign-ups and a disconnect over
// that one connection, checking what is sent and shown at each step.
TEST(TournamentFlow, ListThenSignUpsOnTheOpenConnection) {
  Dialog d;
  ASSERT_EQ(d.flow.Open(), ServiceFlow::OpenResult::kStarted);
  d.rig.Handshake();
  // After the handshake the fake has seen codes 1, 11 and 13040, in that order; the records then
  // arrive one by one.
  EXPECT_EQ(d.ports.Codes(), (std::vector<uint16_t>{1, 11, 13040}));
  EXPECT_TRUE(d.ports.waitOpen) << "the waiting box stays until the first record";
  // Two tournaments with the same id: rows are told apart by their index.
  d.rig.Feed(d.Listed(3, "甲", true));
  // The first record alone closes the waiting box.
  EXPECT_FALSE(d.ports.waitOpen);
  d.rig.Feed(d.Listed(3, "乙", false));
  EXPECT_TRUE(d.ports.Has("row:0:甲"));
  EXPECT_TRUE(d.ports.Has("row:1:乙"));
  ASSERT_EQ(d.flow.Records().size(), 2u);

  // A postal sign-up carries the details, an ordinary one none.
  ASSERT_EQ(d.flow.SignUp(0, {"13800000000", "北京"}), TournamentFlow::SignUpStart::kSent);
  // Sending shows the waiting box with the request text; until a result arrives, a further SignUp
  // answers kBusy.
  EXPECT_TRUE(d.ports.Has("wait-show:正在请求报名,请稍候......"));
  EXPECT_EQ(d.flow.SignUp(1, {}), TournamentFlow::SignUpStart::kBusy) << "one request at a time";
  // The request is the last message sent under 13042. It carries the account from SignUpAccount,
  // the row's id and, because row 0 needs an address, the given details.
  const net::TournamentSignUp first = d.ports.Last(13042)->As<net::TournamentSignUp>();
  EXPECT_EQ(first.account.Str(), "demo");
  EXPECT_EQ(first.id, 3);
  EXPECT_EQ(first.telephone.Str(), "13800000000");
  EXPECT_EQ(first.address.Str(), "北京");
  // A record fed while the sign-up waits is not added, so Records and the row indices stay as they
  // were.
  d.rig.Feed(d.Listed(9, "late", false));
  EXPECT_EQ(d.flow.Records().size(), 2u) << "a list record after the sign-up went is out of step";
  // Result 0 shows its box, closes the waiting box and ends the pending request, but the
  // connection stays open for more sign-ups.
  d.Result(0);
  EXPECT_TRUE(d.ports.Has("box:报名:报名成功!:0x40"));
  EXPECT_FALSE(d.ports.waitOpen);
  EXPECT_NE(d.ports.ServiceConnection(), nullptr) << "the connection stays";

  // Row 1 is not postal, so the details passed here are dropped and the request carries empty
  // telephone and address fields.
  ASSERT_EQ(d.flow.SignUp(1, {"13800000000", "北京"}), TournamentFlow::SignUpStart::kSent);
  const net::TournamentSignUp second = d.ports.Last(13042)->As<net::TournamentSignUp>();
  EXPECT_EQ(second.telephone.Str(), "");
  EXPECT_EQ(second.address.Str(), "");
  d.Result(-1);
  EXPECT_TRUE(d.ports.Has("box:报名:已经报名了!:0x40"));
  ASSERT_EQ(d.flow.SignUp(1, {}), TournamentFlow::SignUpStart::kSent);
  d.Result(-8);  // not in the table: nothing shown, the next sign-up may go
  // The count is still 1, so -8 raised no second box.
  EXPECT_EQ(d.ports.Count("box:报名:已经报名了!:0x40"), 1u);
  // Index 5 is past the two rows, so SignUp refuses with kNoRow.
  EXPECT_EQ(d.flow.SignUp(5, {}), TournamentFlow::SignUpStart::kNoRow);

  // The connection goes: a sign-up sends nothing and says so.
  d.rig.Close();
  // Closing the connection shows the disconnect box.
  EXPECT_TRUE(d.ports.Has("box:提示:连接被中断!:0x40"));
  const size_t sent = d.ports.sent.size();
  // With no connection, SignUp returns kNotConnected; the pump then shows the disconnect box a
  // second time, and the sent list keeps its earlier length.
  EXPECT_EQ(d.flow.SignUp(0, {"1", "2"}), TournamentFlow::SignUpStart::kNotConnected);
  d.rig.Pump();
  EXPECT_EQ(d.ports.Count("box:提示:连接被中断!:0x40"), 2u);
  EXPECT_EQ(d.ports.sent.size(), sent);
  // Destroying the dialog releases the service's connection, and the fake counts none still live.
  d.flow.Service().OnDialogDestroyed();
  EXPECT_EQ(d.ports.liveConnections, 0);
}

// Checks three things: an empty list leaves the connection idle without a time-out, only the first
// kMaxTournaments records are kept, and a record the decoder refuses is skipped.
TEST(TournamentFlow, AnEmptyListNeitherBlocksNorTimesOutAndTheListIsCapped) {
  Dialog d;
  d.flow.Open();
  d.rig.Handshake();
  // No tournament at all: the user cancels the waiting box; no time-out follows.
  d.flow.Service().OnWaitBoxCancel();
  // Five full quiet intervals pass after the cancel, yet no disconnect box appears and the
  // connection stays.
  for (int i = 0; i < 5; ++i) d.rig.Tick(ServiceFlow::kQuietTimeoutMs);
  EXPECT_FALSE(d.ports.Has("box:提示:连接被中断!:0x40"));
  EXPECT_NE(d.ports.ServiceConnection(), nullptr);

  // A list longer than the dialog keeps: the first 256 rows.
  Dialog big;
  big.flow.Open();
  big.rig.Handshake();
  // Feeds 300 records with distinct ids and names. Indices 0 to 255 get rows, so kMaxTournaments
  // is 256, and record 256 onward is dropped.
  for (int i = 0; i < 300; ++i) big.rig.Feed(big.Listed(static_cast<uint8_t>(i), "t" + std::to_string(i), false));
  EXPECT_EQ(big.flow.Records().size(), TournamentFlow::kMaxTournaments);
  EXPECT_TRUE(big.ports.Has("row:255:t255"));
  EXPECT_FALSE(big.ports.Has("row:256:t256"));
  // A record with six prizes is dropped whole; the list goes on.
  net::TournamentRecord six = big.Listed(1, "six", false);
  // As in the decode test, the count byte is set to six and a sixth entry appended; the body is
  // then fed raw under code 13041.
  six.prizeCount = 5;
  std::vector<uint8_t> body = servicetest::BodyOf(six);
  body[body.size() - 5 * 6 - 1] = 6;
  body.insert(body.end(), {0, 0, 0, 0, 0, 0});
  Dialog one;
  one.flow.Open();
  one.rig.Handshake();
  one.rig.FeedFrom(one.ports.ServiceConnection(), 13041, body);
  one.rig.Feed(one.Listed(2, "ok", false));
  // Only the good record that follows is kept, and it takes index 0, so the refused record used no
  // row.
  ASSERT_EQ(one.flow.Records().size(), 1u);
  EXPECT_EQ(one.flow.Records()[0].name.Str(), "ok");
  EXPECT_TRUE(one.ports.Has("row:0:ok"));
}

}  // namespace
