// The table libraries "table.dll" (four seats) and "table2.dll" (two seats): a green-felt
// table seen from above at an angle, its chairs, and the resource script with every string
// entry of a table library. The pictures fit the lobby's drawing steps (chair P3 at (64,43),
// chair P2 at (140,60), the top picture at (0,87), chair P1 at (92,113), all relative to
// the table picture) and the seat places of the clothing sets (Clothing.cpp: figures 48 by
// 64 with their top-left at the anchors below, on a 180 by 150 table picture).
#include <cstdio>
#include <string>
#include <vector>

#include "Artwork.h"
#include "Files.h"
#include "Raster.h"

namespace art {

namespace {

constexpr int kTableWidth = 180;
constexpr int kTableHeight = 150;
// Where the drawing steps put the pictures, relative to the table picture.
constexpr int kTopY = 87;
constexpr int kChairP2X = 140, kChairP2Y = 60;
constexpr int kChairP3X = 64, kChairP3Y = 43;
constexpr int kChairP1X = 92, kChairP1Y = 113;

const Colour kFelt = Hex(0x2E8B3E);
const Colour kFeltDark = Hex(0x1B5E2A);
const Colour kWood = Hex(0x8B5A2B);  // the figures' stools are of the same wood
const Colour kWoodDark = Hex(0x5D3A1A);
const Colour kShadow = Hex(0x000000, 0.22f);

// One seat of a library, all relative to the table picture's top-left corner. The points
// are the clothing sets' anchor (the figure's top-left) and hand; the seat rectangle is
// the figure; the extra point (the ring's centre) is the figure's middle.
struct Seat {
  int anchorX, anchorY, handX, handY;
  int nameLeft, nameTop, nameRight, nameBottom;
  int readyX, readyY;
};
// Picture places of the clothing sets: 0 left, 1 front, 2 right, 3 behind.
constexpr Seat kPlaces[4] = {
    {6, 30, 40, 62, 0, 96, 60, 110, 46, 58},
    {66, 72, 90, 92, 60, 136, 120, 150, 104, 98},
    {126, 30, 140, 62, 120, 96, 180, 110, 118, 58},
    {66, 4, 90, 40, 0, 8, 62, 22, 82, 52},
};
constexpr int kFigureWidth = 48, kFigureHeight = 64;
constexpr int kRingRadius = 40;  // string 70: the ring starts this wide and shrinks

struct Library {
  const char* name;  // "table" or "table2"
  std::vector<int> places;     // the picture place of each seat (string 4)
  std::vector<int> drawOrder;  // string 3
};
const Library kLibraries[] = {{"table", {0, 1, 2, 3}, {3, 0, 2, 1}}, {"table2", {0, 2}, {0, 1}}};

std::string Joined(const std::vector<int>& numbers) {
  std::string s;
  for (size_t i = 0; i < numbers.size(); ++i) s += (i ? ", " : "") + std::to_string(numbers[i]);
  return s;
}

// The resource script: every string entry of a table library, then the pictures by number (files
// beside the script's folder, found through windres's include path).
std::string Script(const Library& lib) {
  const size_t n = lib.places.size();
  std::string s = "// " + std::string(lib.name) + ".dll: a table library of " + std::to_string(n) +
                  " seats, resources only (docs/tables.md). Written by qorvix-artwork.\n";
  char line[160];
  auto entry = [&](int id, const std::string& text) {
    std::snprintf(line, sizeof line, "  %d \"%s\"\n", id, text.c_str());
    s += line;
  };
  s += "STRINGTABLE\nBEGIN\n";
  entry(1, std::to_string(n));
  entry(2, "1");  // the clothing sets' tablestyle_id
  entry(3, Joined(lib.drawOrder));
  entry(4, Joined(lib.places));
  for (size_t i = 0; i < n; ++i) {
    const Seat& p = kPlaces[lib.places[i]];
    entry(20 + static_cast<int>(2 * i), Joined({p.anchorX, p.anchorY}));
    entry(21 + static_cast<int>(2 * i), Joined({p.handX, p.handY}));
  }
  auto each = [&](int first, auto text) {
    for (size_t i = 0; i < n; ++i) entry(first + static_cast<int>(i), text(kPlaces[lib.places[i]]));
  };
  each(30, [](const Seat& p) { return Joined({p.nameLeft, p.nameTop, p.nameRight, p.nameBottom}); });
  each(40, [](const Seat& p) { return Joined({p.readyX, p.readyY}); });
  each(50, [](const Seat& p) {
    return Joined({p.anchorX, p.anchorY, p.anchorX + kFigureWidth, p.anchorY + kFigureHeight});
  });
  each(60, [](const Seat& p) { return Joined({p.anchorX + kFigureWidth / 2, p.anchorY + kFigureHeight / 2}); });
  entry(70, std::to_string(kRingRadius));
  s += "END\n\n";
  std::vector<int> pictures = {10, 100, 101, 102};
  if (n >= 3) pictures.push_back(103);
  if (n > 3) pictures.push_back(104);
  for (int id : pictures) {
    std::snprintf(line, sizeof line, "%d PNG \"%s/%d.png\"\n", id, lib.name, id);
    s += line;
  }
  return s;
}

// --- pictures ---

Path Bar(float x0, float y0, float x1, float y1, float width) { return Stroke({{x0, y0}, {x1, y1}}, width); }

// A chair seen from the side, its back away from the table on the right; 28 by 36. The
// seat lies where the seated figures' stools are.
Canvas SideChair() {
  Canvas c(28, 36);
  Path shadow;
  shadow.Ellipse(14, 33.5f, 13, 2.4f);
  c.Fill(shadow, kShadow);
  c.Fill(Bar(5, 21, 4, 33, 2.4f), Shade(kWood, 0.75f));
  c.Fill(Bar(21, 21, 22, 33, 2.4f), Shade(kWood, 0.75f));
  c.Fill(Bar(24, 2, 24, 33, 3.2f), LinearGradient({22, 0}, {26, 0}, kWood, kWoodDark));
  c.Fill(Bar(8, 26, 21, 26, 1.4f), Shade(kWood, 0.7f));  // the rung
  Path back;
  back.RoundRect(21, 1, 6, 5, 2);
  c.Fill(back, kWood);
  Path seat;
  seat.RoundRect(1.5f, 17, 24, 5, 2.2f);
  c.Fill(seat, LinearGradient({0, 17}, {0, 22}, Shade(kWood, 1.25f), kWood));
  return c;
}

Canvas Mirrored(const Canvas& c) {
  Canvas m(c.Width(), c.Height());
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) m.Set(c.Width() - 1 - x, y, c.At(x, y));
  return m;
}

// The back of the chair behind the table, seen from the front; 52 by 20. The table hides
// all but its top rail and the posts' tops.
Canvas BackChair() {
  Canvas c(52, 20);
  c.Fill(Bar(8, 2, 8, 20, 3.6f), kWoodDark);
  c.Fill(Bar(44, 2, 44, 20, 3.6f), kWoodDark);
  Path splat;
  splat.RoundRect(21, 4, 10, 16, 2);
  c.Fill(splat, Shade(kWood, 0.85f));
  Path rail;
  rail.RoundRect(4, 0.5f, 44, 6, 3);
  c.Fill(rail, LinearGradient({0, 0}, {0, 6}, Shade(kWood, 1.3f), kWood));
  return c;
}

// A stool in front of the table; 24 by 24, its seat at the height of the front figure's.
Canvas FrontStool() {
  Canvas c(24, 24);
  Path shadow;
  shadow.Ellipse(12, 21.5f, 11.5f, 2.2f);
  c.Fill(shadow, kShadow);
  c.Fill(Bar(5, 10, 3, 21, 2.2f), Shade(kWood, 0.75f));
  c.Fill(Bar(19, 10, 21, 21, 2.2f), Shade(kWood, 0.75f));
  c.Fill(Bar(12, 11, 12, 20, 2.0f), Shade(kWood, 0.6f));
  Path seat;
  seat.Ellipse(12, 9, 11, 3.6f);
  c.Fill(seat, LinearGradient({0, 5.5f}, {0, 12.5f}, Shade(kWood, 1.3f), kWood));
  return c;
}

// The table top's outline: a rounded rectangle for four players, an ellipse for two. The
// far edge lies at y 50, where the figure behind the table is cut by it.
Path TopShape(bool round, float grow) {
  Path p;
  if (round) {
    p.Ellipse(90, 75, 47 + grow, 26 + grow);
  } else {
    p.RoundRect(41 - grow, 49 - grow, 98 + 2 * grow, 52 + 2 * grow, 16 + grow);
  }
  return p;
}

// The near part of the rim and the apron under it: the top picture (PNG 100) draws it
// again over the chairs.
void Apron(Canvas& c, bool round) {
  if (round) {
    Path apron;
    apron.Ellipse(90, 80, 49, 27);
    c.Fill(apron, LinearGradient({0, 90}, {0, 107}, kWood, kWoodDark));
  } else {
    Path apron;
    apron.RoundRect(39, 92, 102, 14, 6);
    c.Fill(apron, LinearGradient({0, 92}, {0, 106}, kWood, kWoodDark));
  }
}

void Felt(Canvas& c, bool round) {
  c.Fill(TopShape(round, 2), LinearGradient({0, 47}, {0, 103}, Shade(kWood, 1.2f), kWood));
  c.Fill(TopShape(round, -3), RadialGradient({90, 68}, 62, Shade(kFelt, 1.12f), kFeltDark));
  // A fine line just inside the rim, as a felt cloth is stitched.
  const Path stitch = TopShape(round, -6);
  for (const auto& contour : stitch.Contours()) c.Fill(Stroke(contour, 0.8f, true), Hex(0xFFFFFF, 0.18f));
}

// The whole table without the top picture: shadow, legs, apron, felt and the left chair
// (the drawing steps never draw chair P0, so the table picture carries it).
Canvas TablePicture(bool round) {
  Canvas c(kTableWidth, kTableHeight);
  Path shadow;
  shadow.Ellipse(90, 126, round ? 38 : 52, 6);
  c.Fill(shadow, kShadow);
  c.Draw(Mirrored(SideChair()), kTableWidth - kChairP2X - 28, kChairP2Y);
  if (round) {
    Path base;
    base.Ellipse(90, 124, 20, 4.5f);
    c.Fill(base, kWoodDark);
    c.Fill(Bar(90, 100, 90, 123, 9), LinearGradient({85, 0}, {95, 0}, kWood, kWoodDark));
  } else {
    for (float x : {48.0f, 132.0f}) c.Fill(Bar(x, 100, x, 125, 5), LinearGradient({x - 3, 0}, {x + 3, 0}, kWood, kWoodDark));
  }
  Apron(c, round);
  Felt(c, round);
  return c;
}

// The top picture: the rows from y 87 down of the near rim and apron, drawn over the
// chairs that the table picture covers.
Canvas TopPicture(bool round) {
  Canvas whole(kTableWidth, kTableHeight);
  Apron(whole, round);
  Path nearRim;
  nearRim.Rect(0, static_cast<float>(kTopY), static_cast<float>(kTableWidth), 40);
  Canvas rim(kTableWidth, kTableHeight);
  rim.FillClipped(TopShape(round, 2), LinearGradient({0, 47}, {0, 103}, Shade(kWood, 1.2f), kWood), nearRim);
  rim.FillClipped(TopShape(round, -3), RadialGradient({90, 68}, 62, Shade(kFelt, 1.12f), kFeltDark), nearRim);
  whole.Draw(rim, 0, 0);
  // A sheen along the near edge.
  Path sheen = Stroke(round ? Path::Arc(90, 75, 47, 26, 0.5f, 2.64f) : std::vector<Pt>{{56, 101}, {124, 101}}, 1.2f);
  whole.FillClipped(sheen, Solid(Hex(0xFFE2B0, 0.55f)), nearRim);
  const int height = 28;
  Canvas top(kTableWidth, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kTableWidth; ++x) top.Set(x, y, whole.At(x, kTopY + y));
  return top;
}

}  // namespace

bool WriteTableLibraries(const std::string& out) {
  bool ok = true;
  for (const Library& lib : kLibraries) {
    const bool round = lib.places.size() == 2;
    const std::string dir = out + "/tables/" + lib.name;
    if (!MakeDirectories(dir)) return false;
    ok = ok && WriteText(out + "/tables/" + lib.name + ".rc", Script(lib));
    ok = ok && WriteFile(dir + "/10.png", PngOf(TablePicture(round)));
    ok = ok && WriteFile(dir + "/100.png", PngOf(TopPicture(round)));
    // PNG 101 is chair P0 (the table picture carries it too); 102 is P2 below three
    // seats, else P3; 103 is P2 and 104 P1.
    ok = ok && WriteFile(dir + "/101.png", PngOf(Mirrored(SideChair())));
    if (round) {
      ok = ok && WriteFile(dir + "/102.png", PngOf(SideChair()));
    } else {
      ok = ok && WriteFile(dir + "/102.png", PngOf(BackChair()));
      ok = ok && WriteFile(dir + "/103.png", PngOf(SideChair()));
      ok = ok && WriteFile(dir + "/104.png", PngOf(FrontStool()));
    }
  }
  return ok;
}

}  // namespace art
