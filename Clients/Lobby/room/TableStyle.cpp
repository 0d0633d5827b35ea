/*
 * Turns the resources of a table library or table plug-in, read through a ResourceSource, into a
 * TableStyle. For one load, a Reader turns string entries into checked numbers, points and
 * rectangles, and PNG resources into pictures sized from their headers. Each Reader check returns
 * false and writes its reason to the error string, and the loaders stop at the first false. Both
 * loaders clear the style on entry and again on any failure, so a style holds either a complete
 * load or only its defaults. Small helpers choose the library path and normalise seat counts and
 * plug-in sizes.
 */
#include "TableStyle.h"

#include <algorithm>
#include <cstdlib>

#include "PictureHeader.h"

namespace room {

namespace {

// String entries are read into 128 bytes: at most 127 characters.
constexpr size_t kEntryLimit = 127;
// The bounds of a signed 16-bit value: ParseTableNumbers rejects any piece outside them, so every
// parsed number fits.
constexpr int kNumberMin = -32768;
constexpr int kNumberMax = 32767;
// A table library may describe 1 to 5 seats and a plug-in 1 to 10.
constexpr int kLibrarySeatsMax = 5;
constexpr int kPluginSeatsMax = 10;
// Each ready mark is a square of this side, placed by its top-left corner.
constexpr int kReadySide = 16;
// Upper bound for both plug-in size answers; see PluginAreaSide and PluginViewSide.
constexpr int kPluginSideMax = 2048;

// The string entries and pictures of a table library.
enum : unsigned {
  // String and PNG ids are separate tables. Strings 20, 30, 40, 50 and 60 each start a run of
  // consecutive ids, one per seat (two per seat for 20). PNGs 101 onwards are the chair pictures.
  kSeatCountString = 1,
  kStyleIdString = 2,
  kDrawOrderString = 3,
  kPicturePositionString = 4,
  kSeatPointStrings = 20,
  kNameRectStrings = 30,
  kReadyStrings = 40,
  kSeatRectStrings = 50,
  kExtraPointStrings = 60,
  kExtraNumberString = 70,
  kTablePng = 10,
  kTopPng = 100,
  kChairPng = 101,
};

// One load: reads entries and remembers the first failure.
class Reader {
 public:
  Reader(const ResourceSource& source, std::string* error) : source_(source), error_(error) {}

  // Returning false lets every check end with "return Fail(...)". The caller stops at the first
  // false, so the error string keeps that step's reason.
  bool Fail(const std::string& why) {
    if (error_) *error_ = why;
    return false;
  }

  // Exactly `count` numbers from string `id`.
  bool Numbers(unsigned id, size_t count, std::vector<int>* numbers) {
    const std::optional<std::string> entry = source_.String(id);
    if (!entry) return Fail("string " + std::to_string(id) + " missing");
    std::optional<std::vector<int>> parsed = ParseTableNumbers(*entry);
    if (!parsed) return Fail("string " + std::to_string(id) + " is not a list of numbers");
    // The count is exact, so an entry with too few or too many numbers fails alike.
    if (parsed->size() != count) {
      return Fail("string " + std::to_string(id) + " holds " + std::to_string(parsed->size()) + " numbers, not " +
                  std::to_string(count));
    }
    *numbers = std::move(*parsed);
    return true;
  }

  bool Number(unsigned id, int low, int high, int* value) {
    std::vector<int> numbers;
    if (!Numbers(id, 1, &numbers)) return false;
    // For example, string 1 reading "6" against 1..5 fails as "string 1 is 6, outside 1..5".
    if (numbers[0] < low || numbers[0] > high) {
      return Fail("string " + std::to_string(id) + " is " + std::to_string(numbers[0]) + ", outside " +
                  std::to_string(low) + ".." + std::to_string(high));
    }
    *value = numbers[0];
    return true;
  }

  // n numbers, each in low..high.
  bool List(unsigned id, size_t n, int low, int high, std::vector<uint16_t>* list) {
    std::vector<int> numbers;
    if (!Numbers(id, n, &numbers)) return false;
    for (int v : numbers) {
      if (v < low || v > high) {
        return Fail("string " + std::to_string(id) + " holds " + std::to_string(v) + ", outside " +
                    std::to_string(low) + ".." + std::to_string(high));
      }
      // Each value is range-checked before it is narrowed; the shown callers pass ranges within
      // 0..32767.
      list->push_back(static_cast<uint16_t>(v));
    }
    return true;
  }

  bool Points(unsigned first, size_t count, std::vector<Point>* points) {
    for (size_t i = 0; i < count; ++i) {
      std::vector<int> v;
      // Entries are consecutive ids from `first`; the seat points of 5 seats read strings 20 to
      // 29, two numbers each.
      if (!Numbers(first + static_cast<unsigned>(i), 2, &v)) return false;
      points->push_back(Point{v[0], v[1]});
    }
    return true;
  }

