/*
 * Runs the personal bank: the main bank dialog, a modal dialog for an amount, password and target
 * account, and a statement list. BankDialog owns a ServiceDialogPort and a BankFlow. DialogProc
 * stores the object in DWLP_USER, and OnInit attaches the flow's service to the host, starts a
 * one-second tick and opens the flow. Button presses pass through OnButton or OnPasswordButton,
 * which check the flow, ask for input with AskAmount and call flow_.Run. The flow answers through
 * the BankPort overrides: BankChanged to redraw, ShowStatement and CloseBank. Passwords are
 * overwritten once sent or refused, and OnDestroy undoes OnInit in reverse order.
 */
#include "BankDialog.h"  // first: it brings winsock2.h before windows.h

#include <utility>

#include "ProfileStore.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

using services::AmountMode;
using services::BankFlow;
using services::BankOperation;

const char kNotice[] = "提示";

// An account holds at most 10 bytes (the login's field of capacity 11).
constexpr size_t kTargetCapacity = 11;

// Hands the string's bytes to flow::WipeBytes before callers clear it, so the secret does not stay
// in the buffer.
void Wipe(std::string& secret) { flow::WipeBytes(secret.data(), secret.size()); }

void Show(HWND dialog, int id, bool shown) { ShowWindow(GetDlgItem(dialog, id), shown ? SW_SHOW : SW_HIDE); }

// ---------------------------------------------------------------- the amount dialog

struct AmountDialogData {
  // The caller's form, which outlives the dialog because AskAmount waits for the dialog to close.
  services::AmountForm* form;
  int64_t amount = 0;
  // SetText on the edit raises EN_CHANGE, which comes back into FilterAmount; this flag makes that
  // nested call return at once.
  bool filtering = false;  // the edit's own rewrite of its text
};

// The amount edit after a change: the text the bank accepts, and its 万 form beside it.
void FilterAmount(HWND dialog, AmountDialogData& data) {
  if (data.filtering) return;
  HWND edit = GetDlgItem(dialog, IDC_AMOUNT_EDIT);
  std::string typed = GetText(edit);
  // Input is capped at 255 bytes before filtering.
  if (typed.size() > 255) typed.resize(255);
  const services::AmountEdit filtered = services::FilterAmountEdit(typed, data.form->limit);
  // The edit is rewritten only when filtering changed the text, and the caret then goes to the end
  // so typing continues after it.
  if (filtered.text != typed) {
    data.filtering = true;
    SetText(edit, filtered.text);
    const LRESULT end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    data.filtering = false;
  }
  // An empty amount clears the label beside the edit instead of showing the 万 form of zero.
  SetText(GetDlgItem(dialog, IDC_AMOUNT_WAN), filtered.text.empty() ? std::string() : services::WanText(filtered.value));
}

// The target edit counts characters, a Chinese one takes two bytes: cut to an account's
// bytes as it changes, so what the user sees is what is sent.
void KeepTargetWithinAccount(HWND edit) {
  const std::string text = GetText(edit);
  // EM_LIMITTEXT counts characters, so ten Chinese characters, which take 20 bytes, pass that
  // limit; this check catches them by byte count.
  if (text.size() <= MaxTargetBytes()) return;
  SetText(edit, settings::CutToCapacity(text, kTargetCapacity));
  const LRESULT end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
  MessageBeep(MB_OK);
}

