/*
 * Builds the account dialogs (registration, supplementary information, nickname change and
 * password change) and the helpers they share: password edits that hide their text from outside
 * readers, and readers for the forbidden-word and agreement files of the program folder. The two
 * modal classes attach their RegistrationFlow's service to the ServiceHost in OnInit, drive it
 * with a one-second timer, and detach it in WM_DESTROY. Their inputs go to the flow, which answers
 * through the RegistrationPort overrides; Registered or Supplemented then closes the dialog with
 * IDOK. The nickname and password dialogs only check the input locally and hand the result back
 * through the pointer stored in DWLP_USER.
 */
#include "AccountDialogs.h"  // first: it brings winsock2.h before windows.h

#include <commctrl.h>

#include <utility>

#include "BuildMachineIdentity.h"
#include "ModalDialog.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

// Caption of every message box that ShowProblem opens.
const char kNotice[] = "提示";

// Clears an edit's text and the memory the edit kept of it.
void ClearEdit(HWND edit) { SetWindowTextW(edit, L""); }

// The local calendar year, handed to RegistrationFlow::Register together with the form.
int CurrentYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

void Limit(HWND dialog, int id, size_t limit) {
  SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, limit, 0);
}

void FillQuestions(HWND combo) {
  for (const char* question : accounts::kSecurityQuestions) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(question).c_str()));
  }
}

// CB_GETCURSEL gives -1 when nothing is selected, and the result is then empty. Otherwise the
// buffer gets length + 1 characters for the terminator that CB_GETLBTEXT writes, and is then cut
// back to length. For example, an item of 6 characters needs a buffer of 7 and yields 6
// characters, converted to GBK.
std::string SelectedText(HWND combo) {
  const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return std::string();
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  if (length < 0) return std::string();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return Gbk(text);
}

// Reports the first form problem and moves the focus to the control it names, if that control
// exists in this dialog.
void ShowProblem(HWND dialog, const accounts::FormProblem& problem) {
  ShowMessage(dialog, problem.message, kNotice, MB_OK | MB_ICONINFORMATION);
  if (HWND focus = GetDlgItem(dialog, problem.focus)) SetFocus(focus);
}

// ---------------------------------------------------------------- the protected edit

const wchar_t kReadingProperty[] = L"QorvixProtectedRead";