  // Rectangles "left, top, right, bottom"; an inverted one is malformed.
  bool Rects(unsigned first, size_t count, std::vector<Rect>* rects) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned id = first + static_cast<unsigned>(i);
      std::vector<int> v;
      if (!Numbers(id, 4, &v)) return false;
      // Equal edges pass, so an empty rectangle such as "5,5,5,5" is accepted.
      if (v[2] < v[0] || v[3] < v[1]) return Fail("string " + std::to_string(id) + " is an inverted rectangle");
      rects->push_back(Rect{v[0], v[1], v[2], v[3]});
    }
    return true;
  }

  bool Picture(unsigned id, TablePicture* picture) {
    std::optional<std::vector<uint8_t>> bytes = source_.Png(id);
    // An empty PNG resource counts as missing.
    if (!bytes || bytes->empty()) return Fail("PNG " + std::to_string(id) + " missing");
    const PictureHeader header = CheckPictureHeader(bytes->data(), bytes->size());
    // The size comes from the header check, without decoding the picture; anything the check does
    // not call a PNG fails here.
    if (header.kind != PictureHeader::Kind::kPng) return Fail("PNG " + std::to_string(id) + " is not a sound PNG");
    picture->png = std::move(*bytes);
    picture->size = Size{header.width, header.height};
    return true;
  }

 private:
  const ResourceSource& source_;
  std::string* error_;
};

// Grows `into` to the bounding box of both rectangles.
void Unite(Rect* into, const Rect& r) {
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

bool Fail(TableStyle* style) {
  // Clearing drops whatever the load had read before the failing step, including vectors already
  // filled.
  style->ClearLoaded();
  return false;
}

}  // namespace

// tableKind, gameSeats and libraryPath are set by the owner and survive this.
void TableStyle::ClearLoaded() {
  table = TablePicture{};
  top = TablePicture{};
  for (TablePicture& chair : chairs) chair = TablePicture{};
  styleId = 0;
  librarySeats = 0;
  area = Rect{0, 0, 100, 100};
  origin = Point{};
  drawOrder.clear();
  picturePositions.clear();
  seatPoints.clear();
  nameRects.clear();
  readyRects.clear();
  seatRects.clear();
  extraPoints.clear();
  extraNumber = 0;
}

std::string TableLibraryPath(const std::string& programDir, const std::string& inter, bool plugin, int seatCount) {
  // With program dir "C:\Q\" and inter "xq", this gives "C:\Q\xq\xq.dll"; the seat count plays no
  // part.
  if (plugin) return programDir + inter + "\\" + inter + ".dll";
  // Any seat count other than 2 picks table.dll.
  return programDir + (seatCount == 2 ? "table2.dll" : "table.dll");
}

// Any sitnumber other than 2, including -1, 1 and 3, loads as a 4-seat library.
int LoadSeatCount(int32_t sitnumber) { return sitnumber == 2 ? 2 : 4; }

// 0, 17 and every negative number other than -1 refuse the game.
bool SeatCountUsable(int32_t sitnumber) { return sitnumber == -1 || (sitnumber >= 1 && sitnumber <= 16); }

uint16_t GameSeatCount(int32_t sitnumber) {
  // 0, negatives and values above 65535 give 4; 6 gives 6.
  return sitnumber > 0 && sitnumber <= 0xFFFF ? static_cast<uint16_t>(sitnumber) : 4;
}

std::optional<std::vector<int>> ParseTableNumbers(const std::string& entry) {
  // Only the first 127 characters count, so a number that crosses the cut is read short: a final
  // "12345" cut after "12" reads as 12.
  const std::string text = entry.substr(0, kEntryLimit);
  std::vector<int> numbers;
  size_t at = 0;
  while (at < text.size()) {
    // Runs of separators collapse, so ",,1,,2" gives {1, 2}, and an entry of only separators gives
    // an empty list rather than nothing.
    if (text[at] == ',' || text[at] == ' ' || text[at] == '\t') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') ++end;
    const std::string piece = text.substr(at, end - at);
    at = end;
    // A piece is never empty here, because the loop above only stops at a separator it has skipped
    // over.
    size_t digits = (piece[0] == '-' || piece[0] == '+') ? 1 : 0;
    // A lone "-" or "+" is no number.
    if (digits == piece.size()) return std::nullopt;
    for (size_t i = digits; i < piece.size(); ++i)
      if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
    // The digit check means strtol consumes the whole piece; an overlong run of digits saturates,
    // and the range check below rejects it.
    const long value = std::strtol(piece.c_str(), nullptr, 10);  // saturates far outside the range
    if (value < kNumberMin || value > kNumberMax) return std::nullopt;
    numbers.push_back(static_cast<int>(value));
  }
  return numbers;
}

