// Draws the room's tables: each table from its style's pictures with the seated players
// as clothed figures, kept as one picture per distinct table (its signature) so that
// identical tables are drawn by a copy, then the parts that vary on top: ready marks,
// names in their colours, the number with another game's name, the lock, the own
// table's frame and the ring that points out a seat. No window: the table view paints
// through it into its back buffer, and tests into a bitmap of their own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ClothingSetCache.h"
#include "Guards.h"
#include "MavoDraw.h"
#include "RoomState.h"
#include "TableGrid.h"
#include "TableStyles.h"

namespace ui {

// Colours of the table view (COLORREF).
inline constexpr COLORREF kTableBackground = RGB(150, 158, 150);
inline constexpr COLORREF kOwnFrame = RGB(255, 255, 0);
inline constexpr COLORREF kRingColour = RGB(255, 0, 0);
inline constexpr COLORREF kOwnLabel = RGB(0, 255, 0);
inline constexpr COLORREF kOtherLabel = RGB(255, 255, 255);

struct NameColours {
  COLORREF text, shadow;
};
// By the player's relation to the own user.
NameColours NameColoursOf(int relation);

class TablePainter {
 public:
  // Identical tables share a picture until this many are kept; then all go (a server
  // must not make the lobby hold a bitmap for every seating it can invent).
  static constexpr size_t kCacheLimit = 256;
  // Nor more pixels than this: big tables would otherwise make the room cost tens of MiB.
  static constexpr size_t kCacheBytes = 8u << 20;

  TablePainter(const flow::RoomState& state, room::win::TableStyles& styles, room::ClothingSetCache& sets,
               room::win::LogFunction log);
  ~TablePainter();
  TablePainter(const TablePainter&) = delete;
  TablePainter& operator=(const TablePainter&) = delete;

  // The room's game, for the labels of other games' tables and the default style.
  void SetRoomGame(uint16_t gameId, std::function<std::string(uint16_t)> gameName);
  // "ready.bmp", "lock.bmp" (magenta keyed; either may be null; the painter keeps copies
  // of its own) and the name font.
  void SetArt(IGDISurface* ready, IGDISurface* lock, HFONT font);

  // The style of a table (its game, or the room's, with its style number); null when
  // not loaded.
  const room::TableStyle* StyleOf(const flow::TableRecord& table) const;
  // The table's area in the view: a plug-in's own size, else the style's area.
  room::Size AreaOf(const flow::TableRecord& table) const;

  // Paints the cell of `table` into `dc`, where grid point (0,0) lies at `offset`.
  void Paint(HDC dc, const flow::TablePlace& place, room::Point offset, const flow::TableRecord& table);
  // Two red circles around the seat's ring point, of `radius` and one pixel less.
  void PaintRing(HDC dc, const flow::TablePlace& place, room::Point offset, const flow::TableRecord& table, int seat,
                 int radius);

  // Forgets the cached pictures (a style or a clothing set changed, the room was rebuilt).
  void ClearCache();
  size_t CachedPictures() const { return cache_.size(); }
  size_t CachedBytes() const { return cacheBytes_; }
  // Pictures drawn afresh since the start (a copy of a cached one does not count).
  size_t PicturesDrawn() const { return drawn_; }
  // Tables painted since the start, from a cached picture or not.
  size_t TablesPainted() const { return painted_; }

 private:
  uint16_t GameOf(const flow::TableRecord& table) const { return table.gameId ? table.gameId : roomGame_; }
  HBITMAP CachedPicture(HDC dc, const flow::TableRecord& table, const room::TableStyle& style, room::Size area);
  void DrawPicture(HDC dc, const flow::TableRecord& table, const room::TableStyle& style, room::Size area);
  void DrawVariableParts(HDC dc, const flow::TablePlace& place, room::Point offset, const flow::TableRecord& table,
                         const room::TableStyle* style);
  // A keyed picture made ready for two plain copies: a mask, white where the key colour
  // is, and the picture, black there. A transparent blit makes such a mask at every call,
  // which cost a table more than its cached picture's copy and its names together.
  struct KeyedPicture {
    Bitmap mask, image;
    int width = 0, height = 0;
  };
  static KeyedPicture PrepareKeyed(IGDISurface* picture);
  static void DrawKeyed(HDC dc, const KeyedPicture& picture, int x, int y);
  uint16_t OwnTable() const;

  const flow::RoomState& state_;
  room::win::TableStyles& styles_;
  room::ClothingSetCache& sets_;
  room::win::LogFunction log_;
  uint16_t roomGame_ = 0;
  std::function<std::string(uint16_t)> gameName_;
  KeyedPicture ready_;
  KeyedPicture lock_;
  HFONT font_ = nullptr;
  std::map<std::string, HBITMAP> cache_;
  size_t cacheBytes_ = 0;
  size_t drawn_ = 0;
  size_t painted_ = 0;
};

}  // namespace ui
