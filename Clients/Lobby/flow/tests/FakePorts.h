// Recording fakes of the login's ports: every call lands in one ordered trace of short
// texts ("box:提示:连接被中断!:0x40", "post:1528:0:0", ...), sent packets are kept as code
// and body, and program files live in a map. The clock is a number the test moves.
//
// Rig plays the main window around a LoginFlow: it hands the flow its events and, as
// the window's message loop would once an event has returned, shows the boxes the flow
// queued. A box shown inside an event is a test failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Crc32.h"
#include "Frame.h"
#include "LoginFlow.h"
#include "LoginPorts.h"

namespace flowtest {

// The body of a record as a server would send it (no frame, no code).
template <typename T>
std::vector<uint8_t> BodyOf(const T& record) {
  std::vector<uint8_t> frame = net::EncodeMessage(record);
  const size_t skip = (frame[0] == 255 ? 3 : 1) + 2;
  return std::vector<uint8_t>(frame.begin() + static_cast<long>(skip), frame.end());
}

struct SentPacket {
  uint16_t code = 0;
  std::vector<uint8_t> body;
  template <typename T>
  T As() const {
    return net::DecodeBody<T>(body.data(), body.size());
  }
};

class FakePorts;

class FakeConnection final : public flow::Connection {
 public:
  explicit FakeConnection(FakePorts& ports);
  ~FakeConnection() override;
  bool Create() override;
  bool Connect(const std::string& host, uint16_t port) override;
  bool Send(const uint8_t* frame, size_t length) override;
  // The fake sends in clear; it only notes that the cipher was asked for.
  net::LinkCipher* Cipher() override { return nullptr; }
  void EnableCipher() override;
  void SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) override;
  int LastError() const override { return lastError_; }

 private:
  FakePorts& ports_;
  int lastError_ = 0;
};

class FakePorts : public flow::ConnectionPort, public flow::UiPort, public flow::EnvironmentPort {
 public:
  // What the fakes answer.
  bool createOk = true;
  int createError = 10055;
  std::set<std::string> failAtOnce;      // hosts whose Connect fails at once
  bool connectAtOnce = false;            // Connect reports OnConnect(0) from inside
  int answer = flow::box::kAnswerOk;     // every message box's answer
  std::vector<flow::LoginServer> servers;
  uint32_t lobbyVersion = 0x01000302;
  flow::MachineIdentityValues identity{"0A1B2C3D4E5FWD-123456", 0x00060102, 0x0100007F};
  std::map<std::string, std::string> failWrites;  // name → "create" or "short"
  flow::LoginFlow* flow = nullptr;       // for connections made at once
  int64_t now = 1000000;                 // the clock, in milliseconds

  // What happened.
  std::vector<std::string> trace;
  std::vector<SentPacket> sent;
  std::map<std::string, std::vector<uint8_t>> files;  // program files by relative name
  std::map<std::string, int> writes;                  // how often each file was written
  std::vector<std::string> logLines;
  std::vector<net::OnlineCounts> counts;
  int connectionsMade = 0;
  int liveConnections = 0;
  bool cipherOn = false;
  std::array<uint32_t, 3> seeds{};
  bool waitOpen = false;     // the waiting box is on the screen
  std::vector<std::string> boxesOverWaitBox;  // texts of boxes shown while it was
  bool boxesPosted = false;  // kMsgShowQueuedBoxes is waiting in the message queue
  bool insideEvent = false;  // a socket event of the flow is running

