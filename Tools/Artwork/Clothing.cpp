// The clothing sets 0 (women's), 1 (men's) and 12 (festival dress): a settings file, a
// head picture, and a sitting and a playing figure for each of the four seat places of the
// table style they describe.
#include <cstdio>
#include <string>

#include "Artwork.h"
#include "Files.h"
#include "People.h"

namespace art {

namespace {

// The table style the sets describe (the style id the table libraries carry), and where
// each seat's figure and name go relative to the table picture's top-left corner. Seat k
// uses picture place k: 0 left of the table facing right, 1 in front with the back to the
// viewer, 2 right facing left, 3 behind facing the viewer. A 2-seat table uses seats 0
// and 2, a 3-seat table seats 0, 1 and 2 (the lobby's seat-anchor rule).
constexpr int kTableStyle = 1;
struct Seat {
  Facing facing;
  int anchorX, anchorY;
  int nameLeft, nameTop, nameRight, nameBottom;
  int handX, handY;
};
constexpr Seat kSeats[4] = {
    {Facing::kRight, 6, 30, 0, 96, 60, 110, 40, 62},
    {Facing::kAway, 66, 72, 60, 136, 120, 150, 90, 92},
    {Facing::kLeft, 126, 30, 120, 96, 180, 110, 140, 62},
    {Facing::kToward, 66, 4, 0, 8, 62, 22, 90, 40},
};

struct SetInfo {
  int number;
  const char* name;  // GBK text (sources are compiled to GBK)
  uint32_t headBackground;
};
const SetInfo kSets[] = {{0, "女装", 0xF8E1EC}, {1, "男装", 0xDCEBFA}, {12, "节日盛装", 0xFFF1C9}};

std::string SettingsText(const SetInfo& set) {
  // Read with the profile functions on Windows: CR LF lines.
  std::string s;
  auto line = [&s](const std::string& text) { s += text + "\r\n"; };
  char buffer[128];
  line("[global]");
  line("id=" + std::to_string(set.number));
  line("style_num=1");
  line(std::string("name=") + set.name);
  line("");
  line("[Table0]");
  line("tablestyle_id=" + std::to_string(kTableStyle));
  line("sit_count=4");
  for (int j = 0; j < 4; ++j) {
    const Seat& seat = kSeats[j];
    std::snprintf(buffer, sizeof buffer, "sit%d_s=sit%d_s.png", j, j);
    line(buffer);
    std::snprintf(buffer, sizeof buffer, "sit%d_p=sit%d_p.png", j, j);
    line(buffer);
    std::snprintf(buffer, sizeof buffer, "anchor%d=%d,%d", j, seat.anchorX, seat.anchorY);
    line(buffer);
    std::snprintf(buffer, sizeof buffer, "rcname%d=%d,%d,%d,%d", j, seat.nameLeft, seat.nameTop, seat.nameRight,
                  seat.nameBottom);
    line(buffer);
    std::snprintf(buffer, sizeof buffer, "hand%d=%d,%d", j, seat.handX, seat.handY);
    line(buffer);
  }
  return s;
}

}  // namespace

bool WriteClothingSets(const std::string& out) {
  bool ok = true;
  for (const SetInfo& set : kSets) {
    const std::string dir = out + "/cloths/" + std::to_string(set.number);
    if (!MakeDirectories(dir)) return false;
    const Look look = LookOfSet(set.number);
    ok = ok && WriteText(dir + "/set.ini", SettingsText(set));
    ok = ok && WriteFile(dir + "/head.bmp", BmpOf(Portrait(look, 74, set.headBackground), 0xFFFFFF));
    for (int j = 0; j < 4; ++j) {
      ok = ok && WriteFile(dir + "/sit" + std::to_string(j) + "_s.png", PngOf(SeatedFigure(look, kSeats[j].facing, false)));
      ok = ok && WriteFile(dir + "/sit" + std::to_string(j) + "_p.png", PngOf(SeatedFigure(look, kSeats[j].facing, true)));
    }
  }
  return ok;
}

}  // namespace art