// Subclass procedure for password edits. While the edit has ES_PASSWORD and ReadProtected is not
// reading, WM_GETTEXT answers with asterisks instead of the real text. Every other message, and
// unmasked reads, go on to the edit's own procedure.
LRESULT CALLBACK ProtectedEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_GETTEXT: {
      // GetPropW gives null unless ReadProtected has set the property for the length of its own
      // read.
      const bool masked = (GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD) && !GetPropW(edit, kReadingProperty);
      if (!masked) break;
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      const size_t capacity = static_cast<size_t>(wParam);
      if (!out || capacity == 0) return 0;
      const size_t length = static_cast<size_t>(DefSubclassProc(edit, WM_GETTEXTLENGTH, 0, 0));
      // Leaves room for the terminator. With 5 characters typed and a 3-character buffer, n is 2,
      // so the caller gets "**" and the return value 2, as a truncated WM_GETTEXT would report.
      const size_t n = length < capacity - 1 ? length : capacity - 1;
      for (size_t i = 0; i < n; ++i) out[i] = L'*';
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    // Removes the property and the subclass (id 1, the same id ProtectPasswordEdit installs)
    // before the window is gone, so nothing stays attached to a destroyed handle.
    case WM_NCDESTROY:
      RemovePropW(edit, kReadingProperty);
      RemoveWindowSubclass(edit, ProtectedEditProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

// Subclass id 1 must match the id that ProtectedEditProc removes in WM_NCDESTROY.
void ProtectPasswordEdit(HWND edit) { SetWindowSubclass(edit, ProtectedEditProc, 1, 0); }

// The property lets this read bypass the masking. It is removed right after GetWindowTextW, so
// later outside reads see asterisks again. A negative or zero count from GetWindowTextW gives an
// empty result.
std::string ReadProtected(HWND edit) {
  SetPropW(edit, kReadingProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int n = GetWindowTextW(edit, text.data(), length + 1);
  RemovePropW(edit, kReadingProperty);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::string gbk = Gbk(text);
  // Clears the wide copy of the password before its memory is released; only the GBK copy returned
  // to the caller remains.
  flow::WipeBytes(text.data(), text.size() * sizeof(wchar_t));
  return gbk;
}

// ---------------------------------------------------------------- the data files

namespace {

// A file of the program folder, at most limit bytes of it; false when it cannot be opened.
bool ReadProgramFile(const std::string& path, size_t limit, std::string* out) {
  // Opens the file read-only and shares it with other readers.
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  out->clear();
  char buffer[4096];
  DWORD read = 0;
  // Reads in 4096-byte blocks until the limit is reached, the file ends or a read fails. The last
  // block can pass the limit, so the text is cut afterwards; for example, a limit of 5000 stops
  // after 8192 bytes, which are cut to 5000.
  while (out->size() < limit && ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    out->append(buffer, read);
  }
  CloseHandle(file);
  if (out->size() > limit) out->resize(limit);
  return true;
}

}  // namespace

// Reads at most 1 MiB. A missing file and skipped malformed lines are both logged at level 3, and
// only when a log function is set.
accounts::ForbiddenWords LoadForbiddenWords(const AccountEnvironment& environment) {
  std::string text;
  if (!ReadProgramFile(environment.programDir + "forbidden.txt", 1 << 20, &text)) {
    if (environment.log) environment.log(3, "forbidden.txt is missing: names are checked without forbidden words");
    return {};
  }
  size_t dropped = 0;
  accounts::ForbiddenWords words = accounts::ParseForbiddenWords(text, &dropped);
  if (dropped && environment.log) {
    environment.log(3, "forbidden.txt: " + std::to_string(dropped) + " malformed lines skipped");
  }
  return words;
}

// Rewrites every line end as CR LF. A final line without a newline also gets one, and a trailing
// newline adds no empty line. For example, "a\r\nb\nc" becomes "a\r\nb\r\nc\r\n".
std::string LoadAgreement(const std::string& programDir) {
  std::string text;
  if (!ReadProgramFile(programDir + "license.txt", 256 * 1024, &text)) return std::string();
  // Lines of any ending shown as the edit control's CR LF lines.
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    out.append(text, start, stop - start);
    out += "\r\n";
    start = end + 1;
  }
  return out;
}

// ---------------------------------------------------------------- registration (296)

namespace {

// Registration dialog. Its public account and password are filled only by Registered, which is
// what makes Run return true. ModalDialog calls the private OnInit and Handle through the friend
// declaration.
class RegistrationDialog final : private ModalDialog<RegistrationDialog>, private services::RegistrationPort {
  friend class ModalDialog<RegistrationDialog>;

 public:
  RegistrationDialog(ServiceHost& host, const AccountEnvironment& environment)
      : host_(host), environment_(environment), port_(host), flow_({host, port_}, *this) {}

  bool Run(HWND owner) {
    return RunModal(IDD_REGISTER, owner) == IDOK;
  }
  std::string account;
  std::string password;

 private:
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }

  // The dialog handle must be stored before anything uses Item. The flow's service is attached
  // before the tick timer starts, and WM_DESTROY undoes both steps.
  void OnInit(HWND dialog) {
    dialog_ = dialog;
    port_.SetDialog(dialog);
    SetSmallIcon(dialog_);
    host_.Attach(&flow_.Service());
    SetTimer(dialog_, kServiceTickTimer, 1000, nullptr);
    words_ = LoadForbiddenWords(environment_);
    Limit(dialog_, IDC_REG_ACCOUNT, 10);
    Limit(dialog_, IDC_REG_NICKNAME, 10);
    Limit(dialog_, IDC_REG_PASSWORD, 20);
    Limit(dialog_, IDC_REG_CONFIRM, 20);
    Limit(dialog_, IDC_REG_ANSWER, 255);
    Limit(dialog_, IDC_REG_EMAIL, 50);
    ProtectPasswordEdit(Item(IDC_REG_PASSWORD));
    ProtectPasswordEdit(Item(IDC_REG_CONFIRM));
    SendMessageW(Item(IDC_REG_GENDER), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide("女").c_str()));
    SendMessageW(Item(IDC_REG_GENDER), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide("男").c_str()));
    FillQuestions(Item(IDC_REG_QUESTION));
    // Refills the form with what Remember stored on the last cancel or submit. The password goes
    // into both password fields, and the combo indexes are restored as stored.
    const services::RegistrationMemory& memory = services::RememberedRegistration();
    SetText(Item(IDC_REG_ACCOUNT), memory.account);
    SetText(Item(IDC_REG_NICKNAME), memory.nickname);
    SetText(Item(IDC_REG_PASSWORD), memory.password);
    SetText(Item(IDC_REG_CONFIRM), memory.password);
    SetText(Item(IDC_REG_ANSWER), memory.answer);
    SetText(Item(IDC_REG_EMAIL), memory.email);
    SendMessageW(Item(IDC_REG_GENDER), CB_SETCURSEL, static_cast<WPARAM>(memory.gender), 0);
    SendMessageW(Item(IDC_REG_QUESTION), CB_SETCURSEL, static_cast<WPARAM>(memory.question), 0);
    SetText(Item(IDC_REG_AGREEMENT), LoadAgreement(environment_.programDir));
    // Register stays disabled until the agreement box is checked; the IDC_REG_AGREE click handler
    // turns it on and off.
    EnableWindow(Item(IDOK), FALSE);
    UpdateStrength();
  }

  // Service messages go to the flow's service first and are consumed when it handles them.
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (HandleServiceMessage(flow_.Service(), message)) return TRUE;
    switch (message) {
      case WM_TIMER:
        if (wParam == kServiceTickTimer) flow_.Service().OnTick();
        return TRUE;
      case WM_CTLCOLORSTATIC:
        // Colours the strength label by the level from the last UpdateStrength. The label keeps
        // the dialog's face colour as its background.
        if (reinterpret_cast<HWND>(lParam) == Item(IDC_REG_STRENGTH)) {
          HDC dc = reinterpret_cast<HDC>(wParam);
          SetTextColor(dc, accounts::PasswordLevelColour(level_));
          SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
          return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
      // Stops the ticks, tells the service its dialog is gone, closes the host's wait box, and
      // then detaches the service and clears the port's dialog. After this, no service event
      // reaches the closed window.
      case WM_DESTROY:
        KillTimer(dialog_, kServiceTickTimer);
        flow_.Service().OnDialogDestroyed();
        host_.WaitBox().Destroy();
        host_.Detach(&flow_.Service());
        port_.SetDialog(nullptr);
        return FALSE;
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case IDC_REG_PASSWORD:
            if (HIWORD(wParam) == EN_CHANGE) UpdateStrength();
            return TRUE;
          case IDC_REG_AGREE:
            if (HIWORD(wParam) == BN_CLICKED) {
              EnableWindow(Item(IDOK), IsDlgButtonChecked(dialog_, IDC_REG_AGREE) == BST_CHECKED);
            }
            return TRUE;
          case IDOK: OnRegister(); return TRUE;
          case IDCANCEL:
            Remember();
            EndDialog(dialog_, IDCANCEL);
            return TRUE;
          default: return FALSE;
        }
      default:
        return FALSE;
    }
  }

  // Runs on every change to the password field. It rates the typed password, wipes the copy, and
  // invalidates the label so WM_CTLCOLORSTATIC repaints it in the new level's colour.
  void UpdateStrength() {
    std::string typed = ReadProtected(Item(IDC_REG_PASSWORD));
    level_ = accounts::RatePassword(typed);
    flow::WipeText(typed);
    SetText(Item(IDC_REG_STRENGTH), accounts::PasswordLevelName(level_));
    InvalidateRect(Item(IDC_REG_STRENGTH), nullptr, TRUE);
  }

  // The inputs as the next opening shows them again (the real name and the citizen number
  // are not kept).
  void Remember() {
    // The memory is shared and outlives the dialog, so the next registration dialog opens with
    // these values.
    services::RegistrationMemory& memory = services::RememberedRegistration();
    memory.account = GetText(Item(IDC_REG_ACCOUNT));
    memory.nickname = GetText(Item(IDC_REG_NICKNAME));
    // Wipes the old stored password before it is replaced, so that text does not linger in freed
    // memory.
    flow::WipeText(memory.password);
    memory.password = ReadProtected(Item(IDC_REG_PASSWORD));
    const LRESULT gender = SendMessageW(Item(IDC_REG_GENDER), CB_GETCURSEL, 0, 0);
    // Index 1 stores 1; index 0 and no selection (-1) both store 0.
    memory.gender = gender == 1 ? 1 : 0;
    const LRESULT question = SendMessageW(Item(IDC_REG_QUESTION), CB_GETCURSEL, 0, 0);
    // Without a selection, the question index and text stored earlier are kept.
    if (question >= 0) {
      memory.question = static_cast<int>(question);
      memory.questionText = SelectedText(Item(IDC_REG_QUESTION));
    }
    memory.answer = GetText(Item(IDC_REG_ANSWER));
    memory.email = GetText(Item(IDC_REG_EMAIL));
  }

  // A second submit while a request is pending only beeps. Otherwise the inputs are stored, the
  // form is built, and the flow checks and sends it. The two password copies in the form are wiped
  // whether or not a problem came back.
  void OnRegister() {
    if (flow_.Busy()) {
      MessageBeep(MB_OK);
      return;
    }
    Remember();
    const services::RegistrationMemory& memory = services::RememberedRegistration();
    accounts::RegistrationForm form;
    form.account = memory.account;
    form.nickname = memory.nickname;
    // Read again through ReadProtected, so the form has its own copy that can be wiped below
    // without touching the remembered password.
    form.password = ReadProtected(Item(IDC_REG_PASSWORD));
    form.confirmation = ReadProtected(Item(IDC_REG_CONFIRM));
    // No item selected: the remembered question text stays.
    const std::string selected = SelectedText(Item(IDC_REG_QUESTION));
    form.question = selected.empty() ? memory.questionText : selected;
    form.answer = memory.answer;
    form.email = memory.email;
    form.realName = GetText(Item(IDC_REG_REALNAME));
    form.citizenId = GetText(Item(IDC_REG_CITIZEN));
    // A returned problem is shown at once. Without one, the request is under way and the dialog
    // stays open until the flow calls Registered.
    const std::optional<accounts::FormProblem> problem =
        flow_.Register(form, memory.gender, words_, CurrentYear());
    flow::WipeText(form.password);
    flow::WipeText(form.confirmation);
    if (problem) ShowProblem(dialog_, *problem);
  }

  // services::RegistrationPort
  accounts::MachineIdentity FreshIdentity() override { return accounts::BuildMachineIdentity(); }
  // Called by the flow once registration succeeds. The new credentials are kept for
  // RunRegistration, and the password edits are emptied before the dialog ends with IDOK.
  void Registered(const std::string& newAccount, const std::string& newPassword) override {
    account = newAccount;
    password = newPassword;
    ClearEdit(Item(IDC_REG_PASSWORD));
    ClearEdit(Item(IDC_REG_CONFIRM));
    EndDialog(dialog_, IDOK);
  }
  void Supplemented() override {}
  void FocusControl(int id) override {
    if (HWND item = Item(id)) SetFocus(item);
  }

  ServiceHost& host_;
  const AccountEnvironment& environment_;
  ServiceDialogPort port_;
  services::RegistrationFlow flow_;
  HWND dialog_ = nullptr;
  accounts::ForbiddenWords words_;
  int level_ = 0;
};

