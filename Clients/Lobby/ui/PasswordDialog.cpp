/*
 * Asks for a locked table's password in a modal dialog and returns it cut to the byte capacity of
 * the seat operation's password field. The dialog procedure keeps a pointer to its data in
 * DWLP_USER from WM_INITDIALOG on, and OK copies the edit's text into that data before the dialog
 * ends.
 */
#include "PasswordDialog.h"

#include "ProfileStore.h"
#include "RoomMessages.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

// The capacity includes the terminator, which is why MaxTablePasswordBytes is one less.
constexpr size_t kPasswordCapacity = decltype(net::SeatOperation::password)::kCapacity;

struct PasswordDialogData {
  uint16_t table = 0;
  std::string password;
};

// The edit's own limit counts characters, and a Chinese character takes two bytes: the
// text is cut to the field's bytes as it changes, so what the user sees is what is sent.
void KeepWithinField(HWND edit) {
  const std::string text = GetText(edit);
  // The check counts the bytes of the text, not its characters.
  if (text.size() <= MaxTablePasswordBytes()) return;
  SetText(edit, settings::CutToCapacity(text, kPasswordCapacity));
  // After the text is replaced, the caret is put at its end so that typing continues there.
  const LRESULT end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  MessageBeep(MB_OK);
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_INITDIALOG find no data here and are left to the default
  // handling.
  auto* data = reinterpret_cast<PasswordDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<PasswordDialogData*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetText(GetDlgItem(dialog, IDC_TABLE_PASSWORD_PROMPT),
              Format("第 %u 桌已上锁,请输入密码:", static_cast<unsigned>(data->table)));
      HWND edit = GetDlgItem(dialog, IDC_TABLE_PASSWORD);
      // This limit counts characters, so on its own it would let double-byte text run past the
      // field; KeepWithinField cuts it back.
      SendMessageW(edit, EM_LIMITTEXT, MaxTablePasswordBytes(), 0);
      SetFocus(edit);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_TABLE_PASSWORD:
          if (HIWORD(wParam) == EN_CHANGE) KeepWithinField(reinterpret_cast<HWND>(lParam));
          return TRUE;
        case IDOK:
          // The text is cut once more on OK, so the stored password never exceeds the field.
          if (data) data->password = settings::CutToCapacity(GetText(GetDlgItem(dialog, IDC_TABLE_PASSWORD)),
                                                             kPasswordCapacity);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

size_t MaxTablePasswordBytes() { return kPasswordCapacity - 1; }

std::optional<std::string> AskTablePassword(HWND owner, uint16_t table) {
  PasswordDialogData data;
  data.table = table;
  const INT_PTR result = DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_TABLE_PASSWORD), owner, PasswordProc,
                                         reinterpret_cast<LPARAM>(&data));
  // A cancel and a failure to create the dialog (-1) both give none; an empty edit accepted with
  // OK gives an empty string.
  if (result != IDOK) return std::nullopt;
  return data.password;
}

}  // namespace ui
