// The login through the misbehaviour matrix (LoginMatrix.h), against a lobby server
// scripted in the test process: it answers what the lobby sends as the dev server's lobby
// role does and misbehaves through the same plans (Misbehaviour.h). The clock is the
// test's: a case that times out is moved past the time-out, never waited for.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Crc32.h"
#include "FakePorts.h"
#include "LinkSequence.h"
#include "LoginMatrix.h"

namespace {

using devserver::Misbehaviour;
using devserver::Outgoing;
using devserver::StepPlan;
using flowtest::Ending;
using flowtest::Rig;

struct File {
  std::string wireName;  // "+" between folders
  std::string localName;
  int kind;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The program folder's catalogue as the scripted server offers it: one chunk each.
const std::vector<File>& Catalogue() {
  static const std::vector<File> files = {
      {"ad+ad.xml", "ad/ad.xml", 3, Bytes("<ad><location name=\"login\"/></ad>\n")},
      {"gamelist.dat", "gamelist.dat", 2, Bytes("<gamelist><game id=\"1\"/></gamelist>\n")},
      {"mavogame.dat", "mavogame.dat", 1, Bytes("<mavogame><game id=\"1\" name=\"ddz\"/></mavogame>\n")},
  };
  return files;
}

class ScriptedLobby {
 public:
  ScriptedLobby(Rig& rig, Misbehaviour misbehaviour) : rig_(rig), misbehaviour_(std::move(misbehaviour)) {}

  // The lobby connects and the conversation runs until nothing moves any more.
  void Run() {
    rig_.Start("127.0.0.1", 1);
    Emit("accept", nullptr);
    rig_.Connect(0);
    Pump();
  }

 private:
  // Answers what the lobby sent, then hands it the server's packets one at a time (as
  // they come off the wire, each possibly leading to more requests), then the close.
  void Pump() {
    for (int guard = 0; guard < 10000; ++guard) {
      while (seen_ < rig_.ports.sent.size()) Answer(rig_.ports.sent[seen_++]);
      if (rig_.flow.Mode() != 1) return;  // the lobby has let go of the connection
      if (!toLobby_.empty()) {
        const Outgoing p = std::move(toLobby_.front());
        toLobby_.pop_front();
        rig_.Packet(p.code, p.body);
        continue;
      }
      if (closing_) {
        closing_ = false;
        rig_.Close(0);
      }
      return;
    }
    ADD_FAILURE() << "the conversation does not settle";
  }

  // The plan of a step: the misbehaviour at its first time, else the message as it is.
  template <typename T>
  void Emit(const char* step, const T* record) {
    if (silent_ || closing_) return;
    Misbehaviour m;
    if (!misbehaved_ && misbehaviour_.step == step) {
      misbehaved_ = true;
      m = misbehaviour_;
    }
    const StepPlan plan = record ? devserver::PlanStep(m, step, *record) : devserver::PlanStep(m, step);
    if (plan.silent) {
      silent_ = true;
      return;
    }
    toLobby_.insert(toLobby_.end(), plan.first.begin(), plan.first.end());
    toLobby_.insert(toLobby_.end(), plan.after.begin(), plan.after.end());
    closing_ = plan.close;
  }
  void Emit(const char* step, std::nullptr_t) { Emit<net::VersionResult>(step, nullptr); }

  void Answer(const flowtest::SentPacket& p) {
    switch (p.code) {
      case net::LobbyVersionReport::kCode: {
        net::LobbyVersionResult accepted;
        Emit("lobby-version", &accepted);
        break;
      }
      case net::VersionCheck::kCode: {
        net::VersionResult accepted;
        accepted.result = 1;
        Emit("version", &accepted);
        break;
      }
      case net::CipherStart::kCode: {
        net::CipherParameters params;
        params.selector = 2u | 5u << 6 | 7u << 16;
        params.count = 8;
        for (uint32_t i = 0; i < 8; ++i) params.table[i] = 0x1A2B3C4Du * (i + 1);
        Emit("cipher-params", &params);
        break;
      }
      case net::LoginRequest::kCode: {
        net::LoginReply reply;
        reply.account.Set(p.As<net::LoginRequest>().account.View());
        reply.userId = 10001;
        reply.nickname.Set("演示玩家");
        Emit("login-reply", &reply);
        net::ServerTime time;
        time.time = 1700000000;
        if (!silent_ && !closing_) toLobby_.push_back({time.kCode, devserver::detail::Body(time, devserver::Fault::kNone)});
        break;
      }
      case net::CatalogueListRequest::kCode: {
        net::CatalogueFileList list;
        for (const File& f : Catalogue()) {
          net::CatalogueFile& e = list.files[list.count];
          e.crc = codec::Crc32(f.bytes.data(), f.bytes.size());
          e.flags = static_cast<uint8_t>(f.kind);
          e.size = e.value = static_cast<uint32_t>(f.bytes.size());
          e.id = static_cast<int16_t>(++list.count);
          e.name.Set(f.wireName);
        }
        Emit("file-list", &list);
        break;
      }
      case net::CatalogueFileRequest::kCode: {
        const auto q = p.As<net::CatalogueFileRequest>();
        if (q.id < 1 || static_cast<size_t>(q.id) > Catalogue().size()) break;
        const File& f = Catalogue()[static_cast<size_t>(q.id - 1)];
        net::CatalogueFileChunk chunk;
        chunk.name.Set(f.wireName);
        chunk.chunkCount = chunk.chunkNumber = 1;
        chunk.length = static_cast<uint16_t>(f.bytes.size());
        std::copy(f.bytes.begin(), f.bytes.end(), chunk.data.begin());
        Emit("file-chunk", &chunk);
        break;
      }
      case net::CatalogueDownloadDone::kCode: {
        for (int16_t game : {1, 2}) {
          net::OnlineCounts counts;
          counts.gameId = game;
          counts.count = 1;
          counts.servers[0] = {1, static_cast<uint16_t>(100 + game)};
          Emit("counts", &counts);
        }
        net::OnlineCounts end;
        end.gameId = net::OnlineCounts::kEndOfLogin;
        Emit("end", &end);
        break;
      }
      default:
        break;
    }
  }

