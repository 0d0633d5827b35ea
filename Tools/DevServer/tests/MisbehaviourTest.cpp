// What each misbehaviour puts on the wire, checked with the lobby's own decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dispatch.h"
#include "LinkMessages.h"
#include "Misbehaviour.h"

namespace devserver {
namespace {

// Decodes a body as T: "" when it decodes, else the reason the lobby gives.
template <typename T>
std::string DecodeError(const std::vector<uint8_t>& body, T* out = nullptr) {
  // Only the two decoder exception types are turned into text through net::DescribeError; any
  // other exception leaves the test.
  try {
    T record = net::DecodeBody<T>(body.data(), body.size());
    if (out) *out = record;
    return "";
  } catch (const Win32Tools::biosexception& e) {
    return net::DescribeError(e);
  } catch (const Win32Tools::agproexception& e) {
    return net::DescribeError(e);
  }
}

// The fault applies at the named step; inject is a message code, which only Fault::kInject takes.
Misbehaviour At(Fault fault, const char* step, uint16_t inject = 0) { return {fault, step, inject}; }

// Two filled entries with count 2, so the over-count, long-name and unsafe-name faults have a real
// list to spoil.
net::CatalogueFileList TwoFiles() {
  net::CatalogueFileList list;
  list.count = 2;
  list.files[0].id = 1;
  list.files[0].name.Set("mavogame.dat");
  list.files[1].id = 2;
  list.files[1].name.Set("gamelist.dat");
  return list;
}

// Each case plans one step with one fault and decodes the single planned message with the lobby's
// own decoder, expecting the text net::DescribeError gives. The last case aims a fault at
// file-list while the step is login-reply, so the reply must decode cleanly and no note is
// written.
TEST(Misbehaviour, SpoiledMessagesFailTheLobbysDecoderAsIntended) {
  net::LoginReply reply;
  reply.account.Set("demo");
  net::CipherParameters params;
  params.count = 8;
  net::OnlineCounts counts;
  counts.gameId = 1;
  counts.count = 2;
  net::CatalogueFileChunk chunk;
  chunk.name.Set("mavogame.dat");
  chunk.length = 10;
  net::LobbyVersionResult version;
  struct Case {
    const char* name;
    StepPlan plan;
    std::string (*decode)(const std::vector<uint8_t>&);
    const char* error;
  } cases[] = {
      {"truncated login reply", PlanStep(At(Fault::kTruncate, "login-reply"), "login-reply", reply),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::LoginReply>(b); }, "body shorter than its fields"},
      {"long account", PlanStep(At(Fault::kLongText, "login-reply"), "login-reply", reply),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::LoginReply>(b); }, "text longer than its field"},
      {"long version text", PlanStep(At(Fault::kLongText, "lobby-version"), "lobby-version", version),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::LobbyVersionResult>(b); },
       "text longer than its field"},
      {"sixteen seeds", PlanStep(At(Fault::kOverCount, "cipher-params"), "cipher-params", params),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::CipherParameters>(b); },
       "count larger than its array"},
      {"51 files", PlanStep(At(Fault::kOverCount, "file-list"), "file-list", TwoFiles()),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::CatalogueFileList>(b); },
       "count larger than its array"},
      {"a long file name", PlanStep(At(Fault::kLongText, "file-list"), "file-list", TwoFiles()),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::CatalogueFileList>(b); },
       "text longer than its field"},
      {"8195 bytes in a chunk", PlanStep(At(Fault::kOverCount, "file-chunk"), "file-chunk", chunk),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::CatalogueFileChunk>(b); },
       "count larger than its array"},
      {"2001 servers", PlanStep(At(Fault::kOverCount, "counts"), "counts", counts),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::OnlineCounts>(b); }, "count larger than its array"},
      {"another step is left alone", PlanStep(At(Fault::kTruncate, "file-list"), "login-reply", reply),
       [](const std::vector<uint8_t>& b) { return DecodeError<net::LoginReply>(b); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A spoiling fault changes the message in place: exactly one message, nothing after it, and
    // neither a close nor silence.
    ASSERT_EQ(c.plan.first.size(), 1u);
    EXPECT_TRUE(c.plan.after.empty());
    EXPECT_FALSE(c.plan.close || c.plan.silent);
    EXPECT_EQ(c.decode(c.plan.first[0].body), c.error);
    // The plan's note is written exactly when the message was spoiled.
    EXPECT_EQ(c.plan.note.empty(), std::string(c.error).empty());
  }
}

