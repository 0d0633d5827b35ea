// The room window in the centre of the main window: the room's tool bar, the tables
// below it and a status line with the room's name, the own user's state and "找空位". It
// reads the room state and asks the room for seat changes through its host; the tables
// are TableView's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "RoomState.h"
#include "RoomToolBar.h"
#include "TableView.h"
#include "Window.h"

namespace ui {

class RoomViewHost : public TableViewHost {
 public:
  // The status line: game, room and count.
  virtual std::string RoomTitle() const = 0;

 protected:
  ~RoomViewHost() = default;
};

class RoomView final : public Window {
 public:
  // Control ids, for the GUI tests among others.
  enum : int { kTitle = 1301, kFindSeat = 1303, kOwnState = 1307 };

  RoomView(RoomViewHost& host, room::win::TableStyles& styles, LobbyApp& app)
      : host_(host), tables_(host, styles, app) {}
  ~RoomView() override;
  bool Create(HWND parent, room::ClothingSetCache& sets);

  // The whole room again (entry, list complete).
  void Rebuild();
  void TableChanged(uint16_t number);
  // The status line.
  void RefreshTitle();
  // The tool bar's "防作弊自动配对" and "复盘".
  void SetAutoMatchEnabled(bool enabled) { toolBar_.SetAutoMatchEnabled(enabled); }
  void SetReplayEnabled(bool enabled) { toolBar_.SetReplayEnabled(enabled); }
  TableView& Tables() { return tables_; }

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Layout();

  RoomViewHost& host_;
  RoomToolBar toolBar_;
  TableView tables_;
  HWND title_ = nullptr, ownState_ = nullptr, findSeat_ = nullptr;
};

}  // namespace ui
