// One client connection of the dev server: its socket, receive buffer, link cipher and
// send queue, and the server side of the link handshake (messages 1, 11 and 12). Packets
// the handshake does not consume go to the listener's role.
//
// Driven by the server's poll loop; never blocks.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Frame.h"
#include "LinkCipher.h"
#include "Misbehaviour.h"
#include "ServerOptions.h"

namespace devserver {

class PacketLog;
class Role;

class Connection {
 public:
  enum class Stage {
    kPlain,             // cipher off: waiting for the version check
    kAwaitCipherStart,  // version accepted: cipher on with the default seeds
    kReady              // cipher parameters sent: the selected seeds in both directions
  };

  // Takes ownership of fd (non-blocking, connected).
  Connection(uint64_t id, int fd, std::string peer, Role& role, const LinkBehaviour& behaviour, PacketLog& log);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  uint64_t Id() const { return id_; }
  const char* RoleName() const;
  const std::string& Peer() const { return peer_; }
  Stage LinkStage() const { return stage_; }
  bool CipherOn() const { return cipherOn_; }

  // Sends a record: logged as plain text, then enciphered when the cipher is on, then
  // queued and written as soon as the socket takes it.
  template <typename T>
  void Send(const T& record) {
    SendFrame(net::EncodeMessage(record));
  }
  // Sends any body under a code (short form when it fits, else the long form), for
  // records without a type and for deliberately bad bodies.
  void SendRaw(uint16_t code, const uint8_t* body, size_t length);

  // Sends the message of a step of the conversation (Misbehaviour.h), or what the
  // misbehaviour of that step asks for instead. A misbehaviour strikes once per
  // connection, at the first time its step comes.
  template <typename T>
  void SendStep(std::string_view step, const T& record) {
    BeginStep(PlanFor(step, record));
    EndStep();
  }
  // A step without a message of its own (accept).
  void AtStep(std::string_view step);

  // Packets sent between Hold() and Release() leave in one write.
  void Hold() { held_ = true; }
  void Release();

  // Stops reading requests and closes once everything queued has been written.
  void CloseWhenSent(std::string_view reason);
  // A line in the log under this connection.
  void Log(std::string_view text);

  // Per-connection state of the role (the logged-in user, the room, ...).
  std::any& State() { return state_; }

  // The server loop's side.
  int Fd() const { return fd_; }
  void Start();  // right after accepting
  short PollEvents() const;
  void OnReadable();
  void OnWritable();
  // Runs what is due at now (dripped bytes, the end of a lingering close).
  void OnTimer(int64_t now);
  // When OnTimer wants to run next, or -1.
  int64_t NextWake() const;
  // Closed: the server removes it.
  bool Finished() const { return fd_ < 0; }
  // Sends nothing any more (a misbehaviour made it fall silent).
  bool Silent() const { return silent_; }

 private:
  template <typename T>
  StepPlan PlanFor(std::string_view step, const T& record) {
    if (misbehaved_ || behaviour_.misbehaviour.step != step) return PlanStep(Misbehaviour{}, step, record);
    misbehaved_ = true;
    return PlanStep(behaviour_.misbehaviour, step, record);
  }
  // Sends the plan's first packets (or falls silent) and keeps the rest for EndStep, which
  // comes once the step has had its effect (the new seeds of message 12).
  void BeginStep(StepPlan plan);
  void EndStep();
  void Deliver(net::Packet& packet);
  void OnVersionCheck(const net::Packet& packet);
  void OnCipherStart(const net::Packet& packet);
  void SendCipherParameters();
  void SendServerTime();
  void SendFrame(std::vector<uint8_t> frame);
  void Flush();
  void ShutWrite();
  void Finish(std::string_view reason);

  const uint64_t id_;
  int fd_;
  const std::string peer_;
  Role& role_;
  const LinkBehaviour& behaviour_;
  PacketLog& log_;

  net::ReceiveBuffer in_;
  net::LinkCipher cipher_;  // seeds 0 until message 12: the default seeds
  bool cipherOn_ = false;
  Stage stage_ = Stage::kPlain;

  std::vector<uint8_t> out_;
  size_t outSent_ = 0;
  bool held_ = false;
  int64_t nextDrip_ = 0;

  StepPlan step_;            // what EndStep still has to do
  bool misbehaved_ = false;  // the misbehaviour has struck
  bool silent_ = false;      // nothing is sent any more

  bool closing_ = false;     // no more requests or replies; close when the queue is empty
  bool lingering_ = false;   // our side is shut; reading until the client closes too
  int64_t lingerUntil_ = 0;

  std::any state_;
};

}  // namespace devserver
