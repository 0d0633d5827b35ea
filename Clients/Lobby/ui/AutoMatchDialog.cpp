/*
 * Shows a modal dialog that lays out one row of controls for each of the board's rows and keeps
 * those controls in step with services::AutoMatchBoard. OnInit registers the dialog as the board's
 * view, builds only the rows marked created, sizes the window and applies each row's enable flags.
 * User commands are decoded by the board into a row and control kind, the board acts on them, and
 * the dialog re-applies that row. The board reports changes through RowsChanged, which loops back
 * as kAutoMatchRowsChanged into ApplyAll. WM_DESTROY detaches the view and closes the board, and
 * dialog_ stays null outside the window's life.
 */
#include "AutoMatchDialog.h"

#include <commctrl.h>

#include <string>

#include "ModalDialog.h"
#include "ServiceHost.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

using services::RowControl;
using services::RowControlId;

// The rows' layout in pixels: row i starts at (20, 40 + 50 i); the check box, the range
// and its labels on two lines, the buttons at the right end of the second.
constexpr int kLeft = 20;
constexpr int kTop = 40;
constexpr int kRowHeight = 50;
// Wide enough for the last button of a row: kLeft + 570 + 76 = 666, leaving 4 pixels.
constexpr int kClientWidth = 670;
// The OK and Cancel buttons sit 10 pixels below the rows and are 24 high, so 10 pixels remain
// under them.
constexpr int kButtonsHeight = 44;
// Digits of the largest 32-bit value.
constexpr int kRangeDigits = 10;

// ModalDialog is a friend so that it can reach the private Handle and OnInit, while AutoMatchView
// gives the board its two callbacks into the dialog.
class AutoMatchDialog final : private ModalDialog<AutoMatchDialog>, private services::AutoMatchView {
  friend class ModalDialog<AutoMatchDialog>;

 public:
  explicit AutoMatchDialog(services::AutoMatchBoard& board) : board_(board) {}
  AutoMatchDialog(const AutoMatchDialog&) = delete;
  AutoMatchDialog& operator=(const AutoMatchDialog&) = delete;

  void Run(HWND owner) {
    RunModal(IDD_AUTOMATCH, owner);
  }

