/*
 * Runs one client socket through the link handshake and then hands its packets to the role. Bytes
 * read by OnReadable are framed by the receive buffer and deciphered when the cipher is on.
 * Deliver answers the version check and the cipher start itself and passes every other packet to
 * the role. Outgoing records go through SendFrame into one queue, which Flush writes either all at
 * once or one byte per timer tick when dripping. A deliberate close waits for the queue to drain,
 * half-closes and lingers until the client closes or kLingerMs runs out. Behaviour options and a
 * one-shot misbehaviour can end, silence or bend the exchange at named steps.
 */
#include "Connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "LinkMessages.h"
#include "PacketLog.h"
#include "PosixNet.h"
#include "Role.h"

namespace devserver {

namespace {

// How long a closed connection waits for the client's own close before dropping it.
constexpr int64_t kLingerMs = 5000;

}  // namespace

Connection::Connection(uint64_t id, int fd, std::string peer, Role& role, const LinkBehaviour& behaviour,
                       PacketLog& log)
    : id_(id), fd_(fd), peer_(std::move(peer)), role_(role), behaviour_(behaviour), log_(log) {}

Connection::~Connection() {
  if (fd_ >= 0) close(fd_);
}

const char* Connection::RoleName() const { return role_.Name(); }

void Connection::Log(std::string_view text) { log_.Event(id_, RoleName(), text); }

void Connection::Start() {
  Log("accepted from " + peer_);
  // Closing at accept skips the role entirely, so neither OnAccept nor a misbehaviour set for the
  // accept step runs.
  if (behaviour_.closeAfter == CloseAfter::kAccept) {
    CloseWhenSent("closing right after accepting (--close-after accept)");
    return;
  }
  role_.OnAccept(*this);
  AtStep("accept");
}

void Connection::AtStep(std::string_view step) {
  // Only the first arrival of the configured step triggers; misbehaved_ also stops PlanFor from
  // using the misbehaviour again later.
  if (misbehaved_ || behaviour_.misbehaviour.step != step) return;
  misbehaved_ = true;
  BeginStep(PlanStep(behaviour_.misbehaviour, step));
  EndStep();
}

void Connection::BeginStep(StepPlan plan) {
  step_ = std::move(plan);
  if (!step_.note.empty()) Log(step_.note);
  // A silent plan sends nothing now, and through silent_ nothing later either: SendFrame drops
  // every frame from here on.
  if (step_.silent) {
    silent_ = true;
    return;
  }
  for (const Outgoing& p : step_.first) SendRaw(p.code, p.body.data(), p.body.size());
}

void Connection::EndStep() {
  for (const Outgoing& p : step_.after) SendRaw(p.code, p.body.data(), p.body.size());
  if (step_.close) CloseWhenSent("closing (misbehaviour)");
  step_ = StepPlan{};
}

short Connection::PollEvents() const {
  if (fd_ < 0) return 0;
  // A connection is always polled for reading while open, also while closing or lingering, so that
  // the client's own close, a read of 0, is seen.
  short events = POLLIN;
  // Dripped bytes leave on the timer, one at a time, not when the socket is writable.
  if (outSent_ < out_.size() && !held_ && !behaviour_.drip) events |= POLLOUT;
  return events;
}

int64_t Connection::NextWake() const {
  if (fd_ < 0) return -1;
  // While lingering only the deadline matters: ShutWrite runs only once the queue is empty, and
  // closing_ stops anything new from being queued.
  if (lingering_) return lingerUntil_;
  if (behaviour_.drip && outSent_ < out_.size() && !held_) return nextDrip_;
  return -1;
}

void Connection::OnTimer(int64_t now) {
  if (fd_ < 0) return;
  if (lingering_ && now >= lingerUntil_) {
    Finish("closed (the client did not close in time)");
    return;
  }
  if (behaviour_.drip && now >= nextDrip_) Flush();
}

void Connection::OnReadable() {
  if (fd_ < 0) return;
  size_t room;
  uint8_t* p = in_.Room(&room);
  const ssize_t n = recv(fd_, p, room, 0);
  // A read of 0 is the client's close; after our own half close it is the expected end of the
  // linger.
  if (n == 0) {
    Finish(lingering_ ? "closed" : "closed by the client");
    return;
  }
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    Finish(std::string("closed: ") + std::strerror(errno));
    return;
  }
  if (closing_) {
    // Requests after a deliberate close are not answered.
    in_.Commit(static_cast<size_t>(n));
    in_.Consume(in_.PendingLength());
    return;
  }
  in_.Commit(static_cast<size_t>(n));
  std::vector<net::Packet> packets;
  in_.Extract(&packets);
  for (net::Packet& packet : packets) {
    // A packet can make the link close or fail; the rest of the packets from the same read are
    // then dropped.
    if (closing_ || fd_ < 0) break;
    Deliver(packet);
  }
}

