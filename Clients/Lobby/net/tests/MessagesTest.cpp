// Every message record: catalogue coverage, header forms, round trips of filled records,
// byte layouts where they matter most, truncation, count bounds and the readable log form.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue.h"
#include "Frame.h"

namespace net {
namespace {

// Sizes worked out by hand from the field lists, so that a field of the wrong width or
// capacity shows at compile time.
static_assert(kMaxEncodedSize<LoginReply> == 5 + 237, "LoginReply");
static_assert(kMaxEncodedSize<SingleUser> == 5 + 143, "UserInfo");
static_assert(kMaxEncodedSize<UserBatch> == 5 + 1 + 10 * 143, "ten users");
static_assert(kMaxEncodedSize<SeatingConditions> == 5 + 48, "seating conditions are 48 bytes");
static_assert(kMaxEncodedSize<CatalogueFileList> == 5 + 2 + 50 * 277, "file list");
static_assert(kMaxEncodedSize<CatalogueFileChunk> == 5 + 260 + 4 + 4 + 2 + 8194, "chunk");
static_assert(kMaxEncodedSize<OnlineCounts> == 5 + 2 + 2 + 2000 * 4, "online counts");
static_assert(kMaxEncodedSize<RoomListEntry> == 5 + 1 + 2 + 2 + 2 + 1 + 51 + 1 + 1 + 2 + 2 + 201 + 2, "room");
static_assert(kMaxEncodedSize<Registration> == 5 + 744, "registration");
static_assert(kMaxEncodedSize<BankStatement> == 5 + 1 + 11 + 1 + 16 + 10 * 52, "statement");
static_assert(kMaxEncodedSize<TournamentRecord> == 5 + 284 + 5 * 6, "tournament");

template <typename T>
using Tag = MessageTag<T>;

// ---- A visitor that fills any record with distinctive values ---------------------------

enum class CountPolicy { kMax, kMid, kZero };

class Filler {
 public:
  explicit Filler(CountPolicy policy) : policy_(policy) {}

  // Fills one field and advances serial_, so every field, count and nested field gets its own
  // serial. Integers get distinct non-zero bytes, short strings get full-capacity text, blocks get
  // patterned bytes, and nested records are filled recursively through their own Fields with the
  // same serial count.
  template <typename T>
  void operator()(const char*, T& field) {
    // The serial also advances for counts (see Count), so two records with the same layout get the
    // same values and re-encoding is repeatable.
    ++serial_;
    if constexpr (std::is_integral_v<T>) {
      // Every byte non-zero and different, so that width, order and sign all show.
      uint64_t v = 0;
      for (size_t j = 0; j < sizeof(T); ++j) {
        // Byte j of the field with serial s is s*13 + j*0x35 + 0x81, taken modulo 256. For serial
        // 1 this gives 0x8E, then 0xC3, and so on.
        uint8_t b = static_cast<uint8_t>(serial_ * 13 + j * 0x35 + 0x81);
        // A zero byte is replaced, so that no byte of a filled integer can be confused with an
        // unset one.
        if (b == 0) b = 0xA5;
        v |= uint64_t(b) << (8 * j);
      }
      field = static_cast<T>(v);
    } else if constexpr (IsShortString<T>::value) {
      // Full capacity minus the terminator; every other text in GBK double-byte characters.
      std::string text;
      // Capacity includes the terminator, so the longest storable text is one byte shorter.
      const size_t n = T::kCapacity - 1;
      while (text.size() < n) {
        // Odd serials use two-byte pairs while two bytes still fit. If only one byte remains, it
        // is a letter, so the text never ends in half a pair.
        if (serial_ % 2 && text.size() + 2 <= n) {
          text += (text.size() / 2) % 2 ? "\xc8\xfd" : "\xd5\xc5";
        } else {
          // Letters cycle through A to Z from the serial plus the current length. Neighbouring
          // fields therefore start at different letters.
          text += static_cast<char>('A' + (serial_ + text.size()) % 26);
        }
      }
      field.Set(text);
    } else if constexpr (IsBlock<T>::value) {
      // Block byte i is serial*31 + i*7 + 1 modulo 256.
      for (size_t i = 0; i < T::kSize; ++i) field.bytes[i] = static_cast<uint8_t>(serial_ * 31 + i * 7 + 1);
    } else {
      field.Fields(*this);
    }
  }
  // Sets a count according to the policy and advances the serial like a field does. For max 10,
  // kMid gives (10 + 1) / 2 = 5; for max 2000 it gives 1000.
  template <typename C>
  void Count(const char*, C& count, size_t max) {
    ++serial_;
    const size_t n = policy_ == CountPolicy::kMax ? max : policy_ == CountPolicy::kMid ? (max + 1) / 2 : 0;
    count = static_cast<C>(n);
  }
  // Fills only the first count entries, never more than the array holds. Entries past the count
  // stay zero, as the encoder leaves them out.
  template <typename E, size_t N, typename C>
  void Items(const char* name, std::array<E, N>& items, C count) {
    for (size_t i = 0; i < static_cast<size_t>(count) && i < N; ++i) (*this)(name, items[i]);
  }