bool LoadTableLibrary(const ResourceSource& source, TableStyle* style, std::string* error) {
  // Clearing first matters because List, Points and Rects append; reusing a style would otherwise
  // keep the previous load's entries.
  style->ClearLoaded();
  Reader read(source, error);
  int seats = 0;
  if (!read.Number(kSeatCountString, 1, kLibrarySeatsMax, &seats)) return Fail(style);
  const size_t n = static_cast<size_t>(seats);

  // The pictures; the area takes the table picture's size, then the top picture's (the
  // union below replaces it).
  if (!read.Picture(kTablePng, &style->table)) return Fail(style);
  style->area = Rect{0, 0, style->table.size.width, style->table.size.height};
  if (!read.Picture(kTopPng, &style->top)) return Fail(style);
  style->area = Rect{0, 0, style->top.size.width, style->top.size.height};
  // Chairs by seat count: with 1 or 2 seats PNG 101 is P0 and 102 is P2. With 3, PNG 102 becomes
  // P3 and 103 is P2. With 4 or 5, PNG 104 is P1 as well.
  if (!read.Picture(kChairPng, &style->chairs[kChairP0])) return Fail(style);
  if (!read.Picture(kChairPng + 1, &style->chairs[n < 3 ? kChairP2 : kChairP3])) return Fail(style);
  if (n >= 3 && !read.Picture(kChairPng + 2, &style->chairs[kChairP2])) return Fail(style);
  if (n > 3 && !read.Picture(kChairPng + 3, &style->chairs[kChairP1])) return Fail(style);

  int styleId = 0;
  // The style id must not be negative, so the later cast to 16 bits keeps it.
  if (!read.Number(kStyleIdString, 0, kNumberMax, &styleId)) return Fail(style);
  // One entry a seat: each draw-order entry a seat number, each picture position 0 to 3.
  if (!read.List(kDrawOrderString, n, 0, seats - 1, &style->drawOrder)) return Fail(style);
  if (!read.List(kPicturePositionString, n, 0, 3, &style->picturePositions)) return Fail(style);
  if (!read.Points(kSeatPointStrings, 2 * n, &style->seatPoints)) return Fail(style);
  if (!read.Rects(kNameRectStrings, n, &style->nameRects)) return Fail(style);
  std::vector<Point> corners;
  if (!read.Points(kReadyStrings, n, &corners)) return Fail(style);
  // A corner (5, 7) becomes the ready rectangle (5, 7, 21, 23).
  for (const Point& c : corners) style->readyRects.push_back(Rect{c.x, c.y, c.x + kReadySide, c.y + kReadySide});
  if (!read.Points(kExtraPointStrings, n, &style->extraPoints)) return Fail(style);
  int extra = 0;
  // The extra number may be any 16-bit signed value.
  if (!read.Number(kExtraNumberString, kNumberMin, kNumberMax, &extra)) return Fail(style);
  // String 50 is read last, after 60 and 70, so when several entries are bad the error names the
  // first one in this order.
  if (!read.Rects(kSeatRectStrings, n, &style->seatRects)) return Fail(style);

  // The scalar fields are committed only after every read succeeded.
  style->styleId = static_cast<uint16_t>(styleId);
  style->librarySeats = static_cast<uint16_t>(seats);
  style->extraNumber = extra;
  // The union starts from the table picture at (0, 0) and takes in the ready, name and seat
  // rectangles; the top and chair pictures do not widen it.
  Rect all{0, 0, style->table.size.width, style->table.size.height};
  for (const Rect& r : style->readyRects) Unite(&all, r);
  for (const Rect& r : style->nameRects) Unite(&all, r);
  for (const Rect& r : style->seatRects) Unite(&all, r);
  // If the union spans (-10, -5) to (200, 150), the origin becomes (10, 5) and the area 210 by
  // 155, so everything lands at non-negative coordinates.
  style->origin = Point{-all.left, -all.top};
  style->area = Rect{0, 0, all.right - all.left, all.bottom - all.top};
  return true;
}

bool LoadPluginTable(const ResourceSource& source, int32_t tableWidth, int32_t tableHeight, TableStyle* style,
                     std::string* error) {
  style->ClearLoaded();
  Reader read(source, error);
  int seats = 0;
  // A plug-in's style has no pictures, draw order, points or name rectangles; only seats, area and
  // seat rectangles are read.
  if (!read.Number(kSeatCountString, 1, kPluginSeatsMax, &seats)) return Fail(style);
  style->area = Rect{0, 0, PluginAreaSide(tableWidth), PluginAreaSide(tableHeight)};
  // Seat rectangles are read from string 50 on, one per seat, with the same inverted-rectangle
  // rule as libraries.
  if (!read.Rects(kSeatRectStrings, static_cast<size_t>(seats), &style->seatRects)) return Fail(style);
  style->librarySeats = static_cast<uint16_t>(seats);
  return true;
}

// Answers: 0 gives 100, -5 gives 1, 5000 gives 2048 and 220 stays 220.
int PluginAreaSide(int32_t answer) { return answer == 0 ? 100 : std::clamp<int32_t>(answer, 1, kPluginSideMax); }

// Differs from PluginAreaSide only in what 0 becomes.
int PluginViewSide(int32_t answer) { return answer == 0 ? 256 : std::clamp<int32_t>(answer, 1, kPluginSideMax); }

}  // namespace room
