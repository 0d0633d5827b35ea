// Table libraries and plug-ins from their resources: a good library of 2, 3 and
// 4 seats, the reading order, a table of broken entries (each fails the load and puts the
// area back to 100 by 100), the number rules, the plug-in's part and the library's name.
#include "TableStyle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Crc32.h"

namespace room {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes v most significant byte first, as PNG lengths and header fields need: 180 becomes 00 00
// 00 b4.
void Be32(Bytes* b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Appends one PNG chunk: the body length, the four type letters, the body, then a CRC-32 over type
// and body only.
void Chunk(Bytes* b, const char* type, const Bytes& body) {
  Be32(b, static_cast<uint32_t>(body.size()));
  // start points just past the length field, so the CRC covers type and body but not the length.
  const size_t start = b->size();
  b->insert(b->end(), type, type + 4);
  b->insert(b->end(), body.begin(), body.end());
  Be32(b, codec::Crc32(b->data() + start, b->size() - start));
}
// A PNG whose header says width by height (the check never inflates the data).
Bytes Png(uint32_t width, uint32_t height) {
  // The eight-byte PNG signature; the IHDR width then sits at bytes 16 to 19 and the height at 20
  // to 23, which is why flipping byte 20 damages the table picture while its stored CRC stays as
  // it was.
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Be32(&ihdr, width);
  Be32(&ihdr, height);
  // The last five of the thirteen IHDR bytes: bit depth 8, colour type 6 (RGBA), then compression,
  // filter and interlace 0.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(&b, "IHDR", ihdr);
  Chunk(&b, "IDAT", {0x78, 0x9C, 1, 2, 3});
  Chunk(&b, "IEND", {});
  return b;
}

// A library in memory; it records what the load asked for ("S1", "P10", ...).
class Library : public ResourceSource {
 public:
  // Resources by id; a missing key stands for a missing resource.
  std::map<unsigned, std::string> strings;
  std::map<unsigned, Bytes> pngs;
  // mutable because the const overrides still log each request, found or not, in the order made.
  mutable std::vector<std::string> asked;

  // Records "S<id>" before the lookup, so a failed lookup also shows in asked and ends the
  // expected reading sequence.
  std::optional<std::string> String(unsigned id) const override {
    asked.push_back("S" + std::to_string(id));
    auto it = strings.find(id);
    if (it == strings.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Bytes> Png(unsigned id) const override {
    asked.push_back("P" + std::to_string(id));
    auto it = pngs.find(id);
    if (it == pngs.end()) return std::nullopt;
    return it->second;
  }
};

// A good library of n seats (2, 3 or 4) around a 180 by 150 table picture, with a name
// rectangle of seat 0 reaching out to the left and one of the last seat below.
Library Good(int n) {
  // Ids used: string 1 seat count, PNG 10 table, 100 top, 101 to 104 chairs, string 2 style id, 3
  // draw order, 4 picture positions, 20 on seat points, 30 name, 40 ready, 50 seat and 60 extra
  // entries, 70 extra number.
  Library lib;
  lib.strings[1] = std::to_string(n);
  lib.pngs[10] = Png(180, 150);
  lib.pngs[100] = Png(180, 28);
  lib.pngs[101] = Png(36, 44);
  lib.pngs[102] = Png(37, 45);
  // PNG 103 exists only from 3 seats and PNG 104 only with 4, matching what the load asks for.
  if (n >= 3) lib.pngs[103] = Png(38, 46);
  if (n > 3) lib.pngs[104] = Png(39, 47);
  lib.strings[2] = "1";
  std::string order, positions;
  for (int i = 0; i < n; ++i) {
    // Builds a descending list: for n = 4 "3, 2, 1, 0", which the load keeps as drawOrder {3, 2,
    // 1, 0}.
    order += (i ? ", " : "") + std::to_string(n - 1 - i);
    positions += (i ? "," : "") + std::to_string(i % 4);
  }
  lib.strings[3] = order;
  lib.strings[4] = positions;
  // Two points per seat, each "i, 100+i": for n = 4 the last is string 27, giving seatPoints[7] =
  // {7, 107}.
  for (int i = 0; i < 2 * n; ++i) lib.strings[20 + i] = std::to_string(i) + ", " + std::to_string(100 + i);
  for (int i = 0; i < n; ++i) {
    const int x = 40 * i;
    // Mixes commas, a tab and a bare space as separators; for i = 1 it reads 40,96,100,110.
    lib.strings[30 + i] = std::to_string(x) + ",96,\t" + std::to_string(x + 60) + " 110";
    // A ready corner of two numbers; the tests expect a 16 by 16 rectangle from it, so seat 2's
    // corner 100,78 gives {100, 78, 116, 94}.
    lib.strings[40 + i] = std::to_string(x + 20) + ", 78";
    lib.strings[50 + i] = std::to_string(x + 6) + ", 30, " + std::to_string(x + 54) + ", 94";
    lib.strings[60 + i] = std::to_string(x + 30) + ", 62";
  }
  // Overrides seat 0's name rectangle to start at -12, 12 left of the table picture.
  lib.strings[30] = "-12, 96, 48, 110";                                        // 12 to the left
  // Overrides the last seat's name rectangle to end at 159, 9 below the 150-high picture.
  lib.strings[30 + n - 1] = "100, 140, 160, " + std::to_string(150 + 9);  // 9 below
  lib.strings[70] = "40";
  return lib;
}

TEST(TableLibrary, FourSeats) {
  TableStyle style;
  std::string error;
  ASSERT_TRUE(LoadTableLibrary(Good(4), &style, &error)) << error;
  EXPECT_EQ(style.librarySeats, 4);
  EXPECT_EQ(style.styleId, 1);
  EXPECT_EQ(style.table.size, (Size{180, 150}));
  EXPECT_EQ(style.top.size, (Size{180, 28}));
  // With 3 seats or more PNG 102 fills P3, 103 fills P2 and 104 fills P1.
  EXPECT_EQ(style.chairs[kChairP0].size, (Size{36, 44}));
  EXPECT_EQ(style.chairs[kChairP3].size, (Size{37, 45}));  // PNG 102 with 3 seats or more
  EXPECT_EQ(style.chairs[kChairP2].size, (Size{38, 46}));  // PNG 103
  EXPECT_EQ(style.chairs[kChairP1].size, (Size{39, 47}));  // PNG 104
  EXPECT_EQ(style.table.png, Png(180, 150));
  EXPECT_EQ(style.drawOrder, (std::vector<uint16_t>{3, 2, 1, 0}));
  EXPECT_EQ(style.picturePositions, (std::vector<uint16_t>{0, 1, 2, 3}));
  ASSERT_EQ(style.seatPoints.size(), 8u);
  EXPECT_EQ(style.seatPoints[7], (Point{7, 107}));
  ASSERT_EQ(style.nameRects.size(), 4u);
  EXPECT_EQ(style.nameRects[1], (Rect{40, 96, 100, 110}));
  ASSERT_EQ(style.readyRects.size(), 4u);
  EXPECT_EQ(style.readyRects[2], (Rect{100, 78, 116, 94}));
  ASSERT_EQ(style.seatRects.size(), 4u);
  EXPECT_EQ(style.seatRects[3], (Rect{126, 30, 174, 94}));
  ASSERT_EQ(style.extraPoints.size(), 4u);
  EXPECT_EQ(style.extraPoints[0], (Point{30, 62}));
  EXPECT_EQ(style.extraNumber, 40);
  // The union of the table picture and every ready, name and seat rectangle: 12 to the
  // left and 9 below the table picture.
  EXPECT_EQ(style.origin, (Point{12, 0}));
  // The union runs from -12 to 180 across and 0 to 159 down; shifting by the origin gives width
  // 180 + 12 = 192 and height 159.
  EXPECT_EQ(style.area, (Rect{0, 0, 192, 159}));
}

TEST(TableLibrary, TwoSeatsNeedOnlyFourPictures) {
  TableStyle style;
  std::string error;
  // Kept in a variable so its asked log can be read after the load.
  Library lib = Good(2);
  ASSERT_TRUE(LoadTableLibrary(lib, &style, &error)) << error;
  EXPECT_EQ(style.librarySeats, 2);
  // Below 3 seats PNG 102 goes to P2 instead of P3, and P1 and P3 stay absent.
  EXPECT_EQ(style.chairs[kChairP2].size, (Size{37, 45}));  // PNG 102 below 3 seats
  EXPECT_FALSE(style.chairs[kChairP3].Present());
  EXPECT_FALSE(style.chairs[kChairP1].Present());
  // Neither PNG 103 nor 104 may even be requested for 2 seats.
  for (const std::string& asked : lib.asked) EXPECT_TRUE(asked != "P103" && asked != "P104") << asked;
}

TEST(TableLibrary, ThreeSeatsNeedPng103Only) {
  TableStyle style;
  std::string error;
  ASSERT_TRUE(LoadTableLibrary(Good(3), &style, &error)) << error;
  EXPECT_EQ(style.chairs[kChairP3].size, (Size{37, 45}));
  EXPECT_EQ(style.chairs[kChairP2].size, (Size{38, 46}));
  EXPECT_FALSE(style.chairs[kChairP1].Present());
}

TEST(TableLibrary, ReadsInTheOrderOfTheTable) {
  TableStyle style;
  Library lib = Good(2);
  ASSERT_TRUE(LoadTableLibrary(lib, &style, nullptr));
  // Seat rectangles (50, 51) are read last, after the extra points and extra number 70, not in id
  // order.
  const std::vector<std::string> expected = {"S1",  "P10", "P100", "P101", "P102", "S2",  "S3",  "S4",
                                             "S20", "S21", "S22",  "S23",  "S30",  "S31", "S40", "S41",
                                             "S60", "S61", "S70",  "S50",  "S51"};
  EXPECT_EQ(lib.asked, expected);
  // A failure stops the reading there.
  lib = Good(4);
  lib.pngs.erase(103);
  EXPECT_FALSE(LoadTableLibrary(lib, &style, nullptr));
  // Nothing after the missing PNG 103 is requested.
  EXPECT_EQ(lib.asked, (std::vector<std::string>{"S1", "P10", "P100", "P101", "P102", "P103"}));
}

// One way to break a good 4-seat library: a label, the edit, and text the error must contain.
struct Broken {
  const char* what;
  std::function<void(Library&)> edit;
  const char* error;  // part of the reason
};

TEST(TableLibrary, BrokenEntriesFailTheLoad) {
  // An empty PNG counts as missing; numbers must fit -32768 to 32767; in the last case 123 spaces
  // put "10" at characters 123 and 124 and the "2" at index 127, past the 127 read, so one number
  // remains.
  const Broken cases[] = {
      {"no seat count", [](Library& l) { l.strings.erase(1); }, "string 1 missing"},
      {"seat count 0", [](Library& l) { l.strings[1] = "0"; }, "outside 1..5"},
      {"seat count 6", [](Library& l) { l.strings[1] = "6"; }, "outside 1..5"},
      {"two seat counts", [](Library& l) { l.strings[1] = "4 4"; }, "holds 2 numbers, not 1"},
      {"seat count in words", [](Library& l) { l.strings[1] = "four"; }, "not a list of numbers"},
      {"no table picture", [](Library& l) { l.pngs.erase(10); }, "PNG 10 missing"},
      {"table picture not a PNG", [](Library& l) { l.pngs[10] = {'B', 'M', 0, 0}; }, "PNG 10 is not"},
      {"damaged table picture", [](Library& l) { l.pngs[10][20] ^= 1; }, "PNG 10 is not"},
      {"empty top picture", [](Library& l) { l.pngs[100].clear(); }, "PNG 100 missing"},
      {"no chair P0", [](Library& l) { l.pngs.erase(101); }, "PNG 101 missing"},
      {"no chair P3", [](Library& l) { l.pngs.erase(102); }, "PNG 102 missing"},
      {"no chair P2", [](Library& l) { l.pngs.erase(103); }, "PNG 103 missing"},
      {"no chair P1", [](Library& l) { l.pngs.erase(104); }, "PNG 104 missing"},
      {"no style id", [](Library& l) { l.strings.erase(2); }, "string 2 missing"},
      {"negative style id", [](Library& l) { l.strings[2] = "-1"; }, "string 2 is -1"},
      {"short draw order", [](Library& l) { l.strings[3] = "3, 2, 1"; }, "string 3 holds 3 numbers"},
      {"draw order names seat 4", [](Library& l) { l.strings[3] = "3, 2, 1, 4"; }, "outside 0..3"},
      {"picture position 4", [](Library& l) { l.strings[4] = "0 1 2 4"; }, "string 4 holds 4, outside 0..3"},
      {"seat point of three numbers", [](Library& l) { l.strings[21] = "1, 2, 3"; }, "string 21 holds 3 numbers"},
      {"seat point of one number", [](Library& l) { l.strings[22] = "12"; }, "string 22 holds 1 numbers"},
      {"empty seat point", [](Library& l) { l.strings[23] = ""; }, "string 23 holds 0 numbers"},
      {"last seat point missing", [](Library& l) { l.strings.erase(27); }, "string 27 missing"},
      {"name rectangle of three", [](Library& l) { l.strings[31] = "1,2,3"; }, "string 31 holds 3"},
      {"inverted name rectangle", [](Library& l) { l.strings[32] = "60, 96, 0, 110"; }, "string 32 is an inverted"},
      {"ready corner of four", [](Library& l) { l.strings[40] = "1 2 3 4"; }, "string 40 holds 4"},
      {"last extra point missing", [](Library& l) { l.strings.erase(63); }, "string 63 missing"},
      {"no extra number", [](Library& l) { l.strings.erase(70); }, "string 70 missing"},
      {"extra number too large", [](Library& l) { l.strings[70] = "40000"; }, "string 70 is not"},
      {"last seat rectangle missing", [](Library& l) { l.strings.erase(53); }, "string 53 missing"},
      {"upside-down seat rectangle", [](Library& l) { l.strings[50] = "6, 94, 54, 30"; }, "string 50 is an inverted"},
      {"number above 32767", [](Library& l) { l.strings[20] = "32768, 0"; }, "string 20 is not"},
      {"number below -32768", [](Library& l) { l.strings[20] = "0, -32769"; }, "string 20 is not"},
      {"huge number", [](Library& l) { l.strings[20] = "0, 99999999999999999999"; }, "string 20 is not"},
      {"letters after digits", [](Library& l) { l.strings[20] = "12a, 0"; }, "string 20 is not"},
      {"a decimal point", [](Library& l) { l.strings[20] = "1.5, 0"; }, "string 20 is not"},
      {"a semicolon", [](Library& l) { l.strings[20] = "1; 0"; }, "string 20 is not"},
      {"a lone sign", [](Library& l) { l.strings[20] = "-, 5"; }, "string 20 is not"},
      {"second number past character 127",
       [](Library& l) { l.strings[20] = std::string(123, ' ') + "10, 20"; }, "string 20 holds 1 numbers"},
  };
  for (const Broken& c : cases) {
    Library lib = Good(4);
    c.edit(lib);
    TableStyle style;
    // Fields set beforehand by the owner, to check that a failed load leaves tableKind alone.
    style.tableKind = 7;
    style.gameSeats = 4;
    std::string error;
    EXPECT_FALSE(LoadTableLibrary(lib, &style, &error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    // Every failure puts back the 100 by 100 area at origin 0, no seats, no table picture and no
    // seat points.
    EXPECT_EQ(style.area, (Rect{0, 0, 100, 100})) << c.what;
    EXPECT_EQ(style.origin, (Point{0, 0})) << c.what;
    EXPECT_EQ(style.librarySeats, 0) << c.what;
    EXPECT_FALSE(style.table.Present()) << c.what;
    EXPECT_TRUE(style.seatPoints.empty()) << c.what;
    // What the owner set stays.
    EXPECT_EQ(style.tableKind, 7) << c.what;
  }
}

TEST(TableLibrary, NumberRules) {
  EXPECT_EQ(ParseTableNumbers("-32768, 32767"), (std::vector<int>{-32768, 32767}));
  // Commas, spaces and tabs separate numbers; runs of them and empty pieces are skipped, and a
  // leading + is taken.
  EXPECT_EQ(ParseTableNumbers(" ,\t1,,2 \t, +3 ,"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ParseTableNumbers("007"), (std::vector<int>{7}));
  // An empty string is an empty list rather than a failure; the entry checks then reject it for
  // its count.
  EXPECT_EQ(ParseTableNumbers(""), (std::vector<int>{}));
  // Only the first 127 characters count: a third number beyond them is not seen.
  EXPECT_EQ(ParseTableNumbers("10, 20" + std::string(121, ' ') + ", 30"), (std::vector<int>{10, 20}));
  // The cut falls inside a number: characters 125 and 126 are "12", the "3" at 127 is lost.
  EXPECT_EQ(ParseTableNumbers(std::string(125, ' ') + "123"), (std::vector<int>{12}));
  // Any other character, a hex prefix or a doubled sign makes the whole string fail.
  EXPECT_FALSE(ParseTableNumbers("1;2"));
  EXPECT_FALSE(ParseTableNumbers("0x10"));
  EXPECT_FALSE(ParseTableNumbers("--1"));
}

TEST(TableLibrary, ALaterLoadForgetsTheEarlierOne) {
  TableStyle style;
  ASSERT_TRUE(LoadTableLibrary(Good(4), &style, nullptr));
  // A 2-seat load after a 4-seat one leaves no fourth seat rectangle or P1 chair behind.
  ASSERT_TRUE(LoadTableLibrary(Good(2), &style, nullptr));
  EXPECT_EQ(style.seatRects.size(), 2u);
  EXPECT_FALSE(style.chairs[kChairP1].Present());
  Library broken = Good(4);
  broken.strings.erase(70);
  // A failed load clears what the earlier good load set, chairs included.
  EXPECT_FALSE(LoadTableLibrary(broken, &style, nullptr));
  EXPECT_TRUE(style.seatRects.empty());
  EXPECT_FALSE(style.chairs[kChairP0].Present());
}

// Seat rectangle i is {10i, 0, 10i + 9, 9}; atoi gives 0 for text that is not a number, so no
// rectangles then.
Library PluginResources(const std::string& seats) {
  Library lib;
  lib.strings[1] = seats;
  const int n = std::atoi(seats.c_str());
  for (int i = 0; i < n; ++i) lib.strings[50 + i] = std::to_string(10 * i) + ", 0, " + std::to_string(10 * i + 9) + ", 9";
  return lib;
}

TEST(TablePlugin, SeatsSizeAndSeatRectangles) {
  TableStyle style;
  std::string error;
  Library lib = PluginResources("2");
  // A plug-in table reads only the seat count and the seat rectangles; its size comes from the
  // caller.
  ASSERT_TRUE(LoadPluginTable(lib, 220, 180, &style, &error)) << error;
  EXPECT_EQ(lib.asked, (std::vector<std::string>{"S1", "S50", "S51"}));
  EXPECT_EQ(style.librarySeats, 2);
  EXPECT_EQ(style.area, (Rect{0, 0, 220, 180}));
  EXPECT_EQ(style.seatRects, (std::vector<Rect>{{0, 0, 9, 9}, {10, 0, 19, 9}}));
  // No pictures: the plug-in draws its own.
  EXPECT_FALSE(style.table.Present());

  // Plug-ins allow up to 10 seats; width 0 becomes 100 and height 5000 is clamped to 2048.
  ASSERT_TRUE(LoadPluginTable(PluginResources("10"), 0, 5000, &style, &error)) << error;
  EXPECT_EQ(style.librarySeats, 10);
  EXPECT_EQ(style.area, (Rect{0, 0, 100, 2048}));  // 0 counts as 100, the rest is clamped
  // A negative width is raised to 1.
  ASSERT_TRUE(LoadPluginTable(PluginResources("1"), -5, 1, &style, &error)) << error;
  EXPECT_EQ(style.area, (Rect{0, 0, 1, 1}));
}

TEST(TablePlugin, BrokenResourcesFail) {
  TableStyle style;
  std::string error;
  // Eleven seats exceeds the plug-in limit of 10, and the area goes back to 100 by 100.
  EXPECT_FALSE(LoadPluginTable(PluginResources("11"), 220, 180, &style, &error));
  EXPECT_NE(error.find("outside 1..10"), std::string::npos) << error;
  EXPECT_EQ(style.area, (Rect{0, 0, 100, 100}));
  Library lib = PluginResources("3");
  lib.strings[52] = "1, 2, 3, 4, 5";
  EXPECT_FALSE(LoadPluginTable(lib, 220, 180, &style, &error));
  EXPECT_NE(error.find("string 52 holds 5 numbers"), std::string::npos) << error;
  EXPECT_EQ(style.area, (Rect{0, 0, 100, 100}));
  // Without string 1 the load fails as well.
  lib.strings.erase(1);
  EXPECT_FALSE(LoadPluginTable(lib, 220, 180, &style, &error));
}

TEST(TablePlugin, SidesAtLoadAndInTheView) {
  // The two sides differ only for 0: 100 at load, 256 in the view.
  EXPECT_EQ(PluginAreaSide(0), 100);
  EXPECT_EQ(PluginViewSide(0), 256);
  // Otherwise both clamp to 1 to 2048, so negatives, including INT32_MIN, become 1.
  for (auto side : {PluginAreaSide, PluginViewSide}) {
    EXPECT_EQ(side(1), 1);
    EXPECT_EQ(side(-1), 1);
    EXPECT_EQ(side(INT32_MIN), 1);
    EXPECT_EQ(side(300), 300);
    EXPECT_EQ(side(2048), 2048);
    EXPECT_EQ(side(2049), 2048);
    EXPECT_EQ(side(INT32_MAX), 2048);
  }
}

TEST(TableStyleNames, LibraryPathAndSeatCounts) {
  // Two seats outside a plug-in use table2.dll, other counts table.dll; a plug-in lives at
  // <dir><inter>\<inter>.dll.
  EXPECT_EQ(TableLibraryPath("C:\\Q\\", "wzq", false, 2), "C:\\Q\\table2.dll");
  EXPECT_EQ(TableLibraryPath("C:\\Q\\", "sj", false, 4), "C:\\Q\\table.dll");
  EXPECT_EQ(TableLibraryPath("C:\\Q\\", "xq", true, 2), "C:\\Q\\xq\\xq.dll");
  EXPECT_EQ(LoadSeatCount(2), 2);
  // Only 2 loads a 2-seat library; every other sitnumber loads the 4-seat one.
  for (int sitnumber : {-1, 0, 3, 4, 6}) EXPECT_EQ(LoadSeatCount(sitnumber), 4) << sitnumber;
  EXPECT_EQ(GameSeatCount(6), 6);
  EXPECT_EQ(GameSeatCount(2), 2);
  // Zero and negative seat counts of a game become 4; positive ones stay.
  EXPECT_EQ(GameSeatCount(-1), 4);
  EXPECT_EQ(GameSeatCount(0), 4);
  // -1 and 1 to 16 are usable seat counts; -2, 0 and anything above 16 are not.
  for (int32_t n : {-1, 1, 6, 16}) EXPECT_TRUE(SeatCountUsable(n)) << n;
  for (int32_t n : {-2, 0, 17, 0x7FFFFFFF}) EXPECT_FALSE(SeatCountUsable(n)) << n;
}

}  // namespace
}  // namespace room
