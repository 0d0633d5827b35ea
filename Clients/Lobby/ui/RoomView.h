// The room in the centre of the main window: the room's name and count, the own user's
// state, one line per table with its seats, and the buttons that sit down, watch, get
// ready and stand up. It reads the room state and asks the room for seat changes through
// its host; it decides nothing itself.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "RoomState.h"
#include "Window.h"

namespace ui {

class RoomViewHost {
 public:
  virtual const flow::RoomState& RoomState() const = 0;
  // The title line: game, room and count.
  virtual std::string RoomTitle() const = 0;
  // Sit down at (or watch) a table: the host picks the seat. Table 0 to sit: the host
  // picks the table too.
  virtual void SitAt(uint16_t table) = 0;
  virtual void WatchAt(uint16_t table) = 0;
  virtual void GetReady() = 0;
  virtual void StandUp() = 0;
  // "复盘": the game's client as the replay viewer.
  virtual void Replay() = 0;

 protected:
  ~RoomViewHost() = default;
};

class RoomView final : public Window {
 public:
  // Control ids, for the GUI tests among others.
  enum : int { kTitle = 1301, kTables = 1302, kSit = 1303, kWatch = 1304, kReady = 114, kStand = 1306, kOwnState = 1307, kReplay = 32785 };

  explicit RoomView(RoomViewHost& host) : host_(host) {}
  ~RoomView() override;
  bool Create(HWND parent);

  // The whole room again (entry, list complete).
  void Rebuild();
  void TableChanged(uint16_t number);
  // The title and the own state line.
  void RefreshTitle();

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Layout();
  std::string TableLine(const flow::TableRecord& table) const;
  uint16_t SelectedTable() const;

  RoomViewHost& host_;
  HWND title_ = nullptr, ownState_ = nullptr, tables_ = nullptr;
  HWND sit_ = nullptr, watch_ = nullptr, ready_ = nullptr, stand_ = nullptr, replay_ = nullptr;
};

}  // namespace ui
