/*
 * Runs the login dialog as a modal Win32 dialog bound to a private LoginDialog object.
 * ShowLoginDialog builds that object on the stack, DialogBoxParamW passes its pointer in
 * WM_INITDIALOG, and DialogProc stores the pointer in DWLP_USER so later messages reach Handle.
 * OnInitDialog fills the controls from the inputs of LoginDialogData, and the command handlers
 * keep two pieces of state in step: whether the password box shows the remembered-password
 * placeholder (useRemembered_) and which server row is chosen (selectedServer_). OnOk checks the
 * fields and writes the outputs back into the same struct before ending with IDOK.
 */
#include "LoginDialog.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "FrameRules.h"
#include "Guards.h"
#include "ServiceFlow.h"
#include "Shell.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

// Caption of every prompt and error box the dialog shows.
constexpr char kPrompt[] = "提示";

class LoginDialog {
 public:
  // Holds a reference only: data must outlive Run, and the outputs are written into it.
  explicit LoginDialog(LoginDialogData& data) : data_(data) {}

  // True only when the dialog ends with IDOK; cancelling, or a failure of DialogBoxParamW itself,
  // gives false.
  bool Run(HWND owner) {
    return DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_LOGIN), owner, &LoginDialog::DialogProc,
                           reinterpret_cast<LPARAM>(this)) == IDOK;
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no pointer in DWLP_USER, so self stays null
    // and they get FALSE.
    LoginDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
      self = reinterpret_cast<LoginDialog*>(lParam);
      // Stored before Handle runs, so messages sent while OnInitDialog fills the controls already
      // reach this object.
      SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
      self->hwnd_ = hwnd;
    } else {
      self = reinterpret_cast<LoginDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    return self ? self->Handle(message, wParam, lParam) : FALSE;
  }

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG:
        OnInitDialog();
        return TRUE;
      case WM_PAINT:
        // The default painting goes on; this only tells the owner once.
        if (!paintedTold_ && data_.painted) {
          // The flag is set before the callback, so a repaint caused inside the callback cannot
          // call it a second time.
          paintedTold_ = true;
          data_.painted();
        }
        return FALSE;
      case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
      case WM_DRAWITEM:
        // The picture control is owner-drawn; drawing items of other controls go to the default
        // handling.
        if (wParam == IDC_LOGIN_PICTURE) {
          DrawPicture(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
          return TRUE;
        }
        return FALSE;
      case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == Item(IDC_LOGIN_PICTURE) && IsWebAddress(link_)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          // For WM_SETCURSOR a dialog procedure returns its result through DWLP_MSGRESULT; TRUE
          // keeps the default handler from setting the arrow back.
          SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
        return FALSE;
      case WM_DESTROY:
        // Frees the bitmap while the window goes away, before Run returns and the object ends.
        picture_.Reset();
        return FALSE;
      default:
        return FALSE;
    }
  }

  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

  void OnInitDialog() {
    // 1. Icon and advertisement.
    if (data_.smallIcon) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(data_.smallIcon));
    if (!data_.ads.empty()) {
      // The advertisement is picked by index modulo the count; with 3 ads and rand() giving 7, ad
      // 1 is shown.
      const AdPicture& ad = data_.ads[static_cast<size_t>(std::rand()) % data_.ads.size()];
      picture_.Reset(static_cast<HBITMAP>(
          LoadImageW(nullptr, WidePath(ad.picturePath).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
      // The link is kept only when the bitmap loaded, so a missing picture never makes the control
      // clickable.
      if (picture_) link_ = ad.link;
    }

    // 2. Server box.
    HWND servers = Item(IDC_LOGIN_SERVER);
    for (const LoginServerItem& server : data_.servers) {
      const LRESULT index = SendMessageW(servers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(server.name).c_str()));
      // Each row's item data holds its server id.
      SendMessageW(servers, CB_SETITEMDATA, static_cast<WPARAM>(index), server.id);
    }
    // The result indexes data_.servers. The box rows share that index because they were added in
    // list order.
    selectedServer_ = PreselectServer(data_.servers, data_.lastLobbyServer);
    if (selectedServer_ >= 0) {
      SendMessageW(servers, CB_SETCURSEL, static_cast<WPARAM>(selectedServer_), 0);
    } else {
      // With no server preselected, the edit part shows defaultHost, and Target then treats that
      // text as a typed host.
      SetText(servers, data_.defaultHost);
    }

    // 3. Accounts.
    HWND accounts = Item(IDC_LOGIN_ACCOUNT);
    // The limits block typing past the maximum lengths; CheckLoginInput in OnOk still tests the
    // lengths.
    SendMessageW(accounts, CB_LIMITTEXT, kMaxAccountLength, 0);
    SendMessageW(Item(IDC_LOGIN_PASSWORD), EM_LIMITTEXT, kMaxPasswordLength, 0);
    for (const SavedAccountItem& account : data_.accounts) {
      SendMessageW(accounts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(account.account).c_str()));
    }
    if (data_.currentAccount.empty()) {
      const int preselected = PreselectAccount(data_.accounts);
      if (preselected >= 0) {
        SendMessageW(accounts, CB_SETCURSEL, static_cast<WPARAM>(preselected), 0);
        // Sets the password box and "remember" check to match the preselected account.
        ApplyAccount(preselected);
      }
    } else {
      SetText(accounts, data_.currentAccount);
      SetText(Item(IDC_LOGIN_PASSWORD), data_.currentPassword);
      // A reopened attempt always shows the typed password, never the placeholder.
      useRemembered_ = false;
      Button_SetCheck(Item(IDC_LOGIN_REMEMBER), data_.currentRemember ? BST_CHECKED : BST_UNCHECKED);
    }

    // OnCommand also tests the callback, so a hidden button can never fire an empty function.
    if (!data_.connectionSettings) ShowWindow(Item(IDC_LOGIN_CONNECTION), SW_HIDE);

    // 4.
    if (data_.autoSubmit) PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }

  // 5. The account at `index` of the list is selected.
  void ApplyAccount(int index) {
    // CB_GETCURSEL gives CB_ERR (-1) when no row is selected, and that returns here with the
    // fields unchanged.
    if (index < 0 || static_cast<size_t>(index) >= data_.accounts.size()) return;
    const SavedAccountItem& account = data_.accounts[static_cast<size_t>(index)];
    if (account.hasRememberedPassword) {
      // The placeholder is only shown: OnOk never reads the password box while useRemembered_ is
      // set.
      SetText(Item(IDC_LOGIN_PASSWORD), data_.passwordPlaceholder);
      Button_SetCheck(Item(IDC_LOGIN_REMEMBER), BST_CHECKED);
      useRemembered_ = true;
      // Remembered so that typing a different account name drops the placeholder.
      rememberedAccount_ = account.account;
    } else {
      SetText(Item(IDC_LOGIN_PASSWORD), "");
      Button_SetCheck(Item(IDC_LOGIN_REMEMBER), BST_UNCHECKED);
      useRemembered_ = false;
    }
  }

  // The password field stops showing the placeholder: the typed password is used.
  void ForgetPlaceholder() {
    // Runs only while the placeholder is showing; otherwise focusing the box would erase a
    // password the user typed.
    if (!useRemembered_) return;
    useRemembered_ = false;
    SetText(Item(IDC_LOGIN_PASSWORD), "");
  }

  void OnCommand(int id, int code) {
    switch (id) {
      case IDC_LOGIN_ACCOUNT:
        if (code == CBN_SELCHANGE) {
          // The selected row matches the same index in data_.accounts, because rows were added in
          // order and OnDelete removes both at once.
          ApplyAccount(static_cast<int>(SendMessageW(Item(IDC_LOGIN_ACCOUNT), CB_GETCURSEL, 0, 0)));
        } else if (code == CBN_EDITCHANGE && useRemembered_ && GetText(Item(IDC_LOGIN_ACCOUNT)) != rememberedAccount_) {
          // A remembered password belongs to its account only.
          ForgetPlaceholder();
        }
        break;
      case IDC_LOGIN_PASSWORD:
        // Entering the password box clears the placeholder, so the remembered password is given up
        // once the user starts to type one.
        if (code == EN_SETFOCUS) ForgetPlaceholder();
        break;
      case IDC_LOGIN_SERVER:
        if (code == CBN_SELCHANGE) {
          // Only list picks are tracked; Target reads the box's typed text when it is needed.
          selectedServer_ = static_cast<int>(SendMessageW(Item(IDC_LOGIN_SERVER), CB_GETCURSEL, 0, 0));
        }
        break;
      case IDC_LOGIN_DELETE:
        if (code == BN_CLICKED) OnDelete();
        break;
      case IDC_LOGIN_REGISTER:
        if (code == BN_CLICKED) OnRegister();
        break;
      case IDC_LOGIN_CONNECTION:
        // The settings test the host the login would use at this moment, with the server box as it
        // stands.
        if (code == BN_CLICKED && data_.connectionSettings) data_.connectionSettings(hwnd_, Target().host);
        break;
      case IDC_LOGIN_PICTURE:
        if (code == STN_CLICKED && IsWebAddress(link_)) OpenInBrowser(hwnd_, link_);
        break;
      case IDOK:
        OnOk();
        break;
      case IDCANCEL:
        // Cancelling leaves every output of the struct untouched.
        EndDialog(hwnd_, IDCANCEL);
        break;
      default:
        break;
    }
  }

  // 6.
  void OnDelete() {
    HWND accounts = Item(IDC_LOGIN_ACCOUNT);
    int index = static_cast<int>(SendMessageW(accounts, CB_GETCURSEL, 0, 0));
    const std::string text = GetText(accounts);
    // When typing has lost the selection, the typed name is looked up in the whole list (start
    // -1). CB_FINDSTRINGEXACT ignores case, so typing "bob" finds a row "Bob".
    if (index < 0 && !text.empty()) {
      index = static_cast<int>(SendMessageW(accounts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(Wide(text).c_str())));
    }
    if (index < 0 || static_cast<size_t>(index) >= data_.accounts.size()) return;
    // Copied, because the erase below destroys the element.
    const std::string account = data_.accounts[static_cast<size_t>(index)].account;
    if (ShowMessage(hwnd_, Format("确定要把帐号 %s 从列表里删除吗?", account.c_str()), kPrompt,
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return;
    }
    // The owner removes the account from storage first. The vector and the box then lose the same
    // index, so they stay aligned.
    if (data_.deleteAccount) data_.deleteAccount(account);
    data_.accounts.erase(data_.accounts.begin() + index);
    SendMessageW(accounts, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // A negative result means no row is left to select, and the fields are cleared instead.
    const int next = SelectionAfterDelete(index, static_cast<int>(data_.accounts.size()));
    if (next >= 0) {
      SendMessageW(accounts, CB_SETCURSEL, static_cast<WPARAM>(next), 0);
      ApplyAccount(next);
    } else {
      SendMessageW(accounts, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetText(accounts, "");
      SetText(Item(IDC_LOGIN_PASSWORD), "");
      Button_SetCheck(Item(IDC_LOGIN_REMEMBER), BST_UNCHECKED);
      useRemembered_ = false;
    }
  }

  // 7.
  void OnRegister() {
    // Without a registration callback, only an information box is shown.
    if (!data_.registerAccount) {
      ShowMessage(hwnd_, "本版本的大厅还不能注册新帐号,注册功能将在以后的版本中提供。", kPrompt,
                  MB_OK | MB_ICONINFORMATION);
      return;
    }
    std::string account, password;
    // A false return leaves the account and password fields as they were.
    if (!data_.registerAccount(account, password)) return;
    ShowMessage(hwnd_, "注册成功!", "结果", MB_OK | MB_ICONINFORMATION);
    SetText(Item(IDC_LOGIN_ACCOUNT), account);
    SetText(Item(IDC_LOGIN_PASSWORD), password);
    // The new password now lives in the edit only.
    flow::WipeText(password);
    // The registered password is now typed text in the edit, so the remembered one is not used.
    useRemembered_ = false;
  }

  // 8.
  void OnOk() {
    const std::string account = GetText(Item(IDC_LOGIN_ACCOUNT));
    // With the placeholder showing, the box text is ignored and an empty password is returned. The
    // third argument tells CheckLoginInput whether a password is required.
    const std::string password = useRemembered_ ? std::string() : GetText(Item(IDC_LOGIN_PASSWORD));
    const LoginInputProblem problem = CheckLoginInput(account, password, !useRemembered_);
    if (problem != LoginInputProblem::kNone) {
      ShowMessage(hwnd_, LoginInputMessage(problem), kPrompt, MB_OK | MB_ICONINFORMATION);
      const bool accountProblem =
          problem == LoginInputProblem::kAccountEmpty || problem == LoginInputProblem::kAccountTooLong;
      // Focus goes to the field that failed: account problems to the account box, everything else
      // to the password box.
      SetFocus(Item(accountProblem ? IDC_LOGIN_ACCOUNT : IDC_LOGIN_PASSWORD));
      return;
    }
    data_.account = account;
    data_.password = password;
    data_.useRememberedPassword = useRemembered_;
    data_.remember = Button_GetCheck(Item(IDC_LOGIN_REMEMBER)) == BST_CHECKED;
    // The host and server id are worked out at OK time from the server box as it now stands.
    const LoginTarget target = Target();
    data_.host = target.host;
    data_.serverId = target.serverId;
    EndDialog(hwnd_, IDOK);
  }

  // Where the login would go with the server box as it stands.
  LoginTarget Target() const {
    // A stale or negative index gives null, so ChooseLoginTarget has only the box text to go on.
    const LoginServerItem* selected =
        selectedServer_ >= 0 && static_cast<size_t>(selectedServer_) < data_.servers.size()
            ? &data_.servers[static_cast<size_t>(selectedServer_)]
            : nullptr;
    return ChooseLoginTarget(GetText(Item(IDC_LOGIN_SERVER)), selected);
  }

  // The advertisement, scaled down to fit when it is larger than its place; without
  // one, the service's name on a green band.
  void DrawPicture(const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    const RECT r = item->rcItem;
    if (picture_) {
      BITMAP info = {};
      GetObjectW(picture_.Get(), sizeof info, &info);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      int w = info.bmWidth, h = info.bmHeight;
      // The picture is only ever shrunk. For example, 600x200 in a 300x150 place gives scale
      // min(0.5, 0.75) = 0.5, so it is drawn at 300x100 with a top offset of (150-100)/2 = 25.
      // Smaller pictures keep their size and are centred.
      if (w > Width(r) || h > Height(r)) {
        const double scale = std::min(static_cast<double>(Width(r)) / w, static_cast<double>(Height(r)) / h);
        w = static_cast<int>(w * scale);
        h = static_cast<int>(h * scale);
      }
      // The bitmap is selected into a memory DC to serve as StretchBlt's source.
      MemoryDc memory(dc);
      Selected selected(memory.Dc(), picture_.Get());
      // HALFTONE gives a smoother result when the picture is shrunk than the default mode.
      SetStretchBltMode(dc, HALFTONE);
      StretchBlt(dc, r.left + (Width(r) - w) / 2, r.top + (Height(r) - h) / 2, w, h, memory.Dc(), 0, 0, info.bmWidth,
                 info.bmHeight, SRCCOPY);
      return;
    }
    // Each column blends from the left colour to the right one. With a width of 256, column 128
    // gives t = 128, and red = 0x2E + (-19*128)/255 = 46 - 9 = 37, with integer division cutting
    // toward zero.
    const COLORREF left = RGB(0x2E, 0x8B, 0x57), right = RGB(0x1B, 0x5E, 0x3A);
    for (int x = r.left; x < r.right; ++x) {
      // The Width > 1 test keeps a one-pixel-wide control from dividing by zero.
      const int t = Width(r) > 1 ? (x - r.left) * 255 / (Width(r) - 1) : 0;
      RECT column = {x, r.top, x + 1, r.bottom};
      SetBkColor(dc, RGB(GetRValue(left) + (GetRValue(right) - GetRValue(left)) * t / 255,
                         GetGValue(left) + (GetGValue(right) - GetGValue(left)) * t / 255,
                         GetBValue(left) + (GetBValue(right) - GetBValue(left)) * t / 255));
      // ExtTextOutW with ETO_OPAQUE and no text just fills the column with the background colour.
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &column, nullptr, 0, nullptr);
    }
    // The icon is loaded and destroyed on each paint, so nothing needs freeing later.
    HICON icon = static_cast<HICON>(LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 48, 48, 0));
    const int iconTop = r.top + (Height(r) - 48) / 2;
    if (icon) {
      DrawIconEx(dc, r.left + 20, iconTop, icon, 48, 48, 0, nullptr, DI_NORMAL);
      DestroyIcon(icon);
    }
    LOGFONTW description = {};
    GetObjectW(InterfaceBoldFont(), sizeof description, &description);
    // A negative height asks for a character height of 26 pixels, not a cell height.
    description.lfHeight = -26;
    Font big(CreateFontIndirectW(&description));
    Selected font(dc, big.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    RECT text = r;
    // The text starts past the icon, which is 20 pixels in and 48 wide, leaving a 16-pixel gap.
    text.left += 84;
    const std::wstring name = Wide("麦沃游戏");
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  LoginDialogData& data_;
  HWND hwnd_ = nullptr;
  Bitmap picture_;
  std::string link_;
  // Index into data_.servers of the row picked in the box, or -1 when no row is picked.
  int selectedServer_ = -1;
  // True while the password box shows the placeholder instead of a real password.
  bool useRemembered_ = false;
  // Makes sure the painted callback runs only once per dialog.
  bool paintedTold_ = false;
  // The account whose remembered password the placeholder stands for.
  std::string rememberedAccount_;
};

}  // namespace

// The dialog object lives in this frame for the whole modal loop, so the pointer stored in
// DWLP_USER stays valid until DialogBoxParamW returns.
bool ShowLoginDialog(HWND owner, LoginDialogData& data) {
  LoginDialog dialog(data);
  return dialog.Run(owner);
}

}  // namespace ui
