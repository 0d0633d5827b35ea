/*
 * Runs the modal game settings dialog. ShowGameSettings opens the stored settings into a
 * GameSettingsForm and passes a DialogData to the dialog through DialogBoxParamW; DialogProc keeps
 * its address in DWLP_USER. OnInit copies the form into the controls, and a click on any of the
 * six check boxes of a check-edit pair enables or disables that pair's edit through Follow. On
 * IDOK, OnSet reads every control back into a copy of the form and hands it to
 * services::ApplyGameSettings, which checks and stores it. Only an accepted form ends the dialog
 * and leaves values in data.result, which ShowGameSettings returns.
 */
#include "ServiceHost.h"  // first: it brings winsock2.h before windows.h (SetSmallIcon)

#include "GameSettingsDialog.h"

#include <array>

#include "ProfileFile.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

namespace {

// Caption of the message box that shows a refused field's message.
const char kNotice[] = "提示";

// A check box and the edit it enables.
struct CheckedEdit {
  int check;
  int edit;
};
// The disconnect rate and speed pairs are always shown as usable; only the limit pairs depend on
// limitsEnabled.
constexpr CheckedEdit kRate = {IDC_GSET_RATE_ON, IDC_GSET_RATE};
constexpr CheckedEdit kSpeed = {IDC_GSET_SPEED_ON, IDC_GSET_SPEED};
// The partner limits in the order of services::LimitIndex.
constexpr std::array<CheckedEdit, 4> kLimits = {{{IDC_GSET_LOW_SCORE_ON, IDC_GSET_LOW_SCORE},
                                                 {IDC_GSET_SCORE_GAP_ON, IDC_GSET_SCORE_GAP},
                                                 {IDC_GSET_LOW_SILVER_ON, IDC_GSET_LOW_SILVER},
                                                 {IDC_GSET_SILVER_GAP_ON, IDC_GSET_SILVER_GAP}}};
// Radio groups in index order. CheckedIndex turns the checked button into the form's rule index,
// and OnInit indexes these arrays with the rule, so a rule must lie in 0..2. CheckRadioButton acts
// on every id from the first to the last, so that range must hold only these three buttons.
constexpr std::array<int, 3> kInviteButtons = {IDC_GSET_INVITE_NONE, IDC_GSET_INVITE_FRIENDS, IDC_GSET_INVITE_ALL};
constexpr std::array<int, 3> kChatButtons = {IDC_GSET_CHAT_NONE, IDC_GSET_CHAT_FRIENDS, IDC_GSET_CHAT_ALL};
// The combo's items in this order; the selected position, not its text, is what goes into
// form.sameAddressItem.
constexpr std::array<const char*, 3> kSameAddressItems = {"不禁止", "3", "4"};

// The table password's edit takes at most 20 characters.
constexpr WPARAM kPasswordEditLimit = 20;

// State shared by ShowGameSettings and the dialog procedure for the span of the modal loop. result
// stays empty unless OnSet accepts the form, which is how a cancel becomes nullopt.
struct DialogData {
  std::string programDir;
  std::optional<services::SettingsGame> game;
  services::GameSettingsForm form;
  std::optional<services::GameSettingsValues> result;
};

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// A check box enables its edit.
void Follow(HWND dialog, const CheckedEdit& pair) {
  EnableWindow(GetDlgItem(dialog, pair.edit), Checked(dialog, pair.check) ? TRUE : FALSE);
}

// When not usable the check box is cleared and greyed, and Follow then greys the edit too, though
// the edit still shows the stored text. Example: limits off with {on = true, text = "100"} gives a
// greyed, unchecked box and a greyed edit showing 100.
void ShowPair(HWND dialog, const CheckedEdit& pair, const services::CheckedText& value, bool usable) {
  SetChecked(dialog, pair.check, usable && value.on);
  SetText(GetDlgItem(dialog, pair.edit), value.text);
  EnableWindow(GetDlgItem(dialog, pair.check), usable ? TRUE : FALSE);
  Follow(dialog, pair);
}

services::CheckedText ReadPair(HWND dialog, const CheckedEdit& pair) {
  return {Checked(dialog, pair.check), GetText(GetDlgItem(dialog, pair.edit))};
}

// With no button checked it falls back to 2, the last button.
int CheckedIndex(HWND dialog, const std::array<int, 3>& buttons) {
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (Checked(dialog, buttons[i])) return static_cast<int>(i);
  }
  return 2;
}