void Connection::Deliver(net::Packet& packet) {
  // The receive state moves with the packets: a version check and a cipher start that
  // arrive in one read are each deciphered as the link stands when they are reached.
  if (cipherOn_) cipher_.Apply(packet.bytes.data(), packet.bytes.size());
  // Logged after deciphering, so the log shows plain bodies in both directions.
  log_.Packet(id_, RoleName(), net::Direction::kToServer, packet.Code(), packet.Body(), packet.BodyLength());
  if (stage_ == Stage::kPlain && packet.Code() == net::VersionCheck::kCode) {
    OnVersionCheck(packet);
  } else if (stage_ == Stage::kAwaitCipherStart && packet.Code() == net::CipherStart::kCode) {
    OnCipherStart(packet);
  } else {
    role_.OnPacket(*this, packet);
  }
}

void Connection::OnVersionCheck(const net::Packet& packet) {
  try {
    // Only checks that the body decodes; its values are not used, and the reply's result comes
    // from the options.
    net::DecodeBody<net::VersionCheck>(packet.Body(), packet.BodyLength());
  } catch (...) {
    Log("version check dropped: the body does not decode");
    return;
  }
  net::VersionResult reply;
  reply.result = behaviour_.versionResult;
  BeginStep(PlanFor("version", reply));
  // A silent plan swallowed the reply: the link stays plain and no close-after option applies.
  if (silent_) return;
  if (behaviour_.closeAfter == CloseAfter::kVersion) {
    CloseWhenSent("closing after the version result (--close-after version)");
    return;
  }
  // Only result 1 moves the handshake on, and only after BeginStep has queued the reply: the
  // version result itself leaves plain, while EndStep's extra packets are already enciphered. Any
  // other result keeps kPlain, so a further version check is answered again.
  if (reply.result == 1) {
    // From here the client's packets arrive enciphered with the default seeds.
    cipherOn_ = true;
    stage_ = Stage::kAwaitCipherStart;
  }
  EndStep();
}

void Connection::OnCipherStart(const net::Packet& packet) {
  try {
    net::DecodeBody<net::CipherStart>(packet.Body(), packet.BodyLength());
  } catch (...) {
    Log("cipher start dropped: the body does not decode");
    return;
  }
  if (behaviour_.closeAfter == CloseAfter::kCipherStart) {
    CloseWhenSent("closing after the cipher start, unanswered (--close-after cipher-start)");
    return;
  }
  // With coalescing, the cipher parameters and the server time are queued together and leave in
  // one write on Release.
  if (behaviour_.coalesce) Hold();
  SendCipherParameters();
  if (behaviour_.coalesce) {
    SendServerTime();
    Release();
  }
  if (behaviour_.closeAfter == CloseAfter::kCipherParams) {
    CloseWhenSent("closing after the cipher parameters (--close-after cipher-params)");
    return;
  }
  // The role hears of the finished handshake only when the link goes on: not after a close,
  // whether from an option or a misbehaviour, and not after a silent step.
  if (closing_ || silent_) return;
  role_.OnHandshakeDone(*this);
}

void Connection::SendCipherParameters() {
  net::CipherParameters params;
  params.selector = behaviour_.selector;
  params.count = static_cast<uint8_t>(behaviour_.seeds.size());
  for (size_t i = 0; i < behaviour_.seeds.size() && i < params.table.size(); ++i) params.table[i] = behaviour_.seeds[i];

  if (behaviour_.malformed == Malformed::kNone) {
    BeginStep(PlanFor("cipher-params", params));
    if (silent_) return;
  } else {
    // Built by hand: the record writer refuses a count above 15.
    std::vector<uint8_t> body;
    // Appends v low byte first.
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(params.selector);
    if (behaviour_.malformed == Malformed::kCount16) {
      body.push_back(16);
      for (size_t i = 0; i < 16; ++i) put32(params.table[i]);
      Log("sending cipher parameters with a count of 16 (--malformed count16)");
    } else {
      body.push_back(params.count);
      for (size_t i = 0; i < params.count; ++i) put32(params.table[i]);
      // Example with count 3: the 4 + 1 + 12 = 17 bytes become 15, so the third seed keeps two of
      // its four bytes.
      body.resize(body.size() - 2);  // the last entry loses its upper half
      Log("sending cipher parameters cut inside the seed table (--malformed truncated)");
    }
    SendRaw(net::CipherParameters::kCode, body.data(), body.size());
  }
  // Message 12 itself went out under the default seeds; everything after it, both ways,
  // uses the selected ones (an entry not sent is 0, which selects the default seed).
  const std::array<uint32_t, 3> seeds = params.Seeds();
  // Set only after message 12 is queued, because SendFrame enciphered that frame with the old
  // seeds; every later frame, and every packet received from now on, uses the new ones.
  cipher_.SetSeeds(seeds[0], seeds[1], seeds[2]);
  stage_ = Stage::kReady;
  char text[96];
  std::snprintf(text, sizeof text, "cipher seeds A=%08x B=%08x C=%08x (0: default)", seeds[0], seeds[1], seeds[2]);
  Log(text);
  EndStep();
}

