/*
 * Decides from a tournament record's strictly written texts whether sign-up is open, formats the
 * list's columns, checks postal details, maps sign-up result codes to boxes, and runs the dialog's
 * machine. TournamentFlow's reply handler appends each received record to records_ and hands its
 * row to the port; SignUp later reads a record by that same index. Open clears records_ before
 * asking again. SignUp wipes the request and the postal texts on every path.
 */
#include "Tournaments.h"

#include <cstdio>
#include <tuple>
#include <utility>

#include "ChatText.h"

namespace services {

namespace {

// Error boxes carry this icon; information boxes use flow::box::kIconInformation.
constexpr uint32_t kIconError = 0x10;  // MB_ICONERROR
const char kConnectionLost[] = "连接被中断!";
const char kWaitSigningUp[] = "正在请求报名,请稍候......";

// Lowers ASCII capitals only; every other byte, GBK bytes included, is kept as it is.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

enum class Period { kWeek, kMonth, kDay, kDated };

// "Week" and "WEEK" both give kWeek; any other text, the empty one included, counts as a dated
// tournament.
Period PeriodOf(const std::string& period) {
  const std::string p = Lower(period);
  if (p == "week") return Period::kWeek;
  if (p == "month") return Period::kMonth;
  if (p == "day") return Period::kDay;
  return Period::kDated;
}

// One value in [low, high], strictly written.
std::optional<int> DayNumber(const std::string& text, int low, int high) {
  // Needs exactly one part of one to four digits: with low 1 and high 7, "3" and "03" give 3,
  // while "8" and "3-4" give none.
  const std::optional<std::vector<int>> parts = DecimalParts(text, '-', 1);
  if (!parts || (*parts)[0] < low || (*parts)[0] > high) return std::nullopt;
  return (*parts)[0];
}

struct Date {
  bool hasYear = false;
  int year = 0, month = 0, day = 0;
};

std::optional<Date> ParseDate(const std::string& text) {
  std::optional<std::vector<int>> parts = DecimalParts(text, '-', 3);
  Date d;
  if (parts) {
    d.hasYear = true;
    d.year = (*parts)[0];
    d.month = (*parts)[1];
    d.day = (*parts)[2];
  } else if ((parts = DecimalParts(text, '-', 2))) {
    d.month = (*parts)[0];
    d.day = (*parts)[1];
  } else {
    return std::nullopt;
  }
  // The day is checked against 31 only, not against the month's length.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
  return d;
}

// start <= today < end, or today == end and before the closing time, on keys that order
// as the calendar does.
template <typename Key>
bool InWindow(const Key& start, const Key& end, const Key& today, bool beforeClosing) {
  // Start day included, end day only before closing: with start 2 and end 5, days 2 to 4 are open
  // all day, day 5 only before the closing time, and days 1 and 6 are closed.
  return (start <= today && today < end) || (today == end && beforeClosing);
}

}  // namespace

// Each part is read up to its separator. A leading, trailing or doubled separator makes an empty
// part and fails, as does any part beyond `parts`. Four digits keep every value below 10000.
std::optional<std::vector<int>> DecimalParts(const std::string& text, char sep, size_t parts) {
  std::vector<int> values;
  size_t at = 0;
  while (true) {
    const size_t stop = text.find(sep, at);
    const std::string part = text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    if (part.empty() || part.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    values.push_back(value);
    if (values.size() > parts) return std::nullopt;
    if (stop == std::string::npos) break;
    at = stop + 1;
  }
  if (values.size() != parts) return std::nullopt;
  return values;
}

bool SignUpOpen(const net::TournamentRecord& record, const LocalTime& now) {
  // A closing time of "20:30" makes 20:29 before closing and 20:30 not. An hour above 23 or a
  // minute above 59 closes sign-up for every period.
  const std::optional<std::vector<int>> closing = DecimalParts(record.time.Str(), ':', 2);
  if (!closing || (*closing)[0] > 23 || (*closing)[1] > 59) return false;
  const int h = (*closing)[0], m = (*closing)[1];
  const bool beforeClosing = now.hour < h || (now.hour == h && now.minute < m);

  switch (PeriodOf(record.period.Str())) {
    case Period::kDay:
      return beforeClosing;
    case Period::kWeek:
    case Period::kMonth: {
      // The period is read again only to tell week from month; that choice picks both the upper
      // bound and which day of now is compared.
      const bool weekly = PeriodOf(record.period.Str()) == Period::kWeek;
      const int high = weekly ? 7 : 31;
      const std::optional<int> s = DayNumber(record.start.Str(), 1, high);
      const std::optional<int> e = DayNumber(record.end.Str(), 1, high);
      if (!s || !e) return false;
      // No wrap here: a start above the end leaves only the end day, before closing, open.
      return InWindow(*s, *e, weekly ? now.dayOfWeek : now.day, beforeClosing);
    }
    case Period::kDated: {
      const std::optional<Date> s = ParseDate(record.start.Str());
      const std::optional<Date> e = ParseDate(record.end.Str());
      // Both ends must be written the same way; a yearly end paired with a one-off end is closed.
      if (!s || !e || s->hasYear != e->hasYear) return false;
      if (s->hasYear) {
        // Tuples compare year, then month, then day, as the calendar orders them.
        return InWindow(std::make_tuple(s->year, s->month, s->day), std::make_tuple(e->year, e->month, e->day),
                        std::make_tuple(now.year, now.month, now.day), beforeClosing);
      }
      // Every year from start to end; a window that crosses the year's end wraps.
      const auto start = std::make_pair(s->month, s->day), end = std::make_pair(e->month, e->day);
      const auto today = std::make_pair(now.month, now.day);
      if (start <= end) return InWindow(start, end, today, beforeClosing);
      // With start (11, 15) and end (2, 10), today counts as open from (11, 15) to the year's end,
      // from (1, 1) through (2, 9), and on (2, 10) before closing.
      return today >= start || today < end || (today == end && beforeClosing);
    }
  }
  return false;
}

std::string PeriodWord(const std::string& period) {
  switch (PeriodOf(period)) {
    case Period::kWeek: return "每周";
    case Period::kMonth: return "每月";
    case Period::kDay: return "每天";
    case Period::kDated: break;
  }
  return std::string();
}

std::string WeekdayName(const std::string& value) {
  // Only 2 to 7 are named, so the index *n - 2 stays within the six names; 1, out-of-range or
  // malformed values give "一".
  const std::optional<int> n = DayNumber(value, 2, 7);
  static const char* const kNames[] = {"二", "三", "四", "五", "六", "日"};
  return n ? kNames[*n - 2] : "一";
}

TournamentRow RowOf(const net::TournamentRecord& record) {
  const Period period = PeriodOf(record.period.Str());
  const std::string word = PeriodWord(record.period.Str());
  // Week days become weekday names and month days get "号"; dated values pass through unchanged.
  auto dayText = [&](const std::string& value) {
    if (period == Period::kWeek) return WeekdayName(value);
    if (period == Period::kMonth) return value + "号";
    return value;
  };
  TournamentRow row;
  row.name = record.name.Str();
  row.signUpStart = word + dayText(record.start.Str());
  // A dated tournament's end date and time would run together: a space between them.
  const std::string end = dayText(record.end.Str());
  // A weekly end "5" with time "20:00" gives "每周五20:00".
  row.matchTime = word + end + (period == Period::kDated && !end.empty() ? " " : "") + record.time.Str();
  // A fee of zero or below shows as free.
  if (record.fee <= 0) {
    row.fee = "免费";
  } else {
    char fee[32];
    std::snprintf(fee, sizeof fee, "银子%d两", static_cast<int>(record.fee));
    row.fee = fee;
  }
  return row;
}

std::optional<std::string> CheckPostalDetails(PostalDetails& details) {
  auto trim = [](std::string& s, size_t limit) {
    const char* blanks = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(blanks);
    // An all-blank text becomes empty; otherwise the bytes from the first to the last non-blank
    // are kept before the cut.
    s = first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(blanks) - first + 1);
    s = flow::CutAtCharacter(s, limit);
  };
  trim(details.telephone, PostalDetails::kTelephoneBytes);
  trim(details.address, PostalDetails::kAddressBytes);
  // The telephone is checked first, so with both texts empty only its message is returned.
  if (details.telephone.empty()) return std::string("电话号码不能为空");
  if (details.address.empty()) return std::string("地址不能为空");
  return std::nullopt;
}

// Codes 0 and -1 are informational and the other listed codes are errors; any unlisted code gives
// none, which the reply handler logs and ignores.
std::optional<SignUpBox> SignUpResultBox(int result) {
  const uint32_t info = flow::box::kIconInformation;
  switch (result) {
    case 0: return SignUpBox{"报名成功!", info};
    case -1: return SignUpBox{"已经报名了!", info};
    case -2: return SignUpBox{"没有这个帐号!", kIconError};
    case -3: return SignUpBox{"不满足报名条件!", kIconError};
    case -4: return SignUpBox{"报名费用不足!", kIconError};
    case -5: return SignUpBox{"比赛已经开始了!", kIconError};
    case -6: return SignUpBox{"此帐号禁止报名!", kIconError};
    case -7: return SignUpBox{"报名失败!", kIconError};
    case -20: return SignUpBox{"没有这个比赛!", kIconError};
    default: return std::nullopt;
  }
}

TournamentFlow::TournamentFlow(flow::ServicePorts ports, TournamentPort& port)
    : service_(ports, flow::ServiceFlow::Variant::kStaysOpen, "tournaments"), ui_(ports.ui), port_(port) {
  service_.OnReply<net::TournamentRecord>([this](const net::TournamentRecord& m) {
    // Checked before appending, so every index handed to TournamentAdded stays below
    // kMaxTournaments and matches records_.
    if (records_.size() >= kMaxTournaments) {
      ui_.ServiceLog(1, "tournaments: more than " + std::to_string(kMaxTournaments) + " tournaments: record dropped");
      return;
    }
    records_.push_back(m);
    port_.TournamentAdded(records_.size() - 1, RowOf(m));
  });
  service_.OnReply<net::TournamentSignUpResult>([this](const net::TournamentSignUpResult& m) {
    const std::optional<SignUpBox> box = SignUpResultBox(m.result);
    if (!box) {
      ui_.ServiceLog(1, "tournaments: sign-up result " + std::to_string(m.result) + " is not known: ignored");
      return;
    }
    service_.Queue("报名", box->text, box->icon);
  });
}

flow::ServiceFlow::OpenResult TournamentFlow::Open() {
  // Cleared first so the new list's indexes start at 0, as the dialog's rows do.
  records_.clear();
  return service_.Open(flow::ServiceFlow::Make(net::TournamentListRequest{}, {net::TournamentRecord::kCode}, true));
}

TournamentFlow::SignUpStart TournamentFlow::SignUp(size_t index, PostalDetails details) {
  const net::TournamentRecord* record = Record(index);
  // Checked in this order: missing row, then busy, then lost connection; only the last branch
  // builds a request.
  SignUpStart result = SignUpStart::kNoRow;
  if (!record) {
    result = SignUpStart::kNoRow;
  } else if (service_.Busy()) {
    result = SignUpStart::kBusy;
  } else if (!service_.Ready()) {
    // The connection the dialog opened with is gone: nothing can be sent.
    service_.Queue("提示", kConnectionLost, flow::box::kIconInformation);
    result = SignUpStart::kNotConnected;
  } else {
    net::TournamentSignUp request;
    // Cut one byte short of the field's capacity to leave room for its terminator.
    request.account.Set(flow::CutAtCharacter(port_.SignUpAccount(), request.account.kCapacity - 1));
    request.id = record->id;
    // For a tournament without needsAddress the postal fields are left as the request's defaults.
    if (record->needsAddress) {
      request.telephone.Set(flow::CutAtCharacter(details.telephone, PostalDetails::kTelephoneBytes));
      request.address.Set(flow::CutAtCharacter(details.address, PostalDetails::kAddressBytes));
    }
    flow::ServiceFlow::Request r = flow::ServiceFlow::Make(request, {net::TournamentSignUpResult::kCode});
    // The request holding the account and postal details is wiped once Make has built r from it.
    flow::WipeBytes(&request, sizeof request);
    // A failed Send is also reported as kNotConnected.
    result = service_.Send(std::move(r), kWaitSigningUp) ? SignUpStart::kSent : SignUpStart::kNotConnected;
  }
  // details is this function's own copy; its texts are wiped on every path, kNoRow and kBusy
  // included.
  flow::WipeBytes(details.telephone.data(), details.telephone.size());
  flow::WipeBytes(details.address.data(), details.address.size());
  return result;
}

}  // namespace services
