/*
 * Routes every message of the lobby's own window classes to a Window object. CreateFrom passes
 * `this` as the create parameter, WindowProc stores it in the window's user data at WM_NCCREATE,
 * and each later message goes to the object's Handle. At WM_NCDESTROY the link is cut and
 * OnFinalMessage runs, so the object must live until then or until its destructor. The rest are
 * helpers that share one font: class registration, control creation, the lazily made fonts, and
 * rectangle arithmetic.
 */
#include "Window.h"

#include <commctrl.h>

#include "Guards.h"
#include "Text.h"

namespace ui {

// Messages that arrive before WM_NCCREATE find no user data yet and go straight to DefWindowProcW.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self) self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  const LRESULT result = self->Handle(message, wParam, lParam);
  // Handle still sees WM_NCDESTROY with the link intact. Clearing the link and hwnd_ before
  // OnFinalMessage lets that hook delete the object: no later message reaches it, and the
  // destructor does not destroy the window a second time.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnFinalMessage();
  }
  return result;
}

bool RegisterWindowClasses(HINSTANCE instance) {
  struct WindowClass {
    const wchar_t* name;
    UINT style;
    int background;  // system colour + 1, or 0 for none
  };
  const WindowClass classes[] = {
      {kFrameClass, 0, 0},
      {kPaneClass, CS_HREDRAW | CS_VREDRAW, 0},
      {kWebViewClass, CS_HREDRAW | CS_VREDRAW, 0},
      {kUserCardClass, CS_HREDRAW | CS_VREDRAW, 0},
      {kPictureClass, CS_HREDRAW | CS_VREDRAW, 0},
      {kWaitBandClass, CS_HREDRAW | CS_VREDRAW, 0},
      {kWebDialogClass, 0, COLOR_BTNFACE + 1},
      {kRoomViewClass, CS_HREDRAW | CS_VREDRAW, COLOR_BTNFACE + 1},
      {kTableViewClass, 0, 0},  // paints every pixel itself
      {kEmoticonPickerClass, CS_DROPSHADOW, COLOR_WINDOW + 1},
  };
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(128));
  for (const WindowClass& cls : classes) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = cls.style;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour plus one is how a class takes a system brush. A null brush leaves erasing to
    // the window's own painting.
    wc.hbrBackground = cls.background ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(cls.background)) : nullptr;
    wc.lpszClassName = cls.name;
    // This compares pointers, which works because the table's entries point to the same name
    // arrays.
    if (cls.name == kFrameClass || cls.name == kWebDialogClass) wc.hIcon = icon;
    // Registration stops at the first failure; the classes registered before it stay registered.
    if (!RegisterClassExW(&wc)) return false;
  }
  return true;
}

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

Window::~Window() {
  if (hwnd_) {
    // The window outlives its object only by mistake; take it down without us.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool Window::CreateFrom(const CreateArgs& args) {
  // The result is read from hwnd_, which WindowProc sets at WM_NCCREATE and clears at
  // WM_NCDESTROY, so a creation that fails after WM_NCCREATE still reports false. The id goes in
  // the menu parameter only for child windows, where that parameter is the control id.
  CreateWindowExW(args.exStyle, args.className, Wide(args.title).c_str(), args.style, args.x, args.y, args.width,
                  args.height, args.parent,
                  (args.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)) : nullptr,
                  ProgramInstance(), this);
  return hwnd_ != nullptr;
}

LRESULT Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

HWND CreateControl(HWND parent, const ControlArgs& args) {
  HWND control = CreateWindowExW(args.exStyle, args.className, Wide(args.text).c_str(),
                                 WS_CHILD | WS_VISIBLE | args.style, args.bounds.left, args.bounds.top,
                                 Width(args.bounds), Height(args.bounds), parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)), ProgramInstance(), nullptr);
  // FALSE means no redraw is requested, because the control has only just been made.
  if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);
  return control;
}

namespace {

LOGFONTW MessageFontDescription() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  // If the system metrics cannot be read, the stock GUI font's description is used instead.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof metrics.lfMessageFont, &metrics.lfMessageFont);
  }
  return metrics.lfMessageFont;
}

}  // namespace

HFONT InterfaceFont() {
  // Made on first use, freed when the program ends.
  static Font font([] {
    LOGFONTW description = MessageFontDescription();
    return CreateFontIndirectW(&description);
  }());
  return font.Get();
}

HFONT InterfaceBoldFont() {
  static Font font([] {
    LOGFONTW description = MessageFontDescription();
    description.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&description);
  }());
  return font.Get();
}

void InsertListColumn(HWND list, int index, const std::string& title, int width) {
  std::wstring text = Wide(title);
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = text.data();
  column.cx = width;
  column.iSubItem = index;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void MoveTo(HWND window, const RECT& bounds, bool repaint) {
  if (window) MoveWindow(window, bounds.left, bounds.top, Width(bounds), Height(bounds), repaint);
}

RECT ClientRect(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  return r;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace ui