void OnInit(HWND dialog, DialogData& data) {
  SetSmallIcon(dialog);
  const services::GameSettingsForm& form = data.form;
  CheckRadioButton(dialog, kInviteButtons.front(), kInviteButtons.back(),
                   kInviteButtons[static_cast<size_t>(form.inviteRule)]);
  CheckRadioButton(dialog, kChatButtons.front(), kChatButtons.back(), kChatButtons[static_cast<size_t>(form.chatRule)]);
  HWND combo = GetDlgItem(dialog, IDC_GSET_SAME_ADDRESS);
  for (const char* item : kSameAddressItems) {
    const std::wstring text = Wide(item);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // An index outside the three items leaves the combo with no selection; OnSet then reads CB_ERR
  // and stores 0.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(form.sameAddressItem), 0);
  ShowPair(dialog, kRate, form.disconnectRate, true);
  ShowPair(dialog, kSpeed, form.speed, true);
  SetChecked(dialog, IDC_GSET_AUTO_SIT, form.autoSit);
  HWND password = GetDlgItem(dialog, IDC_GSET_PASSWORD);
  SendMessageW(password, EM_LIMITTEXT, kPasswordEditLimit, 0);
  SetText(password, form.tablePassword);
  // The limits group keeps its resource title unless limits are enabled.
  if (form.limitsEnabled) SetText(GetDlgItem(dialog, IDC_GSET_LIMITS), form.limitsTitle);
  for (size_t i = 0; i < kLimits.size(); ++i) ShowPair(dialog, kLimits[i], form.limits[i], form.limitsEnabled);
}

// OnSet calls this only for a refused field, so the kNone case giving 0 is never used to move the
// focus.
int EditOf(services::SettingsField field) {
  switch (field) {
    case services::SettingsField::kDisconnectRate: return IDC_GSET_RATE;
    case services::SettingsField::kSpeed: return IDC_GSET_SPEED;
    case services::SettingsField::kTablePassword: return IDC_GSET_PASSWORD;
    case services::SettingsField::kLowScore: return IDC_GSET_LOW_SCORE;
    case services::SettingsField::kScoreInterval: return IDC_GSET_SCORE_GAP;
    case services::SettingsField::kLowMoney: return IDC_GSET_LOW_SILVER;
    case services::SettingsField::kMoneyInterval: return IDC_GSET_SILVER_GAP;
    case services::SettingsField::kNone: break;
  }
  return 0;
}

// "设定": the fields as they stand, checked and stored as a whole; a refused field keeps
// the dialog open with the focus in its edit.
void OnSet(HWND dialog, DialogData& data) {
  // Starting from the opened form carries over the fields this window never reads, such as
  // limitsEnabled and limitsTitle.
  services::GameSettingsForm form = data.form;
  form.inviteRule = CheckedIndex(dialog, kInviteButtons);
  form.chatRule = CheckedIndex(dialog, kChatButtons);
  const LRESULT item = SendMessageW(GetDlgItem(dialog, IDC_GSET_SAME_ADDRESS), CB_GETCURSEL, 0, 0);
  // No selection is stored as the first item.
  form.sameAddressItem = item == CB_ERR ? 0 : static_cast<int>(item);
  form.disconnectRate = ReadPair(dialog, kRate);
  form.speed = ReadPair(dialog, kSpeed);
  form.autoSit = Checked(dialog, IDC_GSET_AUTO_SIT);
  form.tablePassword = GetText(GetDlgItem(dialog, IDC_GSET_PASSWORD));
  for (size_t i = 0; i < kLimits.size(); ++i) form.limits[i] = ReadPair(dialog, kLimits[i]);

  // The store is opened again here; ApplyGameSettings checks the form against data.game and writes
  // the accepted values into it.
  settings::LobbySettings store = settings::OpenLobbySettings(data.programDir);
  const services::GameSettingsCheck check = services::ApplyGameSettings(store, form, data.game);
  if (check.refused != services::SettingsField::kNone) {
    ShowMessage(dialog, check.message, kNotice, MB_OK | MB_ICONINFORMATION);
    // Focus and select the edit's text, as the dialog manager does for a tab.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, EditOf(check.refused))), TRUE);
    // Returning without EndDialog keeps the dialog open and data.result empty, so the user can
    // correct the field and press again.
    return;
  }
  data.result = check.values;
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // WM_INITDIALOG carries the DialogData pointer given to DialogBoxParamW; storing it in
    // DWLP_USER is what lets later messages find it. Messages arriving before it read null and get
    // the default handling.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    OnInit(dialog, *reinterpret_cast<DialogData*>(lParam));
    return TRUE;
  }
  auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (!data || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  switch (id) {
    case IDOK:
      OnSet(dialog, *data);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      break;
  }
  // Only clicks reach the pair loop; the clicked id is matched against the six check boxes, and
  // the matching pair's edit follows the box's new state.
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  for (const CheckedEdit& pair : {kRate, kSpeed, kLimits[0], kLimits[1], kLimits[2], kLimits[3]}) {
    if (pair.check == id) {
      Follow(dialog, pair);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

// DialogBoxParamW blocks until EndDialog, so data on this stack outlives every message that reads
// it through DWLP_USER.
std::optional<services::GameSettingsValues> ShowGameSettings(HWND owner, const std::string& programDir,
                                                             const std::optional<services::SettingsGame>& game,
                                                             int sameAddress) {
  DialogData data;
  data.programDir = programDir;
  data.game = game;
  settings::LobbySettings store = settings::OpenLobbySettings(programDir);
  data.form = services::OpenGameSettings(store, sameAddress, game);
  DialogBoxParamW(ProgramInstance(), MAKEINTRESOURCEW(IDD_GAME_SETTINGS), owner, DialogProc,
                  reinterpret_cast<LPARAM>(&data));
  return data.result;
}

}  // namespace ui
