/*
 * Paints a room's tables with GDI and GDI+. Each table's static picture (the style's art, chairs
 * and the clothed seated figures) is drawn once into a 32-bit DIB and kept in a map keyed by game,
 * style and the table's signature, so a later paint of an identical table is a single BitBlt. When
 * a picture would overrun the byte budget, or no bitmap can be made, it is drawn straight onto the
 * target through a shifted viewport origin instead. On every paint the varying parts go over the
 * copy: ready marks and the lock from prepared mask and image pairs, shadowed names, the number
 * label and the own table's frame.
 */
#include "TablePainter.h"

#include <gdiplus.h>

#include <algorithm>
#include <utility>

#include "ClothingWin.h"
#include "Guards.h"
#include "Text.h"

namespace ui {

namespace {

using room::Point;
using room::Rect;
using room::Size;

// The colour treated as transparent in the ready and lock art. PrepareKeyed sets it as the
// source's background, so the colour-to-monochrome copy turns exactly those pixels white in the
// mask.
constexpr COLORREF kKey = RGB(255, 0, 255);
// The raster operation "DSna": the target AND NOT the source.
constexpr DWORD kTargetAndNotSource = 0x00220326;

// Shifts a grid rectangle by the scroll offset into target coordinates: {10,20,110,120} moved by
// {-5,-30} gives {5,-10,105,90}.
RECT Moved(const Rect& r, Point by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// A top-down DIB section of 32 bits a pixel, as the back buffer is.
HBITMAP NewPicture(HDC dc, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 is the top line.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The bits pointer is discarded because drawing goes through a DC. The result is null on
  // failure, and CachedPicture then falls back to drawing uncached.
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// An opaque ExtTextOut with no text fills the rectangle without creating a brush. It leaves the
// DC's background colour changed.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void DrawPart(Gdiplus::Graphics& g, Gdiplus::Bitmap* picture, int x, int y) {
  // A null picture is skipped, so a missing part leaves a gap instead of failing the table.
  if (!picture) return;
  // Width and height given: a picture's resolution must not scale it.
  g.DrawImage(picture, x, y, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight()));
}

// Text on one line, centred in the rectangle; the server's names are only ever text.
void CentredText(HDC dc, const std::string& gbk, RECT r, COLORREF colour) {
  const std::wstring text = Wide(gbk);
  SetTextColor(dc, colour);
  // DT_NOPREFIX makes an ampersand in a name show as itself instead of underlining the next
  // letter.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

// Self gets green text on a black shadow. Friend and unwelcome use one colour for both, so the
// shadow merges into the text. Everyone else gets white on black.
NameColours NameColoursOf(int relation) {
  switch (relation) {
    case flow::kRelationSelf: return {RGB(0, 255, 0), RGB(0, 0, 0)};
    case flow::kRelationFriend: return {RGB(0, 0, 255), RGB(0, 0, 255)};
    case flow::kRelationUnwelcome: return {RGB(110, 100, 90), RGB(110, 100, 90)};
    default: return {RGB(255, 255, 255), RGB(0, 0, 0)};
  }
}

// The room state, styles and clothing sets are held by reference and must outlive the painter.
TablePainter::TablePainter(const flow::RoomState& state, room::win::TableStyles& styles, room::ClothingSetCache& sets,
                           room::win::LogFunction log)
    : state_(state), styles_(styles), sets_(sets), log_(std::move(log)) {}

// The cache holds raw GDI bitmaps, which the map does not free, so they are deleted here.
TablePainter::~TablePainter() { ClearCache(); }

void TablePainter::SetRoomGame(uint16_t gameId, std::function<std::string(uint16_t)> gameName) {
  roomGame_ = gameId;
  gameName_ = std::move(gameName);
}

void TablePainter::SetArt(IGDISurface* ready, IGDISurface* lock, HFONT font) {
  // Either surface may be null; PrepareKeyed then returns an empty picture, and DrawKeyed draws
  // nothing for it. The font handle is only borrowed and is never deleted here.
  ready_ = PrepareKeyed(ready);
  lock_ = PrepareKeyed(lock);
  font_ = font;
}

void TablePainter::ClearCache() {
  for (auto& [key, bitmap] : cache_) DeleteObject(bitmap);
  cache_.clear();
  cacheBytes_ = 0;
}

const room::TableStyle* TablePainter::StyleOf(const flow::TableRecord& table) const {
  return styles_.Find(GameOf(table), table.style);
}

Size TablePainter::AreaOf(const flow::TableRecord& table) const {
  const room::TableStyle* style = StyleOf(table);
  if (!style) return Size{};
  Size area{style->area.right - style->area.left, style->area.bottom - style->area.top};
  // A plug-in gives its table's size itself.
  if (styles_.PluginLoaded(GameOf(table))) area = styles_.TableSize(GameOf(table), table.style);
  // Each side is clamped to 1..kMaxCellSide, so an empty or huge style cannot give a zero-size or
  // oversized bitmap. For example, area {0,0,0,0} becomes 1x1.
  return Size{std::clamp(area.width, 1, flow::kMaxCellSide), std::clamp(area.height, 1, flow::kMaxCellSide)};
}

uint16_t TablePainter::OwnTable() const {
  const flow::RoomUser* own = state_.Find(flow::RoomState::kOwnLocalId);
  if (!own) return 0;
  // The seated table is preferred, then the info's table number. When the own user is unknown the
  // result is 0, which matches no table, since tables are numbered from 1.
  return own->seatedTable ? own->seatedTable : own->info.tableNumber;
}

TablePainter::KeyedPicture TablePainter::PrepareKeyed(IGDISurface* picture) {
  KeyedPicture keyed;
  GDISurfaceInfo info{};
  // A missing bitmap or a non-positive size yields an empty KeyedPicture. Its null mask makes
  // DrawKeyed a no-op.
  if (!picture || !picture->GetInfo(&info) || !picture->GetBitmap() || info.width <= 0 || info.height <= 0) return keyed;
  const int w = info.width, h = info.height;
  MemoryDc source(nullptr), mask(nullptr), image(nullptr);
  keyed.mask.Reset(CreateBitmap(w, h, 1, 1, nullptr));
  keyed.image.Reset(NewPicture(source.Dc(), w, h));
  // If either allocation fails, both are dropped, because DrawKeyed needs the pair.
  if (!keyed.mask || !keyed.image) return KeyedPicture{};
  {
    // The Selected guards are scoped so all bitmaps are deselected before the result is returned.
    // A bitmap can be selected into only one DC at a time.
    Selected from(source.Dc(), picture->GetBitmap());
    Selected toMask(mask.Dc(), keyed.mask.Get());
    Selected toImage(image.Dc(), keyed.image.Get());
    // Colour to monochrome: the source's background colour becomes white, all else black.
    SetBkColor(source.Dc(), kKey);
    BitBlt(mask.Dc(), 0, 0, w, h, source.Dc(), 0, 0, SRCCOPY);
    // The image starts as a plain copy of the art, key colour included.
    BitBlt(image.Dc(), 0, 0, w, h, source.Dc(), 0, 0, SRCCOPY);
    // Monochrome to colour: white takes the target's background colour, black its text
    // colour; so the picture AND NOT the mask is black where the key was.
    SetBkColor(image.Dc(), RGB(255, 255, 255));
    SetTextColor(image.Dc(), RGB(0, 0, 0));
    BitBlt(image.Dc(), 0, 0, w, h, mask.Dc(), 0, 0, kTargetAndNotSource);
  }
  // Width and height are set only here, so they stay 0 on every failure path.
  keyed.width = w;
  keyed.height = h;
  return keyed;
}

void TablePainter::DrawKeyed(HDC dc, const KeyedPicture& picture, int x, int y) {
  if (!picture.mask) return;
  MemoryDc memory(dc);
  // SRCAND from a monochrome mask maps its bits through these colours. White (the key) ANDs as all
  // ones and keeps the target, while black ANDs to zero. SRCPAINT then ORs in the image, whose key
  // pixels are black and change nothing. The DC's old colours are restored afterwards.
  const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
  {
    // Black where the picture is, the target kept where the key was; then the picture in.
    Selected mask(memory.Dc(), picture.mask.Get());
    BitBlt(dc, x, y, picture.width, picture.height, memory.Dc(), 0, 0, SRCAND);
  }
  {
    Selected image(memory.Dc(), picture.image.Get());
    BitBlt(dc, x, y, picture.width, picture.height, memory.Dc(), 0, 0, SRCPAINT);
  }
  SetTextColor(dc, text);
  SetBkColor(dc, back);
}

void TablePainter::DrawPicture(HDC dc, const flow::TableRecord& table, const room::TableStyle& style, Size area) {
  // The counter feeds PicturesDrawn. The fill comes first so that any space the art leaves
  // uncovered shows the view's background rather than the bitmap's initial contents.
  ++drawn_;
  Fill(dc, RECT{0, 0, area.width, area.height}, kTableBackground);
  Gdiplus::Graphics g(dc);
  const uint16_t game = GameOf(table);
  const int seats = flow::UsableSeats(table, &style, style.gameSeats);
  const int x = style.origin.x, y = style.origin.y;
  if (!style.table.Present()) {
    // A plug-in's table without pictures of its own: a felt and its seats.
    Gdiplus::SolidBrush felt(Gdiplus::Color(255, 40, 110, 60));
    // The felt is an ellipse inset by an eighth of the area on every side. For a 160x120 area it
    // spans x 20..140 and y 15..105.
    g.FillEllipse(&felt, area.width / 8, area.height / 8, area.width * 3 / 4, area.height * 3 / 4);
    Gdiplus::SolidBrush seat(Gdiplus::Color(255, 200, 190, 160));
    for (int s = 0; s < seats; ++s) {
      const Rect& r = style.seatRects[static_cast<size_t>(s)];
      g.FillRectangle(&seat, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top);
    }
    return;
  }
  using room::win::TablePart;
  // Parts sit at fixed offsets from the style's origin. The third chair is left out of two-seat
  // tables.
  const int c = style.gameSeats;
  if (c != 2) DrawPart(g, styles_.Picture(game, table.style, TablePart::kChairP3), x + 64, y + 43);
  DrawPart(g, styles_.Picture(game, table.style, TablePart::kChairP2), x + 140, y + 60);
  DrawPart(g, styles_.Picture(game, table.style, TablePart::kTable), x, y);
  DrawPart(g, styles_.Picture(game, table.style, TablePart::kTop), x, y + 87);
  // The front chair covers the figures behind it and is covered by the one in front.
  bool frontChair = c != 4;
  auto drawFrontChair = [&] {
    if (frontChair) return;
    frontChair = true;
    DrawPart(g, styles_.Picture(game, table.style, TablePart::kChairP1), x + 92, y + 113);
  };
  // Seats go in the style's draw order so later figures overdraw earlier ones. Seats past the
  // usable count, or without a picture position, are skipped.
  for (uint16_t seat : style.drawOrder) {
    if (seat >= seats || seat >= style.picturePositions.size()) continue;
    const int position = style.picturePositions[seat];
    if (position == room::kChairP3) drawFrontChair();
    const flow::RoomUser* user = state_.Find(table.seats[seat]);
    if (!user) continue;
    const room::ClothingSet& set = sets_.ForPlayer(user->info.clothingNumber, user->info.sex);
    // The anchor comes from the player's clothing set for this seat count and seat, offset by the
    // style origin. DrawFigure is also told whether the player's state is playing.
    const Point anchor = set.Anchor(c, seat);
    room::win::DrawFigure(set, g, Point{x + anchor.x, y + anchor.y}, style.styleId, position,
                          user->info.state == flow::kStatePlaying, user->info.sex, log_);
  }
  drawFrontChair();
}

HBITMAP TablePainter::CachedPicture(HDC dc, const flow::TableRecord& table, const room::TableStyle& style, Size area) {
  // The key joins the game, the style number and the signature, so tables that render the same
  // pixels share one bitmap. For example, game 12, style 3 and signature S give "12/3/S".
  const std::string key = std::to_string(GameOf(table)) + "/" + std::to_string(table.style) + "/" +
                          flow::TableSignature(table, state_, style, style.gameSeats);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // At 4 bytes a pixel for the 32-bit DIB, a 200x150 table costs 120000 bytes.
  const size_t bytes = size_t{4} * static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
  if (bytes > kCacheBytes) return nullptr;  // drawn straight onto the target every time
  // When the cache is full, by count or by bytes, the whole cache is dropped rather than evicting
  // one entry, and the new picture starts a fresh one.
  if (cache_.size() >= kCacheLimit || cacheBytes_ + bytes > kCacheBytes) ClearCache();
  HBITMAP bitmap = NewPicture(dc, area.width, area.height);
  // On a failed allocation, Paint draws straight onto the target instead.
  if (!bitmap) return nullptr;
  {
    // The bitmap is deselected before it enters the map, so Paint can select it into its own
    // memory DC.
    MemoryDc memory(dc);
    Selected selected(memory.Dc(), bitmap);
    DrawPicture(memory.Dc(), table, style, area);
  }
  cache_.emplace(key, bitmap);
  cacheBytes_ += bytes;
  return bitmap;
}

void TablePainter::Paint(HDC dc, const flow::TablePlace& place, Point offset, const flow::TableRecord& table) {
  ++painted_;
  const RECT cell = Moved(place.cell, offset);
  // The whole cell is cleared first, so the margins and the label strip start from the background.
  // With no style, only the variable parts are drawn.
  Fill(dc, cell, kTableBackground);
  const room::TableStyle* style = StyleOf(table);
  if (style) {
    const Size area = AreaOf(table);
    // place.area is the picture's top-left corner inside the grid; the cached bitmap is copied
    // there at 1:1.
    const int x = place.area.x + offset.x, y = place.area.y + offset.y;
    if (HBITMAP picture = CachedPicture(dc, table, *style, area)) {
      MemoryDc memory(dc);
      Selected selected(memory.Dc(), picture);
      BitBlt(dc, x, y, area.width, area.height, memory.Dc(), 0, 0, SRCCOPY);
    } else {
      // No bitmap to spare: straight onto the target, through a moved origin.
      POINT old;
      // Shifting the viewport origin makes DrawPicture's coordinates, which start at (0,0), land
      // at the table's spot. The old origin is restored so later drawing is unaffected.
      SetViewportOrgEx(dc, x, y, &old);
      DrawPicture(dc, table, *style, area);
      SetViewportOrgEx(dc, old.x, old.y, nullptr);
    }
  }
  // Drawn on every paint over the copy, so these parts are never baked into the cached bitmap.
  DrawVariableParts(dc, place, offset, table, style);
}

void TablePainter::DrawVariableParts(HDC dc, const flow::TablePlace& place, Point offset,
                                     const flow::TableRecord& table, const room::TableStyle* style) {
  Selected font(dc, font_);
  // The font stays selected for the whole call. TRANSPARENT lets names and the label show over the
  // art.
  SetBkMode(dc, TRANSPARENT);
  if (style) {
    const Point at{place.picture.x + offset.x, place.picture.y + offset.y};
    const int seats = flow::UsableSeats(table, style, style->gameSeats);
    for (int s = 0; s < seats; ++s) {
      const flow::RoomUser* user = state_.Find(table.seats[static_cast<size_t>(s)]);
      if (!user) continue;
      const size_t i = static_cast<size_t>(s);
      if (user->info.state == flow::kStateReady && i < style->readyRects.size()) {
        DrawKeyed(dc, ready_, at.x + style->readyRects[i].left, at.y + style->readyRects[i].top);
      }
      Rect nameRect;
      const room::ClothingSet& set = sets_.ForPlayer(user->info.clothingNumber, user->info.sex);
      // A clothing set may supply its own name rectangle. Otherwise the style's is used, and a
      // style with no name rectangle for this seat falls back to the seat rectangle.
      if (!set.NameRect(style->gameSeats, s, &nameRect)) {
        if (i < style->nameRects.size()) {
          nameRect = style->nameRects[i];
        } else {
          nameRect = style->seatRects[i];  // a plug-in names its seats in their rectangles
        }
      }
      const NameColours colours = NameColoursOf(user->relation);
      const RECT r = Moved(nameRect, at);
      const std::string& name = user->info.nickname.Str();
      // The name is drawn twice: the shadow one pixel right and down, then the text over it.
      CentredText(dc, name, RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, colours.shadow);
      CentredText(dc, name, r, colours.text);
    }
  }
  const bool own = OwnTable() == table.number;
  std::string label = std::to_string(table.number);
  // A table of a game other than the room's gets that game's name after the number; for example,
  // table 7 with a name "X" shows "7-X". Game 0 means the room's own game.
  if (table.gameId != 0 && table.gameId != roomGame_ && gameName_) label += "-" + gameName_(table.gameId);
  const RECT strip = Moved(place.label, offset);
  CentredText(dc, label, strip, own ? kOwnLabel : kOtherLabel);
  // The lock is centred on the label strip and sits just above it. Without lock art, lock_ has no
  // mask and nothing is drawn.
  if (table.locked) DrawKeyed(dc, lock_, (strip.left + strip.right - lock_.width) / 2, strip.top - lock_.height);
  if (own) {
    const RECT cell = Moved(place.cell, offset);
    // The own table gets a one-pixel frame around its whole cell.
    Brush yellow(CreateSolidBrush(kOwnFrame));
    FrameRect(dc, &cell, yellow.Get());
  }
}

void TablePainter::PaintRing(HDC dc, const flow::TablePlace& place, Point offset, const flow::TableRecord& table,
                             int seat, int radius) {
  const room::TableStyle* style = StyleOf(table);
  // Nothing is drawn for an unloaded style, a seat without an extra point, or a non-positive
  // radius.
  if (!style || seat < 0 || static_cast<size_t>(seat) >= style->extraPoints.size() || radius <= 0) return;
  const Point centre{place.picture.x + offset.x + style->extraPoints[static_cast<size_t>(seat)].x,
                     place.picture.y + offset.y + style->extraPoints[static_cast<size_t>(seat)].y};
  // This local owner is declared before the Selected guard, so the guard deselects the pen before
  // it is deleted; locals are destroyed in reverse order.
  struct Pen {
    HPEN pen;
    ~Pen() { DeleteObject(pen); }
  } red{CreatePen(PS_SOLID, 1, kRingColour)};
  Selected selectedPen(dc, red.pen);
  Selected hollow(dc, GetStockObject(NULL_BRUSH));
  // Two concentric circles, for example of radius 6 and 5, make a two-pixel ring. The inner one is
  // skipped when the radius is 1.
  for (int r : {radius, radius - 1}) {
    if (r > 0) Ellipse(dc, centre.x - r, centre.y - r, centre.x + r, centre.y + r);
  }
}

}  // namespace ui