 private:
  CountPolicy policy_;
  size_t serial_ = 0;
};

template <typename T>
T Filled(CountPolicy policy) {
  // Value-initialised so that everything the filler does not reach, such as entries beyond the
  // count, is zero.
  T record{};
  Filler f(policy);
  record.Fields(f);
  return record;
}

// Feeds a frame to a receive buffer and returns the packets cut from it.
std::vector<Packet> Receive(const std::vector<uint8_t>& frame) {
  // Copies the frame in pieces no larger than the buffer offers and extracts after each commit.
  // This covers frames larger than one buffer's room. At the end nothing may be left half-parsed.
  ReceiveBuffer rb;
  std::vector<Packet> packets;
  size_t done = 0;
  while (done < frame.size()) {
    size_t room;
    uint8_t* p = rb.Room(&room);
    const size_t n = std::min(room, frame.size() - done);
    std::copy(frame.begin() + static_cast<long>(done), frame.begin() + static_cast<long>(done + n), p);
    rb.Commit(n);
    done += n;
    rb.Extract(&packets);
  }
  EXPECT_EQ(rb.PendingLength(), 0u);
  return packets;
}

// Fills a T under the policy, then checks the whole path. The frame fits the send buffer and uses
// the long header exactly when kLongHeader says so. The frame is cut into exactly one packet with
// the right code. The decoded body describes and re-encodes identically, a fresh reader consumes
// every body byte, and DescribePacket prefixes the description with the name.
template <typename T>
void RoundTrip(CountPolicy policy) {
  SCOPED_TRACE(std::string(T::kName) + " " + std::to_string(T::kCode) + " policy " +
               std::to_string(static_cast<int>(policy)));
  const T original = Filled<T>(policy);
  const std::string described = Describe(original);
  // With kZero, a record made only of a count and its entries is still all zeros, so the
  // difference is checked only for the other policies.
  if (policy != CountPolicy::kZero) {
    ASSERT_NE(described, Describe(T{}));  // the filler reached the fields
  }

  const std::vector<uint8_t> frame = EncodeMessage(original);
  ASSERT_LE(frame.size(), kSendBufferSize<T>);
  // A first byte of 255 marks the long header.
  EXPECT_EQ(frame[0] == 255, kLongHeader<T>);

  const std::vector<Packet> packets = Receive(frame);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].Code(), T::kCode);

  const T decoded = DecodeBody<T>(packets[0].Body(), packets[0].BodyLength());
  EXPECT_EQ(Describe(decoded), described);
  // Re-encoding must give back the same bytes, not just an equal description.
  EXPECT_EQ(EncodeMessage(decoded), frame);

  // The reader takes exactly what the writer wrote.
  ByteStream s(packets[0].Body(), packets[0].BodyLength());
  FieldReader reader(s);
  T again{};
  again.Fields(reader);
  // Left-over bytes would mean the reader stops short of what the writer wrote.
  EXPECT_EQ(s.Remaining(), 0u);

