// What happens to a line the user sends in the room chat, which private message may open
// a window, and whose calls beep: the rules without a window, on an injected clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace flow {

// Milliseconds of a monotonic clock.
using MillisecondClock = std::function<int64_t()>;

enum class SendAction {
  kNothing,   // empty input
  kCommand,   // a local chat command ("!" or "." and more, not "!!" or ".."); never sent
  kSend,      // send `text` as a room chat line
  kRepeat,    // the same as the last line sent: not sent again
  kFlooding,  // over the flood limit: not sent
  kSilent,    // not in a room, or no main connection: not sent
};

struct SendDecision {
  SendAction action = SendAction::kNothing;
  std::string text;  // the line cut to 500 bytes between characters
};

// One room chat pane's sending: the last line and the history of distinct lines, and an
// optional flood limit. The input is cleared whatever the decision.
class ChatSender {
 public:
  // At most floodLines lines sent within floodWindowMs; floodLines 0 sets no limit (the
  // lobby itself has none; a tool or a test may set one).
  explicit ChatSender(MillisecondClock clock, int floodLines = 0, int64_t floodWindowMs = 0);

  // Decides on the input and, for kSend, records the line as sent.
  SendDecision Send(const std::string& input, bool inRoom, bool connected);

  // Distinct lines sent, in the order first sent (the input combo box's list).
  const std::vector<std::string>& History() const { return history_; }

 private:
  MillisecondClock clock_;
  int floodLines_;
  int64_t floodWindowMs_;
  std::string last_;
  bool sentAny_ = false;
  std::vector<std::string> history_;
  std::vector<int64_t> recent_;  // send times within the flood window
};

// A local chat command: the words after the "!" or "." at blanks; the first word may be
// any beginning of a command's name in any case ("snap" is "snapshot").
enum class ChatCommand {
  kUnknown,
  kSnapshotUserList,  // "snapshot userlist": the player list into a file
};
ChatCommand ParseChatCommand(const std::string& line);

// Whether a private message from a player with no window open yet opens one: chat rule 0
// (ReadChatRule) refuses all, 1 only friends, anything else everyone; an unwelcome player
// under rule 2 is accepted, as the rule says nothing of him.
bool AcceptsFirstPrivateMessage(int chatRule, int senderRelation);

// Calls (kind 6) addressed to the user beep at most once per interval per sender, so that
// one player cannot keep the speaker going. Senders compare as accounts (ASCII case folded).
class CallBeeper {
 public:
  static constexpr int64_t kIntervalMs = 5000;
  explicit CallBeeper(MillisecondClock clock) : clock_(std::move(clock)) {}

  // True when a call from sender should beep now (and counts it as the last beep).
  bool ShouldBeep(const std::string& sender);

 private:
  MillisecondClock clock_;
  std::map<std::string, int64_t> lastBeep_;  // account key -> time of its last beep
};

}  // namespace flow
