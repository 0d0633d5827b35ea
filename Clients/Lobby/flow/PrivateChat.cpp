/*
 * Decides where a private chat record goes and builds the rich-text runs of private chat windows.
 * RoutePrivateMessage checks both accounts against the room and the own account. It prefers an
 * already open window for the peer before it considers a new one. The run builders produce the
 * header, message and nickname-change lines. PrivateWindowOrigin cascades new windows from the
 * centred position.
 */
#include "PrivateChat.h"

#include "AccountNames.h"
#include "ChatRules.h"

namespace flow {

PrivateRouting RoutePrivateMessage(const ChatRecord& record, const PrivateChatFacts& facts) {
  PrivateRouting out;
  // Empty text, no room or no own account leave the routing at its default.
  if (record.text.empty() || !facts.room || facts.ownAccount.empty()) return out;
  const RoomUser* sender = facts.room->FindAccount(record.first);
  const RoomUser* target = facts.room->FindAccount(record.second);
  // Both ends must be found in the room by account.
  if (!sender || !target) return out;
  const bool fromUser = net::SameAccount(record.first, facts.ownAccount);
  const bool toUser = net::SameAccount(record.second, facts.ownAccount);
  // A message between two other players is none of the user's business, and one to
  // himself has no peer.
  if (fromUser == toUser) return out;
  // The peer's account comes from the room's record of the other player, not from the chat
  // record's text.
  out.peer = (fromUser ? target : sender)->info.account.Str();
  if (facts.hasWindow && facts.hasWindow(out.peer)) {
    out.route = PrivateRoute::kExistingWindow;
    return out;
  }
  // When no window is open, nothing opens for the user's own message, for a record outside a room,
  // or for a sender whose relation the chat rule refuses.
  if (fromUser || !facts.roomRecord || !AcceptsFirstPrivateMessage(facts.chatRule, sender->relation)) return out;
  out.route = facts.liveWindows >= kMaxPrivateWindows ? PrivateRoute::kTooManyWindows : PrivateRoute::kNewWindow;
  return out;
}

namespace {

ChatRun Text(std::string text, Colour colour) {
  ChatRun run;
  run.text = std::move(text);
  run.colour = colour;
  return run;
}

}  // namespace

std::vector<ChatRun> PrivateHeaderRuns(const std::string& gameName, const std::string& roomName,
                                       const std::string& peerAccount) {
  return {Text("在" + gameName + "(" + roomName + ")里和", chat_colour::kText),
          Text("[" + peerAccount + "]", chat_colour::kName), Text("聊天,右键保存聊天记录\n", chat_colour::kText)};
}

std::vector<ChatRun> PrivateMessageRuns(bool fromUser, const std::string& shownAccount, const std::string& text,
                                        const std::string& stamp, EmoticonSet loaded) {
  std::vector<ChatRun> runs{Text("[" + shownAccount + "]", fromUser ? chat_colour::kOwnName : chat_colour::kName),
                            Text(" " + stamp + "\n", chat_colour::kText)};
  // The picture budget is passed by reference and limits emoticons per line to
  // kChatPicturesPerLine.
  int pictures = kChatPicturesPerLine;
  std::vector<ChatRun> body = SplitText("  " + CutAtCharacter(text, kChatLineBytes) + "\n", chat_colour::kText,
                                        false, true, loaded, pictures);
  for (ChatRun& run : body) {
    // Addresses are shown as plain text in private chat.
    if (run.kind == RunKind::kAddress) run.kind = RunKind::kText;
    ChatRun& last = runs.back();
    // The runs.size() > 2 test keeps the account and stamp runs apart, so the first body run
    // always starts a run of its own; later runs of the same style are merged into it.
    if (run.kind == RunKind::kText && last.kind == RunKind::kText && last.colour == run.colour &&
        last.bold == run.bold && runs.size() > 2) {
      last.text += run.text;
    } else {
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

std::vector<ChatRun> NicknameChangeRuns(const std::string& oldNickname, const std::string& newNickname) {
  return {Text(oldNickname + "的昵称已更改为:" + newNickname + "\n", chat_colour::kNicknameChange)};
}

WindowOrigin PrivateWindowOrigin(int areaLeft, int areaTop, int areaWidth, int areaHeight, int width, int height,
                                 size_t n) {
  // n counts the windows including the new one. For n of 0 or 1 the window is centred; n = 3
  // shifts it 30 right and 70 down.
  const int step = n == 0 ? 0 : static_cast<int>(n - 1);
  return {areaLeft + (areaWidth - width) / 2 + 15 * step, areaTop + (areaHeight - height) / 2 + 35 * step};
}

}  // namespace flow