void Connection::SendServerTime() {
  // Message 105: an 8-bit value the lobby ignores and a 32-bit server time.
  const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
  // The time goes low byte first, after the leading 8-bit value.
  const uint8_t body[5] = {0, static_cast<uint8_t>(now), static_cast<uint8_t>(now >> 8),
                           static_cast<uint8_t>(now >> 16), static_cast<uint8_t>(now >> 24)};
  SendRaw(105, body, sizeof body);
}

void Connection::SendRaw(uint16_t code, const uint8_t* body, size_t length) {
  // n counts the two code bytes and the body. Example: a 10-byte body gives the single header byte
  // 12; a 300-byte body gives n 302, over 254, so the header is 255 followed by 302 low byte
  // first, 0x2E then 0x01.
  const size_t n = 2 + length;
  if (n > 0xFFFF) {
    Log("not sent: message " + std::to_string(code) + " is longer than a frame can be");
    return;
  }
  std::vector<uint8_t> frame;
  if (n <= 254) {
    frame.push_back(static_cast<uint8_t>(n));
  } else {
    frame = {255, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  }
  frame.push_back(static_cast<uint8_t>(code));
  frame.push_back(static_cast<uint8_t>(code >> 8));
  frame.insert(frame.end(), body, body + length);
  SendFrame(std::move(frame));
}

void Connection::SendFrame(std::vector<uint8_t> frame) {
  if (fd_ < 0) return;
  // The code is read back from the frame itself, because Send hands over finished frames; the long
  // form's header is three bytes.
  const size_t header = frame[0] == 255 ? 3 : 1;
  const uint16_t code = static_cast<uint16_t>(frame[header] | frame[header + 1] << 8);
  if (silent_ || closing_) {
    Log("not sent (" + std::string(silent_ ? "silent" : "closing") + "): message " + std::to_string(code));
    return;
  }
  log_.Packet(id_, RoleName(), net::Direction::kToClient, code, frame.data() + header + 2,
              frame.size() - header - 2);
  // Only the code and body are enciphered; the length header stays plain.
  if (cipherOn_) cipher_.Apply(frame.data() + header, frame.size() - header);
  out_.insert(out_.end(), frame.begin(), frame.end());
  if (!held_) Flush();
}

void Connection::Release() {
  held_ = false;
  Flush();
}

void Connection::OnWritable() { Flush(); }

void Connection::Flush() {
  if (fd_ < 0 || held_) return;
  // Dripping sends at most one byte per call, and only once nextDrip_ has passed; NextWake makes
  // the loop call OnTimer at that time.
  if (behaviour_.drip) {
    const int64_t now = posixnet::NowMs();
    if (outSent_ < out_.size() && now >= nextDrip_) {
      const ssize_t n = send(fd_, out_.data() + outSent_, 1, MSG_NOSIGNAL);
      if (n == 1) {
        ++outSent_;
        nextDrip_ = now + behaviour_.dripPauseMs;
      } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Finish(std::string("closed: ") + std::strerror(errno));
        return;
      }
    }
  } else {
    while (outSent_ < out_.size()) {
      const ssize_t n = send(fd_, out_.data() + outSent_, out_.size() - outSent_, MSG_NOSIGNAL);
      if (n < 0) {
        // The socket is full: the next POLLOUT resumes the write from outSent_.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        Finish(std::string("closed: ") + std::strerror(errno));
        return;
      }
      outSent_ += static_cast<size_t>(n);
    }
  }
  // The queue is reset only once everything in it is written, not trimmed as bytes leave; a close
  // that was waiting for this happens here.
  if (outSent_ == out_.size()) {
    out_.clear();
    outSent_ = 0;
    if (closing_ && !lingering_) ShutWrite();
  }
}

void Connection::CloseWhenSent(std::string_view reason) {
  if (closing_ || fd_ < 0) return;
  closing_ = true;
  Log(reason);
  // With bytes still queued or held, the half close waits for Flush to empty the queue.
  if (outSent_ == out_.size() && !held_) ShutWrite();
}

void Connection::ShutWrite() {
  // A half close and reading until the client closes: a plain close with unread bytes
  // would reset the connection and could destroy the last reply before the client reads it.
  shutdown(fd_, SHUT_WR);
  lingering_ = true;
  lingerUntil_ = posixnet::NowMs() + kLingerMs;
}

void Connection::Finish(std::string_view reason) {
  if (fd_ < 0) return;
  Log(reason);
  // The role hears of the close before the socket goes. fd_ -1 then marks the connection Finished
  // and turns every other entry point into a no-op, so a second Finish does nothing.
  role_.OnClose(*this);
  close(fd_);
  fd_ = -1;
}

}  // namespace devserver
