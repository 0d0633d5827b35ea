/*
 * Applies the room chat's rules on an injected millisecond clock. ChatSender decides what happens
 * to a typed line and keeps the sent history, ParseChatCommand reads a local command, and
 * CallBeeper limits call beeps per sender. Both classes keep state between calls, so each result
 * depends on the earlier calls made on the same object.
 */
#include "ChatRules.h"

#include <algorithm>

#include "AccountNames.h"
#include "ChatText.h"
#include "RoomState.h"

namespace flow {

ChatSender::ChatSender(MillisecondClock clock, int floodLines, int64_t floodWindowMs)
    : clock_(std::move(clock)), floodLines_(floodLines), floodWindowMs_(floodWindowMs) {}

SendDecision ChatSender::Send(const std::string& input, bool inRoom, bool connected) {
  SendDecision d;
  if (input.empty()) return d;
  d.text = CutAtCharacter(input, kChatLineBytes);
  // Commands are checked before the room and the connection, so they work offline. A doubled
  // prefix such as "!!hi", or a lone "!", falls through and is handled as chat text.
  const bool commandPrefix = d.text[0] == '!' || d.text[0] == '.';
  if (commandPrefix && d.text.size() > 1 && d.text[1] != d.text[0]) {
    d.action = SendAction::kCommand;
    return d;
  }
  if (!inRoom || !connected) {
    d.action = SendAction::kSilent;
    return d;
  }
  // The repeat check runs before the flood check, so a refused repeat uses no flood slot.
  if (sentAny_ && d.text == last_) {
    d.action = SendAction::kRepeat;
    return d;
  }
  if (floodLines_ > 0) {
    const int64_t now = clock_();
    // Times at least floodWindowMs old are dropped first. With 3 lines per 10000 ms and sends at
    // 0, 1000 and 2000, a line at 5000 is refused and not recorded, while a line at 10000 is sent
    // because the time 0 has expired.
    recent_.erase(std::remove_if(recent_.begin(), recent_.end(), [&](int64_t t) { return now - t >= floodWindowMs_; }),
                  recent_.end());
    if (static_cast<int>(recent_.size()) >= floodLines_) {
      d.action = SendAction::kFlooding;
      return d;
    }
    recent_.push_back(now);
  }
  d.action = SendAction::kSend;
  if (std::find(history_.begin(), history_.end(), d.text) == history_.end()) history_.push_back(d.text);
  last_ = d.text;
  sentAny_ = true;
  return d;
}

ChatCommand ParseChatCommand(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 1; i <= line.size(); ++i) {  // past the "!" or "."
    if (i == line.size() || line[i] == ' ' || line[i] == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += line[i];
    }
  }
  auto folded = [](std::string s) {
    for (char& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  };
  if (words.size() < 2) return ChatCommand::kUnknown;
  const std::string name = "snapshot";
  const std::string first = folded(words[0]);
  // The compare succeeds only when first is a leading part of "snapshot", so "Snap" matches and
  // "snapshots" does not. Words after the second are ignored, so "!snap userlist now" still
  // matches.
  if (first.empty() || name.compare(0, first.size(), first) != 0) return ChatCommand::kUnknown;
  return folded(words[1]) == "userlist" ? ChatCommand::kSnapshotUserList : ChatCommand::kUnknown;
}

bool AcceptsFirstPrivateMessage(int chatRule, int senderRelation) {
  if (chatRule == 0) return false;
  if (chatRule == 1) return senderRelation == kRelationFriend;
  return true;
}

bool CallBeeper::ShouldBeep(const std::string& sender) {
  const int64_t now = clock_();
  // Forget senders whose interval is over, so a room of callers leaves a short map.
  for (auto it = lastBeep_.begin(); it != lastBeep_.end();) {
    // emplace leaves an existing entry's time untouched. After a beep at 0, a call at 3000 returns
    // false, and a call at 5000 finds the entry already erased by this loop and beeps.
    it = now - it->second >= kIntervalMs ? lastBeep_.erase(it) : std::next(it);
  }
  const auto [it, fresh] = lastBeep_.emplace(net::AccountKey(sender), now);
  return fresh;
}

}  // namespace flow
