/*
 * Each PrivateChatWindow is a modeless dialog holding one conversation. Lines from either side
 * reach Append through Display or CheckNickname, and Append shows the runs in view_ and writes
 * their text to an optional log. Sending goes through the host, cut to the chat line limit.
 * PrivateChats owns the windows in a map keyed by net::AccountKey, makes them through Open and
 * destroys them in CloseAll. The static live_ counts the windows that got a dialog and sets where
 * each new one is placed.
 */
#include "PrivateChats.h"

#include <commdlg.h>
#include <richedit.h>

#include <ctime>

#include "AccountNames.h"
#include "Guards.h"
#include "PrivateChat.h"
#include "RoomChatPane.h"
#include "Relations.h"
#include "Text.h"
#include "Window.h"
#include "resource.h"

namespace ui {

// Window objects that got a dialog; read by PrivateWindowOrigin for a new window's offset and by
// Live.
size_t PrivateChatWindow::live_ = 0;

namespace {

// The local time as "YYYY-MM-DD hh:mm:ss", the stamp shown with each message.
std::string Stamp() {
  SYSTEMTIME t = {};
  GetLocalTime(&t);
  return Format("%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

}  // namespace

PrivateChatWindow::PrivateChatWindow(PrivateChatHost& host, EmoticonPictures& pictures, std::string peerAccount,
                                     std::string peerNickname)
    : ChatDialog(pictures),
      host_(host),
      peerAccount_(std::move(peerAccount)),
      peerNickname_(std::move(peerNickname)) {}

PrivateChatWindow::~PrivateChatWindow() {
  if (log_) std::fclose(log_);
  // Only a window counted in Create is uncounted, so live_ stays balanced when creation fails.
  if (counted_) --live_;
}

bool PrivateChatWindow::Create(HWND owner, const std::vector<flow::ChatRun>& header, const std::string& logPath) {
  const bool made = CreateFrom(IDD_PRIVATE_CHAT, owner);
  // Counted as soon as the dialog exists, even if attaching the view then failed, so the
  // destructor's decrement always has a match.
  if (dialog_) {
    counted_ = true;
    ++live_;
  }
  if (!made) {
    host_.Log(3, "the private chat window with " + peerAccount_ + " could not be created");
    return false;
  }
  RouteEditKeys(GetDlgItem(dialog_, IDC_PRIVATE_INPUT), dialog_, IDC_PRIVATE_SEND, true);
  SendMessageW(GetDlgItem(dialog_, IDC_PRIVATE_INPUT), EM_LIMITTEXT, flow::kChatLineBytes, 0);
  // Each further window a little lower right, so that none hides another.
  RECT work = {}, frame = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(dialog_, &frame);
  // live_ already includes this window when the origin is computed.
  const flow::WindowOrigin at = flow::PrivateWindowOrigin(work.left, work.top, Width(work), Height(work),
                                                          Width(frame), Height(frame), live_);
  SetWindowPos(dialog_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!header.empty()) {
    view_.Append(header);
    // The view's length after the header is the part that a clear leaves standing.
    view_.SetKeep(view_.Length());
  }
  // A window made while its owner is disabled, as under a modal box, starts disabled too, matching
  // what EnableAll does.
  if (owner && !IsWindowEnabled(owner)) EnableWindow(dialog_, FALSE);
  // The header is written before the log opens; the folder "chat" is the user's choice
  // to keep logs, so it is never created here.
  if (!logPath.empty()) {
    // The folder is the part before the last slash or backslash; the log opens for appending only
    // when it is an existing directory.
    const std::string folder = logPath.substr(0, logPath.find_last_of("\\/"));
    const DWORD attributes = GetFileAttributesW(WidePath(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      log_ = _wfopen(WidePath(logPath).c_str(), L"a+");
      if (!log_) host_.Log(3, "the private chat log " + logPath + " could not be opened");
    }
  }
  return true;
}

void PrivateChatWindow::Show(bool activate) {
  if (!dialog_) return;
  if (activate) {
    ShowWindow(dialog_, SW_SHOW);
    SetForegroundWindow(dialog_);
    BringWindowToTop(dialog_);
    SetFocus(GetDlgItem(dialog_, IDC_PRIVATE_INPUT));
  } else {
    if (!IsWindowVisible(dialog_)) ShowWindow(dialog_, SW_SHOWNOACTIVATE);
    if (GetForegroundWindow() != dialog_) {
      FLASHWINFO flash = {sizeof flash, dialog_, FLASHW_ALL, 3, 0};
      FlashWindowEx(&flash);
    }
  }
  // In both cases the view is scrolled to its end so the newest line is visible.
  SendMessageW(view_.Hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
}

// The log gets the runs' plain text, flushed at once; a short write or a failed flush closes the
// log for the rest of the window's life, while the view goes on showing messages.
void PrivateChatWindow::Append(const std::vector<flow::ChatRun>& runs) {
  view_.Append(runs);
  if (!log_) return;
  std::string text;
  for (const flow::ChatRun& run : runs) text += run.text;
  if (std::fwrite(text.data(), 1, text.size(), log_) != text.size() || std::fflush(log_) != 0) {
    host_.Log(3, "the private chat log with " + peerAccount_ + " could not be written: closed");
    std::fclose(log_);
    log_ = nullptr;
  }
}

void PrivateChatWindow::Display(bool fromUser, const std::string& shownAccount, const std::string& text) {
  Append(flow::PrivateMessageRuns(fromUser, shownAccount, text, Stamp(), pictures_.Loaded()));
}

void PrivateChatWindow::CheckNickname(const std::string& nickname) {
  if (nickname == peerNickname_) return;
  Append(flow::NicknameChangeRuns(peerNickname_, nickname));
  peerNickname_ = nickname;
}

// Truncates or creates the file without sharing; true only when every byte of the view's text was
// written, and UniqueHandle closes it on each return.
bool PrivateChatWindow::SaveTo(const std::string& path) const {
  const std::string text = view_.Text();
  HANDLE raw = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (raw == INVALID_HANDLE_VALUE) return false;
  UniqueHandle file(raw);
  DWORD written = 0;
  return WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// An empty line is never sent; a longer one is cut at a character boundary to kChatLineBytes, the
// limit also set on the input.
void PrivateChatWindow::Send(const std::string& text) {
  if (!text.empty()) host_.SendPrivate(peerAccount_, flow::CutAtCharacter(text, flow::kChatLineBytes));
}

void PrivateChatWindow::SendInput() {
  HWND input = GetDlgItem(dialog_, IDC_PRIVATE_INPUT);
  Send(GetText(input));
  SetText(input, "");
  SetFocus(input);
}

// An empty view has nothing to save. The suggested name is copied into a MAX_PATH buffer, leaving
// room for the terminator, and the dialog writes the chosen path back into it.
void PrivateChatWindow::Save() {
  if (view_.Text().empty()) return;
  std::wstring name = WidePath(flow::ChatSaveName(host_.OwnNickname(), peerNickname_, host_.ChatDate()));
  std::wstring buffer(MAX_PATH, L'\0');
  name.copy(buffer.data(), MAX_PATH - 1);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = L"Chat Files(*.txt)\0*.txt\0All Files(*.*)\0*.*\0";
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"txt";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // Cancel saves nothing; the focus returns to the input either way.
  if (GetSaveFileNameW(&ofn)) {
    const std::string path = Gbk(buffer.c_str());
    if (!SaveTo(path)) {
      host_.Log(3, "the conversation could not be saved to " + path);
      ShowMessage(dialog_, "保存失败", "私聊", MB_OK | MB_ICONWARNING);
    }
  }
  SetFocus(GetDlgItem(dialog_, IDC_PRIVATE_INPUT));
}

void PrivateChatWindow::ShowMenu(POINT at) {
  switch (TrackChatMenu(2, at)) {
    case ID_CHAT_SAVE: Save(); break;
    case ID_CHAT_CLEAR: ClearConversation(); break;
    default: break;
  }
}

// An emoticon goes out as its code text, along the same path as a typed line.
void PrivateChatWindow::EmoticonChosen(int n) {
  Send(flow::EmoticonCode(n));
  SetFocus(GetDlgItem(dialog_, IDC_PRIVATE_INPUT));
}

INT_PTR PrivateChatWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_PRIVATE_SEND:
          // Enter in the input posts this command too, so a disabled Send button also stops Enter.
          if (IsWindowEnabled(GetDlgItem(dialog_, IDC_PRIVATE_SEND))) SendInput();
          return TRUE;
        case IDCANCEL:
          ShowWindow(dialog_, SW_HIDE);  // kept, with its conversation and log
          return TRUE;
        default:
          return ChatDialog::Handle(message, wParam, lParam);
      }
    case WM_SHOWWINDOW:
      // Each time the window is shown again it scrolls to the newest line.
      if (wParam) SendMessageW(view_.Hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
      return FALSE;
    default:
      return ChatDialog::Handle(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- the map

PrivateChatWindow* PrivateChats::Find(const std::string& account) const {
  // Lookups use net::AccountKey, the same key form Open stores under.
  const auto it = windows_.find(net::AccountKey(account));
  return it == windows_.end() ? nullptr : it->second.get();
}

// A window that fails Create is destroyed here and never enters the map; a window already under
// the same key is replaced and destroyed.
PrivateChatWindow* PrivateChats::Open(HWND owner, const std::string& peerAccount, const std::string& peerNickname,
                                      const std::vector<flow::ChatRun>& header, const std::string& logPath) {
  auto window = std::make_unique<PrivateChatWindow>(host_, pictures_, peerAccount, peerNickname);
  if (!window->Create(owner, header, logPath)) return nullptr;
  PrivateChatWindow* made = window.get();
  windows_[net::AccountKey(peerAccount)] = std::move(window);
  return made;
}

void PrivateChats::CloseAll() {
  // Destroying a window can run messages that reach this map again.
  auto closing = std::move(windows_);
  // The moved-from map has no guaranteed state, so it is cleared to be surely empty before any
  // window dies.
  windows_.clear();
  closing.clear();
}

void PrivateChats::EnableAll(bool enabled) {
  for (auto& [key, window] : windows_) {
    // Windows whose dialog was never made are skipped.
    if (window->Hwnd()) EnableWindow(window->Hwnd(), enabled);
  }
}

}  // namespace ui