void InitAmountDialog(HWND dialog, AmountDialogData& data) {
  const services::AmountForm& form = *data.form;
  SetText(dialog, services::AmountCaption(form.mode));
  // A character limit of 10, the same number as the byte limit, so plain ASCII accounts never
  // reach the cut below.
  SendMessageW(GetDlgItem(dialog, IDC_AMOUNT_TARGET), EM_LIMITTEXT, MaxTargetBytes(), 0);
  HWND focus = GetDlgItem(dialog, IDC_AMOUNT_EDIT);
  switch (form.mode) {
    case AmountMode::kWithdraw:
    case AmountMode::kTransfer:
      if (form.passwordRequired) {
        Show(dialog, IDC_AMOUNT_PASSWORD_LABEL, true);
        Show(dialog, IDC_AMOUNT_PASSWORD, true);
        EnableWindow(GetDlgItem(dialog, IDC_AMOUNT_PASSWORD), TRUE);
      }
      // A withdrawal can open with a remembered amount, which is filtered at once so the 万 label
      // appears with it.
      if (form.mode == AmountMode::kWithdraw && !form.amountText.empty()) {
        SetText(GetDlgItem(dialog, IDC_AMOUNT_EDIT), form.amountText);
        FilterAmount(dialog, data);
      }
      if (form.mode == AmountMode::kTransfer) {
        Show(dialog, IDC_AMOUNT_TARGET_LABEL, true);
        Show(dialog, IDC_AMOUNT_TARGET, true);
        // A transfer starts at the target account; the other modes start at the amount, or at the
        // password where no amount is shown.
        focus = GetDlgItem(dialog, IDC_AMOUNT_TARGET);
      }
      break;
    case AmountMode::kSetPassword:
    case AmountMode::kDeletePassword:
      Show(dialog, IDC_AMOUNT_LABEL, false);
      Show(dialog, IDC_AMOUNT_EDIT, false);
      Show(dialog, IDC_AMOUNT_WAN, false);
      Show(dialog, IDC_AMOUNT_PASSWORD_LABEL, true);
      Show(dialog, IDC_AMOUNT_PASSWORD, true);
      EnableWindow(GetDlgItem(dialog, IDC_AMOUNT_PASSWORD), TRUE);
      focus = GetDlgItem(dialog, IDC_AMOUNT_PASSWORD);
      break;
    case AmountMode::kDeposit:
      break;
  }
  SetFocus(focus);
}

void AcceptAmount(HWND dialog, AmountDialogData& data) {
  services::AmountForm& form = *data.form;
  form.amountText = GetText(GetDlgItem(dialog, IDC_AMOUNT_EDIT));
  form.password = GetText(GetDlgItem(dialog, IDC_AMOUNT_PASSWORD));
  // The target is cut again here, so the form never holds more bytes than an account allows,
  // whatever the edit holds.
  form.target = settings::CutToCapacity(GetText(GetDlgItem(dialog, IDC_AMOUNT_TARGET)), kTargetCapacity);
  // An empty refusal means the form passed, and *amount has been filled.
  const std::string refusal = services::CheckAmountForm(form, &data.amount);
  if (refusal.empty()) {
    EndDialog(dialog, IDOK);
    return;
  }
  // On a refusal the password read into the form is wiped and the dialog stays open, with focus on
  // the field the user most likely needs to correct.
  Wipe(form.password);
  form.password.clear();
  ShowMessage(dialog, refusal, kNotice, MB_OK | MB_ICONINFORMATION);
  const bool amountShown = form.mode != AmountMode::kSetPassword && form.mode != AmountMode::kDeletePassword;
  SetFocus(GetDlgItem(dialog, amountShown ? IDC_AMOUNT_EDIT : IDC_AMOUNT_PASSWORD));
}

INT_PTR CALLBACK AmountProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for any message that arrives before WM_INITDIALOG, which is why WM_COMMAND checks it.
  auto* data = reinterpret_cast<AmountDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitAmountDialog(dialog, *reinterpret_cast<AmountDialogData*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (!data) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_AMOUNT_EDIT:
          if (HIWORD(wParam) == EN_CHANGE) FilterAmount(dialog, *data);
          return TRUE;
        case IDC_AMOUNT_TARGET:
          // For an edit's notification, lParam is the edit's own handle.
          if (HIWORD(wParam) == EN_CHANGE) KeepTargetWithinAccount(reinterpret_cast<HWND>(lParam));
          return TRUE;
        case IDOK:
          AcceptAmount(dialog, *data);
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

// ---------------------------------------------------------------- the statement

struct StatementData {
  const std::vector<services::StatementRow>* rows;
};

INT_PTR CALLBACK StatementProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* data = reinterpret_cast<const StatementData*>(lParam);
      std::vector<std::vector<std::string>> rows;
      // Each row becomes its four columns, in the order the rows are given.
      for (const services::StatementRow& row : *data->rows) rows.push_back({row.date, row.kind, row.otherAccount, row.amount});
      FillReportList(GetDlgItem(dialog, IDC_SERVICE_LIST),
                     {{"日期", 128}, {"类型", 50}, {"对方帐号", 80}, {"银子(两)", 150}}, rows);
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

}  // namespace

