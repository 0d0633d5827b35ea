// Private conversations without a window: where a received private message goes, the
// lines a conversation window shows, and where its windows open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ChatText.h"
#include "RoomState.h"

namespace flow {

// Conversation windows alive at once; a first message past them opens nothing and the
// room chat says so, so a crowd of senders cannot bury the screen in windows.
constexpr size_t kMaxPrivateWindows = 20;

enum class PrivateRoute {
  kIgnore,          // nothing to show
  kExistingWindow,  // show it in the peer's window
  kNewWindow,       // open a window for the peer (the first message was accepted)
  kTooManyWindows,  // would open one, but kMaxPrivateWindows are alive
};

struct PrivateRouting {
  PrivateRoute route = PrivateRoute::kIgnore;
  std::string peer;  // the other player's account, as the room's record writes it
};

struct PrivateChatFacts {
  std::string ownAccount;
  const RoomState* room = nullptr;
  // Whether a window (shown or hidden) exists for that account.
  std::function<bool(const std::string& account)> hasWindow;
  int chatRule = 2;         // ReadChatRule: 0 nobody, 1 friends, 2 everyone
  bool roomRecord = false;  // the current room's record exists
  size_t liveWindows = 0;
};

// A kind 1 record: both names must be players of the room, one of them the user, and the
// text not empty; a peer with a window is always shown, a first message obeys the chat
// rule and the sender's relation. The user's own copy without a window shows nothing.
PrivateRouting RoutePrivateMessage(const ChatRecord& record, const PrivateChatFacts& facts);

// "在<game>(<room>)里和[<peer>]聊天,右键保存聊天记录\n": the conversation's header.
std::vector<ChatRun> PrivateHeaderRuns(const std::string& gameName, const std::string& roomName,
                                       const std::string& peerAccount);

// A message: "[<account>]" (the peer in blue, the user in green), " <stamp>\n" and the
// text indented by two blanks with its emoticons as pictures (at most ten); addresses
// stay text in a conversation.
std::vector<ChatRun> PrivateMessageRuns(bool fromUser, const std::string& shownAccount, const std::string& text,
                                        const std::string& stamp, EmoticonSet loaded);

// "<old>的昵称已更改为:<new>\n" in red.
std::vector<ChatRun> NicknameChangeRuns(const std::string& oldNickname, const std::string& newNickname);

// Where the n-th live window (n from 1) opens: centred in the work area, each further
// one 15 pixels right and 35 down.
struct WindowOrigin {
  int x = 0;
  int y = 0;
};
WindowOrigin PrivateWindowOrigin(int areaLeft, int areaTop, int areaWidth, int areaHeight, int width, int height,
                                 size_t n);

namespace chat_colour {
constexpr Colour kOwnName = Rgb(0, 128, 64);
constexpr Colour kNicknameChange = Rgb(255, 0, 0);
}  // namespace chat_colour

}  // namespace flow
