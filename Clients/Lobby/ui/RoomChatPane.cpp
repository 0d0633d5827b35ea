/*
 * Shared machinery for the room's chat windows. RouteEditKeys subclasses an edit so that Enter,
 * and optionally Escape, post commands to a dialog instead of beeping. The emoticon picker is a
 * self-deleting popup grid of the loaded pictures that reports the chosen number and closes.
 * ChatDialog ties a modeless dialog to its object through DWLP_USER and attaches the chat view. It
 * handles the emoticon button and the view's context menu, leaving Handle, ShowMenu and
 * EmoticonChosen to subclasses. RoomChatPane is the room pane's dialog: the chat view and notices
 * side by side above a row with the emoticon button, the input combo and Send.
 */
#include "RoomChatPane.h"

#include <commctrl.h>
#include <richedit.h>

#include <memory>

#include "Guards.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

// Milliseconds since the system started; the clock handed to sender_.
int64_t Milliseconds() { return static_cast<int64_t>(GetTickCount64()); }

// ---------------------------------------------------------------- keys of an edit

struct KeyRoute {
  // The window that receives the posted commands.
  HWND target;
  // The command posted for Enter, as a BN_CLICKED.
  int enterCommand;
  // Whether Escape posts IDCANCEL too.
  bool escape;
};

// In a dialog, Enter and Escape would otherwise go to dialog navigation. Asking for all keys on
// those key-downs keeps them in the edit, where WM_KEYDOWN turns them into posted commands and
// WM_CHAR drops the matching characters.
LRESULT CALLBACK EditKeys(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
  auto* route = reinterpret_cast<KeyRoute*>(data);
  switch (message) {
    case WM_GETDLGCODE:
      if (lParam) {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || (route->escape && msg->wParam == VK_ESCAPE))) {
          return DLGC_WANTALLKEYS;
        }
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        // Posted, so the command runs after this key message has returned.
        PostMessageW(route->target, WM_COMMAND, MAKEWPARAM(route->enterCommand, BN_CLICKED), 0);
        return 0;
      }
      if (wParam == VK_ESCAPE && route->escape) {
        PostMessageW(route->target, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == '\r' || wParam == '\n' || (wParam == 27 && route->escape)) return 0;  // no beep
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(edit, EditKeys, id);
      // The route belongs to the subclass and is freed with the edit's last message.
      delete route;
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

// ---------------------------------------------------------------- the emoticon popup

class EmoticonPicker final : public Window {
 public:
  EmoticonPicker(EmoticonPictures& pictures, std::function<void(int)> chosen)
      : pictures_(pictures), chosen_(std::move(chosen)) {
    for (int n = 1; n <= flow::kEmoticonCount; ++n) {
      // Bit n-1 of Loaded() stands for emoticon n, so with bits 0 and 2 set shown_ is {1, 3}.
      if (pictures_.Loaded() & (1u << (n - 1))) shown_.push_back(n);
    }
  }
  bool Open(HWND owner, POINT at) {
    if (shown_.empty()) return false;
    // Rows round up: 15 pictures in 7 columns take 3 rows.
    const int rows = (static_cast<int>(shown_.size()) + kColumns - 1) / kColumns;
    RECT frame = {0, 0, kColumns * kCell + 2 * kPad, rows * kCell + 2 * kPad};
    // Grows the grid's client size into a window size for this border and style.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    CreateArgs args;
    args.className = kEmoticonPickerClass;
    args.style = WS_POPUP | WS_BORDER;
    args.exStyle = WS_EX_TOOLWINDOW;
    args.x = at.x;
    args.y = at.y - Height(frame);  // above the button: it sits at the bottom of its window
    // With no room above the point, the popup opens downward from it.
    if (args.y < 0) args.y = at.y;
    args.width = Width(frame);
    args.height = Height(frame);
    args.parent = owner;
    if (!CreateFrom(args)) return false;
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
    SetFocus(Hwnd());
    return true;
  }

 private:
  static constexpr int kColumns = 7, kCell = EmoticonPictures::kSize + 6, kPad = 3;

  // The index into shown_ of the cell under a client point, or -1 in the padding, right of the
  // grid or past the last picture. With cells c pixels wide, x in [c, 2c) and y in [2c, 3c) after
  // padding give 2 * 7 + 1 = 15.
  int At(LPARAM lParam) const {
    const int x = GET_X_LPARAM_(lParam) - kPad, y = GET_Y_LPARAM_(lParam) - kPad;
    if (x < 0 || y < 0 || x >= kColumns * kCell) return -1;
    const size_t i = static_cast<size_t>(y / kCell * kColumns + x / kCell);
    return i < shown_.size() ? static_cast<int>(i) : -1;
  }
  // Signed, so points left of or above the client area come out negative.
  static int GET_X_LPARAM_(LPARAM l) { return static_cast<short>(LOWORD(l)); }
  static int GET_Y_LPARAM_(LPARAM l) { return static_cast<short>(HIWORD(l)); }
  RECT CellRect(int i) const {
    const int x = kPad + i % kColumns * kCell, y = kPad + i / kColumns * kCell;
    return {x, y, x + kCell, y + kCell};
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_PAINT: {
        BufferedPaint paint(Hwnd());
        FillRect(paint.Dc(), &paint.Client(), GetSysColorBrush(COLOR_WINDOW));
        for (size_t i = 0; i < shown_.size(); ++i) {
          const RECT cell = CellRect(static_cast<int>(i));
          if (static_cast<int>(i) == hot_) FillRect(paint.Dc(), &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
          pictures_.Draw(paint.Dc(), shown_[i], cell.left + 3, cell.top + 3);
        }
        return 0;
      }
      case WM_MOUSEMOVE: {
        const int hot = At(lParam);
        if (hot != hot_) {
          hot_ = hot;
          InvalidateRect(Hwnd(), nullptr, FALSE);
        }
        return 0;
      }
      case WM_LBUTTONUP: {
        const int i = At(lParam);
        if (i < 0) return 0;
        // DestroyWindow ends in OnFinalMessage, which deletes this object, so the callback and the
        // number are taken out into locals first and no member is touched afterwards.
        auto chosen = std::move(chosen_);
        const int n = shown_[static_cast<size_t>(i)];
        DestroyWindow(Hwnd());  // closed before the line goes out
        if (chosen) chosen(n);
        return 0;
      }
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(Hwnd());
        return 0;
      case WM_ACTIVATE:
        // Activating any other window closes the popup; the close is posted, so it runs after this
        // message has returned.
        if (LOWORD(wParam) == WA_INACTIVE) PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
        return 0;
      default:
        return Window::Handle(message, wParam, lParam);
    }
  }
  // Once its window exists the picker owns itself and is deleted with it.
  void OnFinalMessage() override { delete this; }

  EmoticonPictures& pictures_;
  std::function<void(int)> chosen_;
  std::vector<int> shown_;
  int hot_ = -1;
};

}  // namespace