// ---------------------------------------------------------------- supplement (353)

class SupplementDialog final : private ModalDialog<SupplementDialog>, private services::RegistrationPort {
  friend class ModalDialog<SupplementDialog>;

 public:
  // Supplementary information for an existing account. The dialog closes with IDOK only when the
  // flow calls Supplemented.
  SupplementDialog(ServiceHost& host, std::string account)
      : host_(host), account_(std::move(account)), port_(host), flow_({host, port_}, *this) {}

  bool Run(HWND owner) {
    return RunModal(IDD_SUPPLEMENT, owner) == IDOK;
  }

 private:
  void OnInit(HWND dialog) {
    dialog_ = dialog;
    port_.SetDialog(dialog);
    SetSmallIcon(dialog);
    host_.Attach(&flow_.Service());
    SetTimer(dialog, kServiceTickTimer, 1000, nullptr);
    FillQuestions(GetDlgItem(dialog, IDC_SUPP_QUESTION));
    // Preselects the first question, which SelectedText then reads.
    SendDlgItemMessageW(dialog, IDC_SUPP_QUESTION, CB_SETCURSEL, 0, 0);
    Limit(dialog, IDC_SUPP_ANSWER, 255);
    Limit(dialog, IDC_SUPP_EMAIL, 50);
  }

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM) {
    if (HandleServiceMessage(flow_.Service(), message)) return TRUE;
    switch (message) {
      case WM_TIMER:
        if (wParam == kServiceTickTimer) flow_.Service().OnTick();
        return TRUE;
      case WM_DESTROY:
        KillTimer(dialog_, kServiceTickTimer);
        flow_.Service().OnDialogDestroyed();
        host_.WaitBox().Destroy();
        host_.Detach(&flow_.Service());
        port_.SetDialog(nullptr);
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
          OnOk();
          return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          EndDialog(dialog_, IDCANCEL);
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  }

  void OnOk() {
    if (flow_.Busy()) {
      MessageBeep(MB_OK);
      return;
    }
    std::string question = SelectedText(GetDlgItem(dialog_, IDC_SUPP_QUESTION));
    // Falls back to the first question when the combo has no selection, so a question is always
    // sent.
    if (question.empty()) question = accounts::kSecurityQuestions[0];
    const std::optional<accounts::FormProblem> problem =
        flow_.Supplement(account_, question, GetText(GetDlgItem(dialog_, IDC_SUPP_ANSWER)),
                         GetText(GetDlgItem(dialog_, IDC_SUPP_EMAIL)));
    if (problem) ShowProblem(dialog_, *problem);
  }

  accounts::MachineIdentity FreshIdentity() override { return accounts::BuildMachineIdentity(); }
  void Registered(const std::string&, const std::string&) override {}
  // The flow's success callback for a supplement request. Registered is never expected here and
  // does nothing.
  void Supplemented() override { EndDialog(dialog_, IDOK); }
  void FocusControl(int id) override {
    if (HWND item = GetDlgItem(dialog_, id)) SetFocus(item);
  }

  ServiceHost& host_;
  const std::string account_;
  ServiceDialogPort port_;
  services::RegistrationFlow flow_;
  HWND dialog_ = nullptr;
};

