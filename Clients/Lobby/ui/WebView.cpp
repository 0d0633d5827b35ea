/*
 * Shows a web page inside the lobby through the WebBrowser control embedded in place. When the
 * HTML engine cannot be created or the browser fails, it shows a painted panel instead: the page's
 * title, its address as a link, and a button that opens the address in the default browser.
 * WebView holds the control through ole_ and browser_, and a BrowserSite answers the control's
 * container calls. CreateBrowser sets these up step by step, and DestroyBrowser takes them down in
 * reverse, clearing each pointer so it can run again. Once a view has fallen back to the panel it
 * stays there. ShowWebDialog wraps a full-size view in a self-deleting popup that can close itself
 * after some seconds.
 */
#include "WebView.h"

#include <exdisp.h>
#include <ole2.h>
#include <oleidl.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>

#include "FrameRules.h"
#include "Guards.h"
#include "Shell.h"
#include "Text.h"

namespace ui {

namespace {

// The WebBrowser control and the HTML document engine it renders with.
const CLSID kWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Child id of the panel's button, matched in WM_COMMAND.
constexpr int kOpenButtonId = 100;

// A BSTR made with oleaut32.dll, which is loaded here on first use: only a working browser
// needs one, and the library costs start-up time when imported.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) {
    // value_ stays null when the library or SysAllocString is missing or the allocation fails;
    // callers check Get().
    if (const Api& api = TheApi(); api.alloc) value_ = api.alloc(text.c_str());
  }
  ~Bstr() {
    // A non-null value_ means alloc was found, and alloc is kept only together with free.
    if (value_) TheApi().free(value_);
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return value_; }

 private:
  struct Api {
    BSTR(WINAPI* alloc)(const OLECHAR*) = nullptr;
    void(WINAPI* free)(BSTR) = nullptr;
  };
  static const Api& TheApi() {
    // Looked up once, on first use; a function-local static is initialised only once even with
    // concurrent callers.
    static const Api api = [] {
      Api a;
      if (HMODULE oleaut = LoadLibraryW(L"oleaut32.dll")) {  // kept for the process's life
        a.alloc = reinterpret_cast<decltype(a.alloc)>(reinterpret_cast<void*>(GetProcAddress(oleaut, "SysAllocString")));
        a.free = reinterpret_cast<decltype(a.free)>(reinterpret_cast<void*>(GetProcAddress(oleaut, "SysFreeString")));
        // Both or neither: an allocation that could not be freed is never made.
        if (!a.free) a.alloc = nullptr;
      }
      return a;
    }();
    return api;
  }
  BSTR value_ = nullptr;
};
constexpr char kOpenInBrowser[] = "在浏览器中打开";

}  // namespace

// The container side of the embedding: the client site, the in-place site and the
// in-place frame, in one reference-counted object. It lives while the browser holds it;
// the view detaches itself before it goes, after which the site answers without a window.
class BrowserSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit BrowserSite(WebView* view) : view_(view) {}
  void Detach() { view_ = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // One object answers for three interfaces: each IID gets the base pointer whose interface
    // contains it. IOleWindow goes through the in-place site and IOleInPlaceUIWindow through the
    // frame.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // Every interface handed out carries its own reference.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    // The destructor is private, so only the last Release ends the object; the count starts at 1
    // for the reference the view keeps in site_.
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (of both the site and the frame)
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = view_ ? view_->Hwnd() : nullptr;
    // Without a view, or before its window exists, the control gets E_FAIL rather than a null
    // window with success.
    return *out ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return view_ ? S_OK : S_FALSE; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame out-parameter carries its own reference for the control to release; a null
    // document means there is no separate document window.
    AddRef();
    *document = nullptr;
    // Position and clip are both the view's whole client area, the same rectangle WM_SIZE later
    // passes to SetObjectRects.
    const RECT client = view_ ? ClientRect(view_->Hwnd()) : RECT{};
    *position = client;
    *clip = client;
    info->fMDIApp = FALSE;
    // The top-level window that contains the view; no accelerator table is offered.
    info->hwndFrame = view_ ? GetAncestor(view_->Hwnd(), GA_ROOT) : nullptr;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return OLE_E_INVALIDRECT; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE: the frame translates no keys for the control.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  ~BrowserSite() = default;
  WebView* view_;
  std::atomic<ULONG> references_{1};
};

WebView::WebView() = default;

// The control is taken down while its host window still exists; WM_DESTROY's later call finds
// nothing left.
WebView::~WebView() {
  DestroyBrowser();
  if (Hwnd()) DestroyWindow(Hwnd());
}

