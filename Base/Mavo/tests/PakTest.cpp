/*
 * Builds archives in memory with PakWriter and reads them back with PakDirectory. The tests cover
 * both scramble directions, case-insensitive lookups that fold only single-byte letters in GBK
 * names, header validation, and records with bad bounds or names. Build supplies four fixed
 * entries, one of them a second name that differs only in case. Contents reads an entry's bytes
 * straight out of the image, and PutLe32 corrupts the image at a chosen byte offset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Pak.h"

namespace mavo {
namespace {

std::vector<unsigned char> Build(bool addKey, uint8_t key, float version = 1.0f) {
  PakWriter w(addKey, key, version);
  EXPECT_TRUE(w.Add("back.bmp", "BACK", 4));
  EXPECT_TRUE(w.Add("\xb1\xb3\xbe\xb0.bmp", "GBK", 3));  // 背景.bmp
  EXPECT_TRUE(w.Add("BACK.BMP", "second", 6));            // same name: the first one wins
  EXPECT_TRUE(w.Add("empty", "", 0));
  return w.Finish();
}

// An entry's contents begin kPakPrefixSize bytes after its recorded offset, so this skips that
// prefix before taking size bytes.
std::string Contents(const std::vector<unsigned char>& image, const PakDirectory::Entry& e) {
  return std::string(reinterpret_cast<const char*>(image.data()) + e.offset + kPakPrefixSize, e.size);
}

// Writes v little-endian, so 0x10000000 becomes the bytes 00 00 00 10.
void PutLe32(std::vector<unsigned char>& image, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

TEST(PakDirectory, BothScrambleDirectionsRoundTrip) {
  for (bool addKey : {false, true}) {
    // Keys 0 and 0xff sit at the two ends of the byte range, with 0x5a between them.
    for (uint8_t key : {uint8_t(0), uint8_t(0x5a), uint8_t(0xff)}) {
      const auto image = Build(addKey, key);
      PakDirectory d;
      ASSERT_TRUE(d.Load(image.data(), image.size())) << addKey << " " << int(key);
      // The count is four, not three: the duplicate name is still stored, and lookups return the
      // earlier record, as the "BACK" contents show.
      EXPECT_EQ(d.Count(), 4u);
      // The header's direction field is 1 when the writer adds the key and 0 when it does not.
      EXPECT_EQ(d.Header().direction, addKey ? 1u : 0u);
      PakDirectory::Entry e;
      ASSERT_TRUE(d.Find("BACK.BMP", &e));
      EXPECT_EQ(Contents(image, e), "BACK");
      ASSERT_TRUE(d.Find("\xb1\xb3\xbe\xb0.BMP", &e));
      EXPECT_EQ(Contents(image, e), "GBK");
      ASSERT_TRUE(d.Find("empty", &e));
      EXPECT_EQ(e.size, 0u);
    }
  }
}

TEST(PakDirectory, LookupsTable) {
  const auto image = Build(true, 7);
  PakDirectory d;
  ASSERT_TRUE(d.Load(image.data(), image.size()));
  const struct {
    const char* name;
    bool found;
  } cases[] = {
      {"back.bmp", true}, {"Back.Bmp", true}, {"back", false}, {"back.bmp ", false},
      {"", false},        {"\xb1\xb3\xbe\xd0.bmp", false},  // trail bytes differ only by case
      {"missing.bmp", false},
  };
  for (const auto& c : cases) {
    PakDirectory::Entry a, b;
    // The indexed Find and the linear FindByScan must agree on every name, and must return the
    // same record when the name is found.
    EXPECT_EQ(d.Find(c.name, &a), c.found) << c.name;
    EXPECT_EQ(d.FindByScan(c.name, &b), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(a.offset, b.offset) << c.name;
    }
  }
  // A null name and a 400-character name both give false, and a null out pointer is accepted in
  // both calls.
  EXPECT_FALSE(d.Find(nullptr, nullptr));
  EXPECT_FALSE(d.Find(std::string(400, 'a').c_str(), nullptr));
}

TEST(PakDirectory, GbkTrailByteIsNotFolded) {
  // 0xB1 0x41 and 0xB1 0x61 are two different characters, not "A" and "a".
  EXPECT_FALSE(GbkEqualsIgnoreCase("\xb1\x41", "\xb1\x61"));
  // Letters outside a double-byte pair still fold, and a lone lead byte does not match a full
  // pair.
  EXPECT_TRUE(GbkEqualsIgnoreCase("X\xb1\x41y", "x\xb1\x41Y"));
  EXPECT_FALSE(GbkEqualsIgnoreCase("\xb1", "\xb1\x41"));
  PakWriter w(false, 0);
  ASSERT_TRUE(w.Add("\xb1\x41", "upper", 5));
  const auto image = w.Finish();
  PakDirectory d;
  ASSERT_TRUE(d.Load(image.data(), image.size()));
  PakDirectory::Entry e;
  EXPECT_FALSE(d.Find("\xb1\x61", &e));
  EXPECT_TRUE(d.Find("\xb1\x41", &e));
}

TEST(PakDirectory, HeaderChecks) {
  auto image = Build(false, 1);
  PakDirectory d;
  const auto tryLoad = [&](std::vector<unsigned char> img) { return d.Load(img.data(), img.size()); };
  EXPECT_TRUE(tryLoad(Build(false, 1, 2.0f)));
  EXPECT_FALSE(tryLoad(Build(false, 1, 1.1f)));  // version's first byte is not 0
  auto wrong = image;
  // Changing the first byte breaks the signature that the header must start with.
  wrong[0] = 'm';
  EXPECT_FALSE(tryLoad(wrong));
  // A 31-byte image is too short for the header and is refused.
  EXPECT_FALSE(tryLoad(std::vector<unsigned char>(image.begin(), image.begin() + 31)));
  auto tooMany = image;
  // Offset 12 holds the record count, and this count claims more records than the image could
  // contain.
  PutLe32(tooMany, 12, 0x10000000);  // a directory larger than the file
  EXPECT_FALSE(tryLoad(tooMany));
  // The loads just before this all failed, so a failed Load leaves the directory empty rather than
  // keeping the archive loaded earlier.
  EXPECT_EQ(d.Count(), 0u);
  PakWriter none(true, 3);
  // An archive with no entries still loads, and every lookup on it returns false.
  EXPECT_TRUE(tryLoad(none.Finish()));
  PakDirectory::Entry e;
  EXPECT_FALSE(d.Find("back.bmp", &e));
}

// Records that point outside the file or have no terminated name are never found; the
// rest of the archive still works.
TEST(PakDirectory, HostileRecordsAreNotFound) {
  PakWriter w(false, 0);
  ASSERT_TRUE(w.Add("a", "1", 1));
  ASSERT_TRUE(w.Add("b", "2", 1));
  ASSERT_TRUE(w.Add("c", "3", 1));
  ASSERT_TRUE(w.Add("d", "4", 1));
  auto image = w.Finish();
  // The directory is the last four records of the image. Each record is a kPakNameSize-byte name
  // field followed by a 32-bit size and then a 32-bit offset, which is what the writes below rely
  // on.
  const size_t dir = image.size() - 4 * kPakRecordSize;
  PutLe32(image, dir + 0 * kPakRecordSize + kPakNameSize, 0xFFFFFFF0u);      // a: huge size
  PutLe32(image, dir + 1 * kPakRecordSize + kPakNameSize + 4, 0xFFFFFFF0u);  // b: offset past end
  std::memset(image.data() + dir + 2 * kPakRecordSize, 'c', kPakNameSize);   // c: no terminator
  PakDirectory d;
  // Load still succeeds here; the bad records are refused only when they are looked up, and "d"
  // stays reachable.
  ASSERT_TRUE(d.Load(image.data(), image.size()));
  PakDirectory::Entry e;
  EXPECT_FALSE(d.Find("a", &e));
  EXPECT_FALSE(d.FindByScan("a", &e));
  EXPECT_FALSE(d.Find("b", &e));
  EXPECT_FALSE(d.Find(std::string(kPakNameSize, 'c').c_str(), &e));
  ASSERT_TRUE(d.Find("d", &e));
  EXPECT_EQ(Contents(image, e), "4");
}

TEST(PakWriter, RefusesNamesThatDoNotFit) {
  PakWriter w(false, 0);
  // A name must leave room for its terminator inside the name field, and an empty name is refused
  // as well.
  EXPECT_FALSE(w.Add(std::string(kPakNameSize, 'n'), "", 0));
  EXPECT_TRUE(w.Add(std::string(kPakNameSize - 1, 'n'), "", 0));
  EXPECT_FALSE(w.Add("", "", 0));
}

}  // namespace
}  // namespace mavo
