/*
 * Tracks one exchange at a time. Sent looks the code up in the table and makes it the one in
 * flight. Check classifies an incoming code against the anytime list and that exchange's replies.
 * Accepted either closes the exchange or, for one with several replies, restarts its wait. since_
 * records when the current wait began.
 */
#include "LinkSequence.h"

#include <algorithm>
#include <utility>

#include "LinkMessages.h"

namespace net {

namespace {

bool Contains(const std::vector<uint16_t>& codes, uint16_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

LinkSequence::LinkSequence(std::vector<Exchange> exchanges, std::vector<uint16_t> anytime)
    : exchanges_(std::move(exchanges)), anytime_(std::move(anytime)) {
  // Appended after the owner's exchanges, so the first-match search in Sent finds an owner entry
  // with the same request code before these.
  exchanges_.push_back({VersionCheck::kCode, {VersionResult::kCode}, false});
  exchanges_.push_back({CipherStart::kCode, {CipherParameters::kCode}, false});
}

void LinkSequence::Connecting(int64_t now) {
  state_ = State::kConnecting;
  inFlight_ = kNone;
  since_ = now;
}

void LinkSequence::Sent(uint16_t code, int64_t now) {
  const auto it = std::find_if(exchanges_.begin(), exchanges_.end(),
                               [code](const Exchange& e) { return e.request == code; });
  if (it == exchanges_.end()) return;
  inFlight_ = static_cast<size_t>(it - exchanges_.begin());
  // A request with no replies counts as answered as soon as it is sent, so nothing received
  // afterwards is in step except anytime codes.
  state_ = it->replies.empty() ? State::kAnswered : State::kInFlight;
  since_ = now;
}

void LinkSequence::Ended() {
  state_ = State::kIdle;
  inFlight_ = kNone;
}

LinkSequence::Verdict LinkSequence::Check(uint16_t code) const {
  // An idle sequence rejects even anytime codes.
  if (state_ == State::kIdle) return Verdict::kOutOfStep;
  if (Contains(anytime_, code)) return Verdict::kAnytime;
  if (state_ == State::kInFlight && Contains(InFlight()->replies, code)) return Verdict::kInStep;
  return Verdict::kOutOfStep;
}

void LinkSequence::Accepted(uint16_t code, int64_t now) {
  if (Check(code) != Verdict::kInStep) return;
  if (InFlight()->several) {
    since_ = now;
  } else {
    state_ = State::kAnswered;
  }
}

std::string LinkSequence::Awaited() const {
  switch (state_) {
    case State::kConnecting: return "the connect";
    case State::kInFlight: {
      std::string out;
      for (uint16_t reply : InFlight()->replies) out += (out.empty() ? "" : "/") + std::to_string(reply);
      return out + " after " + std::to_string(InFlight()->request);
    }
    case State::kAnswered: return "nothing (" + std::to_string(InFlight()->request) + " answered)";
    case State::kIdle: break;
  }
  return "nothing";
}

}  // namespace net