  void Note(const std::string& line) { trace.push_back(line); }
  bool Has(const std::string& line) const {
    for (const std::string& t : trace) {
      if (t == line) return true;
    }
    return false;
  }
  size_t Count(const std::string& line) const {
    size_t n = 0;
    for (const std::string& t : trace) n += t == line;
    return n;
  }
  // The codes sent so far, in order.
  std::vector<uint16_t> Codes() const {
    std::vector<uint16_t> out;
    for (const SentPacket& p : sent) out.push_back(p.code);
    return out;
  }
  const SentPacket* Last(uint16_t code) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->code == code) return &*it;
    }
    return nullptr;
  }
  flow::LoginPorts Ports() { return {*this, *this, *this}; }

  // ConnectionPort
  std::unique_ptr<flow::Connection> NewConnection() override {
    ++connectionsMade;
    return std::make_unique<FakeConnection>(*this);
  }
  void RegisterMainConnection(std::unique_ptr<flow::Connection> connection) override {
    if (main_) CloseMainConnection();
    Note("register");
    main_ = std::move(connection);
  }
  flow::Connection* MainConnection() override { return main_.get(); }
  void CloseMainConnection() override {
    if (!main_) return;
    Note("close-main");
    main_.reset();
  }

  // UiPort
  int ShowMessageBox(const std::string& caption, const std::string& text, uint32_t style) override {
    if (insideEvent) ADD_FAILURE() << "a box inside a socket event: " << text;
    if (waitOpen) boxesOverWaitBox.push_back(text);
    char s[16];
    std::snprintf(s, sizeof s, "0x%x", style);
    Note("box:" + caption + ":" + text + ":" + s);
    return answer;
  }
  void ShowWaitBox(const std::string& text) override {
    waitOpen = true;
    Note("wait-show:" + text);
  }
  void SetWaitText(const std::string& text) override { Note("wait-text:" + text); }
  void CloseWaitBox() override {
    waitOpen = false;
    Note("wait-close");
  }
  void SetCancelMode(flow::CancelMode mode) override { Note("cancel-mode:" + std::to_string(mode)); }
  void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    // The plumbing of the queued boxes stays out of the trace; the boxes themselves are in.
    if (message == flow::kMsgShowQueuedBoxes) {
      boxesPosted = true;
      return;
    }
    Note("post:" + std::to_string(message) + ":" + std::to_string(wParam) + ":" + std::to_string(lParam));
  }
  void RunUpdater(const std::string& arguments) override { Note("updater:" + arguments); }
  void PostQuit(int exitCode) override { Note("quit:" + std::to_string(exitCode)); }
  void ShowHomePage() override { Note("home"); }
  void DropRoom() override { Note("drop-room"); }
  void StoreOnlineCounts(const net::OnlineCounts& c) override {
    Note("counts:" + std::to_string(c.gameId));
    counts.push_back(c);
  }
  void ForgetOnlineCounts() override { Note("forget-counts"); }
  void SetServerTime(uint32_t time) override { Note("time:" + std::to_string(time)); }

  // EnvironmentPort
  void SaveAccount(const std::string& account, const std::string& password, bool makeDefault) override {
    Note("save:" + account + ":" + password + ":" + (makeDefault ? "default" : "-"));
  }
  void WriteLastLobbyServer(const std::string& host) override { Note("last-server:" + host); }
  flow::MachineIdentityValues BuildMachineIdentity() override { return identity; }
  std::vector<flow::LoginServer> LoginServers() override { return servers; }
  uint32_t LobbyVersion() override { return lobbyVersion; }
  std::string ProgramDir() override { return "C:\\Qorvix\\"; }
  uint32_t FileCrc32(const std::string& name) override {
    const auto it = files.find(name);
    return it == files.end() ? 0 : codec::Crc32(it->second.data(), it->second.size());
  }
  flow::WriteResult WriteProgramFile(const std::string& name, const uint8_t* data, size_t size) override {
    const auto failure = failWrites.find(name);
    if (failure != failWrites.end()) {
      return failure->second == "short" ? flow::WriteResult::kShortWrite : flow::WriteResult::kCreateFailed;
    }
    files[name].assign(data, data + size);
    ++writes[name];
    Note("write:" + name);
    return flow::WriteResult::kOk;
  }
  void Log(int level, const std::string& text) override { logLines.push_back(std::to_string(level) + " " + text); }
  int64_t NowMs() override { return now; }
  bool Logged(const std::string& part) const {
    for (const std::string& line : logLines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::unique_ptr<flow::Connection> main_;
};

inline FakeConnection::FakeConnection(FakePorts& ports) : ports_(ports) {
  ++ports_.liveConnections;
}

inline FakeConnection::~FakeConnection() { --ports_.liveConnections; }

inline bool FakeConnection::Create() {
  if (!ports_.createOk) lastError_ = ports_.createError;
  return ports_.createOk;
}

inline bool FakeConnection::Connect(const std::string& host, uint16_t port) {
  ports_.Note("connect:" + host + ":" + std::to_string(port));
  if (ports_.failAtOnce.count(host)) {
    lastError_ = 10049;
    return false;
  }
  if (ports_.connectAtOnce && ports_.flow) ports_.flow->OnConnect(0);
  return true;
}

inline bool FakeConnection::Send(const uint8_t* frame, size_t length) {
  const size_t header = frame[0] == 255 ? 3 : 1;
  SentPacket p;
  p.code = static_cast<uint16_t>(frame[header] | frame[header + 1] << 8);
  p.body.assign(frame + header + 2, frame + length);
  ports_.sent.push_back(std::move(p));
  return true;
}

inline void FakeConnection::EnableCipher() {
  ports_.cipherOn = true;
  ports_.Note("cipher-on");
}

inline void FakeConnection::SetCipherSeeds(uint32_t a, uint32_t b, uint32_t c) { ports_.seeds = {a, b, c}; }

// A login with recording ports, driven as the main window drives it.
class Rig {
 public:
  Rig() { ports.flow = &flow; }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  template <typename T>
  void Feed(const T& record) {
    Packet(T::kCode, BodyOf(record));
  }
  void Packet(uint16_t code, const std::vector<uint8_t>& body) {
    Event([&] { flow.OnPacket(code, body.data(), body.size()); });
  }
  void Connect(int result) {
    Event([&] { flow.OnConnect(result); });
  }
  void Close(int error) {
    Event([&] { flow.OnClose(error); });
  }
  // The second timer, after ms have passed.
  void Tick(int64_t ms) {
    ports.now += ms;
    Event([&] { flow.OnTick(); });
  }
  void Start(const std::string& host, uint16_t serverId) {
    flow.StartLogin(host, serverId);
    Pump();
  }
  void Cancel(flow::CancelMode mode) {
    flow.OnWaitBoxCancel(mode);
    Pump();
  }
  // The message loop after an event: the posted box message, if any.
  void Pump() {
    while (ports.boxesPosted) {
      ports.boxesPosted = false;
      flow.ShowQueuedBoxes();
    }
  }
  // An event without the message loop behind it, for tests of the queue itself.
  template <typename F>
  void EventOnly(F&& f) {
    ports.insideEvent = true;
    f();
    ports.insideEvent = false;
  }

  FakePorts ports;
  flow::LoginFlow flow{ports.Ports()};

 private:
  template <typename F>
  void Event(F&& f) {
    EventOnly(f);
    Pump();
  }
};

}  // namespace flowtest
