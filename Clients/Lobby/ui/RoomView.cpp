#include "RoomView.h"

#include "Text.h"

namespace ui {

namespace {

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

bool RoomView::Create(HWND parent) {
  CreateArgs args;
  args.className = kRoomViewClass;
  args.style = WS_CHILD | WS_CLIPCHILDREN;
  args.parent = parent;
  if (!CreateFrom(args)) return false;
  title_ = CreateControl(Hwnd(), {L"STATIC", "", SS_LEFT | SS_NOPREFIX, 0, kTitle, {}});
  ownState_ = CreateControl(Hwnd(), {L"STATIC", "", SS_LEFT | SS_NOPREFIX, 0, kOwnState, {}});
  tables_ = CreateControl(Hwnd(), {L"LISTBOX", "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                                   WS_EX_CLIENTEDGE, kTables, {}});
  sit_ = CreateControl(Hwnd(), {L"BUTTON", "坐下", BS_PUSHBUTTON | WS_TABSTOP, 0, kSit, {}});
  watch_ = CreateControl(Hwnd(), {L"BUTTON", "旁观", BS_PUSHBUTTON | WS_TABSTOP, 0, kWatch, {}});
  ready_ = CreateControl(Hwnd(), {L"BUTTON", "开始", BS_PUSHBUTTON | WS_TABSTOP, 0, kReady, {}});
  stand_ = CreateControl(Hwnd(), {L"BUTTON", "站起", BS_PUSHBUTTON | WS_TABSTOP, 0, kStand, {}});
  replay_ = CreateControl(Hwnd(), {L"BUTTON", "复盘", BS_PUSHBUTTON | WS_TABSTOP, 0, kReplay, {}});
  Layout();
  return true;
}

void RoomView::Layout() {
  const RECT client = ClientRect(Hwnd());
  const int w = Width(client), h = Height(client);
  const int pad = 8, line = 22, button = 72;
  MoveTo(title_, {pad, pad, w - pad, pad + line});
  MoveTo(ownState_, {pad, pad + line, w - pad, pad + 2 * line});
  const int buttonsTop = h - pad - 28;
  int x = pad;
  for (HWND b : {sit_, watch_, ready_, stand_, replay_}) {
    MoveTo(b, {x, buttonsTop, x + button, buttonsTop + 28});
    x += button + pad;
  }
  MoveTo(tables_, {pad, pad + 2 * line + 4, w - pad, buttonsTop - pad});
}

std::string RoomView::TableLine(const flow::TableRecord& table) const {
  std::string text = Format("%03u桌 ", static_cast<unsigned>(table.number));
  for (uint32_t id : table.seats) {
    const flow::RoomUser* user = id ? host_.RoomState().Find(id) : nullptr;
    if (!user) {
      text += " [空位]";
      continue;
    }
    text += " [" + user->info.nickname.Str();
    if (user->info.state == flow::kStateReady) text += " 准备";
    text += "]";
  }
  if (table.playing) text += "  游戏中";
  if (table.locked) text += "  (加锁)";
  return text;
}

void RoomView::Rebuild() {
  if (!tables_) return;
  SendMessageW(tables_, WM_SETREDRAW, FALSE, 0);
  const LRESULT selected = SendMessageW(tables_, LB_GETCURSEL, 0, 0);
  SendMessageW(tables_, LB_RESETCONTENT, 0, 0);
  const flow::RoomState& state = host_.RoomState();
  for (uint16_t n = 1; n <= state.TableCount(); ++n) {
    const std::wstring line = Wide(TableLine(*state.Table(n)));
    SendMessageW(tables_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  if (selected != LB_ERR) SendMessageW(tables_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  SendMessageW(tables_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(tables_, nullptr, TRUE);
  RefreshTitle();
}

void RoomView::TableChanged(uint16_t number) {
  const flow::TableRecord* table = host_.RoomState().Table(number);
  if (!tables_ || !table) return;
  const WPARAM index = number - 1u;
  if (static_cast<LRESULT>(index) >= SendMessageW(tables_, LB_GETCOUNT, 0, 0)) return;
  // One line changes; the selection stays where it was.
  const LRESULT selected = SendMessageW(tables_, LB_GETCURSEL, 0, 0);
  const std::wstring line = Wide(TableLine(*table));
  SendMessageW(tables_, LB_DELETESTRING, index, 0);
  SendMessageW(tables_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(line.c_str()));
  if (selected != LB_ERR) SendMessageW(tables_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void RoomView::RefreshTitle() {
  if (!title_) return;
  SetText(title_, host_.RoomTitle());
  const flow::RoomUser* own = host_.RoomState().Find(flow::RoomState::kOwnLocalId);
  std::string line = "我的状态: ";
  if (own) {
    line += StateText(own->info.state);
    if (own->seatedTable) line += Format("  (%u桌 %u号座位)", static_cast<unsigned>(own->seatedTable),
                                         static_cast<unsigned>(own->seatedSeat + 1));
  }
  SetText(ownState_, line);
}

uint16_t RoomView::SelectedTable() const {
  const LRESULT selected = SendMessageW(tables_, LB_GETCURSEL, 0, 0);
  return selected == LB_ERR ? 0 : static_cast<uint16_t>(selected + 1);
}

LRESULT RoomView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kTables && code == LBN_DBLCLK) {
        if (const uint16_t table = SelectedTable()) host_.SitAt(table);
      } else if (id == kSit && code == BN_CLICKED) {
        host_.SitAt(SelectedTable());
      } else if (id == kWatch && code == BN_CLICKED) {
        if (const uint16_t table = SelectedTable()) host_.WatchAt(table);
      } else if (id == kReady && code == BN_CLICKED) {
        host_.GetReady();
      } else if (id == kStand && code == BN_CLICKED) {
        host_.StandUp();
      } else if (id == kReplay && code == BN_CLICKED) {
        host_.Replay();
      }
      return 0;
    }
    default:
      return Window::Handle(message, wParam, lParam);
  }
}

}  // namespace ui