bool WebView::HtmlEngineAvailable() {
  // Tried once per process; the answer, success or failure, is kept for every later view.
  static const bool available = [] {
    IUnknown* document = nullptr;
    const HRESULT hr = CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&document));
    if (SUCCEEDED(hr) && document) {
      document->Release();
      return true;
    }
    return false;
  }();
  return available;
}

bool WebView::Create(HWND parent, int id, const std::string& title, bool compact) {
  title_ = title;
  compact_ = compact;
  CreateArgs args;
  args.className = kWebViewClass;
  args.title = title;
  args.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  args.parent = parent;
  args.id = id;
  if (!CreateFrom(args)) return false;
  // Success means only that the window exists: a view without a browser still returns true and
  // shows the panel.
  if (!HtmlEngineAvailable() || !CreateBrowser()) UseFallbackPanel();
  return true;
}

bool WebView::CreateBrowser() {
  // An object returned with a failing HRESULT, or a success with no object, counts as failure.
  if (FAILED(CoCreateInstance(kWebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&ole_))) ||
      !ole_) {
    ole_ = nullptr;
    return false;
  }
  site_ = new BrowserSite(this);
  RECT client = ClientRect(Hwnd());
  bool ok = SUCCEEDED(ole_->SetClientSite(site_));
  if (ok) {
    // Each step builds on the one before: the client site, then marking the object as embedded,
    // then in-place activation into the view's client rectangle, and only then the IWebBrowser2
    // interface.
    OleSetContainedObject(ole_, TRUE);
    ok = SUCCEEDED(ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, Hwnd(), &client));
  }
  if (ok) ok = SUCCEEDED(ole_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_))) && browser_;
  if (!ok) {
    // Releases whatever the earlier steps acquired, so the caller falls back to the panel with
    // nothing left over.
    DestroyBrowser();
    return false;
  }
  // Script errors of advertising pages are not the user's business.
  browser_->put_Silent(VARIANT_TRUE);
  return true;
}

void WebView::DestroyBrowser() {
  if (browser_) {
    // Navigation is stopped first; then the in-place object is deactivated, the object is closed
    // without saving, and its site is removed and released, undoing CreateBrowser in reverse.
    browser_->Stop();
    browser_->Release();
    browser_ = nullptr;
  }
  if (ole_) {
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    ole_->Close(OLECLOSE_NOSAVE);
    ole_->SetClientSite(nullptr);
    ole_->Release();
    ole_ = nullptr;
  }
  if (site_) {
    site_->Detach();
    site_->Release();
    site_ = nullptr;
  }
}

void WebView::UseFallbackPanel() {
  // The browser goes first: the panel is painted only while browser_ is null.
  DestroyBrowser();
  // The button is made once; later calls only lay it out and repaint.
  if (!openButton_) {
    ControlArgs button;
    button.className = WC_BUTTONW;
    button.text = kOpenInBrowser;
    button.style = BS_PUSHBUTTON | WS_TABSTOP;
    button.id = kOpenButtonId;
    openButton_ = CreateControl(Hwnd(), button);
  }
  Layout();
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

void WebView::Navigate(const std::string& address) {
  // Kept in either mode: the panel shows it, and the button and link clicks open it.
  address_ = address;
  if (browser_) {
    const Bstr url(Wide(address));
    VARIANT empty = {};  // VT_EMPTY
    // A BSTR that could not be made counts as E_OUTOFMEMORY. Like a refused navigation, it
    // switches the view to the panel for good. The four optional arguments are passed empty.
    const HRESULT hr = url.Get() ? browser_->Navigate(url.Get(), &empty, &empty, &empty, &empty) : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) return;
    UseFallbackPanel();
  }
  // In panel mode a new address can change whether the button shows and how the link is drawn.
  Layout();
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

void WebView::SetTitle(const std::string& title) {
  title_ = title;
  Layout();
  if (Hwnd()) InvalidateRect(Hwnd(), nullptr, TRUE);
}

bool WebView::LinkActive() const { return IsWebAddress(address_); }

// The panel's places: the title, then the address, then the button; on one line when
// compact.
namespace {

struct PanelPlaces {
  RECT title, note, address, button;
  bool buttonFits = true;
};

PanelPlaces PlacePanel(const RECT& client, bool compact, HDC dc, const std::wstring& title) {
  PanelPlaces p = {};
  TEXTMETRICW metrics = {};
  {
    Selected font(dc, InterfaceFont());
    GetTextMetricsW(dc, &metrics);
  }
  // Every size follows the interface font's line height. Example: a line of 16 and a button text
  // 84 wide give a button 116 by 28.
  const int line = metrics.tmHeight;
  SIZE buttonText = {};
  {
    Selected font(dc, InterfaceFont());
    const std::wstring text = Wide(kOpenInBrowser);
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &buttonText);
  }
  const int buttonWidth = buttonText.cx + 2 * line;
  const int buttonHeight = line + 12;
  if (compact) {
    // Compact mode centres everything on the middle line: the title from the left at its bold
    // width, the button at the right, the address between them.
    const int middle = (client.top + client.bottom) / 2;
    SIZE titleSize = {};
    {
      Selected font(dc, InterfaceBoldFont());
      GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &titleSize);
    }
    p.title = {client.left + 12, middle - line / 2, client.left + 12 + titleSize.cx, middle - line / 2 + line};
    p.button = {client.right - 12 - buttonWidth, middle - buttonHeight / 2, client.right - 12,
                middle - buttonHeight / 2 + buttonHeight};
    p.address = {p.title.right + 16, p.title.top, p.button.left - 12, p.title.bottom};
    // Example: client 0..500 with a title 100 wide gives title 12..112 and, with the 116-wide
    // button, button 372..488. The address is then 128..360, only 232 wide, so the button is
    // dropped and the address reaches 488.
    if (Width(p.address) < 240) {
      // Too narrow for both: the address, a link itself, takes the button's place.
      p.buttonFits = false;
      p.address.right = client.right - 12;
    }
  } else {
    // Full mode stacks title, note, address and button down the left, 24 pixels in, with gaps of
    // 10, 12 and 20.
    const int left = client.left + 24;
    const int right = client.right - 24;
    p.title = {left, client.top + 24, right, client.top + 24 + line + 8};
    p.note = {left, p.title.bottom + 10, right, p.title.bottom + 10 + line};
    p.address = {left, p.note.bottom + 12, right, p.note.bottom + 12 + line};
    p.button = {left, p.address.bottom + 20, left + buttonWidth, p.address.bottom + 20 + buttonHeight};
  }
  return p;
}

}  // namespace

