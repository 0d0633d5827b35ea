// The tournaments without their windows: the rule that says whether sign-up is open now,
// the texts of the list's columns, the postal details form, the sign-up's result boxes,
// and the dialog's machine on the service connection that stays open for the dialog's
// life (13040 → one 13041 per tournament; 13042 → 13043 per sign-up). See
// docs/services.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ServiceFlow.h"
#include "ServiceMessages.h"

namespace services {

// The local time as the open-now rule reads it.
struct LocalTime {
  int year = 0;
  int month = 0;      // 1-12
  int day = 0;        // 1-31
  int dayOfWeek = 0;  // 1 Monday ... 7 Sunday
  int hour = 0;       // 0-23
  int minute = 0;     // 0-59
};

// A text of decimal parts separated by sep, read strictly: exactly `parts` parts of one to
// four digits each, nothing else (no blanks, no signs). None otherwise.
std::optional<std::vector<int>> DecimalParts(const std::string& text, char sep, size_t parts);

// Whether sign-up for the tournament is open at now. Anything malformed (a period value,
// a date or the closing time out of range or not strictly written) counts as closed.
//  - week / month: start and end are a day of the week (1-7) or of the month (1-31); open
//    from start up to the day before end, and on end before the closing time.
//  - day: open every day before the closing time.
//  - anything else, a dated tournament: start and end are dates "year-month-day" (or
//    "month-day", a window that comes back every year); open from the start date up to the
//    day before the end date, and on the end date before the closing time. Whole dates
//    are compared, the year included.
bool SignUpOpen(const net::TournamentRecord& record, const LocalTime& now);

// The period word: "每周", "每月", "每天" (the period compared without regard to case), or
// empty for a dated tournament.
std::string PeriodWord(const std::string& period);
// Weekday names by number: 2 "二" ... 6 "六", 7 "日", anything else "一".
std::string WeekdayName(const std::string& value);

// The columns of a list row.
struct TournamentRow {
  std::string name;         // 比赛名称
  std::string matchTime;    // 比赛时间: the period word, the end day, the time (a dated one: a space before it)
  std::string signUpStart;  // 报名开始时间: the period word and the start day
  std::string fee;          // 报名费用: "免费" or "银子%d两"
};
TournamentRow RowOf(const net::TournamentRecord& record);

// The postal details of a sign-up, as remembered in qorvix.ini and typed in dialog 369.
// Each holds at most its wire field's capacity less the terminator, in GBK bytes.
struct PostalDetails {
  static constexpr size_t kTelephoneBytes = decltype(net::TournamentSignUp::telephone)::kCapacity - 1;
  static constexpr size_t kAddressBytes = decltype(net::TournamentSignUp::address)::kCapacity - 1;
  std::string telephone;
  std::string address;
};
// Trims both texts (ASCII blanks and the full-width space) and cuts them to their limits
// between GBK characters; the text of the first empty one ("电话号码不能为空",
// "地址不能为空"), or none when both are filled.
std::optional<std::string> CheckPostalDetails(PostalDetails& details);

// The box a sign-up result shows (title "报名"): information or error icon; none for a
// result the lobby does not know.
struct SignUpBox {
  std::string text;
  uint32_t icon = 0;  // box::kIconInformation or box::kIconError
};
std::optional<SignUpBox> SignUpResultBox(int result);

// What the tournament dialog shows.
class TournamentPort {
 public:
  // A row was appended at index (the list's row index; the record is Records()[index]).
  virtual void TournamentAdded(size_t index, const TournamentRow& row) = 0;
  // The logged-in account, for the sign-up.
  virtual std::string SignUpAccount() = 0;

 protected:
  ~TournamentPort() = default;
};

// The dialog's machine. The connection opens with the dialog and carries the list request
// once the cipher parameters are set; the list arrives as one 13041 per tournament with
// no end marker. Rows are addressed by their index: ids may repeat.
class TournamentFlow {
 public:
  // At most this many tournaments are listed; later records are logged and dropped.
  static constexpr size_t kMaxTournaments = 256;

  TournamentFlow(flow::ServicePorts ports, TournamentPort& port);

  // The dialog opens: the list is emptied, the connection opens and asks for the list.
  flow::ServiceFlow::OpenResult Open();

  const std::vector<net::TournamentRecord>& Records() const { return records_; }
  const net::TournamentRecord* Record(size_t index) const {
    return index < records_.size() ? &records_[index] : nullptr;
  }

  enum class SignUpStart {
    kSent,          // 13042 is on its way, the waiting box up
    kNotConnected,  // the connection is gone: "连接被中断!" is queued
    kBusy,          // the list is still being asked for, or a sign-up awaits its result
    kNoRow          // no such row
  };
  // Signs up for the tournament of row index; details only for one that needs them
  // (they are wiped once the request is built).
  SignUpStart SignUp(size_t index, PostalDetails details);

  flow::ServiceFlow& Service() { return service_; }

 private:
  flow::ServiceFlow service_;
  flow::ServiceUiPort& ui_;
  TournamentPort& port_;
  std::vector<net::TournamentRecord> records_;
};

}  // namespace services
