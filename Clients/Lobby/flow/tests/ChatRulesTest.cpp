// Sending room chat lines (commands, cut, repeats, flood limit, silence), the first
// private message rule, and the call beep per sender, on a hand-driven clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChatRules.h"
#include "RoomState.h"

namespace {

using flow::SendAction;

// Maps each action to a word, so a failing EXPECT_STREQ prints readable names instead of enum
// numbers; "?" is only for a value outside the listed cases.
const char* Name(SendAction a) {
  switch (a) {
    case SendAction::kNothing: return "nothing";
    case SendAction::kCommand: return "command";
    case SendAction::kSend: return "send";
    case SendAction::kRepeat: return "repeat";
    case SendAction::kFlooding: return "flooding";
    case SendAction::kSilent: return "silent";
  }
  return "?";
}

// One Send call in a sequence: the clock is set to `at` before the call, and `action` is the
// decision the test expects.
struct Step {
  int64_t at;  // clock in ms
  std::string input;
  bool inRoom;
  SendAction action;
};

// Each call builds a fresh ChatSender, so repeat and flood state never carries over between titled
// sequences. The clock lambda reads `now` by reference, so setting `now` before each step is what
// the sender sees. The third Send argument is always true here: the main connection is up.
void RunSends(const char* title, const std::vector<Step>& steps, int floodLines = 0, int64_t floodWindowMs = 0) {
  int64_t now = 0;
  flow::ChatSender sender([&now] { return now; }, floodLines, floodWindowMs);
  for (size_t i = 0; i < steps.size(); ++i) {
    now = steps[i].at;
    const flow::SendDecision d = sender.Send(steps[i].input, steps[i].inRoom, true);
    EXPECT_STREQ(Name(d.action), Name(steps[i].action)) << title << ", step " << i << ": \"" << steps[i].input << "\"";
  }
}

TEST(ChatRules, SendSequences) {
  // Only the line sent just before counts as a repeat: "a" after "b" is sent again.
  RunSends("twice", {{0, "hi", true, SendAction::kSend}, {1, "hi", true, SendAction::kRepeat}});
  RunSends("A B A", {{0, "a", true, SendAction::kSend}, {1, "b", true, SendAction::kSend}, {2, "a", true, SendAction::kSend}});
  // A sign alone (".") or a doubled sign (".." or "!!") goes out as chat text. The empty line does
  // nothing.
  RunSends("commands",
      {{0, ".snapshot userlist", true, SendAction::kCommand},
       {0, "!x", true, SendAction::kCommand},
       {0, "!.x", true, SendAction::kCommand},
       {0, "..", true, SendAction::kSend},
       {0, "!!", true, SendAction::kSend},
       {0, ".", true, SendAction::kSend},
       {0, "", true, SendAction::kNothing}});
  // A line refused outside a room is never recorded as the last one sent.
  RunSends("outside a room",
      {{0, "hi", false, SendAction::kSilent},
       {0, "hi", true, SendAction::kSend},      // the silent line was never the last one sent
       {0, ".x", false, SendAction::kCommand}});  // local commands need no room
  // The same 500 bytes with a different tail beyond them is the same line.
  RunSends("cut", {{0, std::string(500, 'a') + "x", true, SendAction::kSend},
              {0, std::string(500, 'a') + "y", true, SendAction::kRepeat}});
  // With 3 lines per 10000 ms, the lines at 0, 1000 and 2000 fill the window. At 9999 the line
  // from 0 is still inside it, so "4" floods; at 10000 that line has left, so "5" is sent. At
  // 10001 the lines at 1000, 2000 and 10000 fill it again. At 11000 only 2000 and 10000 remain.
  RunSends("flood: 3 lines in 10 s",
      {{0, "1", true, SendAction::kSend},
       {1000, "2", true, SendAction::kSend},
       {2000, "3", true, SendAction::kSend},
       {9999, "4", true, SendAction::kFlooding},
       {10000, "5", true, SendAction::kSend},  // the first line left the window
       {10001, "6", true, SendAction::kFlooding},
       {11000, "6", true, SendAction::kSend},  // refused lines were not the last line sent
       {11001, "6", true, SendAction::kRepeat}},
      3, 10000);
}

// The GBK character that crosses byte 500 is dropped whole. The third send of the same line after
// "b" counts as sent, yet History is expected to gain no new entry for it, nor for the silent "x".
TEST(ChatRules, CutAndHistory) {
  flow::ChatSender sender([] { return int64_t{0}; });
  const std::string gbk = std::string(499, 'a') + "你好";
  EXPECT_EQ(sender.Send(gbk, true, true).text, std::string(499, 'a'));
  EXPECT_EQ(sender.Send("b", true, true).action, SendAction::kSend);
  EXPECT_EQ(sender.Send(gbk, true, true).action, SendAction::kSend);
  EXPECT_EQ(sender.Send("x", true, false).action, SendAction::kSilent);  // no main connection
  EXPECT_EQ(sender.History(), (std::vector<std::string>{std::string(499, 'a'), "b"}));
}

// Per these rows: rule 0 accepts nobody, rule 1 accepts only friends, and rules 2 and 7 accept
// anyone, even an unwelcome relation.
TEST(ChatRules, FirstPrivateMessage) {
  const struct {
    int rule, relation;
    bool accepted;
  } rows[] = {
      {0, flow::kRelationFriend, false},    {0, flow::kRelationNone, false},
      {1, flow::kRelationFriend, true},     {1, flow::kRelationNone, false},
      {1, flow::kRelationUnwelcome, false}, {2, flow::kRelationNone, true},
      {2, flow::kRelationUnwelcome, true},  {7, flow::kRelationNone, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(flow::AcceptsFirstPrivateMessage(r.rule, r.relation), r.accepted) << r.rule << " / " << r.relation;
  }
}

// Per sender, at most one beep per 5000 ms, counted from that sender's last beep. Names are
// compared without case, so "Bob", "bob" and "BOB" share one timer; for example, Bob beeps at 0,
// stays silent at 4999, and beeps again at 5000.
TEST(ChatRules, CallsBeepOncePerIntervalPerSender) {
  int64_t now = 0;
  flow::CallBeeper beeper([&now] { return now; });
  const struct {
    int64_t at;
    const char* sender;
    bool beeps;
  } rows[] = {
      {0, "Bob", true},     {100, "bob", false},  // the same account in another case
      {200, "Ann", true},   {4999, "Bob", false}, {5000, "BOB", true},
      {5199, "Ann", false}, {5200, "Ann", true},  {5300, "小明", true},  {5400, "小明", false},
      {9999, "Bob", false}, {10000, "Bob", true},
  };
  for (const auto& r : rows) {
    now = r.at;
    EXPECT_EQ(beeper.ShouldBeep(r.sender), r.beeps) << r.sender << " at " << r.at;
  }
}

}  // namespace

// The command word matches any prefix of "snapshot" in any case, but nothing longer. Its argument
// must be "userlist" in any case, and several spaces before it are accepted; without that argument
// the line is kUnknown.
TEST(ChatRules, CommandsAreAnyBeginningOfTheirNameInAnyCase) {
  const struct {
    const char* line;
    flow::ChatCommand command;
  } cases[] = {
      {"!snapshot userlist", flow::ChatCommand::kSnapshotUserList},
      {".SNAP  UserList", flow::ChatCommand::kSnapshotUserList},
      {"!s userlist", flow::ChatCommand::kSnapshotUserList},
      {"!snapshots userlist", flow::ChatCommand::kUnknown},  // longer than the name
      {"!snapshot", flow::ChatCommand::kUnknown},
      {"!snapshot users", flow::ChatCommand::kUnknown},
      {"!hello userlist", flow::ChatCommand::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(flow::ParseChatCommand(c.line), c.command) << c.line;
}
