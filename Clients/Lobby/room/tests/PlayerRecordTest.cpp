// The 152-byte player record of a table plug-in and the MessageEvent, checked byte for byte
// against the record's offsets written out here as numbers.
#include "PlayerRecord.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace room {
namespace {

// Little-endian integers and texts into an expected block, by literal offsets.
struct Expected {
  PlayerRecord bytes{};
  void Int(size_t at, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Text(size_t at, const std::string& s) { std::memcpy(bytes.data() + at, s.data(), s.size()); }
};

std::string Hex(const PlayerRecord& r) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < r.size(); ++i) {
    if (i && i % 16 == 0) s += '\n';
    s += digits[r[i] >> 4];
    s += digits[r[i] & 15];
  }
  return s;
}

// Every text at its longest (capacity - 1), every number with all its bytes different.
net::UserInfo FullUser() {
  net::UserInfo u;
  u.account.Set("acct567890");
  u.nickname.Set("nick567890");
  u.memberFlags = 0x84838281;
  u.sex = 0x85;
  u.money = -2;  // 0xFFFFFFFFFFFFFFFE
  u.score = 0x0102030405060708;
  u.scoreTitle.Set("title678901234567890");
  u.experience = 0x11121314;
  u.wins = 0x21222324;
  u.losses = 0x31323334;
  u.draws = 0x41424344;
  u.disconnects = 0x51525354;
  u.valueQ = 0x61626364;
  u.textR.Set("R2345678901234567890");
  u.textT.Set("T2345678901234567890");  // replaced by the local id
  u.textS.Set("S2");
  u.clothingNumber = 0x7172;
  u.state = 0x0005;
  u.tableNumber = 0x0203;
  u.seat = 0x0001;
  u.networkSpeed = 0x9192;
  return u;
}

TEST(PlayerRecord, EveryFieldAtItsOffset) {
  const PlayerRecord r = BuildPlayerRecord(FullUser(), 4294967295u);
  Expected e;
  e.Text(0, "acct567890");
  e.Text(11, "nick567890");
  e.Int(24, 0x84838281, 4);
  e.Int(28, 0x85, 1);
  e.Int(32, 0xFFFFFFFFFFFFFFFEull, 8);
  e.Int(40, 0x0102030405060708ull, 8);
  e.Text(48, "title678901234567890");
  e.Int(72, 0x11121314, 4);
  e.Int(76, 0x21222324, 4);
  e.Int(80, 0x31323334, 4);
  e.Int(84, 0x41424344, 4);
  e.Int(88, 0x51525354, 4);
  e.Int(92, 0x61626364, 4);
  e.Text(96, "R2345678901234567890");
  e.Text(117, "4294967295");
  e.Text(138, "S2");
  e.Int(142, 0x7172, 2);
  e.Int(144, 0x0005, 2);
  e.Int(146, 0x0203, 2);
  e.Int(148, 0x0001, 2);
  e.Int(150, 0x9192, 2);
  EXPECT_EQ(Hex(r), Hex(e.bytes));
  // The terminators of the longest texts, and the padding, are zero.
  for (size_t at : {10u, 21u, 22u, 23u, 29u, 30u, 31u, 68u, 69u, 70u, 71u, 116u, 140u, 141u}) EXPECT_EQ(r[at], 0) << at;
}

TEST(PlayerRecord, ShortTextsAreZeroFilled) {
  net::UserInfo u;
  u.account.Set("a");
  u.textT.Set("zzzz");
  const PlayerRecord r = BuildPlayerRecord(u, 7);
  Expected e;
  e.Text(0, "a");
  e.Text(117, "7");
  EXPECT_EQ(Hex(r), Hex(e.bytes));
}

TEST(PlayerRecord, ScoreRecordHoldsOnlyTheScore) {
  net::UserScoreUpdate s;
  s.money = 123456789012345;
  s.score = -7;
  s.scoreTitle.Set("高手");  // GBK bytes
  s.experience = 0x11121314;  // not part of the record
  s.wins = 1;
  s.losses = 2;
  s.draws = 3;
  s.disconnects = 0x04030201;
  s.account.Set("acct567890");
  const PlayerRecord r = BuildScoreRecord(s, 1001);
  Expected e;
  e.Text(0, "acct567890");
  e.Int(32, 123456789012345ull, 8);
  e.Int(40, static_cast<uint64_t>(-7), 8);
  e.Text(48, "高手");
  e.Int(76, 1, 4);
  e.Int(80, 2, 4);
  e.Int(84, 3, 4);
  e.Int(88, 0x04030201, 4);
  e.Text(117, "1001");
  EXPECT_EQ(Hex(r), Hex(e.bytes));
}

// The MessageEvent of notification 9 as this build lays it out (docs/tables.md).
TEST(MessageEventLayout, NaturalAlignment) {
  EXPECT_EQ(offsetof(MessageEvent, one), 0u);
  EXPECT_EQ(offsetof(MessageEvent, code), 4u);
  EXPECT_EQ(offsetof(MessageEvent, body), 8u);
  EXPECT_EQ(offsetof(MessageEvent, length), 8u + sizeof(void*));
  EXPECT_EQ(offsetof(MessageEvent, spare), 12u + sizeof(void*));
  EXPECT_EQ(sizeof(MessageEvent), sizeof(void*) == 8 ? 24u : 20u);
}

}  // namespace
}  // namespace room
