/*
 * Checks the text path of the packet log. Record text in GBK becomes UTF-8 with undecodable bytes
 * escaped, password-like fields are masked, and FormatPacket puts connection number, role,
 * direction, code and the decoded record on one line. The last test builds a login body with
 * net::ByteStream, so the masking is seen through the real decoder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteStream.h"
#include "Catalogue.h"
#include "LinkMessages.h"
#include "PacketLog.h"

namespace devserver {
namespace {

// Narrow literals are GBK in this build; u8 literals are the UTF-8 the log must show.
TEST(PacketLog, GbkTextBecomesUtf8AndBadBytesAreEscaped) {
  // A lead byte with nothing or a bad byte after it is escaped alone, and the next byte is read
  // afresh, so "\x81\x20z" keeps its space. A trail byte of 0x5C stays part of its character.
  // Control bytes and 0x80 become lower-case \xNN.
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"ascii", "VersionCheck value=1", "VersionCheck value=1"},
      {"chinese", "nick=\"麦沃游戏\"", u8"nick=\"麦沃游戏\""},
      {"trail byte equal to a backslash", "\"\xD5\x5C\"", u8"\"誠\""},
      {"lead byte at the end", "a\x81", "a\\x81"},
      {"lead byte with a bad trail", "\x81\x20z", "\\x81 z"},
      {"control characters", "a\nb\x7F", "a\\x0ab\\x7f"},
      {"byte 0x80", "\x80", "\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.name;
}

// Fields named password, PassWord, pwd, oldPass or passhash are masked whether quoted or bare,
// also in nested records and lists. The mask covers a whole quoted value even with spaces or
// braces inside it, while text inside another field's quoted value is left alone.
TEST(PacketLog, PasswordsAreMasked) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Login account=\"bob\" password=\"se cret\" machine=\"M1\"", "Login account=\"bob\" password=*** machine=\"M1\""},
      {"Bank pwd=123456 amount=5", "Bank pwd=*** amount=5"},
      {"R user={name=\"a\" PassWord=\"b}\"} n=1", "R user={name=\"a\" PassWord=***} n=1"},
      {"R list=[{oldPass=\"x\"}, {oldPass=\"y\"}]", "R list=[{oldPass=***}, {oldPass=***}]"},
      // A text that merely contains "password=" is not a field.
      {"Chat text=\"my password=1234\" n=1", "Chat text=\"my password=1234\" n=1"},
      {"CipherParameters selector=1 count=2 table=[1, 2]", "CipherParameters selector=1 count=2 table=[1, 2]"},
      {"X passhash=00ff", "X passhash=***"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.in), c.out) << c.in;
}

TEST(PacketLog, PacketLinesNameConnectionRoleDirectionAndRecord) {
  // The four bytes decode as value 1 either way; only the direction chooses VersionCheck or
  // VersionResult.
  const std::vector<uint8_t> one = {1, 0, 0, 0};
  EXPECT_EQ(FormatPacket(7, "lobby", net::Direction::kToServer, 1, one.data(), one.size()),
            "#7 lobby c->s 1 VersionCheck value=1");
  EXPECT_EQ(FormatPacket(7, "lobby", net::Direction::kToClient, 1, one.data(), one.size()),
            "#7 lobby s->c 1 VersionResult result=1");
  EXPECT_EQ(FormatPacket(2, "echo", net::Direction::kToServer, 777, one.data(), 3),
            "#2 echo c->s 777 unknown message 777 (3 body bytes)");
  // Four zero bytes, a count of 16, then 64 table bytes: the count is too large, so the line gives
  // the record name and the read error instead of fields.
  std::vector<uint8_t> count16 = {0, 0, 0, 0, 16};
  count16.resize(5 + 64);
  EXPECT_EQ(FormatPacket(3, "game", net::Direction::kToClient, 12, count16.data(), count16.size()),
            "#3 game s->c 12 CipherParameters (undecodable: read error 3)");
}

// The lobby's login request as it arrives: the account is shown in UTF-8, the password
// never. The body is built by hand from the wire layout of message 10012.
TEST(PacketLog, LoginRequestShowsTheAccountAndHidesThePassword) {
  if (!net::MessageName(10012, net::Direction::kToServer)) GTEST_SKIP() << "no record for 10012 in the catalogue";
  uint8_t body[128];
  net::ByteStream s(body, sizeof body);
  s.Write8(0);
  s.WriteText("麦沃abc");
  s.WriteText("s3cr3t pass");
  s.WriteText("MACHINE-1");
  s.Write32(0x0601);
  s.Write32(0x7F000001);
  const std::string line = FormatPacket(4, "lobby", net::Direction::kToServer, 10012, body, s.Position());
  EXPECT_NE(line.find(u8"\"麦沃abc\""), std::string::npos) << line;
  EXPECT_NE(line.find("password=*** "), std::string::npos) << line;
  EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  EXPECT_NE(line.find("\"MACHINE-1\""), std::string::npos) << line;
}

}  // namespace
}  // namespace devserver
