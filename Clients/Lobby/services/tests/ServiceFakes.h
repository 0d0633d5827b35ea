// Recording fakes of the service connection's ports, on top of the login's (FakePorts.h):
// the same trace ("set-service", "close-service", "box:...", "wait-show:..."), sent
// packets and connections, plus the bank's port. ServiceRig plays a service dialog around
// a ServiceFlow: events of the slot's connection, the timer, the cancel, and the posted
// message that shows the queued boxes once an event has returned.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bank.h"
#include "FakePorts.h"
#include "ServiceFlow.h"
#include "ServicePorts.h"

namespace servicetest {

using flowtest::BodyOf;

class ServiceFakePorts : public flowtest::FakePorts,
                         public flow::ServiceConnectionPort,
                         public flow::ServiceUiPort,
                         public services::BankPort {
 public:
  ServiceFakePorts() {
    for (uint8_t i = 0; i < 16; ++i) ticket.bytes[i] = static_cast<uint8_t>(0xB0 + i);
  }

  // What the fakes answer.
  std::optional<std::string> shop = std::string("127.0.0.1");
  std::string account = "demo";
  net::Block<16> ticket;
  bool inGame = false;
  bool transferFlag = true;
  bool recordFlag = true;
  std::unique_ptr<flow::Connection> room;  // the main connection in mode 2, or null

  // What happened.
  std::vector<std::vector<services::StatementRow>> statements;
  std::optional<int64_t> ownSilver;

  flow::ServicePorts ServicePortsOf() { return {*this, *this}; }

  // ServiceConnectionPort
  std::unique_ptr<flow::Connection> NewServiceConnection() override {
    ++connectionsMade;
    return std::make_unique<flowtest::FakeConnection>(*this);
  }
  void SetServiceConnection(std::unique_ptr<flow::Connection> connection) override {
    if (service_ && service_ != connection) CloseServiceConnection();
    Note("set-service");
    service_ = std::move(connection);
  }
  flow::Connection* ServiceConnection() override { return service_.get(); }
  void CloseServiceConnection() override {
    if (!service_) return;
    Note("close-service");
    service_.reset();
  }

  // ServiceUiPort
  int ShowServiceBox(const std::string& caption, const std::string& text, uint32_t style) override {
    return ShowMessageBox(caption, text, style);
  }
  void PostShowBoxes() override { boxesPosted = true; }
  void ShowServiceWait(const std::string& text) override { ShowWaitBox(text); }
  void SetServiceWaitText(const std::string& text) override { SetWaitText(text); }
  void CloseServiceWait() override { CloseWaitBox(); }
  void CloseServiceDialog() override { Note("close-dialog"); }
  void StartUpdaterAndQuit(const std::string& arguments) override { Note("updater:" + arguments); }
  std::optional<std::string> ShopEntry() override { return shop; }
  void ServiceLog(int level, const std::string& text) override { Log(level, text); }
  int64_t ServiceNowMs() override { return now; }

  // BankPort
  std::string Account() override { return account; }
  net::Block<16> Ticket() override { return ticket; }
  bool InGameRoute() override { return inGame; }
  flow::Connection* RoomConnection() override { return room.get(); }
  bool TransferFlag() override { return transferFlag; }
  bool TransferRecordFlag() override { return recordFlag; }
  void SetOwnSilver(int64_t silver) override { ownSilver = silver; }
  void AskLogin() override { Note("ask-login"); }
  void CloseBank() override { Note("close-bank"); }
  void BankChanged() override { Note("bank-changed"); }
  void ShowStatement(const std::vector<services::StatementRow>& rows) override {
    Note("statement:" + std::to_string(rows.size()));
    statements.push_back(rows);
  }

 private:
  std::unique_ptr<flow::Connection> service_;
};

// Events as the dialog's window delivers them.
class ServiceRig {
 public:
  explicit ServiceRig(flow::ServiceFlow& flow, ServiceFakePorts& ports) : flow_(flow), ports_(ports) {}

  flow::Connection* Current() { return ports_.ServiceConnection(); }
  template <typename T>
  void Feed(const T& record) {
    FeedFrom(Current(), T::kCode, BodyOf(record));
  }
  void FeedFrom(const flow::Connection* from, uint16_t code, const std::vector<uint8_t>& body) {
    Event([&] { flow_.OnPacket(from, code, body.data(), body.size()); });
  }
  void Connect(int result) {
    const flow::Connection* c = Current();
    Event([&] { flow_.OnConnect(c, result); });
  }
  void Close(int error = 0) {
    const flow::Connection* c = Current();
    Event([&] { flow_.OnClose(c, error); });
  }
  void Tick(int64_t ms) {
    ports_.now += ms;
    Event([&] { flow_.OnTick(); });
  }
  // The server's side of the handshake: connected, version accepted, cipher parameters.
  void Handshake() {
    Connect(0);
    net::VersionResult accepted;
    accepted.result = 1;
    Feed(accepted);
    Feed(net::CipherParameters{});
  }
  void Pump() {
    while (ports_.boxesPosted) {
      ports_.boxesPosted = false;
      flow_.ShowQueuedBoxes();
    }
  }
  template <typename F>
  void Event(F&& f) {
    ports_.insideEvent = true;
    f();
    ports_.insideEvent = false;
    Pump();
  }

 private:
  flow::ServiceFlow& flow_;
  ServiceFakePorts& ports_;
};

}  // namespace servicetest
