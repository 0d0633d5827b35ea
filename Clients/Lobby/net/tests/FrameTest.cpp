/*
 * Checks the frame layer: the header form EncodeMessage picks from a record type's largest size,
 * how ReceiveBuffer cuts a byte stream into packets across any read boundaries, and LinkCipher's
 * keystream. A frame is a length prefix (one byte, or 255 and a 16-bit little-endian length), then
 * a 2-byte code and the body; the length counts code and body. Feed does what one socket read
 * does: it writes into Room, commits and extracts whatever packets are complete.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Frame.h"
#include "LinkMessages.h"

namespace net {
namespace {

// Records whose M - 3 is 254 and 255: the short and the long form.
template <size_t C>
struct Padded {
  // 777 is 0x0309, written on the wire as 09 03.
  static constexpr uint16_t kCode = 777;
  ShortString<C> text;
  template <class V>
  constexpr void Fields(V& v) {
    v("text", text);
  }
};
using Short254 = Padded<252>;  // M = 5 + 252 = 257, M - 3 = 254
using Long255 = Padded<253>;

// M counts a 3-byte header, the 2-byte code and each text at its capacity; M - 3 is the largest
// length value, and 255 cannot be a one-byte length because it marks the long form.
static_assert(!kLongHeader<Short254>, "M - 3 = 254 is short");
static_assert(kLongHeader<Long255>, "M - 3 = 255 is long");
// A text of capacity 300 may need a 3-byte prefix instead of the one byte M counts for it, hence 2
// bytes more.
static_assert(kSendBufferSize<Padded<300>> == kMaxEncodedSize<Padded<300>> + 2, "room for a 3-byte prefix");

TEST(Frame, HeaderFormFollowsTheTypeNotTheLength) {
  Long255 small;
  small.text.Set("hi");
  const auto f = EncodeMessage(small);
  // Long form even for a length of 5: 255, 05 00, the code, the prefix 2 and "hi".
  EXPECT_EQ(f, (std::vector<uint8_t>{255, 5, 0, 0x09, 0x03, 2, 'h', 'i'}));
  Short254 full;
  // 251 chars plus their prefix, the code and a one-byte header make 255 bytes, with a length byte
  // of 254.
  full.text.Set(std::string(251, 'z'));
  const auto g = EncodeMessage(full);
  EXPECT_EQ(g.size(), 255u);
  EXPECT_EQ(g[0], 254);
  // A full text of capacity 300 needs the 3-byte prefix: it still fits the buffer.
  Padded<300> big;
  big.text.Set(std::string(299, 'b'));
  // 3-byte header, code, 3-byte prefix and 299 chars make 307, exactly kSendBufferSize for this
  // type.
  EXPECT_EQ(EncodeMessage(big).size(), 3u + 2 + 3 + 299);
}

std::vector<Packet> Feed(ReceiveBuffer& rb, const std::vector<uint8_t>& bytes) {
  size_t room;
  uint8_t* p = rb.Room(&room);
  // Each feed must fit in the room offered, or the copy would run past it.
  EXPECT_GE(room, bytes.size());
  std::copy(bytes.begin(), bytes.end(), p);
  rb.Commit(bytes.size());
  std::vector<Packet> out;
  rb.Extract(&out);
  return out;
}

TEST(ReceiveBuffer, TwoPacketsInOneReadAndOneOverThree) {
  ReceiveBuffer rb;
  VersionResult ok;
  ok.result = 1;
  auto a = EncodeMessage(ok);
  auto b = EncodeMessage(Long255{});  // long form with an actual length below 255
  std::vector<uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  auto got = Feed(rb, both);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Code(), 1);
  EXPECT_EQ(DecodeBody<VersionResult>(got[0].Body(), got[0].BodyLength()).result, 1u);
  EXPECT_EQ(got[1].Code(), 777);
  // Both packets used the feed up exactly, so nothing is pending.
  EXPECT_EQ(rb.PendingLength(), 0u);

  // 255 | len | code | body over three reads, split inside the header.
  EXPECT_TRUE(Feed(rb, {b[0]}).empty());
  // The header's three bytes and the code's first byte are not yet enough to cut a packet.
  EXPECT_TRUE(Feed(rb, {b[1], b[2], b[3]}).empty());
  got = Feed(rb, std::vector<uint8_t>(b.begin() + 4, b.end()));
  ASSERT_EQ(got.size(), 1u);
  // A packet's bytes are the code and the body, without the length prefix.
  EXPECT_EQ(got[0].bytes, std::vector<uint8_t>(b.begin() + 3, b.end()));
}

TEST(ReceiveBuffer, PartialRestMovesToTheStartAndExactEndResets) {
  ReceiveBuffer rb;
  auto a = EncodeMessage(VersionCheck{});
  std::vector<uint8_t> bytes = a;
  // Two bytes of a second VersionCheck frame are left over after the first.
  bytes.push_back(a[0]);
  bytes.push_back(a[1]);
  EXPECT_EQ(Feed(rb, bytes).size(), 1u);
  EXPECT_EQ(rb.PendingLength(), 2u);
  // The partial frame is kept at the start of the buffer.
  EXPECT_EQ(rb.Pending()[0], a[0]);
  EXPECT_EQ(Feed(rb, std::vector<uint8_t>(a.begin() + 2, a.end())).size(), 1u);
  size_t room;
  // A feed that ends exactly on a frame boundary lets the next read start at the buffer's start
  // with kStep of room.
  EXPECT_EQ(rb.Room(&room), rb.Pending());  // reset: the next read starts at 0
  EXPECT_EQ(room, ReceiveBuffer::kStep);
}

TEST(ReceiveBuffer, ShortPacketsAreDroppedAndFullBufferGrows) {
  ReceiveBuffer rb;
  // Length 0 {0}, length 1 {1, 9} and long-form length 1 {255, 1, 0, 7} are dropped; only {2, 0B,
  // 00} holds a full code, 11.
  auto got = Feed(rb, {0, 1, 9, 255, 1, 0, 7, 2, 0x0B, 0});
  ASSERT_EQ(got.size(), 1u);  // lengths 0 and 1 carry no code
  EXPECT_EQ(got[0].Code(), 11);
  // Fill the buffer with one packet's beginning: the next read grows it by a step.
  std::vector<uint8_t> head = {255, 0xFF, 0x7F};
  // A long header announcing 0x7FFF bytes, padded to one full kStep so that no room is left.
  head.resize(ReceiveBuffer::kStep, 0);
  EXPECT_TRUE(Feed(rb, head).empty());
  size_t room;
  rb.Room(&room);
  EXPECT_EQ(rb.Capacity(), 2 * ReceiveBuffer::kStep);
  EXPECT_EQ(room, ReceiveBuffer::kStep);
}

TEST(LinkCipher, RoundTripLeavesTheHeaderClear) {
  LinkCipher cipher;
  cipher.SetSeeds(0x11, 0, 0x33);
  CipherStart start;
  auto plain = EncodeMessage(start);
  auto secret = EncodeMessage(start, &cipher);
  // The length byte stays clear while the rest changes; applying the cipher again to the rest
  // gives back the plain bytes.
  EXPECT_EQ(secret[0], plain[0]);
  EXPECT_NE(secret, plain);
  std::vector<uint8_t> again(secret.begin() + 1, secret.end());
  cipher.Apply(again.data(), again.size());
  EXPECT_EQ(again, std::vector<uint8_t>(plain.begin() + 1, plain.end()));
}

TEST(LinkCipher, KeystreamMatchesTheBitSerialDefinition) {
  for (const std::array<uint32_t, 3>& seeds :
       {std::array<uint32_t, 3>{0, 0, 0}, std::array<uint32_t, 3>{1, 0x80000000u, 0xDEADBEEFu}}) {
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    auto reference = data;
    // The reference runs the bit-serial definition once over all 1000 bytes.
    CipherBitSerial(seeds, reference.data(), reference.size());
    LinkCipher cipher;
    cipher.SetSeeds(seeds[0], seeds[1], seeds[2]);
    auto first = data;
    cipher.Apply(first.data(), 13);  // a short packet first: the keystream restarts for each
    cipher.Apply(data.data(), data.size());
    EXPECT_EQ(data, reference);
    // Both the 13-byte call and the full call match the reference from its first byte, so each
    // Apply starts the keystream again from the seeds.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 13, reference.begin()));
  }
  // Seed 0 is the default seed.
  std::vector<uint8_t> x(64), y(64);
  CipherBitSerial({0, 0, 0}, x.data(), x.size());
  CipherBitSerial({kCipherRegisters[0].defaultSeed, kCipherRegisters[1].defaultSeed,
                   kCipherRegisters[2].defaultSeed},
                  y.data(), y.size());
  EXPECT_EQ(x, y);
}

TEST(CipherParameters, SeedSelectionAndCountLimit) {
  CipherParameters p;
  p.count = 3;
  p.table = {10, 11, 12};
  p.selector = 2 | (1 << 6) | (9 << 16);  // entry 9 was not sent
  auto f = EncodeMessage(p);
  // Skips the one-byte length and the 2-byte code of the short form.
  const auto back = DecodeBody<CipherParameters>(f.data() + 3, f.size() - 3);
  // The indices 2, 1 and 9 pick table[2] = 12, table[1] = 11 and 0 for the entry beyond count.
  EXPECT_EQ(back.Seeds(), (std::array<uint32_t, 3>{12, 11, 0}));
  // A 32-bit zero, then count 16 and room for 16 table entries, so only the count can fail: 16
  // gives code 3 and 15 decodes.
  std::vector<uint8_t> body = {0, 0, 0, 0, 16};
  body.resize(5 + 64);
  try {
    DecodeBody<CipherParameters>(body.data(), body.size());
    ADD_FAILURE() << "count 16 accepted";
  } catch (const Win32Tools::biosexception& e) {
    EXPECT_EQ(e.code(), 3);
  }
  body[4] = 15;
  EXPECT_NO_THROW(DecodeBody<CipherParameters>(body.data(), body.size()));
}

}  // namespace
}  // namespace net
