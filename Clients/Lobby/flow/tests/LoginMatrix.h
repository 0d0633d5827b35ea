// The login's misbehaviour matrix: every fault of the dev server (Misbehaviour.h) at
// every step of the lobby server's conversation where it fits, each with the end the
// lobby must reach. The scripted run (LoginMatrixTest.cpp) and the run against the dev
// server (LoopbackLoginTest.cpp) walk the same table.
//
// The table is built from the conversation's steps, so that a step added there (or a new
// connection's conversation walked the same way) needs no new case by hand.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Misbehaviour.h"

namespace flowtest {

enum class Ending {
  kLoggedIn,  // the catalogue reload is posted (1527), every file written
  kLost       // "连接被中断!" over no waiting box, then the login dialog (1528)
};

struct MatrixCase {
  devserver::Misbehaviour misbehaviour;
  Ending ending = Ending::kLoggedIn;
  bool timesOut = false;  // the end comes from the time-out of a step without answer
  std::string Name() const { return devserver::MisbehaviourText(misbehaviour); }
};

inline const char* EndingName(Ending e) { return e == Ending::kLoggedIn ? "logged in" : "connection lost"; }

// What the lobby does, case by case:
//  - a message twice, or another message out of step: the extra one is logged and
//    ignored; logged in. (A message sent just before the lobby's request is answered
//    would be that answer, not a misbehaviour: those pairs are left out.)
//  - a reply cut short, with a text over its capacity or a count over its bound: dropped
//    as undecodable; the step waits for its answer and times out, which ends the login as
//    a lost connection. A spoiled first online count only costs that game's count.
//  - a file list with an entry leaving the program folder: that entry is skipped; logged
//    in. A chunk under such a name is no answer to the request: it times out.
//  - the connection closed after a step: lost connection; after the end of the login the
//    lobby has closed first: logged in.
//  - a server that falls silent at a step (at accept: one that never answers): it times out.
inline std::vector<MatrixCase> LoginMatrix() {
  using devserver::Fault;
  const std::vector<devserver::ServerStep>& steps = devserver::LobbyConversation().steps;
  std::vector<uint16_t> codes;  // every message the lobby server sends
  for (const devserver::ServerStep& s : steps) {
    if (s.code && std::find(codes.begin(), codes.end(), s.code) == codes.end()) codes.push_back(s.code);
  }
  std::vector<MatrixCase> out;
  for (size_t i = 0; i < steps.size(); ++i) {
    const devserver::ServerStep& step = steps[i];
    const devserver::ServerStep* next = i + 1 < steps.size() ? &steps[i + 1] : nullptr;
    const bool counts = std::string(step.name) == "counts";
    const bool end = std::string(step.name) == "end";
    auto add = [&](Fault f, Ending e, bool timesOut, uint16_t inject = 0) {
      if (!devserver::FaultFits(f, step)) return;
      out.push_back({{f, step.name, inject}, e, timesOut});
    };
    add(Fault::kDuplicate, Ending::kLoggedIn, false);
    for (uint16_t code : codes) {
      if (next && next->once && next->code == code) continue;  // it would be the answer
      add(Fault::kInject, Ending::kLoggedIn, false, code);
    }
    for (Fault spoil : {Fault::kTruncate, Fault::kLongText, Fault::kOverCount}) {
      add(spoil, counts ? Ending::kLoggedIn : Ending::kLost, !counts);
    }
    const bool list = std::string(step.name) == "file-list";
    add(Fault::kUnsafeName, list ? Ending::kLoggedIn : Ending::kLost, !list);
    add(Fault::kClose, end ? Ending::kLoggedIn : Ending::kLost, false);
    add(Fault::kSilent, Ending::kLost, true);
  }
  return out;
}

}  // namespace flowtest