  EXPECT_EQ(DescribePacket(T::kCode, T::kDirection, packets[0].Body(), packets[0].BodyLength()),
            std::string(T::kName) + " " + described);
}

TEST(Messages, EveryRecordRoundTripsFilled) {
  for (CountPolicy policy : {CountPolicy::kMax, CountPolicy::kMid, CountPolicy::kZero}) {
    // Every policy runs over every catalogued type, so each array is tried full, half full and
    // empty.
    ForEachMessage(AllMessages{}, [&](auto tag) { RoundTrip<typename decltype(tag)::Type>(policy); });
  }
}

// ---- The catalogue --------------------------------------------------------------------

constexpr Direction kUp = Direction::kToServer;
constexpr Direction kDown = Direction::kToClient;

TEST(Messages, OneRecordPerCodeAndDirectionOfTheCatalogue) {
  // Each pair is a message code and the side that receives it. The same code may appear once per
  // direction.
  const std::set<std::pair<uint16_t, Direction>> catalogue = {
      {1, kUp},         {1, kDown},       {2, kUp},         {11, kUp},        {12, kDown},
      {101, kDown},     {102, kUp},       {103, kUp},       {104, kDown},     {105, kDown},
      {106, kDown},     {10002, kDown},   {10004, kDown},   {10006, kDown},   {10007, kUp},
      {10008, kDown},   {10010, kUp},     {10012, kUp},     {10013, kUp},     {11001, kUp},
      {11001, kDown},   {11101, kUp},     {11102, kDown},   {11103, kUp},     {11104, kDown},
      {11105, kUp},     {11106, kDown},   {11107, kUp},     {11108, kDown},   {11109, kDown},
      {11110, kDown},   {11111, kDown},   {11112, kDown},   {11113, kUp},     {11114, kDown},
      {11115, kUp},     {11115, kDown},   {11116, kUp},     {11116, kDown},   {11117, kUp},
      {11119, kDown},   {11120, kDown},   {11121, kDown},   {11122, kUp},     {11123, kDown},
      {11124, kDown},   {11125, kDown},   {11126, kUp},     {11126, kDown},   {11127, kDown},
      {11128, kDown},   {13007, kUp},     {13008, kDown},   {13018, kDown},   {13021, kUp},
      {13022, kDown},   {13024, kDown},   {13025, kUp},     {13026, kDown},   {13029, kUp},
      {13030, kUp},     {13031, kUp},     {13032, kDown},   {13033, kUp},     {13034, kDown},
      {13035, kUp},     {13036, kUp},     {13037, kDown},   {13038, kUp},     {13039, kDown},
      {13040, kUp},     {13041, kDown},   {13042, kUp},     {13043, kDown},   {13123, kUp},
      {13123, kDown},
  };
  std::set<std::pair<uint16_t, Direction>> records;
  size_t types = 0;
  ForEachMessage(AllMessages{}, [&](auto tag) {
    using T = typename decltype(tag)::Type;
    records.insert({T::kCode, T::kDirection});
    ++types;
  });
  EXPECT_EQ(records, catalogue);
  // The set folds duplicates, so counting types separately catches two records registered with one
  // code and direction.
  EXPECT_EQ(types, catalogue.size());  // no code and direction twice
}

TEST(Messages, LongHeaderFollowsTheMaximumSize) {
  std::set<uint16_t> sentLong, receivedLong;
  ForEachMessage(AllMessages{}, [&](auto tag) {
    using T = typename decltype(tag)::Type;
    // Records are sorted by direction, so a code used both ways can be long on one side only.
    if (kLongHeader<T>) (T::kDirection == kUp ? sentLong : receivedLong).insert(T::kCode);
  });
  // What the lobby sends with the long header.
  EXPECT_EQ(sentLong, (std::set<uint16_t>{10007, 11001, 13029, 13030, 13123}));
  // Replies whose maximum size also calls for it; the lobby accepts both forms anyway.
  EXPECT_EQ(receivedLong,
            (std::set<uint16_t>{101, 104, 10006, 10008, 11001, 11102, 11104, 11121, 13037, 13041, 13123}));
}