void RouteEditKeys(HWND edit, HWND target, int enterCommand, bool escape) {
  if (!edit) return;
  auto route = std::make_unique<KeyRoute>(KeyRoute{target, enterCommand, escape});
  // Ownership passes to the subclass only when installation succeeds; otherwise the unique_ptr
  // frees the route.
  if (SetWindowSubclass(edit, EditKeys, 1, reinterpret_cast<DWORD_PTR>(route.get()))) route.release();
}

void OpenEmoticonPicker(HWND owner, POINT at, EmoticonPictures& pictures, std::function<void(int)> chosen) {
  auto* picker = new EmoticonPicker(pictures, std::move(chosen));
  if (!picker->Open(owner, at)) delete picker;  // no window: nothing will delete it
}

// ---------------------------------------------------------------- the chat's dialogs

ChatDialog::~ChatDialog() {
  // The dialog's pointer is cleared first, so Proc ignores the messages DestroyWindow sends while
  // this object is going away.
  if (!dialog_) return;
  SetWindowLongPtrW(dialog_, DWLP_USER, 0);
  DestroyWindow(dialog_);
}

bool ChatDialog::CreateFrom(int id, HWND owner) {
  // this travels as the init parameter, which Proc stores in DWLP_USER at WM_INITDIALOG; false
  // also when the dialog has no chat view.
  dialog_ = CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(id), owner, Proc, reinterpret_cast<LPARAM>(this));
  if (!dialog_) return false;
  view_.Attach(GetDlgItem(dialog_, IDC_CHAT_VIEW), &pictures_);
  return view_.Hwnd() != nullptr;
}

INT_PTR CALLBACK ChatDialog::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    reinterpret_cast<ChatDialog*>(lParam)->dialog_ = dialog;
    return FALSE;
  }
  auto* self = reinterpret_cast<ChatDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages before WM_INITDIALOG, and every one after the destructor cleared the pointer, get
  // default handling.
  if (!self) return FALSE;
  // Cleared on the last message, so dialog_ never names a destroyed window.
  if (message == WM_NCDESTROY) self->dialog_ = nullptr;
  return self->Handle(message, wParam, lParam);
}

INT_PTR ChatDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != IDC_CHAT_EMOTICONS) return FALSE;
      {
        RECT button = {};
        GetWindowRect(GetDlgItem(dialog_, IDC_CHAT_EMOTICONS), &button);
        // The picker gets the button's top left in screen coordinates and opens upward from there.
        OpenEmoticonPicker(dialog_, {button.left, button.top}, pictures_, [this](int n) { EmoticonChosen(n); });
      }
      return TRUE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->CtlID != IDC_CHAT_EMOTICONS) return FALSE;
      pictures_.DrawButton(item->hDC, item->rcItem, (item->itemState & ODS_SELECTED) != 0);
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      if (reinterpret_cast<HWND>(wParam) != view_.Hwnd()) return FALSE;
      POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (at.x == -1 && at.y == -1) GetCursorPos(&at);  // from the keyboard
      ShowMenu(at);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// popup selects the submenu of the chat menu resource (1 for the pane, 2 for private chats); 0
