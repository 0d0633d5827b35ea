// A game's table style: the pictures and the geometry the table view draws with,
// read from a table library ("table.dll", "table2.dll") or a table plug-in through a
// small port, so that the rules are the same natively and on Windows (room/win/
// TableStyles reads the real libraries). docs/tables.md is the authors' side of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ClothingSet.h"  // Point, Rect, Size

namespace room {

// Port: the resources of one library.
class ResourceSource {
 public:
  virtual ~ResourceSource() = default;
  // String table entry `id` (GBK), or nothing when the library has none.
  virtual std::optional<std::string> String(unsigned id) const = 0;
  // The bytes of PNG resource `id` (resource type "PNG"), or nothing.
  virtual std::optional<std::vector<uint8_t>> Png(unsigned id) const = 0;
};

// A picture of a table library: the PNG file copied out of the library, its size read
// from the PNG header. The Win32 layer decodes it when it is drawn.
struct TablePicture {
  std::vector<uint8_t> png;
  Size size;
  bool Present() const { return !png.empty(); }
};

// The chair positions: P0 left, P1 front, P2 right, P3 behind.
enum ChairPosition { kChairP0 = 0, kChairP1 = 1, kChairP2 = 2, kChairP3 = 3 };

struct TableStyle {
  // Set by the owner before a load.
  uint16_t tableKind = 0;   // the style number the room's tables carry
  uint16_t gameSeats = 0;   // the game's sitnumber
  std::string libraryPath;  // GBK

  // Read by the load.
  TablePicture table;     // PNG 10
  TablePicture top;       // PNG 100, drawn at (x, y + 87)
  TablePicture chairs[4]; // by ChairPosition
  uint16_t styleId = 0;   // the clothing sets' tablestyle_id
  uint16_t librarySeats = 0;
  Rect area{0, 0, 100, 100};  // the whole drawing, top-left at (0,0)
  Point origin;               // where the table picture's top-left lies inside the area
  std::vector<uint16_t> drawOrder;
  std::vector<uint16_t> picturePositions;
  std::vector<Point> seatPoints;  // two a seat
  std::vector<Rect> nameRects;
  std::vector<Rect> readyRects;  // 16 by 16
  std::vector<Rect> seatRects;
  std::vector<Point> extraPoints;
  int32_t extraNumber = 0;

  // Forgets everything the load reads; the area goes back to 100 by 100.
  void ClearLoaded();
};

// Where the library lies: a plug-in is "<program dir><inter>\<inter>.dll"; otherwise
// "<program dir>table2.dll" when the seat count passed is 2, else "table.dll". The
// program directory ends with its separator.
std::string TableLibraryPath(const std::string& programDir, const std::string& inter, bool plugin, int seatCount);

// The seat count passed to the load for a game of that sitnumber: 2 for 2, else 4.
int LoadSeatCount(int32_t sitnumber);
// The game seat count of a style: the sitnumber when positive, else 4.
uint16_t GameSeatCount(int32_t sitnumber);
// A game's sitnumber the table view can draw: 1 to 16, or -1 (four seats). Any other
// counts as a missing table file.
bool SeatCountUsable(int32_t sitnumber);

// Reads a table library in the order of its resources (docs/tables.md); true when the style is usable.
// On failure the style holds nothing read (area 100 by 100) and `error` says why.
bool LoadTableLibrary(const ResourceSource& source, TableStyle* style, std::string* error);

// The resource part of a plug-in's load: string 1 as the seat count (1 to 10), the table
// area from the plug-in's answers to "table_width" and "table_height" (PluginAreaSide),
// then the seat rectangles from string 50 on. Same failure rule as above.
bool LoadPluginTable(const ResourceSource& source, int32_t tableWidth, int32_t tableHeight, TableStyle* style,
                     std::string* error);

// A plug-in's answer for a side of its table, in pixels: for the table area at load 0
// counts as 100, for the view's table size 0 counts as 256; any other answer is clamped
// to 1..2048.
int PluginAreaSide(int32_t answer);
int PluginViewSide(int32_t answer);

// The numbers of a string entry: at most 127 characters of it are read, split at ",",
// blanks and tabs; every piece must be a decimal integer (an optional sign) in
// -32768..32767. Nothing when a piece is not.
std::optional<std::vector<int>> ParseTableNumbers(const std::string& entry);

}  // namespace room
