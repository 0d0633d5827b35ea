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
  exchanges_.push_back({VersionCheck::kCode, {VersionResult::kCode}, false});
  exchanges_.push_back({CipherStart::kCode, {CipherParameters::kCode}, false});
}

const LinkSequence::Exchange* LinkSequence::Find(uint16_t request) const {
  for (const Exchange& e : exchanges_) {
    if (e.request == request) return &e;
  }
  return nullptr;
}

void LinkSequence::Connecting(int64_t now) {
  state_ = State::kConnecting;
  inFlight_ = nullptr;
  since_ = now;
}

void LinkSequence::Sent(uint16_t code, int64_t now) {
  const Exchange* exchange = Find(code);
  if (!exchange) return;
  inFlight_ = exchange;
  state_ = exchange->replies.empty() ? State::kAnswered : State::kInFlight;
  since_ = now;
}

void LinkSequence::Ended() {
  state_ = State::kIdle;
  inFlight_ = nullptr;
}

LinkSequence::Verdict LinkSequence::Check(uint16_t code) const {
  if (state_ == State::kIdle) return Verdict::kOutOfStep;
  if (Contains(anytime_, code)) return Verdict::kAnytime;
  if (state_ == State::kInFlight && Contains(inFlight_->replies, code)) return Verdict::kInStep;
  return Verdict::kOutOfStep;
}

void LinkSequence::Accepted(uint16_t code, int64_t now) {
  if (Check(code) != Verdict::kInStep) return;
  if (inFlight_->several) {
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
      for (uint16_t reply : inFlight_->replies) out += (out.empty() ? "" : "/") + std::to_string(reply);
      return out + " after " + std::to_string(inFlight_->request);
    }
    case State::kAnswered: return "nothing (" + std::to_string(inFlight_->request) + " answered)";
    case State::kIdle: break;
  }
  return "nothing";
}

}  // namespace net
