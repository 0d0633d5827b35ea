// The private conversations of a room: one window (dialog 347) for each peer, kept in a
// map by account until the user leaves the room. A window keeps the day's log
// "chat\<own>-<peer>-<date>.txt" when the folder "chat" exists, and its conversation can
// be saved or cleared. A message that arrives never takes the keyboard: a window it
// opens or shows comes up without activation and flashes; only the user's own "私聊..."
// brings the focus into one.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChatView.h"
#include "RoomChatPane.h"

namespace ui {

class PrivateChatHost {
 public:
  // A kind 1 line to the peer. False when it could not be sent.
  virtual bool SendPrivate(const std::string& peerAccount, const std::string& text) = 0;
  virtual std::string OwnNickname() = 0;
  // The log's and the saved file's date, "%Y-%m-%d".
  virtual std::string ChatDate() = 0;
  virtual void Log(int level, const std::string& text) = 0;

 protected:
  ~PrivateChatHost() = default;
};

class PrivateChatWindow final : public ChatDialog {
 public:
  PrivateChatWindow(PrivateChatHost& host, EmoticonPictures& pictures, std::string peerAccount,
                    std::string peerNickname);
  ~PrivateChatWindow() override;

  // The window, owned by `owner` and placed by the number of live windows; the header
  // (when there is one) first, then the log opened at logPath (empty: no log).
  bool Create(HWND owner, const std::vector<flow::ChatRun>& header, const std::string& logPath);
  // Shows the window; with `activate` (the user asked for it) on top with the focus in
  // the input, else without taking the focus, flashing when it is not the active window.
  void Show(bool activate);
  // A message of the conversation: from the user, or from the peer.
  void Display(bool fromUser, const std::string& shownAccount, const std::string& text);
  // The peer's nickname now; a change is shown once.
  void CheckNickname(const std::string& nickname);
  // Writes the conversation's text to path; false when it could not be written whole.
  bool SaveTo(const std::string& path) const;
  // Empties the conversation below its header; the log keeps what it has.
  void ClearConversation() { view_.Clear(); }
  ChatView& View() { return view_; }
  bool Logging() const { return log_ != nullptr; }
  const std::string& PeerAccount() const { return peerAccount_; }

  // Window objects alive in the process, hidden ones included.
  static size_t Live() { return live_; }

 private:
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ShowMenu(POINT at) override;
  void EmoticonChosen(int n) override;
  void Append(const std::vector<flow::ChatRun>& runs);
  void Send(const std::string& text);
  void SendInput();
  void Save();

  PrivateChatHost& host_;
  std::string peerAccount_;
  std::string peerNickname_;
  FILE* log_ = nullptr;
  bool counted_ = false;
  static size_t live_;
};

class PrivateChats {
 public:
  PrivateChats(PrivateChatHost& host, EmoticonPictures& pictures) : host_(host), pictures_(pictures) {}
  ~PrivateChats() { CloseAll(); }

  PrivateChatWindow* Find(const std::string& account) const;
  // A new window for the peer, entered into the map; null when it could not be made.
  PrivateChatWindow* Open(HWND owner, const std::string& peerAccount, const std::string& peerNickname,
                          const std::vector<flow::ChatRun>& header, const std::string& logPath);
  // Destroys every window; the map is emptied before the first goes.
  void CloseAll();
  // Follows the main window's enabling, so that a modal box of the main window also
  // keeps the conversations from taking input.
  void EnableAll(bool enabled);
  size_t Count() const { return windows_.size(); }

 private:
  PrivateChatHost& host_;
  EmoticonPictures& pictures_;
  std::map<std::string, std::unique_ptr<PrivateChatWindow>> windows_;  // by net::AccountKey
};

}  // namespace ui
