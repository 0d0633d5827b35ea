// The room chat pane at the bottom of the room window (dialog 345): the chat view on the
// left, the notice view on the right, the emoticon button, the input with the lines sent
// and the send button. It decides what a typed line does (flow::ChatSender) and asks its
// host to send it; links clicked in the chat view go to the host by how they were made.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ChatRules.h"
#include "ChatView.h"

namespace ui {

class RoomChatHost {
 public:
  // A kind 2 line of the user's (a typed line or a chosen emoticon's code). False when it
  // could not be sent.
  virtual bool SendRoomChat(const std::string& text) = 0;
  // Whether the user is in a room with the main connection.
  virtual bool CanChat() = 0;
  virtual void ChatLinkClicked(const flow::ChatRun& link) = 0;
  virtual void RunChatCommand(flow::ChatCommand command) = 0;

 protected:
  ~RoomChatHost() = default;
};

// What the room chat pane and a private conversation share: a dialog of the program's
// resources with a chat view (control 1181) and the emoticon button (1249). The base
// draws the button, opens the emoticon popup from it and the context menu of the view.
class ChatDialog {
 public:
  ChatDialog(const ChatDialog&) = delete;
  ChatDialog& operator=(const ChatDialog&) = delete;
  HWND Hwnd() const { return dialog_; }

 protected:
  explicit ChatDialog(EmoticonPictures& pictures) : pictures_(pictures) {}
  // Destroys the dialog; its last messages no longer reach the object.
  virtual ~ChatDialog();
  // Creates dialog `id` with `owner` as its parent or owner; false when it could not be.
  bool CreateFrom(int id, HWND owner);
  // Every message of the dialog; what a derived dialog does not handle goes here.
  virtual INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The popup `popup` of menu 228 at a screen point; its command, or 0.
  int TrackChatMenu(int popup, POINT at);

  // A right click in the chat view, at a screen point.
  virtual void ShowMenu(POINT at) = 0;
  // An emoticon chosen in the popup: its number.
  virtual void EmoticonChosen(int n) = 0;

  HWND dialog_ = nullptr;
  EmoticonPictures& pictures_;
  ChatView view_;  // control 1181

 private:
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};

class RoomChatPane final : public ChatDialog {
 public:
  RoomChatPane(RoomChatHost& host, EmoticonPictures& pictures);

  bool Create(HWND parent);

  ChatView& Chat() { return view_; }
  ChatView& Notices() { return notices_; }
  // Both views emptied (another room); the lines sent stay.
  void Reset();
  // Replaces the input's text (a player's nickname from the player list).
  void SetInput(const std::string& text);
  // The send button: what the input holds goes (or runs, or is dropped) and the input
  // is cleared.
  void SendInput();

 private:
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ShowMenu(POINT at) override;
  void EmoticonChosen(int n) override;
  void Layout();

  RoomChatHost& host_;
  HWND input_ = nullptr;
  HWND emoticons_ = nullptr;
  ChatView notices_;
  flow::ChatSender sender_;
};

// Keys of an edit seen before its parent dialog sees them: Enter sends (posts the
// command `enterCommand` to `target`), Esc posts IDCANCEL when `escape`.
void RouteEditKeys(HWND edit, HWND target, int enterCommand, bool escape);

// The emoticon popup: a grid of the emoticons that loaded, opened at a screen point;
// choosing one calls `chosen` with its number and closes it, as does a click elsewhere.
void OpenEmoticonPicker(HWND owner, POINT at, EmoticonPictures& pictures, std::function<void(int)> chosen);

}  // namespace ui
