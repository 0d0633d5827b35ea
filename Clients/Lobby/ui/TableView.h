// The room's tables in a scrolling grid: every table drawn from its style with the
// seated players, a click on a seat sits down, stands up or watches, a right click opens
// the player menu, the Start button gets the user ready, and a seat can be pointed out
// with a ring. It reads the room state and asks its host for everything else; the grid's
// rules are flow/TableGrid's, the drawing TablePainter's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ClothingSetCache.h"
#include "Guards.h"
#include "LobbySettings.h"
#include "MavoDraw.h"
#include "RoomFlow.h"
#include "TableGrid.h"
#include "TablePainter.h"
#include "TableStyles.h"
#include "Window.h"

namespace ui {

class LobbyApp;

class TableViewHost {
 public:
  virtual const flow::RoomState& RoomState() const = 0;
  // The room's game and whether its own plug-in draws its tables.
  virtual uint16_t RoomGameId() = 0;
  virtual int RoomAppPlus() = 0;
  virtual std::string GameName(uint16_t gameId) = 0;
  virtual std::optional<uint32_t> InstalledVersion(uint16_t gameId) = 0;
  // Sends a seat request; false when it did not go out (another one waits for its
  // answer, the connection is gone).
  virtual bool SeatRequest(flow::SeatKind kind, uint16_t table, int seat, const std::string& password) = 0;
  virtual bool SeatRequestPending() = 0;
  virtual void SelectPlayer(uint32_t localId) = 0;
  virtual void OpenPlayerMenu(uint32_t localId, POINT screen) = 0;
  // Asks for a table's password; nothing on Cancel.
  virtual std::optional<std::string> AskTablePassword(uint16_t table) = 0;
  // A box titled "提示" with the information icon.
  virtual void ShowInfo(const std::string& text) = 0;
  virtual settings::SeatRules SeatRules() = 0;

 protected:
  ~TableViewHost() = default;
};

class TableView final : public Window {
 public:
  enum : int { kId = 1310, kStart = 114 };
  static constexpr UINT_PTR kRingTimer = 1;
  static constexpr int kRingSteps = 10;

  TableView(TableViewHost& host, room::win::TableStyles& styles, LobbyApp& app) : host_(host), styles_(styles), app_(app) {}
  ~TableView() override;
  bool Create(HWND parent, room::ClothingSetCache& sets);

  // The whole room again: cell, scroll positions, layout, pictures.
  void Rebuild();
  // One table changed: only its cell is drawn again (the grid when its style is new).
  void TableChanged(uint16_t number);

  // The room window's and the player menu's commands.
  void FindFreeSeat();
  void JoinPlayer(uint32_t localId);
  void WatchPlayer(uint32_t localId);
  void PointOut(uint16_t table, int seat);

  // For tests and benchmarks.
  const flow::GridLayout& Layout() const { return layout_; }
  room::Point ScrollPosition() const { return scroll_; }
  const TablePainter* Painter() const { return painter_.get(); }

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void LayOut();
  void RecomputeCell();
  void Paint();
  void PaintTables(HDC dc, const RECT& area);
  std::optional<flow::TablePlace> PlaceOf(uint16_t number) const;
  RECT ClientCell(uint16_t number) const;
  std::optional<flow::SeatHit> Hit(POINT client) const;
  void OnLeftClick(POINT client);
  void OnRightClick(POINT client);
  void ScrollTo(int x, int y);
  void OnScroll(int bar, int request);
  void OnRingTick();
  void PlaceStartButton();
  void DrawStartButton(const DRAWITEMSTRUCT& item);
  // Sits at an empty seat by the click rules (password, first sitter's password).
  void SitAtEmpty(uint16_t table, int seat);
  // A table's password when it needs one: the remembered one for the own table, else
  // asked. False when the user cancelled.
  bool PasswordFor(uint16_t table, bool needed, std::string* password);
  void Request(flow::SeatKind kind, uint16_t table, int seat, const std::string& password);
  int SeatsAt(const flow::TableRecord& table) const;

  TableViewHost& host_;
  room::win::TableStyles& styles_;
  LobbyApp& app_;
  std::unique_ptr<TablePainter> painter_;
  IGDIRender* render_ = nullptr;
  room::Size bufferSize_;  // the back buffer's size
  HWND start_ = nullptr;
  Bitmap startPicture_;
  HCURSOR hand_ = nullptr;

  room::Size cell_{1, 1};
  flow::GridLayout layout_;
  room::Point scroll_;
  bool layingOut_ = false;
  // "Find a free seat" goes on after the seat it chose last.
  uint16_t lastFreeTable_ = 0;
  int lastFreeSeat_ = -1;
  // The password typed last, for the table it was typed for.
  uint16_t passwordTable_ = 0;
  std::string password_;
  struct Ring {
    uint16_t table = 0;
    int seat = 0;
    int stepsLeft = 0;
    int step = 2;
  } ring_;
};

}  // namespace ui
