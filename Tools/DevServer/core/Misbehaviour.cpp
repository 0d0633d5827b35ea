/*
 * Describes the lobby conversation as a table of steps, reads a "FAULT@STEP" option into a
 * Misbehaviour checked against that table, and turns a misbehaviour and a step's genuine message
 * into a StepPlan of what to send and whether to close or go silent. ParseMisbehaviour runs once
 * on the option text; PlanStep then runs at each step, and only the step named in the misbehaviour
 * gets more than its genuine message. HostileMessage supplies the unasked-for messages that the
 * inject fault sends.
 */
#include "Misbehaviour.h"

#include "LinkMessages.h"
#include "Numbers.h"

namespace devserver {

namespace {

struct FaultSpelling {
  Fault fault;
  const char* name;
};

// Fault::kNone has no spelling, so FaultName falls back to "none" and ParseMisbehaviour can never
// produce it from text.
constexpr FaultSpelling kFaults[] = {
    {Fault::kDuplicate, "duplicate"}, {Fault::kInject, "inject"},         {Fault::kTruncate, "truncate"},
    {Fault::kLongText, "long-text"},  {Fault::kOverCount, "over-count"},  {Fault::kUnsafeName, "unsafe-name"},
    {Fault::kClose, "close"},         {Fault::kSilent, "silent"},
};

}  // namespace

// The flag columns feed FaultFits: for example, long-text fits only rows whose text column is
// true, so long-text@version is refused. "counts" and "end" both send code 104.
const Conversation& LobbyConversation() {
  //                               name            code   once   text   count  name
  static const Conversation lobby{"lobby",
                                  {{"accept", 0, false, false, false, false},
                                   {"lobby-version", 10002, true, true, false, false},
                                   {"version", 1, true, false, false, false},
                                   {"cipher-params", 12, true, false, true, false},
                                   {"login-reply", 10004, true, true, false, false},
                                   {"file-list", 10006, true, true, true, true},
                                   {"file-chunk", 10008, false, true, true, true},
                                   {"counts", 104, false, false, true, false},
                                   {"end", 104, false, false, true, false}}};
  return lobby;
}

const std::vector<const Conversation*>& Conversations() {
  static const std::vector<const Conversation*> all = {&LobbyConversation()};
  return all;
}

// The first step with the name wins across all conversations, so a step name has to be unique
// among them to be reachable.
const ServerStep* FindStep(std::string_view name) {
  for (const Conversation* c : Conversations()) {
    for (const ServerStep& s : c->steps) {
      if (name == s.name) return &s;
    }
  }
  return nullptr;
}

const char* FaultName(Fault f) {
  for (const FaultSpelling& s : kFaults) {
    if (s.fault == f) return s.name;
  }
  return "none";
}

bool FaultFits(Fault f, const ServerStep& step) {
  switch (f) {
    case Fault::kNone: return false;
    case Fault::kInject:
    case Fault::kClose:
    case Fault::kSilent: return true;
    case Fault::kDuplicate:
    // A step with code 0 (accept) sends no message, so there is nothing to repeat or cut short.
    case Fault::kTruncate: return step.code != 0;
    case Fault::kLongText: return step.text;
    case Fault::kOverCount: return step.count;
    case Fault::kUnsafeName: return step.fileName;
  }
  return false;
}

// Gives back the parse form, e.g. inject with code 12 at file-chunk gives "inject:12@file-chunk".
std::string MisbehaviourText(const Misbehaviour& m) {
  std::string out = FaultName(m.fault);
  if (m.fault == Fault::kInject) out += ":" + std::to_string(m.inject);
  return out + "@" + m.step;
}

bool ParseMisbehaviour(std::string_view text, Misbehaviour* out, std::string* error) {
  // Splits at the first '@', so everything after it is taken as the step name.
  const size_t at = text.find('@');
  if (at == std::string_view::npos) {
    *error = "a misbehaviour is FAULT@STEP";
    return false;
  }
  std::string_view fault = text.substr(0, at);
  const std::string_view step = text.substr(at + 1);
  Misbehaviour m;
  const size_t colon = fault.find(':');
  if (colon != std::string_view::npos) {
    uint64_t code;
    // The code must fit a uint16_t, so ParseNumber is bounded at 65535 before the narrowing cast.
    if (!tools::ParseNumber(std::string(fault.substr(colon + 1)), 65535, &code)) {
      *error = "bad message code in " + std::string(text);
      return false;
    }
    m.inject = static_cast<uint16_t>(code);
    fault = fault.substr(0, colon);
  }
  for (const FaultSpelling& s : kFaults) {
    // The loop does not stop at a match; this is harmless because every spelling is distinct.
    if (fault == s.name) m.fault = s.fault;
  }
  if (m.fault == Fault::kNone) {
    *error = "unknown fault \"" + std::string(fault) + "\"";
    return false;
  }
  // Rejects both "duplicate:5@version" (a code on a fault other than inject) and "inject@version"
  // (inject with no code).
  if ((m.fault == Fault::kInject) != (colon != std::string_view::npos)) {
    *error = "inject, and only inject, takes a code: inject:CODE@STEP";
    return false;
  }
  const ServerStep* s = FindStep(step);
  if (!s) {
    *error = "unknown step \"" + std::string(step) + "\"";
    return false;
  }
  if (!FaultFits(m.fault, *s)) {
    *error = std::string(FaultName(m.fault)) + " does not fit the step " + s->name;
    return false;
  }
  // The step name is copied only after every check passes, and *out is written only on success.
  m.step = s->name;
  *out = m;
  return true;
}

// Each body is written with Fault::kNone, so the hostile message is well formed and only its
// content or timing is unexpected.
Outgoing HostileMessage(uint16_t code) {
  switch (code) {
    case net::VersionResult::kCode: {
      net::VersionResult m;  // the lobby "too old"
      m.result = 0;
      return {code, detail::Body(m, Fault::kNone)};
    }
    case net::LobbyVersionResult::kCode: {
      net::LobbyVersionResult m;
      m.result = 1;
      return {code, detail::Body(m, Fault::kNone)};
    }
    case net::CipherParameters::kCode: {
      net::CipherParameters m;
      m.selector = 1u | 2u << 6 | 3u << 16;
      m.count = 4;
      m.table = {0x0BADCAFEu, 0x11111111u, 0x22222222u, 0x33333333u};
      return {code, detail::Body(m, Fault::kNone)};
    }
    case net::LoginReply::kCode: {
      net::LoginReply m;
      m.result = 6;
      return {code, detail::Body(m, Fault::kNone)};
    }
    case net::CatalogueFileList::kCode: {
      net::CatalogueFileList m;
      m.count = 1;
      m.files[0].crc = 1;
      m.files[0].flags = 3;
      m.files[0].size = 5;
      m.files[0].id = 99;
      m.files[0].name.Set("injected.txt");
      return {code, detail::Body(m, Fault::kNone)};
    }
    case net::CatalogueFileChunk::kCode: {
      net::CatalogueFileChunk m;
      m.name.Set("injected.txt");
      m.chunkCount = 1;
      m.chunkNumber = 1;
      m.length = 5;
      for (size_t i = 0; i < 5; ++i) m.data[i] = static_cast<uint8_t>("owned"[i]);
      return {code, detail::Body(m, Fault::kNone)};
    }
    case net::OnlineCounts::kCode: {
      net::OnlineCounts m;
      m.gameId = net::OnlineCounts::kEndOfLogin;
      return {code, detail::Body(m, Fault::kNone)};
    }
    default:
      // An unknown code still goes out, with an empty body.
      return {code, {}};
  }
}

namespace detail {

StepPlan Plan(const Misbehaviour& m, std::string_view step, const Outgoing& genuine,
              const std::vector<uint8_t>& spoiled) {
  StepPlan plan;
  const bool here = m.step == step && m.fault != Fault::kNone;
  // A step with no message of its own (accept, planned with an empty Outgoing) leaves first empty.
  if (genuine.code != 0 || !genuine.body.empty()) plan.first.push_back(genuine);
  if (!here) return plan;
  // Describes the step's message for the log note, or "nothing" when the step has no code.
  const std::string what = genuine.code ? "message " + std::to_string(genuine.code) : std::string("nothing");
  switch (m.fault) {
    case Fault::kNone:
      break;
    case Fault::kDuplicate:
      plan.after.push_back(genuine);
      plan.note = "sending " + what + " twice";
      break;
    case Fault::kInject:
      plan.after.push_back(HostileMessage(m.inject));
      plan.note = "sending message " + std::to_string(m.inject) + " out of step";
      break;
    case Fault::kTruncate:
      // Cuts only the last byte of the body; the code stays as it is.
      if (!plan.first.empty() && !plan.first[0].body.empty()) plan.first[0].body.pop_back();
      plan.note = "sending " + what + " without its last byte";
      break;
    case Fault::kLongText:
    case Fault::kOverCount:
    case Fault::kUnsafeName:
      // The genuine body is swapped out only when PlanStep built a spoiled one for this step.
      if (!plan.first.empty() && !spoiled.empty()) plan.first[0].body = spoiled;
      plan.note = "sending " + what + " with " +
                  (m.fault == Fault::kLongText    ? "a text over its capacity"
                   : m.fault == Fault::kOverCount ? "a count over its bound"
                                                  : std::string("the file name ") + kUnsafeFileName);
      break;
    case Fault::kClose:
      // The step's own message is still sent before the connection closes.
      plan.close = true;
      plan.note = "closing after " + std::string(step);
      break;
    case Fault::kSilent:
      plan.silent = true;
      // Silent drops even the step's own message, matching "nothing from this step on".
      plan.first.clear();
      plan.note = "falling silent at " + std::string(step);
      break;
  }
  // Adds the option in its parse form, so a log line shows which --misbehave produced it.
  plan.note += " (--misbehave " + MisbehaviourText(m) + ")";
  return plan;
}

}  // namespace detail

// Used for accept, where there is no record, so only close, silent and inject can have an effect.
StepPlan PlanStep(const Misbehaviour& m, std::string_view step) {
  return detail::Plan(m, step, Outgoing{}, {});
}

}  // namespace devserver
