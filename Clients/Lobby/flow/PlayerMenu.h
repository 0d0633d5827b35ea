// The player menu (menu 217) without a window: which of its items a player's menu shows,
// with what text, tick and grey, and which item is the default; and the rules of an
// invitation to another player's table. The Win32 layer shapes the menu resource from
// the result (ui/PlayerMenu) and runs the chosen command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RoomState.h"

namespace flow {

// The menu's command numbers (the resource uses the same).
enum PlayerMenuCommand : uint16_t {
  kMenuPlayerName = 32841,    // "%s[%s] %s %s": account, nickname, member level, sex
  kMenuMoney = 32843,         // silver and title, score and score title
  kMenuResults = 32849,       // wins, losses, draws and the win rate
  kMenuDisconnects = 32904,   // the disconnect rate and the network speed
  kMenuState = 32916,         // where the player is; the player list's menu only
  kMenuCall = 32790,          // "呼叫此人"
  kMenuPrivateChat = 32835,   // "私聊..."
  kMenuFriend = 32838,        // "我的朋友", ticked for a friend
  kMenuUnwelcome = 32839,     // "不受欢迎", ticked for an unwelcome player
  kMenuInvite = 32791,        // "邀请加入"
  kMenuWatch = 32836,         // "旁观战局"
  kMenuJoin = 32907,          // "加入战局"
};

struct PlayerMenuItem {
  uint16_t command = 0;
  std::string text;  // GBK; player texts in it are plain text, not menu markup
  bool checked = false;
  bool grayed = false;
};

struct PlayerMenu {
  // The items the menu shows, in menu order; the others are removed.
  std::vector<PlayerMenuItem> items;
  uint16_t defaultCommand = 0;  // 0: none

  const PlayerMenuItem* Find(uint16_t command) const;
};

// The menu for player as the own user sees it (player may be the own user), opened from
// the player list or from a seat of the table view.
PlayerMenu BuildPlayerMenu(const RoomUser& own, const RoomUser& player, bool fromTableView);

// Where a player is: "在房间游荡", "正在第%d桌等待对手", ...; states without a text of
// their own read as state 0.
std::string PlayerStateText(const net::UserInfo& info);

// An invitation from inviter is put to the user unless another invitation box is open,
// the rule (ReadInviteRule: 0 refuse all, 1 friends only, else accept all) refuses it,
// or either of the two plays or watches.
bool ShouldAskInvitation(int rule, const RoomUser& own, const RoomUser& inviter, bool boxOpen);

// The invitation box: its caption and its question (account, nickname, score title,
// silver and the inviter's table).
inline constexpr char kInvitationCaption[] = "邀请函";
std::string InvitationText(const RoomUser& inviter);

}  // namespace flow
