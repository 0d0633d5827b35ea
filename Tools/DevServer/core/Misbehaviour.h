// How the dev server misbehaves on purpose, for the lobby's tests (docs/devserver.md,
// "Misbehaviours"): at one named step of a conversation (the moment it accepts, or a
// message it sends) it sends the message twice, sends another message out of step
// behind it, sends it cut short, with a text over its capacity, with a count over its
// bound or with a file name that leaves the program folder, closes the connection, or
// falls silent for good.
//
// Each conversation lists its steps in order: the link's (accept, version result, cipher
// parameters) and then its own. A new kind of connection adds its steps to the table in
// Misbehaviour.cpp; the command line, the plans and the lobby's tests that walk every
// step pick them up from there.
//
// Portable (no sockets): the dev server applies a plan to a connection, and the lobby's
// tests apply the same plans to the packets of a scripted server.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStream.h"
#include "Fields.h"
#include "Frame.h"
#include "LoginMessages.h"

namespace devserver {

enum class Fault {
  kNone,
  kDuplicate,   // the step's message again, behind it
  kInject,      // another message behind it, one the lobby did not ask for
  kTruncate,    // the message without its last byte
  kLongText,    // its first text as long as the text's capacity (one byte too many)
  kOverCount,   // its first count one above its bound, with that many entries
  kUnsafeName,  // a file name that leaves the program folder
  kClose,       // close the connection right after the step
  kSilent       // send nothing from this step on (its own message included)
};

struct Misbehaviour {
  Fault fault = Fault::kNone;
  std::string step;     // the step it strikes at
  uint16_t inject = 0;  // kInject: the code of the message sent out of step
};

// One step of a conversation: where the server sends something (or accepts), with what
// its message offers to spoil.
struct ServerStep {
  const char* name;
  uint16_t code;      // the message the server sends at this step; 0: none (accept)
  bool once;          // the single answer to the lobby's request (not one of several)
  bool text;          // the message has a text field
  bool count;         // ... a counted array
  bool fileName;      // ... a file name
};

struct Conversation {
  const char* role;                // the dev server's role that holds it
  std::vector<ServerStep> steps;   // in the order they happen
};

// The lobby server's conversation: accept, lobby-version, version, cipher-params,
// login-reply, file-list, file-chunk (the first chunk), counts (the first 104), end.
const Conversation& LobbyConversation();
// Every conversation the dev server knows.
const std::vector<const Conversation*>& Conversations();
const ServerStep* FindStep(std::string_view name);

// "duplicate@login-reply", "inject:12@file-chunk", "close@accept", "silent@version", ...
// False with a message for an unknown fault or step, or a fault the step's message
// cannot carry.
bool ParseMisbehaviour(std::string_view text, Misbehaviour* out, std::string* error);
std::string MisbehaviourText(const Misbehaviour& m);
const char* FaultName(Fault f);
// Whether fault can strike at step (a truncated accept or a text in message 1 cannot).
bool FaultFits(Fault f, const ServerStep& step);

// One packet on its way: the code and the body, neither framed nor enciphered.
struct Outgoing {
  uint16_t code = 0;
  std::vector<uint8_t> body;
};

// What the server does at a step.
struct StepPlan {
  bool silent = false;          // send nothing, now or later
  std::vector<Outgoing> first;  // instead of the step's message
  std::vector<Outgoing> after;  // behind it, once the step's own effect is done (new seeds)
  bool close = false;           // then close the connection
  std::string note;             // for the server's log: what it did ("" when nothing)
};

// A message of code that the lobby did not ask for: the version refused (1), the lobby
// too old (10002), other seeds (12), a refused login (10004), another file list (10006), a
// chunk of another file (10008), the end of the login (104); for other codes an empty body.
Outgoing HostileMessage(uint16_t code);

// The name the unsafe-name fault uses.
inline constexpr char kUnsafeFileName[] = "..+..+qorvix-escape.txt";

namespace detail {

// A field writer that spoils the first text or the first count it meets.
class SpoilingWriter {
 public:
  SpoilingWriter(net::ByteStream& s, Fault fault) : s_(s), fault_(fault) {}
  template <typename T>
  void operator()(const char* name, T& field) {
    if constexpr (std::is_integral_v<T>) {
      if constexpr (sizeof(T) == 1) s_.Write8(static_cast<uint8_t>(field));
      if constexpr (sizeof(T) == 2) s_.Write16(static_cast<uint16_t>(field));
      if constexpr (sizeof(T) == 4) s_.Write32(static_cast<uint32_t>(field));
      if constexpr (sizeof(T) == 8) s_.Write64(static_cast<uint64_t>(field));
    } else if constexpr (net::IsShortString<T>::value) {
      if (fault_ == Fault::kLongText && !done_) {
        done_ = true;
        s_.WriteText(std::string(T::kCapacity, 'X'));
      } else {
        s_.WriteText(field.View());
      }
    } else if constexpr (net::IsBlock<T>::value) {
      s_.WriteBlock(field.bytes, T::kSize);
    } else {
      (void)name;
      field.Fields(*this);
    }
  }
  template <typename C>
  void Count(const char* name, C& count, size_t max) {
    if (fault_ == Fault::kOverCount && !done_) {
      done_ = true;
      items_ = max + 1;
      C over = static_cast<C>(max + 1);
      (*this)(name, over);
      return;
    }
    (*this)(name, count);
  }
  template <typename E, size_t N, typename C>
  void Items(const char* name, std::array<E, N>& items, C count) {
    size_t n = static_cast<size_t>(count);
    if (items_) {
      n = items_;
      items_ = 0;
    }
    for (size_t i = 0; i < n; ++i) {
      E item = items[i < N ? i : N - 1];
      (*this)(name, item);
    }
  }

