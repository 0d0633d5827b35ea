// The room chat message, sent and received over the game-server connection. Private
// messages, calls, system and automatic-matching notices, loudspeaker lines and item use
// travel in the same body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DirectedMessages.h"
#include "Fields.h"

namespace net {

// 11001 both ways: `ChatMessage`.
struct ChatMessage {
  static constexpr uint16_t kCode = 11001;
  static constexpr const char* kName = "ChatMessage";
  enum : uint8_t { kPrivate = 1, kRoom = 2, kCall = 6 };
  static constexpr size_t kMaxText = 500;  // bytes a line is cut to before sending
  uint8_t kind = 0;
  uint8_t subKind = 0;  // 2 system notice, 8 matching notice, 3 loudspeaker, 4 notice line, 1 highlighted
  ShortString<11> firstName;   // the sender's account
  ShortString<11> secondName;  // the target's account, when there is one
  ShortString<501> text;
  template <class V>
  constexpr void Fields(V& v) {
    v("kind", kind);
    v("subKind", subKind);
    v("firstName", firstName);
    v("secondName", secondName);
    v("text", text);
  }
};
using ChatMessageToServer = Directed<ChatMessage, Direction::kToServer>;
using ChatMessageToClient = Directed<ChatMessage, Direction::kToClient>;

}  // namespace net
