// The room's player list in its pane: an owner-data report list view whose rows are the
// room's users in the order of flow::PlayerOrder, each cell and icon asked for when it
// is drawn, the rows coloured by who the player is. The texts, colours and the order are
// flow/PlayerList's; this window only shows them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "PlayerList.h"

namespace ui {

class PlayerListView {
 public:
  explicit PlayerListView(const flow::RoomState& state) : state_(state) {}
  ~PlayerListView();
  PlayerListView(const PlayerListView&) = delete;
  PlayerListView& operator=(const PlayerListView&) = delete;

  // The list in parent (a pane), with the pictures of the status strip (13 x 13 icons,
  // magenta transparent; may be null).
  bool Create(HWND parent, const RECT& rect, int id, HBITMAP statusIcons);
  HWND Hwnd() const { return list_; }

  void SetColumns(flow::ColumnSet set);
  // The whole list again (a room entered or left).
  void Rebuild();
  // One user added or changed (the list resorts), or gone.
  void UserChanged(uint32_t localId);
  void UserRemoved(uint32_t localId);
  // Scrolls the user's row into view, selects it and gives the list the focus.
  void Select(uint32_t localId);
  // A right click on a row selects it and asks for the player menu at a screen point.
  void SetMenuRequest(std::function<void(uint32_t localId, POINT screen)> request) { menuRequest_ = std::move(request); }
  // A double click on a row.
  void SetDoubleClick(std::function<void(uint32_t localId)> handler) { doubleClick_ = std::move(handler); }
  // A notification of the list (from its parent's WM_NOTIFY); true when it was the list's.
  bool OnNotify(const NMHDR* header, LRESULT* result);
  const std::vector<uint32_t>& Rows() const { return rows_; }

 private:
  void Resort();
  void OnGetDisplayInfo(NMLVDISPINFOW* info);
  void OnRightClick(const NMITEMACTIVATE* click);
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);

  const flow::RoomState& state_;
  HWND list_ = nullptr;
  HIMAGELIST icons_ = nullptr;
  flow::ColumnSet set_ = flow::ColumnSet::kOrdinary;
  flow::PlayerOrder order_;
  std::vector<uint32_t> rows_;  // local ids in display order
  std::wstring text_;           // the cell text handed out last (valid until the next request)
  std::function<void(uint32_t, POINT)> menuRequest_;
  std::function<void(uint32_t)> doubleClick_;
};

}  // namespace ui