 private:
  net::ByteStream& s_;
  Fault fault_;
  bool done_ = false;
  size_t items_ = 0;
};

template <typename T>
std::vector<uint8_t> Body(const T& record, Fault fault) {
  std::vector<uint8_t> buffer(net::kSendBufferSize<T> + 65536);
  net::ByteStream s(buffer.data(), buffer.size());
  SpoilingWriter writer(s, fault);
  const_cast<T&>(record).Fields(writer);
  buffer.resize(s.Position());
  return buffer;
}

// The unsafe-name fault for the records that carry file names; others stay as they are.
inline void MakeUnsafe(net::CatalogueFileList& list) {
  // One more entry, in the middle of the list, so that files come after it too.
  if (list.count >= net::CatalogueFileList::kMaxFiles) return;
  const size_t at = list.count > 0 ? 1 : 0;
  for (size_t i = list.count; i > at; --i) list.files[i] = list.files[i - 1];
  net::CatalogueFile& evil = list.files[at];
  evil = net::CatalogueFile{};
  evil.crc = 1;  // never the CRC of a local file
  evil.flags = 3;
  evil.size = 5;
  evil.value = 5;
  evil.id = static_cast<int16_t>(list.count + 100);
  evil.name.Set(kUnsafeFileName);
  ++list.count;
}
inline void MakeUnsafe(net::CatalogueFileChunk& chunk) { chunk.name.Set(kUnsafeFileName); }
template <typename T>
void MakeUnsafe(T&) {}

StepPlan Plan(const Misbehaviour& m, std::string_view step, const Outgoing& genuine,
              const std::vector<uint8_t>& spoiled);

}  // namespace detail

// The plan for the step `step`, whose message is record: without a misbehaviour for this
// step, the record as it is.
template <typename T>
StepPlan PlanStep(const Misbehaviour& m, std::string_view step, const T& record) {
  Outgoing genuine{T::kCode, detail::Body(record, Fault::kNone)};
  std::vector<uint8_t> spoiled;
  if (m.step == step) {
    if (m.fault == Fault::kLongText || m.fault == Fault::kOverCount) spoiled = detail::Body(record, m.fault);
    if (m.fault == Fault::kUnsafeName) {
      T unsafe = record;
      detail::MakeUnsafe(unsafe);
      spoiled = detail::Body(unsafe, Fault::kNone);
    }
  }
  return detail::Plan(m, step, genuine, spoiled);
}

// The plan for a step without a message of its own (accept).
StepPlan PlanStep(const Misbehaviour& m, std::string_view step);

}  // namespace devserver
