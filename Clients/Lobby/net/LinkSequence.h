// The order of one connection's conversation, the rule every connection of the lobby
// follows (docs/protocol.md, "Order of a conversation").
//
// A connection has the same shape whatever it is for: requests that come before the link
// (the lobby server's version report), the link handshake (1 sent, 1 answered, 11 sent,
// 12 received), then the request the connection was made for, its replies and what
// follows from them. The owner tells the sequence each message it sends; a message it
// receives is in step only when it answers the message in flight: once, or, for an
// exchange of several replies, until the owner sends its next message. A few messages may
// come at any moment (a server message box, the server time). Everything else is out of
// step: the owner logs it and ignores it.
//
// One message is in flight at a time: sending one replaces the one before, so a reply to
// an earlier request is out of step once the next request has gone. A message without an
// exchange (an answer to a server message box) leaves the one in flight alone.
//
// Time is passed in by the owner (milliseconds of a monotonic clock), so that tests run
// on a fake clock: a connection that has waited kStepTimeoutMs for its connect or for an
// answer, with no reply in step meanwhile, has timed out.
//
// Portable; the owner is a state machine (the login now, the room and service connections
// later), each with its own table of exchanges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

class LinkSequence {
 public:
  static constexpr int64_t kStepTimeoutMs = 60000;

  // A message the lobby sends and the replies it expects.
  struct Exchange {
    uint16_t request = 0;
    std::vector<uint16_t> replies;  // empty: the message expects no reply
    bool several = false;           // replies keep coming until the next message is sent
  };

  enum class Verdict {
    kInStep,    // a reply to the message in flight
    kAnytime,   // a message that may come at any moment
    kOutOfStep  // anything else: log and ignore
  };

  // exchanges: the connection's own messages; the link handshake's (1 answered by 1, 11
  // by 12) are added. anytime: codes accepted at any moment.
  LinkSequence(std::vector<Exchange> exchanges, std::vector<uint16_t> anytime);

  // A new connection attempt: nothing in flight, the connect awaited from now.
  void Connecting(int64_t now);
  // code was sent: from now on its replies are in step, and nothing else is. A code
  // without an exchange changes nothing.
  void Sent(uint16_t code, int64_t now);
  // The connection has ended: nothing is awaited and nothing is in step any more.
  void Ended();

  Verdict Check(uint16_t code) const;
  // A reply in step decoded and about to be handled: a single reply ends its exchange,
  // one of several restarts the wait. Call it before the handler sends anything.
  void Accepted(uint16_t code, int64_t now);

  // The connect or an answer is awaited.
  bool Waiting() const { return state_ == State::kConnecting || state_ == State::kInFlight; }
  bool IsConnecting() const { return state_ == State::kConnecting; }
  bool TimedOut(int64_t now) const { return Waiting() && now - since_ >= kStepTimeoutMs; }
  // What is awaited, for log lines: "10004 after 10012", "the connect", "nothing".
  std::string Awaited() const;

 private:
  enum class State { kIdle, kConnecting, kInFlight, kAnswered };

  const Exchange* InFlight() const { return inFlight_ < exchanges_.size() ? &exchanges_[inFlight_] : nullptr; }

  std::vector<Exchange> exchanges_;
  std::vector<uint16_t> anytime_;
  State state_ = State::kIdle;
  // An index, not a pointer, so that copies of the sequence stay whole.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t inFlight_ = kNone;
  int64_t since_ = 0;
};

}  // namespace net
