/*
 * Provides the main window's service tree and runs its six account services. Each tree item
 * carries a service number in its lParam. A double click posts that number to the main window,
 * which passes it on to Activate, so no dialog opens inside the tree's notification. Activate runs
 * registration without a login. Every other service first requires one, then shows the nickname,
 * password or supplement dialog, or attaches this object's AccountServiceFlow to the shared
 * ServiceHost and sends the request. The flow reads the login state, ticket and name through the
 * port overrides, which forward to AccountSurroundings.
 */
#include "AccountServices.h"  // first: it brings winsock2.h before windows.h

#include <utility>

#include "BuildMachineIdentity.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

struct Item {
  const char* text;
  int service;
};
// Order of the service items under the root. Each text is paired with the service number that
// Activate receives.
const Item kItems[] = {{"注册新用户", AccountServices::kRegister}, {"修改昵称", AccountServices::kNickname},
                       {"修改密码", AccountServices::kPassword},   {"锁定本机使用", AccountServices::kLock},
                       {"解除本机锁定", AccountServices::kUnlock}, {"补登信息", AccountServices::kSupplement}};

// The wide text must stay alive until TVM_INSERTITEMW copies it, so it is a local that outlasts
// the call. The handle returned becomes the parent for later inserts.
HTREEITEM Insert(HWND tree, HTREEITEM parent, const char* text, LPARAM service) {
  std::wstring wide = Wide(text);
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = wide.data();
  insert.item.lParam = service;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The item under the mouse, or null.
HTREEITEM ItemAtCursor(HWND tree) {
  // NM_DBLCLK and NM_RCLICK carry no point, so the cursor position is read and converted to tree
  // coordinates. The hit counts only when it lands on an item's label or icon.
  TVHITTESTINFO hit = {};
  GetCursorPos(&hit.pt);
  ScreenToClient(tree, &hit.pt);
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return (hit.flags & TVHT_ONITEM) ? item : nullptr;
}

}  // namespace

AccountServices::AccountServices(ServiceHost& host, AccountSurroundings& surroundings, AccountEnvironment environment)
    : host_(host),
      surroundings_(surroundings),
      environment_(std::move(environment)),
      port_(host),
      flow_({host, port_}, *this) {}

// Tells the flow's service it has no dialog any more and detaches it, in case a request attached
// it.
AccountServices::~AccountServices() {
  flow_.Service().OnDialogDestroyed();
  host_.Detach(&flow_.Service());
}

HWND AccountServices::CreateView(HWND parent, const RECT& bounds, HWND mainWindow) {
  main_ = mainWindow;
  port_.SetDialog(mainWindow);
  view_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"ServiceView",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS |
                              TVS_SHOWSELALWAYS,
                          bounds.left, bounds.top, Width(bounds), Height(bounds), parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SERVICE_VIEW)), ProgramInstance(),
                          nullptr);
  if (!view_) return nullptr;
  SendMessageW(view_, WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);
  SendMessageW(view_, TVM_SETITEMHEIGHT, 20, 0);
  // The root carries service number 0, which OnNotify ignores on a double click.
  const HTREEITEM root = Insert(view_, TVI_ROOT, "服务专区", 0);
  for (const Item& item : kItems) Insert(view_, root, item.text, item.service);
  SendMessageW(view_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  return view_;
}

bool AccountServices::OnNotify(const NMHDR* header, LRESULT* result) {
  // Every notification from the view is claimed with a result of 0, except double and right
  // clicks, which return 1.
  if (!view_ || header->hwndFrom != view_) return false;
  *result = 0;
  if (header->code == NM_DBLCLK) {
    if (HTREEITEM item = ItemAtCursor(view_)) {
      TVITEMW data = {};
      data.mask = TVIF_PARAM;
      data.hItem = item;
      SendMessageW(view_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
      // Only items with a number are posted; clicking on the root or on empty space does nothing.
      if (data.lParam != 0) {
        // After the notification: a dialog opened from inside it would steal its mouse.
        PostMessageW(main_, kAccountServiceActivate, static_cast<WPARAM>(data.lParam), 0);
      }
    }
    *result = 1;
    return true;
  }
  if (header->code == NM_RCLICK) {
    if (HTREEITEM item = ItemAtCursor(view_)) SendMessageW(view_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    *result = 1;
    return true;
  }
  return true;
}

std::string AccountServices::FreshMachineCode() { return accounts::BuildMachineIdentity().machineCode; }

bool AccountServices::Register(HWND owner, std::string* account, std::string* password) {
  const bool registered = RunRegistration(owner, host_, environment_, account, password);
  return registered;
}

// Registration needs no login. For any other service without a login, the login dialog is
// requested and nothing else happens.
void AccountServices::Activate(int service) {
  if (service == kRegister) {
    std::string account, password;
    if (!Register(main_, &account, &password)) return;
    const std::string question = Format("注册成功,是否现在就用 %s 登陆?", account.c_str());
    if (ShowMessage(main_, question, "提示", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      surroundings_.AccountsLoginWith(account, password);
    }
    // Wipes the local password whether or not the user chose to log in with it.
    flow::WipeBytes(password.data(), password.size());
    return;
  }
  if (!surroundings_.AccountsLoggedIn()) {
    surroundings_.AccountsAskLogin();
    return;
  }
  switch (service) {
    case kNickname: {
      std::string nickname;
      if (!AskNewNickname(main_, environment_, surroundings_.AccountsNickname(), &nickname)) return;
      // Attached just before each request, so the silent connection's answers reach this flow and
      // not a dialog's flow.
      Attach();
      flow_.ChangeNickname(nickname);
      break;
    }
    case kPassword: {
      std::string password;
      if (!AskNewPassword(main_, &password)) return;
      Attach();
      flow_.ChangePassword(password);  // wipes it
      break;
    }
    case kLock:
      Attach();
      flow_.Lock();
      break;
    case kUnlock:
      Attach();
      flow_.Unlock();
      break;
    case kSupplement:
      // The supplement dialog attaches its own flow to the host, so this object's flow is not
      // attached here.
      RunSupplement(main_, host_, environment_, surroundings_.AccountsName());
      break;
    default:
      break;
  }
}

}  // namespace ui
