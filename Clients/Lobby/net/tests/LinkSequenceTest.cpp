// The order of a conversation: scripts of sends, receipts and clock readings, each with
// the verdict the sequence must give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkSequence.h"

namespace net {
namespace {

using V = LinkSequence::Verdict;

// The lobby server's connection, as the login uses it.
LinkSequence LoginSequence() {
  // Each entry is a request, the replies that answer it, and whether several replies may come
  // before the next request (true for 10007 and 103, as the cases show); 101 and 105, the server's
  // box and time, are accepted at any moment of a connection. The scripts also find 1 answering 1
  // and 12 answering 11 in step.
  return LinkSequence({{10013, {10002}, false},
                       {10012, {10004}, false},
                       {10010, {10006}, false},
                       {10007, {10008}, true},
                       {103, {104}, true}},
                      {101, 105});
}

// One event of a script:
//   {'c', 0, t}        Connecting at t
//   {'s', code, t}     Sent(code) at t
//   {'r', code, t, v}  Check(code) must give v; when it is in step, Accepted(code) at t
//   {'p', code, 0, v}  Check(code) only (a reply that did not decode)
//   {'t', 0, t, yes}   TimedOut(t) must be yes (kInStep for yes, kOutOfStep for no)
//   {'e'}              Ended
struct Event {
  // Unset fields keep their defaults, so {'c'} connects at 0 and a bare {'s', code} sends at 0.
  char kind;
  uint16_t code = 0;
  int64_t at = 0;
  V verdict = V::kOutOfStep;
};

constexpr V in = V::kInStep, out = V::kOutOfStep, any = V::kAnytime;

void RunScript(const std::vector<Event>& script) {
  // Each script starts from a fresh login sequence, so no case carries state into another.
  LinkSequence s = LoginSequence();
  for (size_t i = 0; i < script.size(); ++i) {
    const Event& e = script[i];
    // Names the failing event by index, kind and code in gtest's output.
    SCOPED_TRACE("event " + std::to_string(i) + " (" + e.kind + " " + std::to_string(e.code) + ")");
    switch (e.kind) {
      case 'c': s.Connecting(e.at); break;
      case 's': s.Sent(e.code, e.at); break;
      case 'e': s.Ended(); break;
      case 'r':
      case 'p': {
        // Only an in-step 'r' is Accepted; a 'p' checks without accepting, like a reply that
        // failed to decode, so the step stays open.
        const V v = s.Check(e.code);
        EXPECT_EQ(static_cast<int>(v), static_cast<int>(e.verdict)) << "awaiting " << s.Awaited();
        if (e.kind == 'r' && v == V::kInStep) s.Accepted(e.code, e.at);
        break;
      }
      // TimedOut is compared with the verdict: kInStep expects true, anything else false.
      case 't': EXPECT_EQ(s.TimedOut(e.at), e.verdict == in) << "awaiting " << s.Awaited(); break;
      default: FAIL() << "bad event";
    }
  }
}

// A reply is in step once per request unless its entry allows several; each new request moves the
// step on, so 1 and 12 fall out of step once 10010 is in flight.
TEST(LinkSequence, RepliesAreInStepOnlyForTheMessageInFlight) {
  struct Case {
    const char* name;
    std::vector<Event> script;
  } cases[] = {
      {"nothing is in step before a connection or after its end",
       {{'r', 10002, 0, out}, {'r', 101, 0, out}, {'c'}, {'s', 10013}, {'r', 10002, 0, in}, {'e'},
        {'r', 105, 0, out}}},
      {"the link handshake in its order, each answer once",
       {{'c'}, {'r', 1, 0, out}, {'s', 10013}, {'r', 1, 0, out}, {'r', 12, 0, out}, {'r', 10002, 0, in},
        {'r', 10002, 0, out}, {'s', 1}, {'r', 12, 0, out}, {'r', 1, 0, in}, {'r', 1, 0, out}, {'s', 11},
        {'r', 1, 0, out}, {'r', 12, 0, in}, {'r', 12, 0, out}}},
      {"a link message after the login reply",
       {{'c'}, {'s', 1}, {'r', 1, 0, in}, {'s', 11}, {'r', 12, 0, in}, {'s', 10012}, {'r', 10004, 0, in},
        {'s', 10010}, {'r', 1, 0, out}, {'r', 12, 0, out}, {'r', 10004, 0, out}, {'r', 10006, 0, in}}},
      {"several replies until the next request, then only its replies",
       {{'c'}, {'s', 10007}, {'r', 10008, 0, in}, {'r', 10008, 0, in}, {'r', 104, 0, out}, {'s', 10007},
        {'r', 10008, 0, in}, {'s', 103}, {'r', 10008, 0, out}, {'r', 104, 0, in}, {'r', 104, 0, in}}},
      {"a reply that did not decode does not use its step up",
       {{'c'}, {'s', 10012}, {'p', 10004, 0, in}, {'p', 10004, 0, in}, {'r', 10004, 0, in},
        {'r', 10004, 0, out}}},
      {"the server's box and time at any moment of a connection",
       {{'c'}, {'r', 101, 0, any}, {'s', 10012}, {'r', 105, 0, any}, {'r', 10004, 0, in},
        {'r', 101, 0, any}}},
      {"a message without an exchange leaves the one in flight",
       {{'c'}, {'s', 10010}, {'s', 102}, {'r', 10006, 0, in}}},
      {"an unknown code is never in step", {{'c'}, {'s', 10012}, {'r', 8370, 0, out}, {'r', 10004, 0, in}}},
  };
  // Each case runs on its own sequence, and SCOPED_TRACE adds the case name to every failure
  // inside it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunScript(c.script);
  }
}

TEST(LinkSequence, AStepWithoutAnswerTimesOut) {
  // The boundary is inclusive: a step times out once exactly T has passed since the connect, the
  // send or the last in-step reply, and not 1 ms earlier.
  constexpr int64_t T = LinkSequence::kStepTimeoutMs;
  constexpr V yes = in, no = out;
  struct Case {
    const char* name;
    std::vector<Event> script;
  } cases[] = {
      {"a connect that never completes", {{'c', 0, 1000}, {'t', 0, 1000 + T - 1, no}, {'t', 0, 1000 + T, yes}}},
      {"a request never answered", {{'c'}, {'s', 10013, 5000}, {'t', 0, 5000 + T - 1, no}, {'t', 0, 5000 + T, yes}}},
      {"an answered request awaits nothing",
       {{'c'}, {'s', 10012, 0}, {'r', 10004, 10, in}, {'t', 0, 10 * T, no}}},
      {"each reply of several restarts the wait",
       {{'c'}, {'s', 10007, 0}, {'r', 10008, T - 1, in}, {'t', 0, 2 * T - 2, no}, {'t', 0, 2 * T - 1, yes}}},
      {"the server's time does not keep a stuck step alive",
       {{'c'}, {'s', 10012, 0}, {'r', 105, T - 1, any}, {'t', 0, T, yes}}},
      {"replies out of step do not either",
       {{'c'}, {'s', 10012, 0}, {'r', 10006, T - 1, out}, {'t', 0, T, yes}}},
      {"an ended connection never times out", {{'c'}, {'s', 10012, 0}, {'e'}, {'t', 0, 10 * T, no}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunScript(c.script);
  }
}

TEST(LinkSequence, AwaitedNamesTheStepForTheLog) {
  // Awaited gives "nothing" before a connection, "the connect" after Connecting, then the awaited
  // reply after its request, and "nothing" naming the answered request after Accepted.
  LinkSequence s = LoginSequence();
  EXPECT_EQ(s.Awaited(), "nothing");
  s.Connecting(0);
  EXPECT_EQ(s.Awaited(), "the connect");
  s.Sent(10012, 0);
  EXPECT_EQ(s.Awaited(), "10004 after 10012");
  s.Accepted(10004, 0);
  EXPECT_EQ(s.Awaited(), "nothing (10012 answered)");
}

}  // namespace
}  // namespace net