// In a list, the unsafe name is added as a third entry between the two real ones, with an id that
// clashes with neither, so the list still decodes. In a chunk, the chunk's own name is replaced
// instead.
TEST(Misbehaviour, UnsafeNames) {
  const StepPlan list = PlanStep(At(Fault::kUnsafeName, "file-list"), "file-list", TwoFiles());
  net::CatalogueFileList decoded;
  ASSERT_EQ(DecodeError(list.first[0].body, &decoded), "");
  ASSERT_EQ(decoded.count, 3);
  EXPECT_EQ(decoded.files[0].name.Str(), "mavogame.dat");
  EXPECT_EQ(decoded.files[1].name.Str(), kUnsafeFileName) << "between the others";
  EXPECT_EQ(decoded.files[2].name.Str(), "gamelist.dat");
  EXPECT_NE(decoded.files[1].id, 1);
  EXPECT_NE(decoded.files[1].id, 2);

  net::CatalogueFileChunk chunk;
  chunk.name.Set("mavogame.dat");
  const StepPlan renamed = PlanStep(At(Fault::kUnsafeName, "file-chunk"), "file-chunk", chunk);
  net::CatalogueFileChunk decodedChunk;
  ASSERT_EQ(DecodeError(renamed.first[0].body, &decodedChunk), "");
  EXPECT_EQ(decodedChunk.name.Str(), kUnsafeFileName);
}

// These are the faults that add, end or hold back messages rather than spoil one.
TEST(Misbehaviour, DuplicatesInjectionsClosesAndSilence) {
  net::LoginReply reply;
  const StepPlan twice = PlanStep(At(Fault::kDuplicate, "login-reply"), "login-reply", reply);
  ASSERT_EQ(twice.after.size(), 1u);
  // A duplicate resends the same body right after the first.
  EXPECT_EQ(twice.after[0].body, twice.first[0].body);

  const StepPlan injected = PlanStep(At(Fault::kInject, "login-reply", 1), "login-reply", reply);
  ASSERT_EQ(injected.after.size(), 1u);
  // Code 1 toward the client is a VersionResult, and the injected one decodes as a refusal with
  // result 0.
  EXPECT_EQ(injected.after[0].code, 1);
  net::VersionResult refusal;
  ASSERT_EQ(DecodeError(injected.after[0].body, &refusal), "");
  EXPECT_EQ(refusal.result, 0u);

  // The accept step sends nothing of its own, so first is empty. The injected code 12 message,
  // which decodes as CipherParameters, is the only one.
  const StepPlan atAccept = PlanStep(At(Fault::kInject, "accept", 12), "accept");
  EXPECT_TRUE(atAccept.first.empty());
  ASSERT_EQ(atAccept.after.size(), 1u);
  EXPECT_EQ(DecodeError<net::CipherParameters>(atAccept.after[0].body), "");

  // A close still sends the step's message first, while silence sends nothing at all.
  const StepPlan closing = PlanStep(At(Fault::kClose, "login-reply"), "login-reply", reply);
  EXPECT_TRUE(closing.close);
  EXPECT_EQ(closing.first.size(), 1u);

  const StepPlan silent = PlanStep(At(Fault::kSilent, "login-reply"), "login-reply", reply);
  EXPECT_TRUE(silent.silent);
  EXPECT_TRUE(silent.first.empty());

  // Every message the lobby server sends has a hostile twin that decodes.
  for (const ServerStep& step : LobbyConversation().steps) {
    // Steps without a message code, such as accept, have nothing to mimic.
    if (!step.code) continue;
    SCOPED_TRACE(step.name);
    EXPECT_FALSE(HostileMessage(step.code).body.empty());
  }
}

}  // namespace
}  // namespace devserver