  Rig& rig_;
  const Misbehaviour misbehaviour_;
  size_t seen_ = 0;
  std::deque<Outgoing> toLobby_;
  bool misbehaved_ = false;
  bool silent_ = false;
  bool closing_ = false;
};

void ExpectEnding(const Rig& r, Ending ending) {
  const flowtest::FakePorts& p = r.ports;
  EXPECT_EQ(r.flow.Mode(), 0);
  EXPECT_EQ(r.flow.QueuedBoxes(), 0u);
  EXPECT_TRUE(p.boxesOverWaitBox.empty()) << testing::PrintToString(p.boxesOverWaitBox);
  // Whatever was written is a catalogue file, whole.
  for (const auto& [name, bytes] : p.files) {
    bool known = false;
    for (const File& f : Catalogue()) known |= f.localName == name && f.bytes == bytes;
    EXPECT_TRUE(known) << name;
  }
  std::vector<std::string> boxes;
  for (const std::string& t : p.trace) {
    if (t.rfind("box:", 0) == 0) boxes.push_back(t);
  }
  if (ending == Ending::kLoggedIn) {
    EXPECT_TRUE(r.flow.MyUser().has_value());
    EXPECT_EQ(p.trace.back(), "post:1527:3:1");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    EXPECT_EQ(p.files.size(), Catalogue().size());
  } else {
    EXPECT_FALSE(r.flow.MyUser().has_value());
    EXPECT_FALSE(p.waitOpen) << "no waiting box is left";
    EXPECT_EQ(boxes, std::vector<std::string>{"box:提示:连接被中断!:0x40"});
    EXPECT_EQ(p.trace.back(), "post:1528:0:0");
  }
}

TEST(LoginMatrix, EveryMisbehaviourEndsInAStableState) {
  const std::vector<flowtest::MatrixCase> cases = flowtest::LoginMatrix();
  std::printf("%zu cases\n", cases.size());
  for (const flowtest::MatrixCase& c : cases) {
    SCOPED_TRACE(c.Name() + ": " + flowtest::EndingName(c.ending) + (c.timesOut ? " after the time-out" : ""));
    Rig r;
    r.flow.SetCredentials("demo", "demo123", true);
    ScriptedLobby server(r, c.misbehaviour);
    server.Run();
    if (c.timesOut) {
      ASSERT_EQ(r.flow.Mode(), 1) << "waiting for an answer: " << testing::PrintToString(r.ports.trace);
      r.Tick(net::LinkSequence::kStepTimeoutMs - 1);
      EXPECT_EQ(r.flow.Mode(), 1);
      r.Tick(1);
      EXPECT_TRUE(r.ports.Logged("no answer from the lobby server in 60 s"));
    }
    ExpectEnding(r, c.ending);
    // And it stays there.
    const size_t traced = r.ports.trace.size();
    r.Tick(10 * net::LinkSequence::kStepTimeoutMs);
    EXPECT_EQ(r.ports.trace.size(), traced);
  }
}

// Without a misbehaviour the scripted server logs the lobby in: the matrix's baseline.
TEST(LoginMatrix, TheScriptedServerLogsIn) {
  Rig r;
  r.flow.SetCredentials("demo", "demo123", true);
  ScriptedLobby server(r, Misbehaviour{});
  server.Run();
  ExpectEnding(r, Ending::kLoggedIn);
  EXPECT_EQ(r.ports.counts.size(), 2u);
}

}  // namespace