void WebView::Layout() {
  // Nothing to place while the browser is up: the button exists only in panel mode.
  if (!openButton_ || !Hwnd()) return;
  HDC dc = GetDC(Hwnd());
  const PanelPlaces p = PlacePanel(ClientRect(Hwnd()), compact_, dc, Wide(title_));
  ReleaseDC(Hwnd(), dc);
  MoveTo(openButton_, p.button);
  // Only an address the browser may open gets the button.
  ShowWindow(openButton_, LinkActive() && p.buttonFits ? SW_SHOW : SW_HIDE);
}

// The address place cut to the width its text takes, so the hand cursor and clicks work only over
// the text, not the empty rest of the line; a longer text keeps the full place.
RECT WebView::LinkRect() const {
  HDC dc = GetDC(Hwnd());
  const PanelPlaces p = PlacePanel(ClientRect(Hwnd()), compact_, dc, Wide(title_));
  RECT r = p.address;
  const std::wstring text = Wide(address_);
  {
    Selected font(dc, InterfaceFont());
    RECT measured = r;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    r.right = std::min(r.right, measured.right);
  }
  ReleaseDC(Hwnd(), dc);
  return r;
}

void WebView::OnPaint() {
  PaintScope paint(Hwnd());
  HDC dc = paint.Dc();
  const RECT client = ClientRect(Hwnd());
  if (browser_) {
    // The control covers the window; only a moment before it appears shows this.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    return;
  }
  // The panel: a light background, the title, the address.
  if (compact_) {
    const COLORREF top = RGB(0xFF, 0xFB, 0xEE), bottom = RGB(0xF6, 0xE9, 0xC8);
    // Example: 101 rows give h = 100, and row 50 gets t = 127, about halfway from the top colour
    // to the bottom one; the max with 1 keeps a one-row window from dividing by zero.
    const int h = std::max(1, Height(client) - 1);
    for (int y = client.top; y < client.bottom; ++y) {
      const int t = (y - client.top) * 255 / h;
      RECT line = {client.left, y, client.right, y + 1};
      SetBkColor(dc, RGB(GetRValue(top) + (GetRValue(bottom) - GetRValue(top)) * t / 255,
                         GetGValue(top) + (GetGValue(bottom) - GetGValue(top)) * t / 255,
                         GetBValue(top) + (GetBValue(bottom) - GetBValue(top)) * t / 255));
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
    }
  } else {
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  }
  const std::wstring title = Wide(title_);
  const PanelPlaces p = PlacePanel(client, compact_, dc, title);
  SetBkMode(dc, TRANSPARENT);
  {
    Selected font(dc, InterfaceBoldFont());
    SetTextColor(dc, RGB(0x1E, 0x3A, 0x5F));
    RECT r = p.title;
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if (!compact_) {
    // Why the page is not here.
    const std::wstring note = Wide("这台电脑不能在大厅里显示网页,请在浏览器中查看:");
    Selected font(dc, InterfaceFont());
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT r = p.note;
    DrawTextW(dc, note.c_str(), static_cast<int>(note.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // The address: a link when the browser may open it, plain grey text otherwise.
  const bool link = LinkActive();
  // An empty address shows a placeholder rather than a blank.
  const std::wstring address = address_.empty() ? Wide("(没有网页地址)") : Wide(address_);
  LOGFONTW description = {};
  GetObjectW(InterfaceFont(), sizeof description, &description);
  // The interface font's description copied and underlined only for a link, so link and plain text
  // share its size.
  description.lfUnderline = link ? TRUE : FALSE;
  Font addressFont(CreateFontIndirectW(&description));
  Selected font(dc, addressFont.Get());
  SetTextColor(dc, link ? RGB(0x00, 0x66, 0xCC) : GetSysColor(COLOR_GRAYTEXT));
  RECT r = p.address;
  DrawTextW(dc, address.c_str(), static_cast<int>(address.size()), &r,
            DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
}

LRESULT WebView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The control is kept filling the client on every resize, and the panel is laid out again as
      // well.
      if (ole_) {
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) && inPlace) {
          const RECT client = ClientRect(Hwnd());
          inPlace->SetObjectRects(&client, &client);
          inPlace->Release();
        }
      }
      Layout();
      InvalidateRect(Hwnd(), nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SETCURSOR:
      // Only in panel mode, since the control sets its own cursor; the position is read here
      // because WM_SETCURSOR carries no coordinates.
      if (!browser_ && LOWORD(lParam) == HTCLIENT && LinkActive()) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(Hwnd(), &at);
        const RECT link = LinkRect();
        if (PtInRect(&link, at)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONUP:
      if (!browser_ && LinkActive()) {
        // Cast through short so that points left of or above the client stay negative.
        const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const RECT link = LinkRect();
        if (PtInRect(&link, at)) OpenInBrowser(Hwnd(), address_);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kOpenButtonId && HIWORD(wParam) == BN_CLICKED) {
        OpenInBrowser(Hwnd(), address_);
        return 0;
      }
      break;
    case WM_DESTROY:
      // Taken down while the window still exists; the destructor's later call finds nothing left.
      DestroyBrowser();
      return 0;
    default:
      break;
  }
  return Window::Handle(message, wParam, lParam);
}

// ---------------------------------------------------------------- the web dialog

namespace {

constexpr UINT_PTR kCloseTimer = 1;

class WebDialog final : public Window {
 public:
  bool Create(HWND owner, const std::string& caption, const std::string& address, int width, int height,
              int seconds) {
    // width and height are the client size; the frame is grown by the caption and borders, then
    // centred on the owner or the desktop.
    RECT frame = {0, 0, width, height};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    RECT around = {};
    GetWindowRect(owner ? owner : GetDesktopWindow(), &around);
    CreateArgs args;
    args.className = kWebDialogClass;
    args.title = caption;
    args.style = style;
    args.width = Width(frame);
    args.height = Height(frame);
    args.x = around.left + (Width(around) - args.width) / 2;
    args.y = around.top + (Height(around) - args.height) / 2;
    args.parent = owner;
    if (!CreateFrom(args)) return false;
    // The view, id 1 in full mode, covers the client and follows every WM_SIZE.
    if (!view_.Create(Hwnd(), 1, caption, false)) return false;
    MoveTo(view_.Hwnd(), ClientRect(Hwnd()));
    view_.Navigate(address);
    // Example: seconds 30 sets 30000 ms; zero or less keeps the dialog until the user closes it.
    if (seconds > 0) SetTimer(Hwnd(), kCloseTimer, static_cast<UINT>(seconds) * 1000u, nullptr);
    ShowWindow(Hwnd(), SW_SHOWNORMAL);
    return true;
  }

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_SIZE:
        if (view_.Hwnd()) MoveTo(view_.Hwnd(), ClientRect(Hwnd()));
        return 0;
      case WM_TIMER:
        if (wParam == kCloseTimer) DestroyWindow(Hwnd());
        return 0;
      case WM_DESTROY:
        KillTimer(Hwnd(), kCloseTimer);
        return 0;
      default:
        return Window::Handle(message, wParam, lParam);
    }
  }
  // Deletes the dialog and its view after the window has gone; no caller keeps a pointer to it.
  void OnFinalMessage() override { delete this; }

  WebView view_;
};

}  // namespace

void ShowWebDialog(HWND owner, const std::string& caption, const std::string& address, int width, int height,
                   int seconds) {
  auto* dialog = new WebDialog;
  // Deleted here only when Create failed before any window was made.
  if (!dialog->Create(owner, caption, address, width, height, seconds) && !dialog->Hwnd()) delete dialog;
  // Once its window exists, the dialog deletes itself when the window goes.
}

}  // namespace ui