// 10 bytes: one byte of the capacity is kept back.
size_t MaxTargetBytes() { return kTargetCapacity - 1; }

bool AskAmount(HWND owner, services::AmountForm& form, int64_t* amount) {
  AmountDialogData data{&form};
  const INT_PTR result = DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_BANK_AMOUNT), owner, AmountProc,
                                         reinterpret_cast<LPARAM>(&data));
  // Any result other than IDOK, including a failure to show the dialog, wipes and clears the
  // password, so nothing is left filled on a cancel.
  if (result != IDOK) {
    Wipe(form.password);
    form.password.clear();
    return false;
  }
  *amount = data.amount;
  return true;
}

void ShowBankStatement(HWND owner, const std::vector<services::StatementRow>& rows) {
  StatementData data{&rows};
  DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_BANK_STATEMENT), owner, StatementProc,
                  reinterpret_cast<LPARAM>(&data));
}

// ---------------------------------------------------------------- the bank dialog

BankDialog::BankDialog(ServiceHost& host, BankSurroundings& surroundings)
    : host_(host), surroundings_(surroundings), port_(host), flow_({host, port_}, *this) {}

void BankDialog::Run(HWND owner) {
  DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_BANK), owner, DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK BankDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The handle goes to the port before OnInit, so Hwnd() already works in everything OnInit
    // calls.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<BankDialog*>(lParam);
    self->port_.SetDialog(dialog);
    self->OnInit();
    return TRUE;
  }
  auto* self = reinterpret_cast<BankDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that come before WM_INITDIALOG find no object and get the default handling.
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR BankDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
  if (message == kServiceShowBoxes) {
    flow_.Service().ShowQueuedBoxes();
    return TRUE;
  }
  // A zero from WaitCancelMessage never matches, so an unset message cannot take ordinary
  // messages.
  if (message == WaitCancelMessage() && message != 0) {
    flow_.OnWaitBoxCancel();
    return TRUE;
  }
  switch (message) {
    case WM_TIMER:
      if (wParam == kServiceTickTimer) flow_.OnTick();
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BANK_PUT: OnButton(BankFlow::Button::kDeposit); return TRUE;
        case IDC_BANK_PUT_ALL: OnButton(BankFlow::Button::kDepositAll); return TRUE;
        case IDC_BANK_TAKE: OnButton(BankFlow::Button::kWithdraw); return TRUE;
        case IDC_BANK_TAKE_ALL: OnButton(BankFlow::Button::kWithdrawAll); return TRUE;
        case IDC_BANK_TRANSFER: OnButton(BankFlow::Button::kTransfer); return TRUE;
        case IDC_BANK_PASSWORD: OnPasswordButton(); return TRUE;
        case IDC_BANK_RECORDS: flow_.Run(BankOperation::kStatement, 0, std::string(), std::string()); return TRUE;
        case IDCANCEL: EndDialog(Hwnd(), IDCANCEL); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

void BankDialog::OnInit() {
  SetSmallIcon(Hwnd());
  // The service is attached before the timer starts and before Open, so ticks and replies find it
  // in place.
  host_.Attach(&flow_.Service());
  SetTimer(Hwnd(), kServiceTickTimer, 1000, nullptr);
  // The balances are drawn once before the flow opens, from whatever the flow already knows.
  BankChanged();
  flow_.Open();
}

void BankDialog::OnDestroy() {
  KillTimer(Hwnd(), kServiceTickTimer);
  flow_.Service().OnDialogDestroyed();
  host_.WaitBox().Destroy();
  host_.Detach(&flow_.Service());
  // Cleared last, so that Hwnd() becomes null and later CloseBank or BankChanged calls from the
  // flow do nothing.
  port_.SetDialog(nullptr);
}

void BankDialog::OnButton(BankFlow::Button button) {
  // The balances' refusal first (it starts nothing); then one operation at a time: a
  // button does nothing while one is in flight.
  const std::string refusal = flow_.Precondition(button);
  if (!refusal.empty()) {
    ShowMessage(Hwnd(), refusal, kNotice, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (flow_.Busy()) {
    MessageBeep(MB_OK);
    return;
  }
  // An unknown balance counts as 0.
  const int64_t silver = flow_.Silver().value_or(0), deposit = flow_.Deposit().value_or(0);
  const BankOperation operation = button == BankFlow::Button::kDeposit || button == BankFlow::Button::kDepositAll
                                      ? BankOperation::kDeposit
                                  : button == BankFlow::Button::kTransfer ? BankOperation::kTransfer
                                                                          : BankOperation::kWithdraw;
  // Deposit-all needs no input: the whole of the silver on hand is sent at once.
  if (button == BankFlow::Button::kDepositAll) {
    flow_.Run(operation, silver, std::string(), std::string());
    return;
  }
  // Without a bank password, withdraw-all also skips the dialog and takes the whole deposit; with
  // one, it goes through the password dialog below.
  if (button == BankFlow::Button::kWithdrawAll && !flow_.PasswordSet()) {
    flow_.Run(operation, deposit, std::string(), std::string());
    return;
  }
  services::AmountForm form = flow_.FormFor(button);
  int64_t amount = 0;
  if (!AskAmount(Hwnd(), form, &amount)) return;
  // 全部取出 asks only for the password: the whole deposit goes.
  if (button == BankFlow::Button::kWithdrawAll) amount = deposit;
  // After the move, the form's password holds unspecified contents; the wipe that follows covers
  // whatever remains.
  flow_.Run(operation, amount, std::move(form.password), form.target);
  Wipe(form.password);
}

void BankDialog::OnPasswordButton() {
  if (flow_.Busy()) {
    MessageBeep(MB_OK);
    return;
  }
  // One button both sets and deletes: with a password set it deletes, otherwise it sets one.
  const bool deleting = flow_.PasswordSet();
  services::AmountForm form;
  form.mode = deleting ? AmountMode::kDeletePassword : AmountMode::kSetPassword;
  int64_t amount = 0;
  // These modes have no amount, so the amount filled in here is never used.
  if (!AskAmount(Hwnd(), form, &amount)) return;
  flow_.Run(deleting ? BankOperation::kDeletePassword : BankOperation::kSetPassword, 0, std::move(form.password),
            std::string());
  Wipe(form.password);
}

void BankDialog::CloseBank() {
  if (Hwnd()) EndDialog(Hwnd(), IDCANCEL);
}

void BankDialog::BankChanged() {
  HWND dialog = Hwnd();
  if (!dialog) return;
  const services::BankView view = flow_.View();
  SetText(GetDlgItem(dialog, IDC_BANK_SILVER), view.silver);
  SetText(GetDlgItem(dialog, IDC_BANK_DEPOSIT), view.deposit);
  SetText(GetDlgItem(dialog, IDC_BANK_SILVER_WAN), view.silverWan);
  SetText(GetDlgItem(dialog, IDC_BANK_DEPOSIT_WAN), view.depositWan);
  // The records button is hidden and disabled together, so a hidden button cannot be pressed by a
  // key either.
  Show(dialog, IDC_BANK_TRANSFER, view.transferShown);
  Show(dialog, IDC_BANK_RECORDS, view.recordShown);
  EnableWindow(GetDlgItem(dialog, IDC_BANK_RECORDS), view.recordShown);
  EnableWindow(GetDlgItem(dialog, IDC_BANK_PUT), view.depositEnabled);
  EnableWindow(GetDlgItem(dialog, IDC_BANK_TAKE), view.withdrawEnabled);
  EnableWindow(GetDlgItem(dialog, IDC_BANK_TRANSFER), view.transferEnabled);
  SetText(GetDlgItem(dialog, IDC_BANK_PASSWORD), view.passwordButton);
}

void BankDialog::ShowStatement(const std::vector<services::StatementRow>& rows) { ShowBankStatement(Hwnd(), rows); }

}  // namespace ui
