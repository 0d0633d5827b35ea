/*
 * Builds the player menu's items from two RoomUser records, the own user and the clicked player.
 * BuildPlayerMenu always adds the information lines and then the social and table commands, chosen
 * by both players' states and by whether they share a table. Once all items are in, it picks the
 * default from the table commands. PlayerStateText supplies the state line. The invitation helpers
 * apply the invite rule and build the question text.
 */
#include "PlayerMenu.h"

#include <cinttypes>

#include "LoginFlow.h"
#include "PlayerList.h"
#include "TextFormat.h"

namespace flow {

namespace {

// Seated and ready both count as waiting at a table; playing and watching count as busy.
bool Seated(uint16_t state) { return state == kStateSeated || state == kStateReady; }
bool Busy(uint16_t state) { return state == kStatePlaying || state == kStateWatching; }

}  // namespace

const PlayerMenuItem* PlayerMenu::Find(uint16_t command) const {
  for (const PlayerMenuItem& item : items) {
    if (item.command == command) return &item;
  }
  return nullptr;
}

std::string PlayerStateText(const net::UserInfo& info) {
  const unsigned table = info.tableNumber;
  switch (info.state) {
    case kStateSeated:
    case kStateReady: return net::FormatText("正在第%u桌等待对手", table);
    case kStatePlaying: return net::FormatText("正在第%u桌游戏", table);
    case kStateWatching: return net::FormatText("正在第%u桌旁观", table);
    case kStateMatching: return "正在自动配对";
    default: return "在房间游荡";  // 0, and the values no state uses
  }
}

PlayerMenu BuildPlayerMenu(const RoomUser& own, const RoomUser& player, bool fromTableView) {
  const net::UserInfo& me = own.info;
  const net::UserInfo& him = player.info;
  // An equal local id means the menu is for the user himself, and the social items are then left
  // out.
  const bool self = player.localId == own.localId;
  // A watcher counts as at the table he watches: the server names it in his record.
  const bool sameTable = me.tableNumber > 0 && me.tableNumber == him.tableNumber;
  const bool ownFree = me.state == kStateInRoom || Seated(me.state);

  PlayerMenu menu;
  auto add = [&menu](uint16_t command, std::string text, bool checked = false, bool grayed = false) {
    menu.items.push_back({command, std::move(text), checked, grayed});
  };
  add(kMenuPlayerName, net::FormatText("%s[%s] %s %s", him.account.Str().c_str(), him.nickname.Str().c_str(),
                                       MemberLevelText(MemberLevel(him.memberFlags)).c_str(), him.sex ? "男" : "女"));
  const std::string silver = net::FormatText("银子:%" PRId64, him.money);
  const std::string score = net::FormatText("积分:%" PRId64, him.score);
  add(kMenuMoney, net::FormatText("%s(%s) %s(%s)", silver.c_str(), LevelTitle(him.money).c_str(), score.c_str(),
                                  him.scoreTitle.Str().c_str()));
  add(kMenuResults, ResultsText(him));
  add(kMenuDisconnects, DisconnectText(him));
  // The table view already shows where the player sits, so the state line is left out.
  if (!fromTableView) add(kMenuState, PlayerStateText(him));

  if (!self) {
    add(kMenuCall, "呼叫此人");
    // Private chat is hidden only when the two share a table and either of them plays or watches.
    if (!(sameTable && (Busy(me.state) || Busy(him.state)))) add(kMenuPrivateChat, "私聊...");
    add(kMenuFriend, "我的朋友", player.relation == kRelationFriend);
    add(kMenuUnwelcome, "不受欢迎", player.relation == kRelationUnwelcome);
  }

  if (Seated(me.state) && !Busy(him.state) && him.state != kStateMatching) {
    // Shown but greyed when the player is already at the own table; the same holds for Join below.
    add(kMenuInvite, "邀请加入", false, sameTable);
  }
  if (ownFree && him.state == kStatePlaying) add(kMenuWatch, "旁观战局");
  if (ownFree && Seated(him.state)) add(kMenuJoin, "加入战局", false, sameTable);

  // A later item overrides an earlier one: an active Join beats Watch, and Watch beats Invite.
  for (uint16_t command : {kMenuInvite, kMenuWatch, kMenuJoin}) {
    const PlayerMenuItem* item = menu.Find(command);
    if (item && !item->grayed) menu.defaultCommand = command;
  }
  return menu;
}

bool ShouldAskInvitation(int rule, const RoomUser& own, const RoomUser& inviter, bool boxOpen) {
  // Rule 0 refuses every invitation, the user's own invitation is never put to him, and an open
  // box refuses the new one.
  if (boxOpen || rule == 0 || inviter.localId == own.localId) return false;
  if (Busy(own.info.state) || Busy(inviter.info.state)) return false;
  return rule != 1 || inviter.relation == kRelationFriend;
}

std::string InvitationText(const RoomUser& inviter) {
  const net::UserInfo& i = inviter.info;
  const std::string silver = net::FormatText("%" PRId64, i.money);
  const std::string table = net::FormatText("%u", static_cast<unsigned>(i.tableNumber));
  return net::FormatText("%s[%s]\n级别: %s\n银子: %s\n邀请你加入第 %s 桌游戏.\n你是否愿意?", i.account.Str().c_str(),
                         i.nickname.Str().c_str(), i.scoreTitle.Str().c_str(), silver.c_str(), table.c_str());
}

}  // namespace flow
