/*
 * Checks the byte-level codec: how ByteStream writes and reads texts with their length prefix,
 * which biosexception and agproexception codes reads, writes and seeks give at the buffer ends,
 * and how a record's Fields list drives FieldWriter, DecodeBody, Describe and kMaxEncodedSize.
 * Texts are written by the WriteText helper and read back through a fresh ByteStream over the same
 * bytes. BiosCode turns a thrown code into a return value, so one expectation can check it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteStream.h"
#include "Fields.h"

namespace net {
namespace {

// Writes the text alone and keeps only the bytes written; the 8 spare bytes cover the longest
// prefix, 7 bytes in the 65534 case below.
std::vector<uint8_t> WriteText(const std::string& text) {
  std::vector<uint8_t> buffer(text.size() + 8);
  ByteStream s(buffer.data(), buffer.size());
  s.WriteText(text);
  buffer.resize(s.Position());
  return buffer;
}

TEST(ShortString, PrefixForms) {
  // Prefix forms by length: one byte up to 254; from 255, a 255 byte and a 16-bit little-endian
  // length (65533 is FD FF); from 65534, 255, then FF FF, then a 32-bit length (FE FF 00 00).
  const struct {
    size_t length;
    std::vector<uint8_t> prefix;
  } cases[] = {
      {0, {0}},
      {254, {254}},
      {255, {255, 255, 0}},
      {65533, {255, 0xFD, 0xFF}},
      {65534, {255, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto bytes = WriteText(std::string(c.length, 'x'));
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;
    // And back, into a field just large enough.
    std::vector<char> out(c.length + 1, 'q');
    ByteStream r(bytes.data(), bytes.size());
    // The field holds length + 1 chars, all 'q' at first, so the string comparison below passes
    // only if ReadText writes a terminating zero right after the text.
    r.ReadText(out.data(), out.size());
    EXPECT_EQ(std::string(out.data()), std::string(c.length, 'x'));
    // Remaining 0 shows the reader consumed prefix and text exactly, whatever the prefix form.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(ShortString, CapacityIsCheckedOnTheWholeLength) {
  // A text fits only when its length plus a terminator fits the capacity: 10 in 11 passes, 11 in
  // 11 fails, and 255 in 256 passes because the decoded length is checked.
  const struct {
    size_t length, capacity;
    bool fits;
  } cases[] = {
      {10, 11, true}, {11, 11, false}, {255, 11, false},
      {255, 256, true}, {256, 256, false},        // a first byte of 255 does not let it pass
      {300, 262, false}, {70000, 262, false},
  };
  for (const auto& c : cases) {
    const auto bytes = WriteText(std::string(c.length, 'y'));
    std::vector<char> out(c.capacity);
    ByteStream r(bytes.data(), bytes.size());
    if (c.fits) {
      EXPECT_NO_THROW(r.ReadText(out.data(), c.capacity)) << c.length << " in " << c.capacity;
    } else {
      try {
        r.ReadText(out.data(), c.capacity);
        ADD_FAILURE() << c.length << " in " << c.capacity << " was accepted";
      } catch (const Win32Tools::agproexception& e) {
        EXPECT_EQ(e.code(), 2);
      }
    }
  }
}

// Runs f and returns the biosexception code it throws, or 0 if it returns normally; any other
// exception passes through.
template <typename F>
int32_t BiosCode(F f) {
  try {
    f();
  } catch (const Win32Tools::biosexception& e) {
    return e.code();
  }
  return 0;
}

TEST(ByteStream, ErrorsAtTheEnds) {
  uint8_t buffer[4] = {1, 2, 3, 4};
  // A write past the end gives code 2 and a read past it code 1; seeking past the end of a
  // writable buffer gives 2, and seeking before the start of a const one gives 1.
  EXPECT_EQ(BiosCode([&] { ByteStream(buffer, 3).Write32(7); }), 2);
  EXPECT_EQ(BiosCode([&] { ByteStream(static_cast<const uint8_t*>(buffer), 3).Read32(); }), 1);
  EXPECT_EQ(BiosCode([&] { ByteStream(buffer, 4).Seek(5, ByteStream::kBegin); }), 2);
  EXPECT_EQ(BiosCode([&] { ByteStream(static_cast<const uint8_t*>(buffer), 4).Seek(-1, ByteStream::kBegin); }), 1);
  EXPECT_EQ(BiosCode([&] { ByteStream(buffer, 4).WriteText("abcd"); }), 2);  // 1 + 4 bytes
  ByteStream r(static_cast<const uint8_t*>(buffer), 4);
  // kEnd - 2 lands on index 2, so Read16 gives 0x0403 little-endian; the position is then 4, and
  // kCurrent - 4 goes back to 0.
  r.Seek(-2, ByteStream::kEnd);
  EXPECT_EQ(r.Read16(), 0x0403);
  r.Seek(-4, ByteStream::kCurrent);
  EXPECT_EQ(r.Read32(), 0x04030201u);
  uint8_t w[8];
  ByteStream s(w, 8);
  // Write64 is little-endian too: the lowest byte, 1, goes first.
  s.Write64(0x0807060504030201ull);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[7], 8);
}

// A record of every field kind, for the generic reader and writer.
struct Inner {
  int16_t a = 0;
  ShortString<5> b;
  template <class V>
  constexpr void Fields(V& v) {
    v("a", a);
    v("b", b);
  }
};

// Sample lists one field of each kind; Count bounds n by 3, and Items writes or reads only the
// first n entries of items.
struct Sample {
  static constexpr uint16_t kCode = 4242;
  int8_t i8 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  Block<4> digest;
  ShortString<11> name;
  uint8_t n = 0;
  std::array<Inner, 3> items{};
  template <class V>
  constexpr void Fields(V& v) {
    v("i8", i8);
    v("u16", u16);
    v("i32", i32);
    v("i64", i64);
    v("digest", digest);
    v("name", name);
    v.Count("n", n, 3);
    v.Items("items", items, n);
  }
};

// Each ShortString counts at its capacity (a prefix byte plus capacity - 1 chars); the leading 5
// is the 3-byte frame header and the 2-byte code, as for M in FrameTest.
static_assert(kMaxEncodedSize<Sample> == 5 + 1 + 2 + 4 + 8 + 4 + 11 + 1 + 3 * (2 + 5), "sizes from the fields");

TEST(Fields, RoundTripAndPrint) {
  Sample s;
  s.i8 = -5;
  s.u16 = 65000;
  s.i32 = -123456;
  s.i64 = -(1LL << 40);
  s.digest = Block<4>{{1, 2, 3, 4}};
  s.name.Set("\xd5\xc5\xc8\xfd");  // 张三
  s.n = 2;
  s.items[0].a = 7;
  s.items[0].b.Set("ab");
  s.items[1].a = -7;
  std::vector<uint8_t> body(200);
  ByteStream w(body.data(), body.size());
  FieldWriter writer(w);
  s.Fields(writer);
  body.resize(w.Position());
  // items[1].b stays empty, and items[2] is never written because n = 2, so it decodes to 0 and
  // Describe prints only two items.
  const Sample back = DecodeBody<Sample>(body.data(), body.size());
  EXPECT_EQ(back.i64, s.i64);
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.items[1].a, -7);
  EXPECT_EQ(back.items[2].a, 0);
  EXPECT_EQ(Describe(back),
            "i8=-5 u16=65000 i32=-123456 i64=-1099511627776 digest=01020304 name=\"\xd5\xc5\xc8\xfd\" n=2 "
            "items=[{a=7 b=\"ab\"}, {a=-7 b=\"\"}]");
  // Every truncation of the body is refused with "read past the end".
  for (size_t cut = 0; cut < body.size(); ++cut) {
    // Every field up to the n-th item is read without condition, so any shorter body runs out of
    // bytes and gives code 1.
    EXPECT_EQ(BiosCode([&] { DecodeBody<Sample>(body.data(), cut); }), 1) << "cut at " << cut;
  }
}

TEST(Fields, CountsBoundArrays) {
  Sample s;
  s.n = 4;
  std::vector<uint8_t> body(200);
  ByteStream w(body.data(), body.size());
  FieldWriter writer(w);
  // n = 4 exceeds Count's bound of 3, so the writer throws code 3 at the count.
  EXPECT_EQ(BiosCode([&] { s.Fields(writer); }), 3);  // never written
  // A received count of 4 is refused before the items are read.
  uint8_t wire[21] = {};  // every field zero up to the empty name
  // Bytes 0 to 18 hold the fixed fields (1 + 2 + 4 + 8 + 4), byte 19 is the empty name's prefix,
  // and byte 20 is the count.
  wire[20] = 4;
  EXPECT_EQ(BiosCode([&] { DecodeBody<Sample>(wire, sizeof wire); }), 3);
}

}  // namespace
}  // namespace net
