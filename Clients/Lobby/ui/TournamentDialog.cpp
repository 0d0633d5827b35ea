/*
 * Shows the tournament list as a modal dialog, plus the postal details form and prize page it can
 * open. TournamentDialog passes service messages and a one-second tick to
 * services::TournamentFlow, which reports rows back through TournamentAdded; list rows and flow
 * records share their indexes. The buttons follow the selected row and the sign-up rule, refreshed
 * on each tick and on list changes and clicks. Signing up may first ask for postal details, which
 * are prefilled from the program folder's profile file and saved back to it. The free functions
 * run each dialog on the caller's stack until it closes.
 */
#include "TournamentDialog.h"  // first: it brings winsock2.h before windows.h

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChatText.h"
#include "FrameRules.h"
#include "ModalDialog.h"
#include "PostalDetails.h"
#include "ProfileFile.h"
#include "Text.h"
#include "WebView.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

using services::PostalDetails;

// ---------------------------------------------------------------- the postal details

// The edits count characters, a Chinese one takes two bytes: each is cut to its field's
// bytes as it changes, between characters, so what the user sees is what is sent.
void KeepWithinBytes(HWND edit, size_t maxBytes) {
  // Counts GBK bytes, not the edit's characters. Example: with a limit of 4, "ab" plus two Chinese
  // characters is 6 bytes, so the text is cut to at most 4 bytes. The caret then goes to the end
  // and a beep follows.
  const std::string text = GetText(edit);
  if (text.size() <= maxBytes) return;
  SetText(edit, flow::CutAtCharacter(text, maxBytes));
  const LRESULT end = GetWindowTextLengthW(edit);
  // The collapsed selection at the end lets typing continue after the kept text.
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  MessageBeep(MB_OK);
}

