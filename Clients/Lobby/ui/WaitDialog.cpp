/*
 * Runs a modeless wait box and the moving band that can stand in for its progress bar. Show
 * disables the owner and creates the dialog with the object's pointer as the creation parameter.
 * DialogProc stores that pointer and routes the box's later messages to Handle. OnInitDialog sizes
 * the box to a fixed pixel layout and centres it, then places the bar or creates the band, and
 * places the button. Cancelling only sets a flag and posts the registered message; the box goes
 * only when Destroy is called, which re-enables the owner first.
 */
#include "WaitDialog.h"

#include <commctrl.h>

#include "Guards.h"
#include "Messages.h"
#include "Text.h"
#include "resource.h"

namespace ui {

namespace {

constexpr UINT_PTR kBandTimer = 1;
// The box's layout in client pixels: the text line, then the bar, then the button.
constexpr RECT kTextRect = {10, 8, 316, 40};
constexpr RECT kBarRect = {10, 46, 316, 64};
constexpr int kClientWidth = 326;
constexpr int kButtonWidth = 80, kButtonHeight = 26;

}  // namespace

// ---------------------------------------------------------------- the band

bool WaitBandWindow::Create(HWND parent, const RECT& bounds) {
  CreateArgs args;
  args.className = kWaitBandClass;
  args.style = WS_CHILD | WS_VISIBLE;
  args.parent = parent;
  args.x = bounds.left;
  args.y = bounds.top;
  args.width = Width(bounds);
  args.height = Height(bounds);
  if (!CreateFrom(args)) return false;
  // The band's state advances on each tick of this timer; WM_DESTROY kills it with the window.
  SetTimer(Hwnd(), kBandTimer, 50, nullptr);
  return true;
}

LRESULT WaitBandWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kBandTimer) {
        // The position and direction kept in band_ advance against the current client width, so a
        // resize changes the travel range.
        AdvanceBand(band_, Width(ClientRect(Hwnd())));
        InvalidateRect(Hwnd(), nullptr, FALSE);
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_DESTROY:
      KillTimer(Hwnd(), kBandTimer);
      return 0;
    default:
      return Window::Handle(message, wParam, lParam);
  }
}

void WaitBandWindow::OnPaint() {
  // Drawn off screen, then copied: the band moves twenty times a second.
  BufferedPaint paint(Hwnd());
  const RECT& client = paint.Client();
  HDC dc = paint.Dc();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The band is half the client wide; columns left of 0 or past the right edge are skipped.
  const int bandWidth = Width(client) / 2;
  const bool movingRight = band_.step > 0;
  for (int column = 0; column < bandWidth; ++column) {
    const int x = band_.left + column;
    if (x < 0 || x >= client.right) continue;
    RECT line = {x, client.top, x + 1, client.bottom};
    // Each one-pixel column gets its own colour from BandColour, from its place in the band and
    // the direction. ETO_OPAQUE with no text fills the rectangle with that background colour.
    SetBkColor(dc, BandColour(column, bandWidth, movingRight, RGB(0, 128, 0), face));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
  }
  // Its own text, centred, in the message font.
  const std::wstring text = Wide(GetText(Hwnd()));
  if (!text.empty()) {
    SetBkMode(dc, TRANSPARENT);
    Selected font(dc, InterfaceFont());
    RECT r = client;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

// ---------------------------------------------------------------- the box

UINT WaitCancelMessage() {
  // Registered once per process on first use; every caller of the same name gets the same number,
  // so the owner can compare incoming messages with it.
  static const UINT message = RegisterWindowMessageW(kWaitCancelMessageName);
  return message;
}

UINT InstallNotifyMessage() {
  static const UINT message = RegisterWindowMessageW(kInstallNotifyMessageName);
  return message;
}

WaitDialog::~WaitDialog() { Destroy(); }

bool WaitDialog::Show(HWND owner, const std::string& text, bool cancellable, bool showProgress) {
  Destroy();
  owner_ = owner;
  text_ = text;
  cancellable_ = cancellable;
  showProgress_ = showProgress;
  percent_ = 0;  // a new bar starts there
  // Zero marks that the bar has not taken a position yet, so the first SetProgress is never held
  // back.
  progressAt_ = 0;
  cancelled_ = false;
  cancelMessage_ = cancellable ? WaitCancelMessage() : 0;
  disabledOwner_ = false;
  // Only an owner that was enabled is disabled, and only that one is re-enabled by Destroy.
  if (owner_ && IsWindowEnabled(owner_)) {
    EnableWindow(owner_, FALSE);
    disabledOwner_ = true;
  }
  // DialogProc sets dialog_ in WM_INITDIALOG, before CreateDialogParamW returns, so OnInitDialog
  // can already use it.
  dialog_ = CreateDialogParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_WAIT), owner_, &WaitDialog::DialogProc,
                               reinterpret_cast<LPARAM>(this));
  if (!dialog_) {
    Destroy();
    return false;
  }
  ShowWindow(dialog_, SW_SHOW);
  UpdateWindow(dialog_);
  return true;
}

