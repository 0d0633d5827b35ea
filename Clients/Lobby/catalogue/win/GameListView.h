// The game list pane's tree control "GameList": renders what GameListModel decides,
// keeps the installed-game records with the games' icons, and turns double-clicks and
// the popup menu into the model's actions, carried out through the GameListHost (the
// main window) or, for replays, by starting the game's program itself.
//
// Use:
//   GameListView view(catalogue, counts, rooms, host);
//   view.Create(pane, rect, id, gameListBitmap, stateBitmap, {programDir, webBase});
//   view.RebuildInstalledGames();  // after each LoadCatalogue
//   view.Model().Rebuild();        // or RefreshCounts, AddOrUpdateRoom, ... (GameListModel)
//   view.OnInstallNotify();        // on "GameMavoInstallNewGameNotify"
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

#include "GameListModel.h"
#include "InstalledGames.h"

namespace catalogue::win {

// A bitmap from the bytes of a BMP file (as the archive holds it): an uncompressed DIB of
// 1, 4, 8, 16, 24 or 32 bits, every size checked against the bytes. Null when the bytes
// are not such a file. The caller owns the bitmap.
HBITMAP BitmapFromBmpFile(const void* data, size_t size);

// The popup menu for these entries: texts, command ids and enabling as given.
HMENU BuildPopupMenu(const std::vector<MenuEntry>& entries);

class GameListView final : public TreePort {
 public:
  struct Settings {
    std::string programDir;  // ProgramDir, GBK, ending in "/" (or "\")
    std::string webBase;     // the service's web site, for ranking, rules and forum
  };

  // Everything handed in must outlive the view.
  GameListView(const GameCatalogue& catalogue, OnlineCounts& counts, const RoomDirectory& rooms, GameListHost& host);
  ~GameListView() override;
  GameListView(const GameListView&) = delete;
  GameListView& operator=(const GameListView&) = delete;

  // Creates the tree control as a child of parent with the normal pictures (gamelist.bmp,
  // 16 x 16 images) and the state pictures (GameListState.bmp, 8 x 16), both magenta-keyed.
  // The bitmaps are borrowed: copied, never changed; a null one leaves blank images.
  // Formats the root text with this program's own file version and inserts the root
  // item. False when the control or an image list cannot be made.
  bool Create(HWND parent, const RECT& rect, int controlId, HBITMAP gameList, HBITMAP gameListState,
              const Settings& settings);
  HWND Handle() const { return tree_; }
  // The normal image list, shared with the main frame; owned by the view.
  HIMAGELIST Images() const { return images_; }
  GameListModel& Model() { return model_; }

  // Rebuilds the installed-game records from the catalogue's games (in id order), sizes
  // the image list to 8 + the largest game id and puts each installed game's small icon
  // at its slot. Call after every LoadCatalogue, before Model().Rebuild().
  void RebuildInstalledGames();
  // Checks every game again; each one now found installed gets its version, its icon and
  // its item refreshed.
  void OnInstallNotify();
  // The game's icons from its program file; null when it is not installed.
  HICON LargeIcon(uint16_t gameId) const;
  HICON SmallIcon(uint16_t gameId) const;

  // Carries out an action of the model (double-click and menu commands come here).
  void Perform(const ListAction& action);

  // TreePort.
  TreeItem InsertItem(TreeItem parent, const std::string& text, int image, std::intptr_t data) override;
  void SetText(TreeItem item, const std::string& text) override;
  void SetImage(TreeItem item, int image) override;
  void SetStateImage(TreeItem item, int state) override;
  void SetBold(TreeItem item, bool bold) override;
  void DeleteItem(TreeItem item) override;
  void DeleteAll() override;
  void Expand(TreeItem item) override;
  void Select(TreeItem item) override;

 private:
  static LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR self);
  void OnDoubleClick(LPARAM lParam);
  void OnContextMenu(LPARAM lParam);
  void PutIcon(uint16_t gameId, HICON smallIcon);
  void StartReplay(uint16_t gameId, const std::string& commandLine);

  const GameCatalogue& catalogue_;
  GameListHost& host_;
  GameListModel model_;
  Settings settings_;
  HWND tree_ = nullptr;
  HIMAGELIST images_ = nullptr;
  HIMAGELIST states_ = nullptr;
  std::map<uint16_t, IconPair> icons_;
};

}  // namespace catalogue::win
