// The main-connection port over native POSIX sockets, for tests against the dev server
// on 127.0.0.1: non-blocking sockets driven by a bounded poll loop that hands connect,
// close and packet events to a LoginFlow or a RoomFlow, as the main window does with
// ClientSocket. A port the flow asks for is replaced by the one mapped to it (MapPort),
// else by the dev server's lobby port, so that a test needs no fixed port; hosts are
// dotted IPv4 loopback addresses or "localhost".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkCipher.h"
#include "LoginFlow.h"
#include "LoginPorts.h"
#include "RoomFlow.h"
#include "ServicePorts.h"

namespace flowtest {

class LoopbackNetwork;

class LoopbackConnection final : public flow::Connection {
 public:
  // service: the connection goes into the service slot and reports to the service target.
  LoopbackConnection(LoopbackNetwork& network, bool service) : network_(network), service_(service) {}
  ~LoopbackConnection() override;

  bool Create() override;
  bool Connect(const std::string& host, uint16_t port) override;
  bool Send(const uint8_t* frame, size_t length) override;
  net::LinkCipher* Cipher() override { return cipherOn_ ? &cipher_ : nullptr; }
  void EnableCipher() override { cipherOn_ = true; }
  void SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) override { cipher_.SetSeeds(a, b, c); }
  int LastError() const override { return lastError_; }

  // The loop's side.
  int Fd() const { return fd_; }
  short PollEvents() const;
  // Handles what poll reported; may end in the flow destroying this object.
  void OnEvents(short revents);

 private:
  void Flush();

  LoopbackNetwork& network_;
  const bool service_;
  int fd_ = -1;
  int lastError_ = 0;
  bool connecting_ = false;
  bool cipherOn_ = false;
  net::LinkCipher cipher_;
  std::vector<uint8_t> out_;
  net::ReceiveBuffer in_;
};

class LoopbackNetwork final : public flow::ConnectionPort, public flow::ServiceConnectionPort {
 public:
  explicit LoopbackNetwork(uint16_t lobbyPort) : lobbyPort_(lobbyPort) {}
  // Where the main connection's events go.
  struct Target {
    std::function<void(int)> connect;
    std::function<void(int)> close;
    std::function<void(uint16_t, const uint8_t*, size_t)> packet;
  };
  void Attach(flow::LoginFlow* flow) {
    target_ = {[flow](int r) { flow->OnConnect(r); }, [flow](int e) { flow->OnClose(e); },
               [flow](uint16_t c, const uint8_t* b, size_t n) { flow->OnPacket(c, b, n); }};
  }
  void Attach(flow::RoomFlow* flow) {
    target_ = {[flow](int r) { flow->OnConnect(r); }, [flow](int e) { flow->OnClose(e); },
               [flow](uint16_t c, const uint8_t* b, size_t n) { flow->OnPacket(c, b, n); }};
  }
  // Any other owner of the main connection's events (a room with a bank beside it).
  void SetTarget(Target target) { target_ = std::move(target); }
  const Target& Events() const { return target_; }
  // Where the service connection's events go, with the connection they come from.
  struct ServiceTarget {
    std::function<void(const flow::Connection*, int)> connect;
    std::function<void(const flow::Connection*, int)> close;
    std::function<void(const flow::Connection*, uint16_t, const uint8_t*, size_t)> packet;
  };
  template <typename F>
  void AttachService(F* flow) {
    serviceTarget_ = {[flow](const flow::Connection* c, int r) { flow->OnConnect(c, r); },
                       [flow](const flow::Connection* c, int e) { flow->OnClose(c, e); },
                       [flow](const flow::Connection* c, uint16_t code, const uint8_t* b, size_t n) {
                         flow->OnPacket(c, code, b, n);
                       }};
  }
  const ServiceTarget& ServiceEvents() const { return serviceTarget_; }
  // Connections to port requested go to actual instead (a game server on a free port).
  void MapPort(uint16_t requested, uint16_t actual) { ports_[requested] = actual; }
  uint16_t PortFor(uint16_t requested) const {
    const auto it = ports_.find(requested);
    return it == ports_.end() ? lobbyPort_ : it->second;
  }
  // What the main window's message loop does once an event has returned (show the
  // login's queued boxes); run after every event.
  void SetMessageLoop(std::function<void()> loop) { loop_ = std::move(loop); }
  uint16_t LobbyPort() const { return lobbyPort_; }
  // The hosts the flow connected to, in order.
  const std::vector<std::string>& Hosts() const { return hosts_; }
  void NoteHost(const std::string& host) { hosts_.push_back(host); }

  std::unique_ptr<flow::Connection> NewConnection() override;
  void RegisterMainConnection(std::unique_ptr<flow::Connection> connection) override;
  flow::Connection* MainConnection() override { return main_.get(); }
  void CloseMainConnection() override { main_.reset(); }
  bool IsMain(const LoopbackConnection* c) const { return main_.get() == c; }
  // The connection is still in its slot (not closed by its owner).
  bool Holds(const LoopbackConnection* c) const { return main_.get() == c || service_.get() == c; }

  std::unique_ptr<flow::Connection> NewServiceConnection() override;
  void SetServiceConnection(std::unique_ptr<flow::Connection> connection) override;
  flow::Connection* ServiceConnection() override { return service_.get(); }
  void CloseServiceConnection() override { service_.reset(); }

  // Polls the main and the service connection and delivers their events until done()
  // holds, or there is no connection left to wait for, or guardMs pass. Returns done().
  bool RunUntil(const std::function<bool()>& done, int guardMs);
  void RunMessageLoop() {
    if (loop_) loop_();
  }

 private:
  uint16_t lobbyPort_;
  std::map<uint16_t, uint16_t> ports_;
  Target target_;
  std::function<void()> loop_;
  std::unique_ptr<LoopbackConnection> main_;
  ServiceTarget serviceTarget_;
  std::unique_ptr<LoopbackConnection> service_;
  std::vector<std::string> hosts_;
};

}  // namespace flowtest
