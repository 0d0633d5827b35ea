// A clothing set: the pictures of players sitting and playing at a table, read from the
// set's folder "<program dir>cloths\<n>\" and its settings file "set.ini", with the points
// where each seat's figure and name go. The set reads files only through two ports, so
// that the rules are the same natively and on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace room {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};
struct Size {
  int width = 0, height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

// Port: settings files read by section and key (the profile functions on Windows).
class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  // The value of `key` in `section` of the settings file at `path` (GBK), or defaultValue
  // when the file, the section or the key is absent. A value is cut to capacity - 1 bytes,
  // the room a buffer of `capacity` bytes leaves beside its terminator.
  virtual std::string Read(const std::string& path, const std::string& section, const std::string& key,
                           const std::string& defaultValue, size_t capacity = 260) const = 0;
};

// A picture read from a file. The loader's implementation owns the pixels; the set owns
// the picture.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual Size Dimensions() const = 0;
};

// Port: reads picture files (GDI+ bitmaps on Windows).
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // The picture in the file at `path` (GBK), or null when it cannot be read.
  virtual std::unique_ptr<Picture> Load(const std::string& path) const = 0;
};

enum class ClothingSetState : int {
  kLoaded = 0,
  kNotLoaded = 1,  // created, not read yet
  kMissing = 2,    // no settings file, or its id is not the set's number
  kInvalid = 3,    // a value breaks a rule, or a seat picture cannot be read
};

// The folder of clothing set `number`: "%scloths\%d\" with the program directory. Only
// the 16-bit number enters the path, so a number from the server cannot leave "cloths".
std::string ClothingSetDirectory(const std::string& programDir, uint16_t number);

// The seat-anchor rule for anchor points and name rectangles: the entry of `list` for
// seat `seat` at a table of `seatCount` seats, or null. A list of four entries serves
// 3-seat tables with its first three and 2-seat tables with entries 0 and 2 (the players
// face each other); otherwise the list must have exactly `seatCount` entries.
template <typename T>
const T* SeatAnchor(const std::vector<T>& list, int seatCount, int seat) {
  const size_t length = list.size();
  if (seat < 0 || static_cast<size_t>(seat) >= length) return nullptr;
  if ((seatCount >= 0 && static_cast<size_t>(seatCount) == length) || (seatCount == 3 && length == 4)) {
    return &list[static_cast<size_t>(seat)];
  }
  // Seats 0 and 1 only: a 2-seat table has no other seat.
  if (seatCount == 2 && length == 4 && seat < 2) return &list[seat == 0 ? 0 : 2];
  return nullptr;
}

class ClothingSet {
 public:
  // programDir: the program directory with its final separator.
  ClothingSet(uint16_t number, const std::string& programDir);
  ClothingSet(const ClothingSet&) = delete;
  ClothingSet& operator=(const ClothingSet&) = delete;

  // Reads the set afresh; true when it reached Loaded. A failed set holds nothing and
  // keeps its failed state.
  bool Load(const SettingsSource& settings, const PictureLoader& pictures);

  uint16_t Number() const { return number_; }
  ClothingSetState State() const { return state_; }
  bool IsLoaded() const { return state_ == ClothingSetState::kLoaded; }
  const std::string& Directory() const { return directory_; }
  const std::string& Name() const { return name_; }
  // "head.bmp" of the set; null when the set is not loaded or the file could not be read.
  const Picture* Head() const { return head_.get(); }

  // The picture of seat `seat` of table style `style`, playing or sitting; null when the
  // style or the seat is not described.
  const Picture* SeatPicture(uint16_t style, int seat, bool playing) const;
  // Half the width and height of the sitting picture (integer division); (0,0) without one.
  Size FigureHalfSize(uint16_t style, int seat) const;
  // Where the figure of seat `seat` goes at a table of `seatCount` seats, relative to the
  // table picture's top-left corner; (0,0) when the set gives no anchor.
  Point Anchor(int seatCount, int seat) const;
  // The rectangle for the seat's player name; false when the set gives none.
  bool NameRect(int seatCount, int seat, Rect* rect) const;

  // Over all table-style sections, in section and seat order.
  const std::vector<Point>& Anchors() const { return anchors_; }
  const std::vector<Rect>& NameRects() const { return nameRects_; }
  const std::vector<Point>& Hands() const { return hands_; }
  // The table styles that have pictures.
  std::vector<uint16_t> TableStyles() const;

 private:
  using Pictures = std::vector<std::unique_ptr<Picture>>;
  void Clear();
  ClothingSetState Read(const SettingsSource& settings, const PictureLoader& pictures);
  bool ReadSection(const SettingsSource& settings, const PictureLoader& pictures, const std::string& file,
                   int index);

  uint16_t number_;
  std::string directory_;
  ClothingSetState state_ = ClothingSetState::kNotLoaded;
  std::string name_;
  std::unique_ptr<Picture> head_;
  // By table style id: the sitting picture of seat j at 2j, the playing one at 2j + 1.
  std::map<uint16_t, Pictures> seatPictures_;
  std::vector<Point> anchors_;
  std::vector<Rect> nameRects_;
  std::vector<Point> hands_;
};

// The log line for a figure that has no picture.
std::string FigureMissingLogText(int number, int sex);

}  // namespace room
