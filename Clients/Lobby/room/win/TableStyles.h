// The table styles of the open room on Windows: table libraries read as data
// files, table plug-ins loaded as code, their pictures decoded with GDI+, and the
// notifications the room state hands to a plug-in. GUI thread only; the owner starts GDI+
// before it and shuts it down after it. docs/tables.md is the plug-in authors' side.
//
// Lifetime of a plug-in: loaded by the first LoadStyle of its game (mvapp_init once, with
// the process-wide block), shared by every style number of that game, and released only by
// ReleaseStyles (the room is left) or the destructor: mvapp_clear with the style it was
// loaded for, then FreeLibrary. Never while a call into a plug-in, or a dispatch the owner
// marked with Dispatching(), is on the stack: ReleaseStyles then only retires the styles
// (they are no longer found), and the last such call or dispatch to end frees them. The
// owner may also call Collect(), which does nothing while anything is still on the stack.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClothingWin.h"  // LogFunction
#include "TablePlugin.h"
#include "TablePort.h"
#include "TableStyle.h"

namespace room::win {

// The pictures of a style, for Picture().
enum class TablePart { kTable, kTop, kChairP0, kChairP1, kChairP2, kChairP3 };

class TableStyles : public TablePort {
 public:
  // programDir: the program directory (GBK) with its final separator. log receives the
  // reason of every failed load and each library loaded.
  TableStyles(std::string programDir, LogFunction log);
  ~TableStyles();
  TableStyles(const TableStyles&) = delete;
  TableStyles& operator=(const TableStyles&) = delete;

  bool LoadStyle(const TableStyleRequest& request) override;
  int SeatCount(uint16_t gameId, uint8_t number) const override;
  bool PluginLoaded(uint16_t gameId) const override;
  void NotifyMessage(uint16_t gameId, uint16_t code, const uint8_t* body, size_t length) override;
  void AddPlayer(uint16_t gameId, const net::UserInfo& user, uint32_t localId, int flag) override;
  void AddScore(uint16_t gameId, const net::UserScoreUpdate& score, uint32_t localId) override;
  void ReleaseStyles() override;

  // For the table view: the loaded style, or null.
  const TableStyle* Find(uint16_t gameId, uint8_t number) const;
  // A picture of a table library's style, decoded on first use; null when the style or
  // the picture is missing or GDI+ cannot decode it.
  Gdiplus::Bitmap* Picture(uint16_t gameId, uint8_t number, TablePart part) const;
  // The table's size in the view: a plug-in's answers to "table_width" and
  // "table_height" (256 for an answer of 0, else clamped to 1..2048), or the table
  // picture's size; (0,0) when the style is not loaded.
  Size TableSize(uint16_t gameId, uint8_t number) const;

  // Marks a dispatch of the owner (a received message, say): ReleaseStyles inside it
  // only retires the styles, freed when the last mark or plug-in call ends.
  class Busy {
   public:
    explicit Busy(TableStyles& styles);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TableStyles& styles_;
  };
  [[nodiscard]] Busy Dispatching() { return Busy(*this); }
  // Frees what ReleaseStyles retired, unless a plug-in call or a dispatch is on the stack.
  void Collect();
  // Styles and plug-ins retired and not freed yet (for tests).
  size_t RetiredCount() const { return retiredStyles_.size() + retiredPlugins_.size(); }

  // The block every plug-in's mvapp_init receives: 16 bytes, zero at start, the same for
  // every plug-in of the process; the lobby never reads or writes it.
  static void* PluginBlock();

 private:
  struct Plugin;
  struct Entry;
  using Key = std::pair<uint16_t, uint8_t>;

  bool LoadLibraryStyle(Entry& entry);
  bool LoadPluginStyle(const TableStyleRequest& request, Entry& entry);
  Plugin* OpenPlugin(const TableStyleRequest& request, const TableStyle& style);
  void ClosePlugin(Plugin& plugin);
  void Log(const std::string& line) const;

  std::string programDir_;
  LogFunction log_;
  bool programDirIsOwn_ = false;  // the program directory is the executable's own folder
  std::map<Key, std::unique_ptr<Entry>> styles_;
  std::map<uint16_t, std::unique_ptr<Plugin>> plugins_;  // by game id
  std::vector<std::unique_ptr<Entry>> retiredStyles_;
  std::vector<std::unique_ptr<Plugin>> retiredPlugins_;
  int busy_ = 0;  // plug-in calls and dispatches on the stack
};

}  // namespace room::win
