// Private messages: which go where, the lines of a conversation, where windows open.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "PrivateChat.h"

namespace {

using flow::PrivateRoute;

// Routes private chat records with RoutePrivateMessage against a fixture room that holds the user
// "Demo" and three others, one per relation. It also checks the coloured runs of a conversation's
// header, messages and nickname changes, and where further private windows open. The fixture's
// facts point at its room. Its hasWindow callback reads the windows set on every call, so a test
// changes routing simply by editing windows, chatRule, roomRecord or liveWindows before calling
// Route.
class PrivateRouting : public ::testing::Test {
 protected:
  PrivateRouting() {
    room.Reset(4, 0, 1, 4);
    Add("Demo", true, flow::kRelationSelf);
    Add("alice", false, flow::kRelationFriend);
    Add("bob", false, flow::kRelationNone);
    Add("carl", false, flow::kRelationUnwelcome);
    facts.ownAccount = "Demo";
    facts.room = &room;
    facts.hasWindow = [this](const std::string& account) { return windows.count(account) > 0; };
    facts.roomRecord = true;
  }
  void Add(const std::string& account, bool own, int relation) {
    net::UserInfo info;
    info.account.Set(account);
    // Put returns the stored user, and the relation is set on that entry after it is stored.
    room.Put(info, own, 1)->relation = relation;
  }
  flow::PrivateRouting Route(const std::string& from, const std::string& to, const std::string& text = "hi") {
    flow::ChatRecord r;
    r.kind = 1;
    r.first = from;
    r.second = to;
    r.text = text;
    return flow::RoutePrivateMessage(r, facts);
  }

  flow::RoomState room;
  flow::PrivateChatFacts facts;
  std::set<std::string> windows;
};

TEST_F(PrivateRouting, FirstMessagesFollowTheChatRuleAndWindowsTakeEverything) {
  // Rule 0 lets no first message open a window, rule 1 only a friend's, and rule 2 anyone's,
  // unwelcome users included.
  const struct {
    int rule;
    const char* from;
    PrivateRoute route;
  } cases[] = {
      {0, "alice", PrivateRoute::kIgnore},    {1, "alice", PrivateRoute::kNewWindow},
      {1, "bob", PrivateRoute::kIgnore},      {1, "carl", PrivateRoute::kIgnore},
      {2, "bob", PrivateRoute::kNewWindow},   {2, "carl", PrivateRoute::kNewWindow},
  };
  for (const auto& c : cases) {
    facts.chatRule = c.rule;
    const flow::PrivateRouting r = Route(c.from, "demo");  // the target's case does not matter
    EXPECT_EQ(r.route, c.route) << c.rule << " " << c.from;
    // For an incoming message the peer is the sender.
    EXPECT_EQ(r.peer, c.from);
  }
  // Once the user opened a window with bob, rule 0 no longer keeps bob out.
  facts.chatRule = 0;
  windows.insert("bob");
  EXPECT_EQ(Route("bob", "Demo").route, PrivateRoute::kExistingWindow);
  // The user's own copy goes to the peer's window, and shows nothing without one.
  EXPECT_EQ(Route("Demo", "bob").peer, "bob");
  EXPECT_EQ(Route("Demo", "bob").route, PrivateRoute::kExistingWindow);
  EXPECT_EQ(Route("Demo", "alice").route, PrivateRoute::kIgnore);
}

TEST_F(PrivateRouting, StrangersEmptyTextsAndOtherPeoplesMessagesOpenNothing) {
  windows = {"alice", "bob", "carl"};
  EXPECT_EQ(Route("alice", "bob").route, PrivateRoute::kIgnore);    // between two others
  EXPECT_EQ(Route("Demo", "Demo").route, PrivateRoute::kIgnore);    // to himself
  EXPECT_EQ(Route("zed", "Demo").route, PrivateRoute::kIgnore);     // sender not in the room
  EXPECT_EQ(Route("alice", "zed").route, PrivateRoute::kIgnore);    // target not in the room
  EXPECT_EQ(Route("alice", "Demo", "").route, PrivateRoute::kIgnore);
  windows.clear();
  // Without the room record nothing is routed, even when window slots are free.
  facts.roomRecord = false;
  EXPECT_EQ(Route("alice", "Demo").route, PrivateRoute::kIgnore);
  facts.roomRecord = true;
  // At the window limit, a message that would open a new window is reported as kTooManyWindows
  // instead.
  facts.liveWindows = flow::kMaxPrivateWindows;
  EXPECT_EQ(Route("alice", "Demo").route, PrivateRoute::kTooManyWindows);
}

std::string Joined(const std::vector<flow::ChatRun>& runs) {
  std::string s;
  // The joined texts are what the saved log holds.
  for (const flow::ChatRun& r : runs) s += r.text;
  return s;
}

TEST(PrivateLines, HeaderMessagesAndNicknameChanges) {
  const auto header = flow::PrivateHeaderRuns("斗地主", "新手房", "alice");
  EXPECT_EQ(Joined(header), "在斗地主(新手房)里和[alice]聊天,右键保存聊天记录\n");
  EXPECT_EQ(header[1].colour, flow::chat_colour::kName);

  const auto mine = flow::PrivateMessageRuns(true, "Demo", "看 http://a.b/ :)", "2026-12-14 10:00:00",
                                             flow::kAllEmoticons);
  // The five runs are the name, the time line, the text before the emoticon, the emoticon picture,
  // and the closing newline.
  ASSERT_EQ(mine.size(), 5u);
  EXPECT_EQ(mine[0].text, "[Demo]");
  EXPECT_EQ(mine[0].colour, flow::chat_colour::kOwnName);
  EXPECT_EQ(mine[1].text, " 2026-12-14 10:00:00\n");
  EXPECT_EQ(mine[2].kind, flow::RunKind::kText);  // the address stays text here
  EXPECT_EQ(mine[2].text, "  看 http://a.b/ ");
  EXPECT_EQ(mine[3].kind, flow::RunKind::kPicture);
  EXPECT_EQ(Joined(mine), "[Demo] 2026-12-14 10:00:00\n  看 http://a.b/ :)\n");  // the log keeps codes as typed
  EXPECT_EQ(flow::PrivateMessageRuns(false, "alice", "x", "t", 0)[0].colour, flow::chat_colour::kName);

  EXPECT_EQ(Joined(flow::NicknameChangeRuns("小明", "大明")), "小明的昵称已更改为:大明\n");
}

TEST(PrivateWindows, EachFurtherWindowOpensLowerRight) {
  const flow::WindowOrigin first = flow::PrivateWindowOrigin(0, 0, 1024, 738, 400, 250, 1);
  // The first origin, 312 and 244, centres a 400 by 250 window in a 1024 by 738 area: (1024-400)/2
  // and (738-250)/2. The third window sits 30 further right and 70 further down.
  const flow::WindowOrigin third = flow::PrivateWindowOrigin(0, 0, 1024, 738, 400, 250, 3);
  EXPECT_EQ(first.x, 312);
  EXPECT_EQ(first.y, 244);
  EXPECT_EQ(third.x - first.x, 30);
  EXPECT_EQ(third.y - first.y, 70);
}

}  // namespace