// when that resource or submenu is missing or nothing is chosen.
int ChatDialog::TrackChatMenu(int popup, POINT at) {
  Menu menu(LoadMenuW(ProgramInstance(), MAKEINTRESOURCEW(IDR_CHAT_MENU)));
  HMENU items = menu ? GetSubMenu(menu.Get(), popup) : nullptr;
  if (!items) return 0;
  return TrackPopupMenu(items, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, dialog_, nullptr);
}

// ---------------------------------------------------------------- the pane

RoomChatPane::RoomChatPane(RoomChatHost& host, EmoticonPictures& pictures)
    : ChatDialog(pictures), host_(host), sender_(Milliseconds) {}

bool RoomChatPane::Create(HWND parent) {
  if (!CreateFrom(IDD_ROOM_CHAT, parent)) return false;
  SetWindowLongPtrW(dialog_, GWLP_ID, IDD_ROOM_CHAT);
  notices_.Attach(GetDlgItem(dialog_, IDC_CHAT_NOTICES), nullptr);
  input_ = GetDlgItem(dialog_, IDC_CHAT_INPUT);
  emoticons_ = GetDlgItem(dialog_, IDC_CHAT_EMOTICONS);
  if (!notices_.Hwnd() || !input_) return false;
  SendMessageW(input_, CB_LIMITTEXT, flow::kChatLineBytes, 0);
  COMBOBOXINFO combo = {};
  combo.cbSize = sizeof combo;
  // The keys are routed on the combo's inner edit, where the typing happens; Enter posts IDOK to
  // the pane and Escape is left alone.
  if (GetComboBoxInfo(input_, &combo)) RouteEditKeys(combo.hwndItem, dialog_, IDOK, false);
  Layout();
  ShowWindow(dialog_, SW_SHOW);
  return true;
}

void RoomChatPane::Reset() {
  view_.Clear();
  notices_.Clear();
}

void RoomChatPane::SetInput(const std::string& text) {
  SetText(input_, text);
  SetFocus(input_);
  // A start of -1 removes the selection.
  SendMessageW(input_, CB_SETEDITSEL, 0, MAKELPARAM(-1, -1));
}

void RoomChatPane::SendInput() {
  const std::string input = GetText(input_);
  const flow::SendDecision decision = sender_.Send(input, host_.CanChat(), host_.CanChat());
  switch (decision.action) {
    case flow::SendAction::kCommand:
      host_.RunChatCommand(flow::ParseChatCommand(decision.text));
      break;
    case flow::SendAction::kSend:
      // A line enters the combo's history only when the host reports it sent and no exact match is
      // listed yet.
      if (host_.SendRoomChat(decision.text) &&
          SendMessageW(input_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(Wide(decision.text).c_str())) == CB_ERR) {
        SendMessageW(input_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(decision.text).c_str()));
      }
      break;
    default:
      break;
  }
  // The input is emptied whatever the decision was, a refused line included.
  SetText(input_, "");
  SetFocus(input_);
}

void RoomChatPane::Layout() {
  if (!dialog_) return;
  const RECT client = ClientRect(dialog_);
  const int w = Width(client), h = Height(client);
  // The bottom 32 pixels hold the button row; a pane that short leaves the views no height.
  const int viewHeight = h > 32 ? h - 32 : 0;
  MoveTo(view_.Hwnd(), {0, 0, w / 2, viewHeight});
  MoveTo(notices_.Hwnd(), {w / 2, 0, w, viewHeight});
  MoveTo(emoticons_, {0, h - 25, 38, h - 1});
  // A combo box's height includes its drop-down list.
  MoveTo(input_, {39, h - 24, 39 + (w > 101 ? w - 101 : 1), h - 24 + 200});
  MoveTo(GetDlgItem(dialog_, IDOK), {w - 60, h - 25, w, h - 1});
}

void RoomChatPane::EmoticonChosen(int n) {
  // An emoticon goes out only when the host allows chat, and never enters the history.
  if (host_.CanChat()) host_.SendRoomChat(flow::EmoticonCode(n));
  SetFocus(input_);
}

void RoomChatPane::ShowMenu(POINT at) {
  if (TrackChatMenu(1, at) == ID_CHAT_CLEAR) view_.Clear();
}

INT_PTR RoomChatPane::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        SendInput();
        return TRUE;
      }
      return ChatDialog::Handle(message, wParam, lParam);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only a left-button release on a link in the chat view is handled; other notifications and
      // link events go to default handling.
      if (header->hwndFrom != view_.Hwnd() || header->code != EN_LINK) return FALSE;
      const auto* link = reinterpret_cast<const ENLINK*>(lParam);
      if (link->msg != WM_LBUTTONUP) return FALSE;
      if (const flow::ChatRun* run = view_.LinkAt(link->chrg.cpMin)) {
        const flow::ChatRun copy = *run;  // the handler may change the view
        host_.ChatLinkClicked(copy);
      }
      return TRUE;
    }
    default:
      return ChatDialog::Handle(message, wParam, lParam);
  }
}

}  // namespace ui