// ---------------------------------------------------------------- nickname (256), password (257)

struct NicknameData {
  // Points at the caller's forbidden words, which live on the caller's stack for the whole modal
  // run.
  const accounts::ForbiddenWords* words;
  std::string current;
  std::string nickname;
};

// Messages that arrive before WM_INITDIALOG find DWLP_USER still zero, so data is null. That is
// why the WM_COMMAND case checks it.
INT_PTR CALLBACK NicknameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<NicknameData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      data = reinterpret_cast<NicknameData*>(lParam);
      SetText(GetDlgItem(dialog, IDC_NICK_CURRENT), data->current);
      Limit(dialog, IDC_NICK_NEW, 10);
      return TRUE;
    case WM_COMMAND:
      // The new nickname is stored only after CheckNewNickname finds no problem; after a problem
      // the dialog stays open.
      if (!data) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        std::string nickname = GetText(GetDlgItem(dialog, IDC_NICK_NEW));
        if (const auto problem = accounts::CheckNewNickname(nickname, *data->words)) {
          ShowProblem(dialog, *problem);
          return TRUE;
        }
        data->nickname = nickname;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Here DWLP_USER holds the caller's output string. The confirmation is always wiped, and the
// password is wiped when it is rejected. An accepted password is moved to the caller and both
// edits are cleared.
INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* out = reinterpret_cast<std::string*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Limit(dialog, IDC_PWCHANGE_NEW, 20);
      Limit(dialog, IDC_PWCHANGE_CONFIRM, 20);
      ProtectPasswordEdit(GetDlgItem(dialog, IDC_PWCHANGE_NEW));
      ProtectPasswordEdit(GetDlgItem(dialog, IDC_PWCHANGE_CONFIRM));
      return TRUE;
    case WM_COMMAND:
      if (!out) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        std::string password = ReadProtected(GetDlgItem(dialog, IDC_PWCHANGE_NEW));
        std::string confirmation = ReadProtected(GetDlgItem(dialog, IDC_PWCHANGE_CONFIRM));
        const auto problem = accounts::CheckNewPassword(password, confirmation);
        flow::WipeText(confirmation);
        if (problem) {
          flow::WipeText(password);
          ShowProblem(dialog, *problem);
          return TRUE;
        }
        *out = std::move(password);
        ClearEdit(GetDlgItem(dialog, IDC_PWCHANGE_NEW));
        ClearEdit(GetDlgItem(dialog, IDC_PWCHANGE_CONFIRM));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// The dialog's password is moved out and then wiped, so no readable copy is left in the dialog