INT_PTR CALLBACK PostalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The caller's details pointer is kept in DWLP_USER for WM_COMMAND. Commands that arrive
      // before this message find it null, hence the check below.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      auto* details = reinterpret_cast<PostalDetails*>(lParam);
      SetSmallIcon(dialog);
      HWND telephone = GetDlgItem(dialog, IDC_TOURNAMENT_TELEPHONE);
      HWND address = GetDlgItem(dialog, IDC_TOURNAMENT_ADDRESS);
      // EM_LIMITTEXT counts characters, not bytes, so it only bounds typing; KeepWithinBytes on
      // EN_CHANGE enforces the byte limits.
      SendMessageW(telephone, EM_LIMITTEXT, PostalDetails::kTelephoneBytes, 0);
      SendMessageW(address, EM_LIMITTEXT, PostalDetails::kAddressBytes, 0);
      SetText(telephone, details->telephone);
      SetText(address, details->address);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* details = reinterpret_cast<PostalDetails*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (!details) return FALSE;
      const int id = LOWORD(wParam);
      // Every change is trimmed, including the prefill set above. The return keeps edit
      // notifications away from the IDOK/IDCANCEL tests.
      if (HIWORD(wParam) == EN_CHANGE) {
        if (id == IDC_TOURNAMENT_TELEPHONE) KeepWithinBytes(reinterpret_cast<HWND>(lParam), PostalDetails::kTelephoneBytes);
        if (id == IDC_TOURNAMENT_ADDRESS) KeepWithinBytes(reinterpret_cast<HWND>(lParam), PostalDetails::kAddressBytes);
        return TRUE;
      }
      if (id == IDOK) {
        PostalDetails typed{GetText(GetDlgItem(dialog, IDC_TOURNAMENT_TELEPHONE)),
                            GetText(GetDlgItem(dialog, IDC_TOURNAMENT_ADDRESS))};
        // On a failed check the dialog stays open. Focus goes to the address edit for the
        // empty-address message, else to the telephone edit. details is written only on success,
        // so a cancel leaves the caller's values as they were.
        if (const std::optional<std::string> error = services::CheckPostalDetails(typed)) {
          ShowMessage(dialog, *error, "", MB_OK);
          SetFocus(GetDlgItem(dialog, *error == "地址不能为空" ? IDC_TOURNAMENT_ADDRESS : IDC_TOURNAMENT_TELEPHONE));
          return TRUE;
        }
        *details = std::move(typed);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- the prize page

struct PrizePage {
  // Holds what the prize dialog shows for as long as DialogBoxParamW runs, including the WebView.
  std::string name;
  std::string page;
  WebView view;
};

INT_PTR CALLBACK PrizeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      auto* prize = reinterpret_cast<PrizePage*>(lParam);
      SetSmallIcon(dialog);
      // Only a web page is shown: an address of another kind (a file, a share, a script)
      // leaves the dialog empty.
      if (IsWebAddress(prize->page) && prize->view.Create(dialog, IDC_TOURNAMENT_PAGE, prize->name, false)) {
        RECT area = ClientRect(dialog);
        // The view takes the client area less 60 pixels at the bottom. Example: a client area 400
        // high gives a bottom of 340; one 60 high or less gives zero height.
        area.bottom = area.bottom > 60 ? area.bottom - 60 : 0;
        MoveTo(prize->view.Hwnd(), area);
        prize->view.Navigate(prize->page);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------- the list

class TournamentDialog final : private ModalDialog<TournamentDialog>, private services::TournamentPort {
  // The friend ModalDialog base reaches the private OnInit and Handle.
  friend class ModalDialog<TournamentDialog>;

 public:
  // flow_ is built from host and port_, which are declared before it, and gets this dialog as its
  // TournamentPort.
  TournamentDialog(ServiceHost& host, std::string account, std::string programDir)
      : host_(host),
        port_(host),
        flow_({host, port_}, *this),
        account_(std::move(account)),
        programDir_(std::move(programDir)) {}
  TournamentDialog(const TournamentDialog&) = delete;
  TournamentDialog& operator=(const TournamentDialog&) = delete;

  void Run(HWND owner) {
    RunModal(IDD_TOURNAMENT, owner);
  }

 private:
  HWND Dialog() const { return port_.Dialog(); }
  HWND List() const { return GetDlgItem(Dialog(), IDC_TOURNAMENT_LIST); }

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Service messages go to the flow first and are consumed there.
    if (HandleServiceMessage(flow_.Service(), message)) return TRUE;
    switch (message) {
      case WM_TIMER:
        if (wParam == kServiceTickTimer) {
          flow_.Service().OnTick();
          // Sign-up closes at its time while the dialog is open.
          UpdateButtons();
        }
        return TRUE;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom == IDC_TOURNAMENT_LIST && (header->code == LVN_ITEMCHANGED || header->code == NM_CLICK)) {
          UpdateButtons();
        }
        return FALSE;
      }
      case WM_DESTROY:
        // Undoes OnInit: stops the tick, tells the flow, closes any wait box and detaches the
        // service. It then clears the port's dialog, so later callbacks see null and return. FALSE
        // lets default handling go on.
        KillTimer(Dialog(), kServiceTickTimer);
        flow_.Service().OnDialogDestroyed();
        host_.WaitBox().Destroy();
        host_.Detach(&flow_.Service());
        port_.SetDialog(nullptr);
        return FALSE;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDOK:  // 奖品和成绩
            OnPrizes();
            return TRUE;
          case IDC_TOURNAMENT_SIGNUP:
            OnSignUp();
            return TRUE;
          case IDCANCEL:  // 关闭
            EndDialog(Dialog(), IDCANCEL);
            return TRUE;
          default:
            return FALSE;
        }
      default:
        return FALSE;
    }
  }

  void OnInit(HWND dialog) {
    port_.SetDialog(dialog);
    SetSmallIcon(dialog);
    FillReportList(List(), {{"比赛名称", 128}, {"比赛时间", 100}, {"报名开始时间", 90}, {"报名费用", 80}}, {});
    UpdateButtons();
    // The columns and buttons exist before the service is attached and the flow opened, so rows it
    // reports can be inserted at once.
    host_.Attach(&flow_.Service());
    SetTimer(Dialog(), kServiceTickTimer, 1000, nullptr);
    flow_.Open();
  }

  // services::TournamentPort
  void TournamentAdded(size_t index, const services::TournamentRow& row) override {
    // Rows that arrive after WM_DESTROY are dropped.
    if (!Dialog()) return;
    const std::string columns[] = {row.name, row.matchTime, row.signUpStart, row.fee};
    for (int c = 0; c < 4; ++c) {
      std::wstring text = Wide(columns[c]);
      LVITEMW item = {};
      // Column 0 inserts the row and carries the id; columns 1 to 3 set subitem text on the same
      // index, which LVM_SETITEMTEXTW takes in wParam.
      item.mask = LVIF_TEXT | (c == 0 ? LVIF_PARAM : 0);
      item.iItem = static_cast<int>(index);
      item.iSubItem = c;
      item.pszText = text.data();
      // The row's data is the tournament's id; rows are looked up by their index.
      item.lParam = flow_.Records()[index].id;
      SendMessageW(List(), c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : index,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  std::string SignUpAccount() override { return account_; }

  // The selected row, or -1.
  int Selected() const {
    // A search from -1 returns the first selected row, or -1 when none is selected.
    return static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }

  void UpdateButtons() {
    const int row = Selected();
    // A list row index is a flow record index; a null record disables both buttons.
    const net::TournamentRecord* record = row >= 0 ? flow_.Record(static_cast<size_t>(row)) : nullptr;
    EnableWindow(GetDlgItem(Dialog(), IDOK), record != nullptr);
    EnableWindow(GetDlgItem(Dialog(), IDC_TOURNAMENT_SIGNUP),
                 record != nullptr && services::SignUpOpen(*record, LocalTimeNow()));
  }

  void OnPrizes() {
    const int row = Selected();
    const net::TournamentRecord* record = row >= 0 ? flow_.Record(static_cast<size_t>(row)) : nullptr;
    if (!record) return;
    ShowPrizePage(Dialog(), record->name.Str(), record->page.Str());
  }

  void OnSignUp() {
    const int row = Selected();
    const net::TournamentRecord* record = row >= 0 ? flow_.Record(static_cast<size_t>(row)) : nullptr;
    // Checked again at the click, since sign-up can close between ticks; then only the buttons are
    // refreshed.
    if (!record || !services::SignUpOpen(*record, LocalTimeNow())) {
      UpdateButtons();
      return;
    }
    PostalDetails details;
    if (record->needsAddress) {
      // The stored details prefill the form within the fields' byte limits. They are written back
      // only after OK.
      const std::unique_ptr<settings::ProfileStore> stored = settings::OpenProfileFile(programDir_ + "qorvix.ini");
      settings::ReadPostalDetails(*stored, PostalDetails::kTelephoneBytes, PostalDetails::kAddressBytes,
                                  &details.telephone, &details.address);
      // A modal dialog: records may arrive meanwhile, so the row is looked up again after.
      if (!AskPostalDetails(Dialog(), details)) return;
      if (!settings::WritePostalDetails(*stored, details.telephone, details.address)) {
        // A failed save is logged, and the sign-up goes on.
        host_.Environment().log(3, "tournaments: the postal details could not be saved in qorvix.ini");
      }
      // The list may have closed during the postal dialog; then nothing is sent.
      if (!Dialog()) return;
    }
    // Without needsAddress, empty details go with the sign-up.
    flow_.SignUp(static_cast<size_t>(row), std::move(details));
  }

  ServiceHost& host_;
  ServiceDialogPort port_;
  services::TournamentFlow flow_;
  std::string account_;
  std::string programDir_;
};

}  // namespace

services::LocalTime LocalTimeNow() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  services::LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day = now.wDay;
  // SYSTEMTIME counts Sunday as 0, so Sunday becomes 7 and Monday to Saturday keep 1 to 6.
  t.dayOfWeek = now.wDayOfWeek == 0 ? 7 : now.wDayOfWeek;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  return t;
}

bool AskPostalDetails(HWND owner, PostalDetails& details) {
  // Only an IDOK ending gives true: Cancel, or a dialog that cannot be created (-1), gives false.
  return DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_TOURNAMENT_POSTAL), owner, PostalProc,
                         reinterpret_cast<LPARAM>(&details)) == IDOK;
}

void ShowPrizePage(HWND owner, const std::string& name, const std::string& page) {
  PrizePage prize;
  prize.name = name;
  prize.page = page;
  DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_TOURNAMENT_PRIZES), owner, PrizeProc,
                  reinterpret_cast<LPARAM>(&prize));
}

void ShowTournaments(HWND owner, ServiceHost& host, const std::string& account, const std::string& programDir) {
  // The dialog and its flow live on this stack frame until Run returns.
  TournamentDialog dialog(host, account, programDir);
  dialog.Run(owner);
}

}  // namespace ui
