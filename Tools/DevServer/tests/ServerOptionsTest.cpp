/*
 * Tests ParseServerOptions on an argv built by Parse: listeners per role and their ports, the
 * link, game and shop settings, misbehaviours written FAULT@STEP, and the reason text of each
 * refused command line. Listeners do not carry over from one call to the next, as the repeated
 * parses into one o show. The misbehaviour test also checks that each accepted fault spells back
 * unchanged through MisbehaviourText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServerOptions.h"

namespace devserver {
namespace {

// argv[0] is the program name, and the pointers stay valid because args lives until the call
// returns.
bool Parse(std::vector<std::string> args, ServerOptions* o, std::string* error) {
  std::vector<const char*> argv = {"devserver"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseServerOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(ServerOptions, DefaultsAndListeners) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({}, &o, &error)) << error;
  // Without options only lobby and shop listen, on 7020 and 7021.
  ASSERT_EQ(o.listeners.size(), 2u);
  EXPECT_EQ(o.listeners[0].role, "lobby");
  EXPECT_EQ(o.listeners[0].port, 7020);
  EXPECT_EQ(o.listeners[1].role, "shop");
  EXPECT_EQ(o.listeners[1].port, 7021);
  EXPECT_EQ(o.link.versionResult, 1u);
  // The default selector picks three different non-zero entries.
  const uint32_t s = o.link.selector;
  // The selector packs three 4-bit seed indices at bits 0, 6 and 16; for 0x30085 they are 5, 2 and
  // 3.
  const size_t a = s & 15, b = (s >> 6) & 15, c = (s >> 16) & 15;
  ASSERT_LT(std::max({a, b, c}), o.link.seeds.size());
  EXPECT_NE(o.link.seeds[a], 0u);
  EXPECT_NE(o.link.seeds[b], 0u);
  EXPECT_NE(o.link.seeds[c], 0u);
  EXPECT_TRUE(o.link.seeds[a] != o.link.seeds[b] && o.link.seeds[b] != o.link.seeds[c]);

  // A game server's game comes from the command line, or from the catalogue by its port.
  ASSERT_TRUE(Parse({"--game", "7103", "--lobby", "0", "--game", "0:5", "--echo", "0"}, &o, &error)) << error;
  ASSERT_EQ(o.listeners.size(), 5u);
  EXPECT_EQ(o.listeners[0].port, 0);
  EXPECT_EQ(o.listeners[2].role, "game");
  EXPECT_EQ(o.listeners[2].port, 7103);
  EXPECT_EQ(o.listeners[2].gameId, 3);
  EXPECT_EQ(o.listeners[3].port, 0);
  EXPECT_EQ(o.listeners[3].gameId, 5);
  EXPECT_EQ(o.listeners[4].role, "echo");

  // --games: every game of the demo catalogue on its port, behind those named already.
  ASSERT_TRUE(Parse({"--lobby", "off", "--shop", "off", "--game", "7102:1", "--games"}, &o, &error)) << error;
  std::vector<std::pair<uint16_t, uint16_t>> games;
  for (const ListenerOption& l : o.listeners) games.push_back({l.port, l.gameId});
  EXPECT_EQ(games, (std::vector<std::pair<uint16_t, uint16_t>>{{7102, 1}, {7101, 1}, {7103, 3}, {7104, 4}, {7105, 5}}));

  // A listener can be switched off.
  ASSERT_TRUE(Parse({"--lobby", "0", "--shop", "-1"}, &o, &error)) << error;
  ASSERT_EQ(o.listeners.size(), 1u);
  EXPECT_EQ(o.listeners[0].role, "lobby");
  ASSERT_TRUE(Parse({"--lobby", "off", "--shop", "-1", "--game", "0:2"}, &o, &error)) << error;
  ASSERT_EQ(o.listeners.size(), 1u);
  EXPECT_EQ(o.listeners[0].role, "game");
}

// Seeds take decimal or 0x up to 0xFFFFFFFF. --refuse-version sets the version result to 0, and
// each --close-after step name spells back through CloseAfterName.
TEST(ServerOptions, LinkBehaviour) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--seeds", "0x10,20,0xFFFFFFFF", "--selector", "0x20041", "--refuse-version", "--close-after",
                     "cipher-start", "--malformed", "truncated", "--drip", "--coalesce", "--max-seconds", "5",
                     "--data", "/tmp"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.link.seeds, (std::vector<uint32_t>{0x10, 20, 0xFFFFFFFFu}));
  EXPECT_EQ(o.link.selector, 0x20041u);
  EXPECT_EQ(o.link.versionResult, 0u);
  EXPECT_EQ(o.link.closeAfter, CloseAfter::kCipherStart);
  EXPECT_EQ(o.link.malformed, Malformed::kTruncated);
  EXPECT_TRUE(o.link.drip && o.link.coalesce);
  EXPECT_EQ(o.maxSeconds, 5);
  EXPECT_EQ(o.dataDir, "/tmp");
  for (const char* step : {"accept", "version", "cipher-start", "cipher-params"}) {
    ASSERT_TRUE(Parse({"--close-after", step}, &o, &error)) << step;
    EXPECT_STREQ(CloseAfterName(o.link.closeAfter), step);
  }
}

// Edge values that pass: crowd 5000 (5001 is refused), invite-after 3600 (3601 is refused) and
// probe-ms 0, while game-seconds and drop-in-room refuse 0.
TEST(ServerOptions, GameBehaviour) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({}, &o, &error)) << error;
  EXPECT_EQ(o.game.crowd, 40u) << "the demo's crowd";
  EXPECT_EQ(o.game.liveMs, 0u) << "quiet unless asked";
  EXPECT_EQ(o.game.ticketResult, -1);
  EXPECT_EQ(o.game.seatResult, -1);
  ASSERT_TRUE(Parse({"--game-version-result", "3", "--ticket-result", "11", "--room-result", "8", "--room-keep",
                     "--user-list", "single", "--seat-result", "0", "--crowd", "5000", "--seed", "0xFFFFFFFF",
                     "--live-ms", "250", "--probe-ms", "0", "--game-seconds", "2", "--drop-in-room", "3",
                     "--invite-after", "3600", "--invite-on-conditions"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.game.versionResult, 3);
  EXPECT_EQ(o.game.ticketResult, 11);
  EXPECT_EQ(o.game.roomResult, 8);
  EXPECT_TRUE(o.game.roomKeep);
  EXPECT_EQ(o.game.userList, UserListForm::kSingle);
  EXPECT_EQ(o.game.seatResult, 0);
  EXPECT_EQ(o.game.crowd, 5000u);
  EXPECT_EQ(o.game.seed, 0xFFFFFFFFu);
  EXPECT_EQ(o.game.liveMs, 250u);
  EXPECT_EQ(o.game.probeMs, 0u);
  EXPECT_EQ(o.game.gameSeconds, 2u);
  EXPECT_EQ(o.game.dropInRoomSeconds, 3u);
  EXPECT_EQ(o.game.inviteAfterSeconds, 3600u);
  EXPECT_TRUE(o.game.inviteOnConditions);
}

// Without --bank-file the bank file is bank.txt in the data folder. bank-result 255 passes but 0
// is refused; room-bank-result 2 passes but 1 is refused.
TEST(ServerOptions, ShopBehaviour) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({}, &o, &error)) << error;
  EXPECT_EQ(o.shop.queryResult, -1);
  EXPECT_EQ(o.shop.fault, ShopFault::kNone);
  EXPECT_EQ(BankFile(o), DataFolder(o) + "/bank.txt");
  ASSERT_TRUE(Parse({"--bank-query-result", "2", "--bank-result", "255", "--bank-password-result", "1",
                     "--room-bank-result", "2", "--shop-fault", "silent", "--bank-file", "/tmp/b.txt"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.shop.queryResult, 2);
  EXPECT_EQ(o.shop.bankResult, 255);
  EXPECT_EQ(o.shop.passwordResult, 1);
  EXPECT_EQ(o.shop.roomBankResult, 2);
  EXPECT_EQ(o.shop.fault, ShopFault::kSilent);
  EXPECT_EQ(BankFile(o), "/tmp/b.txt");
}

TEST(ServerOptions, Misbehaviours) {
  ServerOptions o;
  std::string error;
  // Every fault at every step it fits, spelt back as given.
  size_t parsed = 0;
  // Tries every fault against every step of the lobby conversation. The full parse must accept
  // exactly the texts whose fault is known and fits the step by FaultFits, and each accepted text
  // must spell back as given.
  for (const ServerStep& step : LobbyConversation().steps) {
    for (const char* fault : {"duplicate", "inject:12", "truncate", "long-text", "over-count", "unsafe-name",
                              "close", "silent"}) {
      const std::string text = std::string(fault) + "@" + step.name;
      const bool ok = Parse({"--misbehave", text}, &o, &error);
      Misbehaviour m;
      // Parsed apart only to feed FaultFits; its result and error text are not checked.
      ParseMisbehaviour(text, &m, &error);
      EXPECT_EQ(ok, m.fault != Fault::kNone && FaultFits(m.fault, step)) << text;
      if (!ok) continue;
      ++parsed;
      EXPECT_EQ(MisbehaviourText(o.link.misbehaviour), text);
    }
  }
  // 54 accepted pairs: 27 for the three faults that fit every step, and 27 more for the faults
  // that fit only some steps.
  EXPECT_EQ(parsed, 9u * 3 + 8u * 2 + 4 + 5 + 2) << "inject, close and silent everywhere; the rest where they fit";
  // The inject code may be written in hex: 0x2712 is 10002.
  ASSERT_TRUE(Parse({"--misbehave", "inject:0x2712@file-chunk"}, &o, &error)) << error;
  EXPECT_EQ(o.link.misbehaviour.inject, 10002);
}

// Each case parses fresh options and needs its reason only as a substring of the error. The
// --games case shows the catalogue is read from DATA/catalogue/mavogame.dat, and the seed cases
// refuse an empty entry, sixteen seeds and a value above 32 bits.
TEST(ServerOptions, BadCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--lobby"}, "--lobby needs a value"},
      {{"--lobby", "70000"}, "bad value for --lobby"},
      {{"--game", "-1"}, "bad value for --game"},
      {{"--game", "7101:"}, "bad value for --game"},
      {{"--game", "7101:0"}, "bad value for --game"},
      {{"--game", "0"}, "--game 0 needs its game: --game 0:GAME"},
      {{"--game", "7100"}, "--game 7100: no game of the catalogue has the port 7100"},
      {{"--game", "0:9"}, "the catalogue has no game 9"},
      {{"--games", "--data", "/tmp"}, "/tmp/catalogue/mavogame.dat: cannot be read"},
      {{"--ticket-result", "0"}, "bad value for --ticket-result"},
      {{"--room-result", "256"}, "bad value for --room-result"},
      {{"--user-list", "batches"}, "bad value for --user-list"},
      {{"--crowd", "5001"}, "bad value for --crowd"},
      {{"--game-seconds", "0"}, "bad value for --game-seconds"},
      {{"--bank-result", "0"}, "bad value for --bank-result"},
      {{"--room-bank-result", "1"}, "bad value for --room-bank-result"},
      {{"--shop-fault", "drop"}, "bad value for --shop-fault"},
      {{"--drop-in-room", "0"}, "bad value for --drop-in-room"},
      {{"--invite-after", "3601"}, "bad value for --invite-after"},
      {{"--shop", "-2"}, "bad value for --shop"},
      {{"--lobby", "off", "--shop", "off"}, "no listener left"},
      {{"--seeds", "1,2,,3"}, "bad value for --seeds"},
      {{"--seeds", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"}, "bad value for --seeds"},
      {{"--seeds", "0x100000000"}, "bad value for --seeds"},
      {{"--close-after", "login"}, "bad value for --close-after"},
      {{"--malformed", "count15"}, "bad value for --malformed"},
      {{"--max-seconds", "0"}, "bad value for --max-seconds"},
      {{"--data", "/nonexistent/qorvix-data"}, "not a folder"},
      {{"--misbehave", "close"}, "a misbehaviour is FAULT@STEP"},
      {{"--misbehave", "close@login"}, "unknown step \"login\""},
      {{"--misbehave", "shout@login-reply"}, "unknown fault \"shout\""},
      {{"--misbehave", "inject@login-reply"}, "inject, and only inject, takes a code"},
      {{"--misbehave", "close:12@login-reply"}, "inject, and only inject, takes a code"},
      {{"--misbehave", "inject:70000@end"}, "bad message code"},
      {{"--misbehave", "truncate@accept"}, "truncate does not fit the step accept"},
      {{"--misbehave", "long-text@version"}, "long-text does not fit the step version"},
      {{"--misbehave", "unsafe-name@login-reply"}, "unsafe-name does not fit"},
  };
  for (const Case& c : cases) {
    ServerOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, &o, &error)) << c.args[0];
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace devserver