 private:
  // TRUE marks a message as handled; WM_DESTROY and anything unknown return FALSE so the default
  // dialog handling still runs.
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
      case kAutoMatchRowsChanged:
        ApplyAll();
        return TRUE;
      case WM_DESTROY:
        // The lobby forgets the open dialog before its window goes.
        board_.SetView(nullptr);
        board_.Close();
        // From here on, ApplyAll, RowsChanged, CloseCancelled and OnStart all see a null handle
        // and do nothing.
        dialog_ = nullptr;
        return FALSE;
      case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
      default:
        return FALSE;
    }
  }

  // The view is registered before any control exists; RowsChanged sends nothing while dialog_ is
  // null, but that is set first here.
  void OnInit(HWND dialog) {
    dialog_ = dialog;
    SetSmallIcon(dialog_);
    board_.SetView(this);
    // The dialog's own font, applied by Make to every control built at run time so they match the
    // template's controls.
    font_ = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
    ShowWindow(GetDlgItem(dialog_, IDC_AUTOMATCH_RANDOM), SW_HIDE);
    const auto& rows = board_.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      // Rows that were never created leave a gap, because a row's position and control ids come
      // from its index i and not from a running count.
      if (rows[i].created) CreateRow(i, rows[i]);
    }
    // The layout counts every row, created or not, so the window leaves room for the gaps.
    Layout(rows.size());
    ApplyAll();
  }

  // Builds one child control with its client rectangle given as x, y, width and height; returns
  // null on failure, and the font is set only when both the control and the font exist.
  HWND Make(const wchar_t* className, const std::string& text, DWORD style, int id, int x, int y, int w, int h,
            DWORD exStyle = 0) {
    ControlArgs args;
    args.className = className;
    args.text = text;
    args.style = style;
    args.exStyle = exStyle;
    args.id = id;
    args.bounds = RECT{x, y, x + w, y + h};
    HWND control = CreateControl(dialog_, args);
    if (control && font_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  }

  void CreateRow(size_t i, const services::BoardRow& row) {
    // Row 2, for example, starts at y = 40 + 50 * 2 = 140; its second line, with the value labels
    // and buttons, is at 160 to 164.
    const int y = kTop + kRowHeight * static_cast<int>(i);
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    // WS_GROUP starts a new tab group at each row's check box.
    HWND check = Make(L"BUTTON", row.label, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, RowControlId(i, RowControl::kCheck),
                      kLeft, y, 170, 20);
    SendMessageW(check, BM_SETCHECK, row.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    Make(L"STATIC", "要求银子从:", label, 0xFFFF, kLeft + 175, y + 3, 76, 16);
    const DWORD edit = ES_NUMBER | ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP;
    HWND minimum = Make(L"EDIT", std::to_string(row.minimum), edit, RowControlId(i, RowControl::kMinEdit),
                        kLeft + 252, y, 90, 20, WS_EX_CLIENTEDGE);
    Make(L"STATIC", "到", label, 0xFFFF, kLeft + 346, y + 3, 18, 16);
    HWND maximum = Make(L"EDIT", std::to_string(row.maximum), edit, RowControlId(i, RowControl::kMaxEdit),
                        kLeft + 366, y, 90, 20, WS_EX_CLIENTEDGE);
    Make(L"STATIC", "两", label, 0xFFFF, kLeft + 460, y + 3, 18, 16);
    // Ten digits are enough for any 32-bit value, and ES_NUMBER keeps out anything but digits.
    SendMessageW(minimum, EM_LIMITTEXT, kRangeDigits, 0);
    SendMessageW(maximum, EM_LIMITTEXT, kRangeDigits, 0);
    Make(L"STATIC", services::WanLabel(row.minimum), SS_RIGHT | SS_NOPREFIX, RowControlId(i, RowControl::kMinLabel),
         kLeft + 252, y + 24, 90, 16);
    Make(L"STATIC", services::WanLabel(row.maximum), SS_RIGHT | SS_NOPREFIX, RowControlId(i, RowControl::kMaxLabel),
         kLeft + 366, y + 24, 90, 16);
    Make(L"BUTTON", "开始配对", BS_PUSHBUTTON | WS_TABSTOP, RowControlId(i, RowControl::kStart), kLeft + 490, y + 20,
         76, 24);
    Make(L"BUTTON", "停止配对", BS_PUSHBUTTON | WS_TABSTOP, RowControlId(i, RowControl::kStop), kLeft + 570, y + 20,
         76, 24);
  }

  // The dialog fits its rows, 确定 and 取消 at the bottom right; centred on its owner.
  void Layout(size_t rowCount) {
    // With no rows, one row's height is still reserved: 40 + 50 = 90, so the client area is 134
    // high; with 3 rows it is 40 + 150 + 44 = 234.
    const int rowsBottom = kTop + kRowHeight * static_cast<int>(rowCount > 0 ? rowCount : 1);
    RECT client = {0, 0, kClientWidth, rowsBottom + kButtonsHeight};
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE));
    // Turns the wanted client size into the window size for the dialog's own styles.
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
    const int width = Width(client), height = Height(client);
    RECT around = {};
    HWND owner = GetWindow(dialog_, GW_OWNER);
    // Without an owner, or if the owner's rectangle cannot be read, the dialog centres on the work
    // area.
    if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    SetWindowPos(dialog_, nullptr, around.left + (Width(around) - width) / 2, around.top + (Height(around) - height) / 2,
                 width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    const int buttonTop = rowsBottom + 10;
    // OK at client x 490 and Cancel at 574, each 76 wide, ending 20 pixels from the right edge.
    SetWindowPos(GetDlgItem(dialog_, IDOK), nullptr, kClientWidth - 180, buttonTop, 76, 24, SWP_NOZORDER);
    SetWindowPos(GetDlgItem(dialog_, IDCANCEL), nullptr, kClientWidth - 96, buttonTop, 76, 24, SWP_NOZORDER);
  }

  void Apply(size_t i) {
    const services::BoardRow& row = board_.Rows()[i];
    // An uncreated row has no controls to enable.
    if (!row.created) return;
    EnableWindow(GetDlgItem(dialog_, RowControlId(i, RowControl::kCheck)), row.state.check);
    EnableWindow(GetDlgItem(dialog_, RowControlId(i, RowControl::kStart)), row.state.start);
    EnableWindow(GetDlgItem(dialog_, RowControlId(i, RowControl::kStop)), row.state.stop);
  }

  void ApplyAll() {
    if (!dialog_) return;
    for (size_t i = 0; i < board_.Rows().size(); ++i) Apply(i);
  }

  void OnCommand(int id, int code) {
    if (id == IDOK || id == IDCANCEL) {
      EndDialog(dialog_, id);
      return;
    }
    const std::optional<services::RowTarget> target = board_.Decode(id);
    if (!target) return;
    const size_t i = target->row;
    switch (target->kind) {
      case RowControl::kCheck:
        if (code != BN_CLICKED) return;
        // An auto check box has already toggled itself, so the state read back is the new one.
        board_.CheckClicked(i, SendMessageW(GetDlgItem(dialog_, id), BM_GETCHECK, 0, 0) == BST_CHECKED);
        Apply(i);
        return;
      case RowControl::kMinEdit:
      case RowControl::kMaxEdit: {
        if (code != EN_CHANGE) return;
        const int labelId = RowControlId(i, target->kind == RowControl::kMinEdit ? RowControl::kMinLabel
                                                                                  : RowControl::kMaxLabel);
        // The board returns a label only when the value beside the edit should change.
        if (const auto label = board_.EditChanged(i, target->kind, GetText(GetDlgItem(dialog_, id)))) {
          SetText(GetDlgItem(dialog_, labelId), *label);
        }
        return;
      }
      case RowControl::kStart:
        if (code == BN_CLICKED) OnStart(i);
        return;
      case RowControl::kStop:
        if (code != BN_CLICKED) return;
        board_.Stop(i);
        Apply(i);
        return;
      default:
        return;
    }
  }

  void OnStart(size_t i) {
    // The edits are read as typed; checking them is left to board_.Start.
    const std::string minimum = GetText(GetDlgItem(dialog_, RowControlId(i, RowControl::kMinEdit)));
    const std::string maximum = GetText(GetDlgItem(dialog_, RowControlId(i, RowControl::kMaxEdit)));
    const services::RangeCheck check = board_.Start(i, minimum, maximum);
    // Each problem is shown in turn, and focus then moves to the control the board named for it.
    for (const services::RangeProblem& problem : check.problems) {
      ShowMessage(dialog_, problem.text, "提示", MB_OK);
      // A room entry may have ended the dialog while the box was up.
      if (!dialog_ || board_.Closed()) return;
      SetFocus(GetDlgItem(dialog_, RowControlId(i, problem.focus)));
    }
    // The row's buttons reflect whatever Start decided, unless the dialog has gone.
    if (dialog_) Apply(i);
  }

  // services::AutoMatchView
  void RowsChanged() override {
    // Routed through Handle to ApplyAll, so the board never touches the controls itself.
    if (dialog_) SendMessageW(dialog_, kAutoMatchRowsChanged, 0, 0);
  }
  void CloseCancelled() override {
    if (dialog_) EndDialog(dialog_, IDCANCEL);
  }

  // The board is held by reference and must outlive the dialog; ShowAutoMatch's caller provides
  // it.
  services::AutoMatchBoard& board_;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
};

}  // namespace

// The dialog lives on the stack for the modal loop alone; Run returns only after the window has
// closed.
void ShowAutoMatch(HWND owner, services::AutoMatchBoard& board) {
  AutoMatchDialog dialog(board);
  dialog.Run(owner);
}

}  // namespace ui
