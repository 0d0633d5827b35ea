// The service connection machine driven by scripted server packets through recording
// ports: the sequence, every failure of it, stray and late messages, cancel, the quiet
// time-out, a second opening taking the slot over, and the variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceFakes.h"

namespace {

using flow::ServiceFlow;
using servicetest::ServiceFakePorts;
using servicetest::ServiceRig;

// Builds a one-request bank query that waits only for BankQueryReply::kCode. A reply of any other
// code fed later is ignored, which the stray-message test relies on.
ServiceFlow::Request Query() {
  net::BankQuery q;
  return ServiceFlow::Make(q, {net::BankQueryReply::kCode});
}

// A flow of the given variant with a reply handler that notes what it got.
struct Machine {
  // Members are set up in declaration order: ports, then flow (built from the ports'
  // ServicePorts), then rig. Moving ports below flow would hand the flow ports that are not yet
  // constructed.
  explicit Machine(ServiceFlow::Variant variant = ServiceFlow::Variant::kOneRequest)
      : flow(ports.ServicePortsOf(), variant, "test"), rig(flow, ports) {
    // The handler also notes whether the slot still holds a connection when it runs. The
    // one-request variant gives "reply-after-close", so its connection is gone first; the
    // stays-open variant gives "reply-with-connection".
    flow.OnReply<net::BankQueryReply>([this](const net::BankQueryReply& m) {
      ports.Note("reply:" + std::to_string(m.result) + ":" + std::to_string(m.silver));
      // The handler runs once the flow has done its own share.
      ports.Note(ports.ServiceConnection() ? "reply-with-connection" : "reply-after-close");
    });
    // A failure is noted as its integer value. The tests expect 0 after connection failures, 1
    // after a close and 2 after the quiet time-out.
    flow.OnFailure([this](ServiceFlow::Failure f) { ports.Note("failure:" + std::to_string(static_cast<int>(f))); });
  }
  ServiceFakePorts ports;
  ServiceFlow flow;
  ServiceRig rig;
};

net::BankQueryReply Reply(uint8_t result, int64_t silver) {
  net::BankQueryReply r;
  r.result = result;
  r.silver = silver;
  return r;
}

// A bare host or an http address gives a host, with spaces, scheme, port and path stripped. An
// https or other scheme, a ';', a leading '-' or an empty string gives nothing.
TEST(ShopAddress, BareHostOrHttpAddress) {
  struct Case {
    const char* url;
    const char* host;  // null: unusable
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {" shop.example.com ", "shop.example.com"},
      {"http://127.0.0.1:8080/shop/", "127.0.0.1"},
      {"HTTP://Shop-1.example", "Shop-1.example"},
      {"https://shop.example", nullptr},
      {"ftp://shop", nullptr},
      {"shop;rm", nullptr},
      {"-shop", nullptr},
      {"", nullptr},
  };
  // A non-null expected host asks for exactly that value. A null one asks for no value. ASSERT
  // stops the case before an empty optional would be dereferenced.
  for (const Case& c : cases) {
    const std::optional<std::string> host = flow::ShopHost(c.url);
    if (c.host) {
      ASSERT_TRUE(host.has_value()) << c.url;
      EXPECT_EQ(*host, c.host);
    } else {
      EXPECT_FALSE(host.has_value()) << c.url;
    }
  }
}

TEST(ServiceFlow, TheSequenceFromConnectToReply) {
  Machine s;
  // The entry is an http address, yet the connect trace below shows only its host, with port 7021
  // appended by the flow.
  s.ports.shop = "http://127.0.0.1/";
  ASSERT_EQ(s.flow.Open(Query()), ServiceFlow::OpenResult::kStarted);
  EXPECT_TRUE(s.ports.Has("connect:127.0.0.1:7021"));
  EXPECT_TRUE(s.ports.Has("wait-show:正在和服务器建立连接,请稍候......"));
  s.rig.Connect(0);
  EXPECT_TRUE(s.ports.Has("wait-text:正在等待服务器验证客户端信息,请稍候..."));
  net::VersionResult accepted;
  accepted.result = 1;
  s.rig.Feed(accepted);
  EXPECT_TRUE(s.ports.cipherOn);
  net::CipherParameters parameters;
  parameters.count = 3;
  parameters.table = {7, 8, 9};
  // Packs the values 0, 1 and 2 at bit offsets 0, 6 and 16. With the table {7, 8, 9}, the seeds
  // checked next come out as the table's three values in order.
  parameters.selector = 0 | 1u << 6 | 2u << 16;
  s.rig.Feed(parameters);
  EXPECT_EQ(s.ports.seeds, (std::array<uint32_t, 3>{7, 8, 9}));
  // Three packets have gone out by the end of the handshake. Busy stays true until the reply
  // arrives.
  EXPECT_EQ(s.ports.Codes(), (std::vector<uint16_t>{1, 11, 13031}));
  EXPECT_TRUE(s.flow.Busy());
  s.rig.Feed(Reply(0, 42));
  EXPECT_TRUE(s.ports.Has("reply:0:42"));
  // In the one-request variant the flow closes the connection and the wait box before the handler
  // runs, so nothing stays live afterwards.
  EXPECT_TRUE(s.ports.Has("reply-after-close"));
  EXPECT_FALSE(s.ports.waitOpen);
  EXPECT_EQ(s.ports.liveConnections, 0);
  EXPECT_FALSE(s.flow.Busy());
}

TEST(ServiceFlow, EveryFailureEndsWithTheConnectionClosed) {
  // Each Step selects one point of failure. The set-up lines below act on it, either before Open
  // (shop, host, socket, immediate connect) or after it through the rig.
  enum Step { kNoShop, kBadHost, kCreate, kConnectAtOnce, kConnectLater, kCloseMidRequest, kVersionRefused };
  struct Case {
    const char* what;
    Step step;
    bool quiet;
    std::vector<std::string> expected;  // trace lines, in order
    std::vector<std::string> absent;
  };
  const std::string lost = "box:提示:连接被中断!:0x40";
  // Quiet cases expect the failure callback and no box; the others expect a box and, in some,
  // close-dialog. The refused version is quiet, yet it still shows its box and starts the updater.
  const Case cases[] = {
      {"no shopsvr entry", kNoShop, false, {}, {"set-service", "wait-show:正在和服务器建立连接,请稍候......"}},
      {"unusable host", kBadHost, false, {"box:提示:连接服务器失败!:0x40", "close-dialog"}, {"set-service"}},
      {"socket not created", kCreate, false, {"failure:0", "box:提示:连接服务器失败!:0x40", "close-dialog"}, {}},
      {"socket not created, quiet", kCreate, true, {"failure:0"}, {"box:提示:连接服务器失败!:0x40", "close-dialog"}},
      {"connect fails at once", kConnectAtOnce, false, {"close-service", "box:提示:连接服务器失败!:0x40", "close-dialog"}, {}},
      {"connect error later", kConnectLater, false, {"close-service", "wait-close", "box:提示:连接服务器失败,请稍候再试!:0x40"},
       {"close-dialog"}},
      {"connect error later, quiet", kConnectLater, true, {"close-service", "failure:0"},
       {"box:提示:连接服务器失败,请稍候再试!:0x40"}},
      {"close mid-request", kCloseMidRequest, false, {"close-service", "wait-close", lost}, {}},
      {"close mid-request, quiet", kCloseMidRequest, true, {"close-service", "failure:1"}, {lost}},
      {"version refused", kVersionRefused, true,
       {"close-service", "box:提示:对不起,大厅版本过低,请升级:0x10", "updater:-i SetupQorvix.exe"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine s;
    if (c.step == kNoShop) s.ports.shop.reset();
    if (c.step == kBadHost) s.ports.shop = "shop host";
    if (c.step == kCreate) s.ports.createOk = false;
    if (c.step == kConnectAtOnce) s.ports.failAtOnce.insert("127.0.0.1");
    // Open runs outside the rig's Event, so the Pump that follows is what shows any boxes queued
    // during Open itself.
    const ServiceFlow::OpenResult opened = s.flow.Open(Query(), c.quiet);
    s.rig.Pump();
    if (c.step == kNoShop) {
      EXPECT_EQ(opened, ServiceFlow::OpenResult::kNoShop);
    }
    // A non-zero result delivered through the connect event makes the connection fail after Open
    // has already started.
    if (c.step == kConnectLater) s.rig.Connect(10061);
    if (c.step == kCloseMidRequest) {
      s.rig.Handshake();
      s.rig.Close();
    }
    if (c.step == kVersionRefused) {
      s.rig.Connect(0);
      s.rig.Feed(net::VersionResult{});  // result 0
    }
    // The expected lines are matched as a subsequence. at only moves forward, so a line logged
    // before its predecessor counts as missing. Since at is not advanced past a match, two
    // identical lines in a row would match the same entry.
    size_t at = 0;
    for (const std::string& line : c.expected) {
      while (at < s.ports.trace.size() && s.ports.trace[at] != line) ++at;
      EXPECT_LT(at, s.ports.trace.size()) << "missing or out of order: " << line;
    }
    for (const std::string& line : c.absent) EXPECT_FALSE(s.ports.Has(line)) << line;
    // Whatever the failure, no connection, busy state or wait box is left behind.
    EXPECT_EQ(s.ports.liveConnections, 0);
    EXPECT_FALSE(s.flow.Busy());
    EXPECT_FALSE(s.ports.waitOpen);
  }
}

TEST(ServiceFlow, StrayAndOutOfStepMessagesAreIgnored) {
  Machine s;
  s.flow.Open(Query());
  // A reply before the handshake, and a reply of another request.
  s.rig.Connect(0);
  // This reply comes after the connect but before the version and cipher steps, so no handler sees
  // it.
  s.rig.Feed(Reply(0, 1));
  s.rig.Handshake();
  net::BankTransactionResult other;
  s.rig.Feed(other);
  // A second message 1 once the handshake is over: no updater, no quit.
  s.rig.Feed(net::VersionResult{});
  EXPECT_FALSE(s.ports.Has("reply:0:1"));
  EXPECT_FALSE(s.ports.Has("updater:-i SetupQorvix.exe"));
  EXPECT_EQ(s.ports.Count("close-service"), 0u);
  // A reply that does not decode leaves the request waiting; the next one is taken.
  s.rig.FeedFrom(s.rig.Current(), net::BankQueryReply::kCode, {0, 1});
  EXPECT_TRUE(s.flow.Busy());
  s.rig.Feed(Reply(0, 7));
  EXPECT_TRUE(s.ports.Has("reply:0:7"));
  // Once answered, a second reply has nothing to answer.
  s.rig.Feed(Reply(0, 8));
  EXPECT_FALSE(s.ports.Has("reply:0:8"));
}

TEST(ServiceFlow, CancelKeepsTheRequestUntilItsReplyOrAClose) {
  Machine s;
  s.flow.Open(Query());
  s.rig.Handshake();
  // Cancel only drops the wait box; the connection and request stay. A new Open is refused as
  // kBusy, and connectionsMade stays at 1.
  s.flow.OnWaitBoxCancel();
  EXPECT_FALSE(s.ports.waitOpen);
  EXPECT_NE(s.rig.Current(), nullptr) << "the connection stays for a late reply";
  EXPECT_EQ(s.flow.Open(Query()), ServiceFlow::OpenResult::kBusy) << "nothing new before the late reply";
  EXPECT_EQ(s.ports.connectionsMade, 1);
  s.rig.Feed(Reply(0, 99));
  EXPECT_TRUE(s.ports.Has("reply:0:99"));
  EXPECT_EQ(s.flow.Open(Query()), ServiceFlow::OpenResult::kStarted);

  // Cancelled, then closed: the operation ends as a close does.
  s.rig.Handshake();
  s.flow.OnWaitBoxCancel();
  // A close after a cancel still ends the operation with the non-quiet lost-connection box.
  s.rig.Close();
  EXPECT_TRUE(s.ports.Has("box:提示:连接被中断!:0x40"));
  EXPECT_FALSE(s.flow.Busy());
}

TEST(ServiceFlow, QuietRequestsTimeOutAsACloseDoes) {
  Machine s;
  s.flow.Open(Query(), true);
  s.rig.Handshake();
  // Each Tick adds to ports.now before OnTick. The request survives one millisecond short of
  // kQuietTimeoutMs and ends exactly at it.
  s.rig.Tick(ServiceFlow::kQuietTimeoutMs - 1);
  EXPECT_TRUE(s.flow.Busy());
  s.rig.Tick(1);
  EXPECT_FALSE(s.flow.Busy());
  EXPECT_TRUE(s.ports.Has("failure:2"));
  EXPECT_EQ(s.ports.liveConnections, 0);
  EXPECT_FALSE(s.ports.Has("box:提示:连接被中断!:0x40")) << "quiet";

  // With the waiting box up the user decides; after a cancel the clock runs.
  s.flow.Open(Query());
  s.rig.Handshake();
  // While the wait box is up and not cancelled, even ten time-outs' worth of time ends nothing.
  s.rig.Tick(10 * ServiceFlow::kQuietTimeoutMs);
  EXPECT_TRUE(s.flow.Busy());
  s.flow.OnWaitBoxCancel();
  s.rig.Tick(ServiceFlow::kQuietTimeoutMs);
  EXPECT_FALSE(s.flow.Busy());
  EXPECT_TRUE(s.ports.Has("box:提示:连接被中断!:0x40"));
}

TEST(ServiceFlow, ASecondOpeningTakesTheSlotAndTheFirstHearsNothingMore) {
  ServiceFakePorts ports;
  // Both flows share one ports object, and so one service-connection slot.
  ServiceFlow bank(ports.ServicePortsOf(), ServiceFlow::Variant::kOneRequest, "bank");
  ServiceFlow rankings(ports.ServicePortsOf(), ServiceFlow::Variant::kOneRequest, "rankings");
  int bankReplies = 0;
  bank.OnReply<net::BankQueryReply>([&](const net::BankQueryReply&) { ++bankReplies; });
  bank.OnFailure([&](ServiceFlow::Failure f) { ports.Note("bank-failure:" + std::to_string(static_cast<int>(f))); });
  ServiceRig bankRig(bank, ports);
  bank.Open(Query());
  bankRig.Handshake();
  const flow::Connection* old = ports.ServiceConnection();

  // Opening rankings sets a new service connection. SetServiceConnection closes the slot's
  // previous (bank) connection first, leaving one live connection.
  rankings.Open(ServiceFlow::Make(net::RankingRequest{}, {net::RankingList::kCode}));
  EXPECT_TRUE(ports.Has("close-service")) << "the slot's previous connection is closed first";
  EXPECT_EQ(ports.liveConnections, 1);
  // A late event of the old connection reaches neither flow's handlers.
  bankRig.FeedFrom(old, net::BankQueryReply::kCode, servicetest::BodyOf(Reply(0, 5)));
  bankRig.Event([&] { bank.OnClose(old, 0); });
  EXPECT_EQ(bankReplies, 0);
  EXPECT_FALSE(ports.Has("box:提示:连接被中断!:0x40"));
  // The bank learns at its next tick that its request is gone, without a box.
  bankRig.Tick(1000);
  EXPECT_TRUE(ports.Has("bank-failure:1"));
  EXPECT_FALSE(bank.Busy());
  EXPECT_TRUE(rankings.Busy());
  EXPECT_NE(ports.ServiceConnection(), nullptr) << "the rankings' connection stays";
}

TEST(ServiceFlow, DestroyingTheDialogClosesAndShowsNothing) {
  Machine s;
  s.flow.Open(Query());
  // This calls the flow directly rather than through the rig, so the queued box is not pumped
  // before the dialog is destroyed.
  s.flow.OnConnect(s.rig.Current(), 10061);  // queues a box...
  s.flow.Open(Query());
  s.flow.OnDialogDestroyed();  // ...that the dialog's end drops, with the new request
  s.rig.Pump();
  EXPECT_FALSE(s.ports.Has("box:提示:连接服务器失败,请稍候再试!:0x40"));
  EXPECT_EQ(s.ports.liveConnections, 0);
  EXPECT_FALSE(s.ports.waitOpen);
}

TEST(ServiceFlow, StaysOpenAndSilentVariants) {
  Machine open(ServiceFlow::Variant::kStaysOpen);
  // An empty Request opens the stays-open variant with only the handshake. No wait box remains
  // once it is Ready.
  ASSERT_EQ(open.flow.Open(ServiceFlow::Request{}), ServiceFlow::OpenResult::kStarted);
  EXPECT_FALSE(open.flow.Send(Query(), "x")) << "not before the handshake";
  open.rig.Handshake();
  EXPECT_TRUE(open.flow.Ready());
  EXPECT_FALSE(open.ports.waitOpen);
  // Two rounds show the connection is reused. Each Send opens the wait box, a second Send while
  // one is pending is refused, and the reply closes the box but keeps the connection.
  for (int64_t silver : {1, 2}) {
    ASSERT_TRUE(open.flow.Send(Query(), "请稍候"));
    EXPECT_TRUE(open.ports.waitOpen);
    EXPECT_FALSE(open.flow.Send(Query(), "请稍候")) << "one request at a time";
    open.rig.Feed(Reply(0, silver));
    EXPECT_TRUE(open.ports.Has("reply-with-connection"));
    EXPECT_FALSE(open.ports.waitOpen);
  }
  // One handshake's two packets are followed by one query per round.
  EXPECT_EQ(open.ports.Codes(), (std::vector<uint16_t>{1, 11, 13031, 13031}));
  open.flow.OnDialogDestroyed();
  EXPECT_EQ(open.ports.liveConnections, 0);

  // The silent variant shows no wait box. Its connect error and its close appear only as failures
  // 0 and 1, and no box line appears anywhere in its trace.
  Machine silent(ServiceFlow::Variant::kSilent);
  silent.flow.Open(Query());
  EXPECT_FALSE(silent.ports.Has("wait-show:正在和服务器建立连接,请稍候......"));
  silent.rig.Connect(10061);
  silent.flow.Open(Query());
  silent.rig.Handshake();
  silent.rig.Close();
  EXPECT_TRUE(silent.ports.Has("failure:0"));
  EXPECT_TRUE(silent.ports.Has("failure:1"));
  EXPECT_TRUE(silent.ports.boxesOverWaitBox.empty());
  for (const std::string& line : silent.ports.trace) EXPECT_EQ(line.rfind("box:", 0), std::string::npos) << line;
}

}  // namespace
