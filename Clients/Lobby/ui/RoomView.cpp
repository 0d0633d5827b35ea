/*
 * Creates the room window and its children, lays them out again on each WM_SIZE, and fills the
 * status line from the host's room state. Create fails when the tool bar or the tables cannot be
 * made. The three status-line controls are created without checks, and Layout then runs once.
 * Clicks on "找空位" go to the tables, and the tool bar's commands go up to the parent window.
 */
#include "RoomView.h"

#include "Text.h"
#include "resource.h"

namespace ui {

namespace {

// Unknown states give "", so the line shows only the "我的状态: " prefix.
const char* StateText(int state) {
  switch (state) {
    case flow::kStateInRoom: return "在房间里";
    case flow::kStateSeated: return "已坐下,请按\"开始\"";
    case flow::kStateReady: return "已准备,等待其他玩家";
    case flow::kStatePlaying: return "游戏中";
    case flow::kStateWatching: return "旁观中";
    case flow::kStateMatching: return "自动配对中";
    default: return "";
  }
}

}  // namespace

RoomView::~RoomView() {
  if (Hwnd()) DestroyWindow(Hwnd());
}

bool RoomView::Create(HWND parent, room::ClothingSetCache& sets) {
  CreateArgs args;
  args.className = kRoomViewClass;
  args.style = WS_CHILD | WS_CLIPCHILDREN;
  args.parent = parent;
  if (!CreateFrom(args)) return false;
  if (!toolBar_.Create(Hwnd()) || !tables_.Create(Hwnd(), sets)) return false;
  title_ = CreateControl(Hwnd(), {L"STATIC", "", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, kTitle, {}});
  ownState_ = CreateControl(Hwnd(), {L"STATIC", "", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, kOwnState, {}});
  findSeat_ = CreateControl(Hwnd(), {L"BUTTON", "找空位", BS_PUSHBUTTON | WS_TABSTOP, 0, kFindSeat, {}});
  Layout();
  return true;
}

void RoomView::Layout() {
  const RECT client = ClientRect(Hwnd());
  const int w = Width(client), h = Height(client);
  const int line = 24, pad = 4, button = 64;
  // The bar is resized to the new width first, so Height() below gives its docked height.
  SendMessageW(toolBar_.Hwnd(), TB_AUTOSIZE, 0, 0);
  const int top = toolBar_.Height();
  // Example: a client area of 800×600 puts the status line at 576. The tables fill from the bar's
  // bottom down to 576. The button spans x 4..68. The text starts at 4+64+8=76, half is
  // 76+(800−76)/2=438, so the title spans 76..438 and the state spans 438..796.
  const int status = h - line;
  MoveTo(tables_.Hwnd(), {0, top, w, status});
  MoveTo(findSeat_, {pad, status + 1, pad + button, h - 1});
  const int text = pad + button + 2 * pad;
  const int half = text + (w - text) / 2;
  MoveTo(title_, {text, status, half, h});
  MoveTo(ownState_, {half, status, w - pad, h});
}

void RoomView::Rebuild() {
  tables_.Rebuild();
  RefreshTitle();
}

void RoomView::TableChanged(uint16_t number) { tables_.TableChanged(number); }

void RoomView::RefreshTitle() {
  if (!title_) return;
  SetText(title_, host_.RoomTitle());
  const flow::RoomUser* own = host_.RoomState().Find(flow::RoomState::kOwnLocalId);
  std::string line = "我的状态: ";
  if (own) {
    line += StateText(own->info.state);
    // A zero table means not seated. The seat is zero-based, so seat 2 at table 5 shows "(5桌
    // 3号座位)".
    if (own->seatedTable) line += Format("  (%u桌 %u号座位)", static_cast<unsigned>(own->seatedTable),
                                         static_cast<unsigned>(own->seatedSeat + 1));
  }
  SetText(ownState_, line);
}

LRESULT RoomView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == kFindSeat && HIWORD(wParam) == BN_CLICKED) {
        tables_.FindFreeSeat();
        return 0;
      }
      // The tool bar's commands are the main window's.
      if (id == ID_ROOM_AUTOMATCH || id == ID_ROOM_REPLAY || id == ID_ROOM_RANKINGS) {
        // Sent, not posted, with wParam and lParam unchanged, so the main window handles the
        // command before this returns.
        SendMessageW(GetParent(Hwnd()), WM_COMMAND, wParam, lParam);
      }
      // Every other command, including the button's other notifications, is swallowed here.
      return 0;
    }
    default:
      return Window::Handle(message, wParam, lParam);
  }
}

}  // namespace ui
