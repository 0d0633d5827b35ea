// Resource archives (.pak): a 32-byte header, entries stored anywhere, and a scrambled
// directory of 352-byte records that ends exactly at the end of the file.
//
//   0  "MAVOPAK." (compared as a NUL-terminated string, so the version's first byte is 0)
//   8  version (float)   12 entry count   16 scramble direction   20 key (low byte)
//   24 unused            28 kept, unused
// A record: name (328 bytes, NUL-terminated), size (u32), offset (u32), 16 unused bytes.
// An entry's stored bytes begin at its offset with a 32-byte prefix; the size counts the
// contents after the prefix. Integers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mavo {

constexpr size_t kPakHeaderSize = 32;
constexpr size_t kPakRecordSize = 352;
constexpr size_t kPakNameSize = 328;
constexpr size_t kPakPrefixSize = 32;

// Equality ignoring case of GBK names: ASCII letters fold, double-byte characters compare
// exactly (their trail byte may look like a letter).
bool GbkEqualsIgnoreCase(const char* a, const char* b);

struct PakHeader {
  float version = 0;
  uint32_t count = 0;
  uint32_t direction = 0;
  uint32_t key = 0;
  uint32_t kept = 0;  // the word at 28
};

// The unscrambled directory of an archive of a given size, with its lookups. Nothing is
// trusted: a directory that does not fit refuses the archive, and a record whose name is
// not terminated or whose stored bytes do not lie inside the archive is never found.
class PakDirectory {
 public:
  // Parses the archive image (data, size). False for a wrong magic, a directory that does
  // not fit after the header, or no memory for it; the directory is then empty.
  bool Load(const unsigned char* data, size_t size);
  void Clear();

  const PakHeader& Header() const { return header_; }
  size_t Count() const { return header_.count; }

  struct Entry {
    uint32_t offset;  // where the stored bytes begin (prefix first)
    uint32_t size;    // contents after the prefix
  };
  // The first usable record of that name, in directory order.
  bool Find(const char* name, Entry* entry) const;
  // The same by a plain scan of the records, without the index (kept for comparison).
  bool FindByScan(const char* name, Entry* entry) const;

  // The unscrambled record i (kPakRecordSize bytes).
  const unsigned char* Record(size_t i) const { return records_.data() + i * kPakRecordSize; }

 private:
  bool Usable(size_t i, Entry* entry) const;

  PakHeader header_;
  size_t archiveSize_ = 0;
  std::vector<unsigned char> records_;
  // Folded name -> first usable record of that name.
  std::unordered_map<std::string, uint32_t> index_;
};

// Builds archive images. Entries are laid one after another after the header, each with a
// zero prefix, then the scrambled directory.
class PakWriter {
 public:
  PakWriter(bool addKey, uint8_t key, float version = 1.0f) : addKey_(addKey), key_(key), version_(version) {}
  // False when the name does not fit the name field or the archive would pass 4 GiB.
  bool Add(const std::string& name, const void* data, size_t size);
  std::vector<unsigned char> Finish() const;

 private:
  struct Item {
    std::string name;
    uint32_t offset;
    uint32_t size;
  };
  bool addKey_;
  uint8_t key_;
  float version_;
  std::vector<unsigned char> body_ = std::vector<unsigned char>(kPakHeaderSize);
  std::vector<Item> items_;
};

}  // namespace mavo