// ---- Byte layouts ---------------------------------------------------------------------

// An independent little-endian writer for expected bytes.
struct Bytes {
  // Bytes in write order. Every helper appends the low byte first.
  std::vector<uint8_t> b;
  Bytes& U8(uint64_t v) { return Int(v, 1); }
  Bytes& U16(uint64_t v) { return Int(v, 2); }
  Bytes& U32(uint64_t v) { return Int(v, 4); }
  Bytes& U64(uint64_t v) { return Int(v, 8); }
  Bytes& Text(const std::string& s) {
    // Only the one-byte length prefix is written here. Texts of 255 bytes or more use the
    // three-byte form shown in ATextAsLongAsItsFieldIsRefused.
    U8(s.size());  // every text here is shorter than 255
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Raw(const std::vector<uint8_t>& r) {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
  Bytes& Int(uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

// The frame the lobby writes for a body: short or long header, code, body.
std::vector<uint8_t> Frame(bool longHeader, uint16_t code, const std::vector<uint8_t>& body) {
  // The length covers the two code bytes plus the body. Long frames write 255 and then a 16-bit
  // length; short frames write the length in one byte.
  Bytes f;
  const size_t n = 2 + body.size();
  if (longHeader) {
    f.U8(255).U16(n);
  } else {
    f.U8(n);
  }
  return f.U16(code).Raw(body).b;
}

TEST(MessageLayout, LobbyVersionReportAndLoginRequest) {
  LobbyVersionReport report;
  report.version = 0x04030201;  // 1.2.3.4, first part in the lowest byte
  // The header 14 is 2 code bytes plus a 12-byte body: 4 bytes of version and 8 zero bytes. The
  // code is written low byte first (0x1D, 0x27), which is 10013.
  EXPECT_EQ(EncodeMessage(report), (std::vector<uint8_t>{14, 0x1D, 0x27, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));

  LoginRequest login;
  login.account.Set("abc");
  login.password.Set("pw");
  login.machineCode.Set("00AABBCCDDEE");
  login.windowsVersion = 0x00050102;
  login.localAddress = 0x0100007F;
  // The leading zero byte is a field this test leaves at its default. Each text then carries its
  // one-byte length prefix.
  const auto body =
      Bytes().U8(0).Text("abc").Text("pw").Text("00AABBCCDDEE").U32(0x00050102).U32(0x0100007F).b;
  EXPECT_EQ(EncodeMessage(login), Frame(false, 10012, body));
}

Bytes LoginReplyBody() {
  Bytes b;
  // Result 0, followed by the 16 ticket bytes 0xA0 to 0xAF.
  b.U16(0);
  for (uint8_t i = 0; i < 16; ++i) b.U8(0xA0 + i);
  // The money of -5 is written as its 64-bit two's complement.
  b.Text("player1").U32(70001).Text("\xd5\xc5\xc8\xfd").U32(2).U8(1).U64(static_cast<uint64_t>(-5));
  for (uint32_t i = 1; i <= 6; ++i) b.U32(i);
  // The empty text between the clothing number and the last server is a field the LoginReply test
  // leaves unset. The last game, -1, goes out as 0xFFFF.
  b.U32(7).Text("r").Text("tt").Text("s").U16(3).Text("").U16(2).U16(0xFFFF);
  return b;
}

TEST(MessageLayout, LoginReply) {
  LoginReply r;
  for (uint8_t i = 0; i < 16; ++i) r.ticket.bytes[i] = 0xA0 + i;
  r.account.Set("player1");
  r.userId = 70001;
  r.nickname.Set("\xd5\xc5\xc8\xfd");
  r.memberFlags = 2;
  r.sex = 1;
  r.money = -5;
  r.values = {1, 2, 3, 4, 5, 6};
  r.valueQ = 7;
  r.textR.Set("r");
  r.textT.Set("tt");
  r.textS.Set("s");
  r.clothingNumber = 3;
  r.lastServer = 2;
  r.lastGame = -1;
  EXPECT_EQ(EncodeMessage(r), Frame(false, 10004, LoginReplyBody().b));
  // Decoding the hand-built bytes must restore the signed values and the two-byte characters
  // intact.
  const auto back = DecodeBody<LoginReply>(LoginReplyBody().b.data(), LoginReplyBody().b.size());
  EXPECT_EQ(back.lastGame, -1);
  EXPECT_EQ(back.money, -5);
  EXPECT_EQ(back.nickname.Str(), "\xd5\xc5\xc8\xfd");
}

TEST(MessageLayout, CatalogueFileChunkAndRequest) {
  CatalogueFileChunk chunk;
  chunk.name.Set("ad+login.bmp");
  chunk.chunkCount = 3;
  chunk.chunkNumber = 1;
  chunk.length = 4;
  chunk.data[0] = 1;
  chunk.data[1] = 2;
  chunk.data[2] = 0;
  chunk.data[3] = 255;
  // Only the 4 bytes given by length are sent, not the whole data array. The long header comes
  // from the maximum size of 8194 data bytes, not from this small body.
  const auto body = Bytes().Text("ad+login.bmp").U32(3).U32(1).U16(4).Raw({1, 2, 0, 255}).b;
  EXPECT_EQ(EncodeMessage(chunk), Frame(true, 10008, body));  // long by its maximum size

  CatalogueFileRequest end;
  end.id = CatalogueFileRequest::kEnd;
  // The long header gives length 5, which is 2 code bytes (0x17, 0x27, i.e. 10007) and a 3-byte
  // body. Code 10007 is sent long even when tiny.
  EXPECT_EQ(EncodeMessage(end), (std::vector<uint8_t>{255, 5, 0, 0x17, 0x27, 0xFF, 0xFF, 0}));
}

TEST(MessageLayout, UserBatchIsColumnByColumn) {
  UserBatch batch;
  batch.count = 2;
  batch.users[0].account.Set("a0");
  batch.users[1].account.Set("a1");
  batch.users[0].nickname.Set("n0");
  batch.users[1].nickname.Set("\xd5\xc5");
  batch.users[0].memberFlags = 0x01020304;
  batch.users[1].memberFlags = 0x05060708;
  batch.users[1].networkSpeed = 0xBEEF;
  batch.users[9].account.Set("unused");  // beyond the count: not sent
  const auto frame = EncodeMessage(batch);
  // The batch is written one field across all users before the next field: both accounts, then
  // both nicknames, then both member flags.
  const auto head = Bytes().U16(11121).U8(2).Text("a0").Text("a1").Text("n0").Text("\xd5\xc5").U32(0x01020304).U32(0x05060708).b;
  ASSERT_GT(frame.size(), 3 + head.size());
  // Skips the 255 marker and the 16-bit length, so the comparison starts at the code.
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 3, frame.begin() + 3 + static_cast<long>(head.size())), head);
  // The last column holds the two network speeds.
  EXPECT_EQ(std::vector<uint8_t>(frame.end() - 4, frame.end()), (std::vector<uint8_t>{0, 0, 0xEF, 0xBE}));

  // The body starts after 3 header bytes and 2 code bytes.
  const auto back = DecodeBody<UserBatch>(frame.data() + 5, frame.size() - 5);
  EXPECT_EQ(back.users[1].nickname.Str(), "\xd5\xc5");
  EXPECT_EQ(back.users[1].networkSpeed, 0xBEEF);
  // Entries past the count are not read back, so they decode as empty.
  EXPECT_EQ(back.users[9].account.Str(), "");

  // A batch of one is laid out exactly as one SingleUser after the count.
  const SingleUser one = Filled<SingleUser>(CountPolicy::kMax);
  UserBatch single;
  single.count = 1;
  single.users[0] = one;
  const auto a = EncodeMessage(one), b = EncodeMessage(single);
  // The single user goes out with a short header and the batch with a long one. The batch is one
  // byte longer, for its count.
  ASSERT_EQ(size_t(a[0]) + 1, size_t(b[1] | b[2] << 8));  // short and long header
  // Byte 5, just after the long header and code, is the count.
  EXPECT_EQ(b[5], 1);
  // From there on the two frames agree byte for byte, so with one user the column order equals the
  // record order.
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + 3, a.end()), std::vector<uint8_t>(b.begin() + 6, b.end()));
}

TEST(MessageLayout, BankStatementCarriesTwoValuesOnlyWhenEmpty) {
  BankStatement empty;
  empty.empty1 = 1;
  empty.empty2 = -1;
  // With a count of 0, the two 64-bit values follow the count. The -1 goes out as all ones.
  EXPECT_EQ(EncodeMessage(empty), Frame(true, 13037, Bytes().U8(0).Text("").U8(0).U64(1).U64(~0ull).b));

  BankStatement one;
  one.count = 1;
  one.empty1 = 99;  // not sent with lines
  one.entries[0].kind = StatementEntry::kTransferIn;
  one.entries[0].otherAccount.Set("bob");
  one.entries[0].amount = 123456789;
  one.entries[0].date.Set("2008-08-08");
  // With one or more lines, the entries follow the count and the two values are absent. The
  // decoded empty1 therefore stays 0, whatever the sender held.
  const auto body = Bytes().U8(0).Text("").U8(1).U8(1).Text("bob").U64(123456789).Text("2008-08-08").b;
  EXPECT_EQ(EncodeMessage(one), Frame(true, 13037, body));
  EXPECT_EQ(DecodeBody<BankStatement>(body.data(), body.size()).empty1, 0);
}

TEST(MessageLayout, SeatingConditionsAre48Bytes) {
  SeatingConditions c;
  c.flags = SeatingConditions::kAlwaysSet | SeatingConditions::kUseScoreInterval;
  c.SetMaxDisconnectRate(0.25f);
  c.minSpeed = 300;
  c.lowScore = -100;
  c.moneyInterval = 5000000000LL;
  // 2 + 2 + 4 + 4 + 4 + 8 + 8 + 8 + 8 bytes make the 48.
  const auto body = Bytes().U16(0x17).U16(0).U32(4).U32(0x3E800000).U32(300).U64(static_cast<uint64_t>(-100))
                        .U64(0).U64(0).U64(5000000000ULL).b;
  ASSERT_EQ(body.size(), 48u);
  const auto frame = EncodeMessage(c);
  EXPECT_EQ(frame, Frame(false, 11117, body));
  // The rate survives the round trip exactly.
  EXPECT_EQ(DecodeBody<SeatingConditions>(body.data(), body.size()).MaxDisconnectRate(), 0.25f);
}

TEST(MessageLayout, RoomListEntryPutsTheNoticeBeforeThePlayerCount) {
  RoomListEntry e;
  e.operation = RoomListEntry::kAddOrUpdate;
  e.serverId = 3;
  e.gameId = 7;
  e.room.roomNumber = 1;
  e.room.name.Set("\xd0\xc2\xca\xd6");  // 新手
  e.room.tableKind = 2;
  e.room.tableCount = 100;
  e.room.capacity = 400;
  e.room.notice.Set("hi");
  e.room.playerCount = 399;
  const auto body =
      Bytes().U8(0).U16(3).U16(7).U16(0).U8(1).Text("\xd0\xc2\xca\xd6").U8(2).U8(0).U16(100).U16(400).Text("hi").U16(399).b;
  EXPECT_EQ(EncodeMessage(e), Frame(true, 11104, body));
}

// ---- Decoding errors ------------------------------------------------------------------

template <typename T>
int32_t DecodeError(const std::vector<uint8_t>& body) {
  // Turns a decode outcome into a number: 0 on success, a biosexception's code as is, and 100 plus
  // the code for an agproexception. Judging by the other tests, truncation gives 1, a count above
  // its array gives 3, and an over-long text gives 102.
  try {
    DecodeBody<T>(body.data(), body.size());
  } catch (const Win32Tools::biosexception& e) {
    return e.code();
  } catch (const Win32Tools::agproexception& e) {
    return 100 + e.code();
  }
  return 0;
}

TEST(MessageDecoding, EveryTruncationIsAReadError) {
  // With kMid the batch has 5 users, so cuts fall inside every column.
  UserBatch batch = Filled<UserBatch>(CountPolicy::kMid);
  const auto batchFrame = EncodeMessage(batch);
  const struct {
    const char* name;
    std::vector<uint8_t> body;
    std::function<int32_t(const std::vector<uint8_t>&)> decode;
  } cases[] = {
      {"LoginReply", LoginReplyBody().b, DecodeError<LoginReply>},
      {"UserBatch", std::vector<uint8_t>(batchFrame.begin() + 5, batchFrame.end()), DecodeError<UserBatch>},
      {"TournamentRecord", Bytes().U8(0).U8(9).Text("n").Text("week").Text("1").Text("7").Text("20:30").U8(1)
                               .U32(100).U32(0).Text("").U8(2).U8(1).U8(2).U32(3).U8(4).U8(5).U32(6).b,
       DecodeError<TournamentRecord>},
  };
  for (const auto& c : cases) {
    // The whole body must decode before its prefixes are tried.
    ASSERT_EQ(c.decode(c.body), 0) << c.name;
    // Every prefix shorter than the body, including the empty one, must fail as truncation rather
    // than decode with missing fields.
    for (size_t cut = 0; cut < c.body.size(); ++cut) {
      EXPECT_EQ(c.decode(std::vector<uint8_t>(c.body.begin(), c.body.begin() + static_cast<long>(cut))), 1)
          << c.name << " cut at " << cut << " of " << c.body.size();
    }
  }
}

TEST(MessageDecoding, CountsAboveTheirArrayAreRefused) {
  // Each body: the fields before the count (empty texts), the count, then zero-filled
  // entries for as many as the count says, then the fields after the array.
  const struct {
    const char* name;
    std::vector<uint8_t> head;
    size_t countWidth, max, entrySize, tail;
    std::function<int32_t(const std::vector<uint8_t>&)> decode;
  } cases[] = {
      {"OnlineCounts", Bytes().U16(5).b, 2, 2000, 4, 0, DecodeError<OnlineCounts>},
      {"CatalogueFileList", {}, 2, 50, 16, 0, DecodeError<CatalogueFileList>},
      {"CatalogueFileChunk", Bytes().Text("").U32(1).U32(1).b, 2, 8194, 1, 0, DecodeError<CatalogueFileChunk>},
      {"UserBatch", {}, 1, 10, 61, 0, DecodeError<UserBatch>},
      {"BankStatement", Bytes().U8(0).Text("").b, 1, 10, 11, 0, DecodeError<BankStatement>},
      {"RankingList", Bytes().U8(0).b, 1, 10, 9, 4, DecodeError<RankingList>},
      {"TournamentRecord", Bytes().U8(0).U8(1).Text("").Text("").Text("").Text("").Text("").U8(0).U32(0).U32(0)
                               .Text("").b,
       1, 5, 6, 0, DecodeError<TournamentRecord>},
      {"CipherParameters", Bytes().U32(0).b, 1, 15, 4, 0, DecodeError<CipherParameters>},
  };
  for (const auto& c : cases) {
    // The maximum must decode cleanly and one more must give error 3. The entries are present in
    // both cases, so error 3 is not a truncation.
    for (size_t n : {c.max, c.max + 1}) {
      Bytes b;
      b.Raw(c.head).Int(n, c.countWidth);
      b.b.resize(b.b.size() + n * c.entrySize + c.tail);
      EXPECT_EQ(c.decode(b.b), n > c.max ? 3 : 0) << c.name << " count " << n;
    }
  }
  // A count is also refused when writing, before anything of it is written.
  OnlineCounts tooMany;
  tooMany.count = 2001;
  try {
    EncodeMessage(tooMany);
    ADD_FAILURE() << "count 2001 written";
  } catch (const Win32Tools::biosexception& e) {
    EXPECT_EQ(e.code(), 3);
  }
}

TEST(MessageDecoding, ATextAsLongAsItsFieldIsRefused) {
  // The item list holds 255 bytes; 256 is refused although its prefix is the 3-byte form.
  for (const size_t n : {255u, 256u}) {
    Bytes b;
    // The prefix 255 marks the three-byte length form: 255 followed by a 16-bit length.
    b.U8(1).Text("").U8(255).U16(n);
    b.b.resize(b.b.size() + n, 'x');
    // 102 is the text error (100 + 2) from DecodeError's mapping.
    EXPECT_EQ(DecodeError<ItemBagReply>(b.b), n < 256 ? 0 : 102) << n;
  }
}

// ---- The readable form ----------------------------------------------------------------

TEST(MessageCatalogue, DescribePacketAndNames) {
  const auto body = LoginReplyBody().b;
  const std::string text = DescribePacket(10004, kDown, body.data(), body.size());
  // rfind at position 0 tests that the text starts with this prefix. The ticket is shown as hex
  // bytes.
  EXPECT_EQ(text.rfind("LoginReply result=0 ticket=a0a1a2", 0), 0u) << text;
  EXPECT_NE(text.find(" account=\"player1\" userId=70001 "), std::string::npos) << text;
  EXPECT_NE(text.find(" values=[1, 2, 3, 4, 5, 6] "), std::string::npos) << text;
  EXPECT_NE(text.find(" lastGame=-1"), std::string::npos) << text;

  const uint8_t three[] = {1, 2, 3};
  EXPECT_EQ(DescribePacket(9999, kDown, three, 3), "unknown message 9999 (3 body bytes)");
  // 10004 is catalogued only towards the client, so the same code sent up is unknown.
  EXPECT_EQ(DescribePacket(10004, kUp, three, 3), "unknown message 10004 (3 body bytes)");  // never sent up
  // Three bytes run out inside the ticket, so the error is truncation.
  EXPECT_EQ(DescribePacket(10004, kDown, three, 3), "LoginReply (undecodable: read error 1)");
  const uint8_t longName[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11};
  // After 18 zero bytes (result and ticket), the 11 is the account's length prefix. It is reported
  // as a text error (2) before any truncation of the missing bytes.
  EXPECT_EQ(DescribePacket(10004, kDown, longName, sizeof longName), "LoginReply (undecodable: text error 2)");
  const uint8_t elevenUsers[] = {11};
  // Count 11 is above the batch's 10 users.
  EXPECT_EQ(DescribePacket(11121, kDown, elevenUsers, 1), "UserBatch (undecodable: read error 3)");

  EXPECT_STREQ(MessageName(11001, kUp), "ChatMessage");
  EXPECT_STREQ(MessageName(11001, kDown), "ChatMessage");
  EXPECT_STREQ(MessageName(13123, kUp), "ItemBagRequest");
  EXPECT_STREQ(MessageName(13123, kDown), "ItemBagReply");
  EXPECT_STREQ(MessageName(1, kDown), "VersionResult");
  // Code 12 exists only towards the client, and 11118 is not catalogued either way.
  EXPECT_EQ(MessageName(12, kUp), nullptr);
  EXPECT_EQ(MessageName(11118, kDown), nullptr);
}

TEST(MessageCatalogue, ADirectedBodyIsTheSameBothWays) {
  ChatMessageToServer up;
  up.kind = ChatMessage::kRoom;
  up.firstName.Set("me");
  up.text.Set("/use 12");
  const auto frame = EncodeMessage(up);
  // The offset of 5 assumes the long header, which 11001 uses when sent up.
  const ChatMessageToClient down = DecodeBody<ChatMessageToClient>(frame.data() + 5, frame.size() - 5);
  // Both directed types share the ChatMessage body, so a frame encoded one way decodes the other
  // way with equal fields.
  const ChatMessage& asBody = down;
  EXPECT_EQ(asBody.text.Str(), "/use 12");
  EXPECT_EQ(Describe(asBody), Describe(static_cast<const ChatMessage&>(up)));
}

}  // namespace
}  // namespace net