// object before it is destroyed.
bool RunRegistration(HWND owner, ServiceHost& host, const AccountEnvironment& environment, std::string* account,
                     std::string* password) {
  RegistrationDialog dialog(host, environment);
  if (!dialog.Run(owner)) return false;
  *account = dialog.account;
  *password = std::move(dialog.password);
  flow::WipeText(dialog.password);
  return true;
}

bool RunSupplement(HWND owner, ServiceHost& host, const AccountEnvironment&, const std::string& account) {
  SupplementDialog dialog(host, account);
  return dialog.Run(owner);
}

// The words are loaded anew on each call and outlive the modal DialogBoxParamW call, so the
// pointer in data stays valid for the whole dialog.
bool AskNewNickname(HWND owner, const AccountEnvironment& environment, const std::string& current,
                    std::string* nickname) {
  const accounts::ForbiddenWords words = LoadForbiddenWords(environment);
  NicknameData data{&words, current, std::string()};
  if (DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_NICKNAME), owner, NicknameProc,
                      reinterpret_cast<LPARAM>(&data)) != IDOK) {
    return false;
  }
  *nickname = data.nickname;
  return true;
}

// The caller's string is passed as the dialog parameter, and PasswordProc writes the password into
// it only on OK.
bool AskNewPassword(HWND owner, std::string* password) {
  return DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_PASSWORD_CHANGE), owner, PasswordProc,
                         reinterpret_cast<LPARAM>(password)) == IDOK;
}

}  // namespace ui
