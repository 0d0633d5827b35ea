/*
 * Loads one clothing set from its folder's set.ini through the SettingsSource and PictureLoader
 * ports, then answers per-seat pictures, anchors and name rectangles from what it read. Load
 * clears the set and runs Read. It clears again on any outcome other than Loaded, so a failed set
 * keeps only its state. Read checks the global id and style count, then ReadSection reads one
 * "TableN" section per style. ReadSection appends anchors, name rectangles and hand points in
 * section and seat order, and stores the seat pictures by table style. The lookups only index
 * these lists and never read files.
 */
#include "ClothingSet.h"

#include <cstdio>
#include <optional>

#include "ClothingValues.h"

namespace room {

namespace {

// Shortest values the settings file may give (shorter ones fail the set).
constexpr size_t kPictureNameMin = 5;
// These minimums are checked before parsing: "1,2" is the shortest point and "1,2,3,4" the
// shortest rectangle.
constexpr size_t kPointMin = 3;
constexpr size_t kRectMin = 7;
// "name" is read into 1024 bytes: at most 1023 characters.
constexpr size_t kNameCapacity = 1024;

std::optional<Point> ParsePoint(const std::string& value) {
  if (value.size() < kPointMin) return std::nullopt;
  const auto numbers = ParseNumbers(value);
  // Numbers past the second are ignored, so "10,20,30" gives the point (10,20).
  if (!numbers || numbers->size() < 2) return std::nullopt;
  return Point{(*numbers)[0], (*numbers)[1]};
}

std::optional<Rect> ParseRect(const std::string& value) {
  if (value.size() < kRectMin) return std::nullopt;
  const auto numbers = ParseNumbers(value);
  if (!numbers || numbers->size() < 4) return std::nullopt;
  return Rect{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

// "Table%d", "sit%d_s" and the like.
std::string Numbered(const char* before, int n, const char* after = "") {
  return before + std::to_string(n) + after;
}

}  // namespace

std::string ClothingSetDirectory(const std::string& programDir, uint16_t number) {
  return programDir + "cloths\\" + std::to_string(number) + "\\";
}

ClothingSet::ClothingSet(uint16_t number, const std::string& programDir)
    : number_(number), directory_(ClothingSetDirectory(programDir, number)) {}

void ClothingSet::Clear() {
  name_.clear();
  head_.reset();
  seatPictures_.clear();
  anchors_.clear();
  nameRects_.clear();
  hands_.clear();
}

bool ClothingSet::Load(const SettingsSource& settings, const PictureLoader& pictures) {
  Clear();
  state_ = Read(settings, pictures);
  // Clearing again drops the pictures and points read before a failing section.
  if (state_ != ClothingSetState::kLoaded) Clear();
  return IsLoaded();
}

ClothingSetState ClothingSet::Read(const SettingsSource& settings, const PictureLoader& pictures) {
  const std::string file = directory_ + "set.ini";
  // An absent file answers the default -1. An id that is not a number breaks a rule.
  const std::optional<int> id = ParseInteger(settings.Read(file, "global", "id", "-1"));
  if (!id) return ClothingSetState::kInvalid;
  // The default -1 means the file or key was absent. An id naming another set counts as missing
  // too.
  if (*id == -1 || *id != number_) return ClothingSetState::kMissing;

  // Counts are 16-bit: "65536" reads as 0, "-1" as 65535 (the file runs out first).
  const std::optional<int> styles = ParseInteger(settings.Read(file, "global", "style_num", "0"));
  if (!styles || static_cast<uint16_t>(*styles) == 0) return ClothingSetState::kInvalid;
  name_ = settings.Read(file, "global", "name", "", kNameCapacity);
  // A head.bmp that cannot be read leaves head_ null without failing the set.
  head_ = pictures.Load(directory_ + "head.bmp");

  anchors_.clear();
  nameRects_.clear();
  hands_.clear();
  const uint16_t count = static_cast<uint16_t>(*styles);
  // Sections are Table0 to Table<count-1>. The first one that fails ends the read as Invalid.
  for (int i = 0; i < count; ++i) {
    if (!ReadSection(settings, pictures, file, i)) return ClothingSetState::kInvalid;
  }
  return ClothingSetState::kLoaded;
}

bool ClothingSet::ReadSection(const SettingsSource& settings, const PictureLoader& pictures, const std::string& file,
                              int index) {
  const std::string section = Numbered("Table", index);
  const std::optional<int> style = ParseInteger(settings.Read(file, section, "tablestyle_id", "0"));
  const std::optional<int> seats = ParseInteger(settings.Read(file, section, "sit_count", "0"));
  // tablestyle_id must parse, but any number is kept. sit_count is cast to 16 bits and must not be
  // 0.
  if (!style || !seats || static_cast<uint16_t>(*seats) == 0) return false;

  Pictures list;
  // Reads the key sit<seat><kind>, for example "sit2_p", loads that file from the set's folder and
  // appends it. A value under five characters or an unreadable picture fails the section.
  auto picture = [&](int seat, const char* kind) {
    const std::string value = settings.Read(file, section, Numbered("sit", seat, kind), "");
    if (value.size() < kPictureNameMin) return false;
    std::unique_ptr<Picture> p = pictures.Load(directory_ + value);
    if (!p) return false;
    list.push_back(std::move(p));
    return true;
  };
  const uint16_t count = static_cast<uint16_t>(*seats);
  for (int j = 0; j < count; ++j) {
    // Sitting comes before playing for each seat, which gives the 2j and 2j + 1 layout that
    // SeatPicture indexes.
    if (!picture(j, "_s") || !picture(j, "_p")) return false;
    const auto anchor = ParsePoint(settings.Read(file, section, Numbered("anchor", j), ""));
    const auto name = ParseRect(settings.Read(file, section, Numbered("rcname", j), ""));
    const auto hand = ParsePoint(settings.Read(file, section, Numbered("hand", j), ""));
    // anchor, rcname and hand must all parse; one bad value fails the whole set.
    if (!anchor || !name || !hand) return false;
    anchors_.push_back(*anchor);
    nameRects_.push_back(*name);
    hands_.push_back(*hand);
  }
  // The first section with a given table style keeps its pictures.
  seatPictures_.emplace(static_cast<uint16_t>(*style), std::move(list));
  return true;
}

const Picture* ClothingSet::SeatPicture(uint16_t style, int seat, bool playing) const {
  const auto it = seatPictures_.find(style);
  if (it == seatPictures_.end() || seat < 0) return nullptr;
  // Seat 1 playing is position 3. A seat beyond the section's seat count falls past the end and
  // gives null.
  const size_t position = 2 * static_cast<size_t>(seat) + (playing ? 1 : 0);
  return position < it->second.size() ? it->second[position].get() : nullptr;
}

Size ClothingSet::FigureHalfSize(uint16_t style, int seat) const {
  const Picture* p = SeatPicture(style, seat, false);
  if (!p) return {};
  const Size size = p->Dimensions();
  // A 75x41 sitting picture gives (37,20).
  return {size.width / 2, size.height / 2};
}

Point ClothingSet::Anchor(int seatCount, int seat) const {
  // The whole anchors_ list goes to SeatAnchor. For example, two sections of three seats (six
  // anchors) answer only for a seatCount of 6.
  const Point* p = SeatAnchor(anchors_, seatCount, seat);
  return p ? *p : Point{};
}

bool ClothingSet::NameRect(int seatCount, int seat, Rect* rect) const {
  const Rect* r = SeatAnchor(nameRects_, seatCount, seat);
  // rect is written only when a rectangle is found. A null rect still reports whether one exists.
  if (r && rect) *rect = *r;
  return r != nullptr;
}

std::vector<uint16_t> ClothingSet::TableStyles() const {
  std::vector<uint16_t> styles;
  // std::map iterates in key order, so the styles come out ascending.
  for (const auto& entry : seatPictures_) styles.push_back(entry.first);
  return styles;
}

std::string FigureMissingLogText(int number, int sex) {
  char text[64];
  std::snprintf(text, sizeof text, "cloth id=%d get image failed sex=%d", number, sex);
  return text;
}

}  // namespace room