void WaitDialog::SetText(const std::string& text) {
  text_ = text;
  if (!dialog_) return;
  RECT r = kTextRect;
  // Only the text line is invalidated; UpdateWindow paints it now rather than at the next pass of
  // the message loop.
  InvalidateRect(dialog_, &r, TRUE);
  UpdateWindow(dialog_);
}

void WaitDialog::SetProgress(int percent) {
  // Example with kProgressMs 100: 5 at tick 1000 is taken as the first, 6 at 1050 is dropped, 7 at
  // 1120 is taken, and 100 at 1130 is taken because the full bar always passes.
  if (!dialog_ || percent == percent_) return;
  const ULONGLONG now = GetTickCount64();
  if (percent < 100 && progressAt_ != 0 && now - progressAt_ < kProgressMs) return;
  percent_ = percent;
  progressAt_ = now;
  SendDlgItemMessageW(dialog_, IDC_WAIT_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

void WaitDialog::Destroy() {
  // The owner first, so that it is the window activated when the box goes.
  if (disabledOwner_ && owner_) EnableWindow(owner_, TRUE);
  disabledOwner_ = false;
  band_.reset();
  if (dialog_) {
    HWND dialog = dialog_;
    // dialog_ is cleared before DestroyWindow, so DialogProc's check keeps the messages of the
    // dying window away from Handle.
    dialog_ = nullptr;
    DestroyWindow(dialog);
  }
}

INT_PTR CALLBACK WaitDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WaitDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<WaitDialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->dialog_ = hwnd;
  } else {
    self = reinterpret_cast<WaitDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  // Messages before WM_INITDIALOG find no pointer, and after Destroy dialog_ no longer matches;
  // both get the default dialog handling.
  if (!self || self->dialog_ != hwnd) return FALSE;
  return self->Handle(message, wParam, lParam);
}

INT_PTR WaitDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return FALSE;  // focus set by OnInitDialog
    case WM_ERASEBKGND:
      return TRUE;  // painted whole in WM_PAINT
    case WM_PAINT:
      OnPaint();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) OnCancel();
      return TRUE;
    case WM_CLOSE:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

void WaitDialog::OnInitDialog() {
  // The client area in pixels, whatever the dialog font makes of the template.
  const int clientHeight = kBarRect.bottom + 12 + (cancellable_ ? kButtonHeight + 10 : 0);
  RECT frame = {0, 0, kClientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
  RECT around = {};
  // Centred on the owner's window rectangle, or on the desktop when there is no owner.
  GetWindowRect(owner_ ? owner_ : GetDesktopWindow(), &around);
  const int w = Width(frame), h = Height(frame);
  SetWindowPos(dialog_, nullptr, around.left + (Width(around) - w) / 2, around.top + (Height(around) - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);

  HWND progress = GetDlgItem(dialog_, IDC_WAIT_PROGRESS);
  MoveTo(progress, kBarRect);
  SendMessageW(progress, PBM_SETRANGE32, 0, 100);
  if (showProgress_) {
    ShowWindow(progress, SW_SHOW);
  } else {
    ShowWindow(progress, SW_HIDE);
    // The band takes the hidden bar's place and is owned by band_, which Destroy resets.
    band_ = std::make_unique<WaitBandWindow>();
    band_->Create(dialog_, kBarRect);
  }
  HWND cancel = GetDlgItem(dialog_, IDCANCEL);
  // Centred 12 pixels under the bar: x 123 to 203, y 76 to 102.
  MoveTo(cancel, RECT{(kClientWidth - kButtonWidth) / 2, kBarRect.bottom + 12, (kClientWidth + kButtonWidth) / 2,
                      kBarRect.bottom + 12 + kButtonHeight});
  ShowWindow(cancel, cancellable_ ? SW_SHOW : SW_HIDE);
  if (cancellable_) SetFocus(cancel);
}

void WaitDialog::OnPaint() {
  PaintScope paint(dialog_);
  HDC dc = paint.Dc();
  const RECT client = ClientRect(dialog_);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  Selected font(dc, reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
  RECT r = kTextRect;
  const std::wstring text = Wide(text_);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void WaitDialog::OnCancel() {
  // A box without the button ignores both WM_CLOSE and IDCANCEL, so only Destroy removes it.
  if (!cancellable_) return;
  cancelled_ = true;
  // The owner decides; the box stays until the owner destroys it.
  if (cancelMessage_ && owner_) PostMessageW(owner_, cancelMessage_, 0, 0);
}

}  // namespace ui
