/*
 * Reads and builds .pak archive images. Load checks the magic and that the directory fits,
 * unscrambles the last count * 352 bytes, and only then indexes each usable record by its
 * case-folded name. Find goes through that index and FindByScan compares every record with
 * GbkEqualsIgnoreCase; both confirm through Usable, which also fills in the entry. PakWriter
 * collects entries behind a header-sized gap, and Finish fills in the header and appends the
 * directory scrambled in the opposite direction to the one Load uses to unscramble it.
 */
#include "Pak.h"

#include <cstring>
#include <new>

namespace mavo {

namespace {

const char kMagic[] = "MAVOPAK.";

uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The lookup key of a name: ASCII letters folded outside double-byte characters.
std::string Fold(const char* name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    // A lead byte with a byte after it carries that trail byte unchanged, so a trail byte in
    // 'A'..'Z' is never folded, as in GbkEqualsIgnoreCase.
    if (IsLeadByte(c) && i + 1 < out.size()) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

}  // namespace

bool GbkEqualsIgnoreCase(const char* a, const char* b) {
  for (;;) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    // The pair is compared byte for byte; only a's byte decides whether a double-byte pair starts.
    if (IsLeadByte(x) && a[1]) {
      if (x != y || a[1] != b[1]) return false;
      a += 2;
      b += 2;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    // Equal bytes that are zero mean both names ended together.
    if (!x) return true;
    ++a;
    ++b;
  }
}

void PakDirectory::Clear() {
  header_ = PakHeader();
  archiveSize_ = 0;
  records_.clear();
  records_.shrink_to_fit();
  index_.clear();
}

bool PakDirectory::Load(const unsigned char* data, size_t size) {
  Clear();
  // The size check comes first so that the 9-byte compare never reads past the image.
  if (size < kPakHeaderSize || std::strncmp(reinterpret_cast<const char*>(data), kMagic, 9) != 0) {
    return false;
  }
  PakHeader h;
  std::memcpy(&h.version, data + 8, 4);
  h.count = Le32(data + 12);
  h.direction = Le32(data + 16);
  h.key = Le32(data + 20);
  h.kept = Le32(data + 28);
  // The directory must lie after the header, ending at the end of the file.
  if (h.count > (size - kPakHeaderSize) / kPakRecordSize) return false;
  // The check above bounds count, so this product cannot pass size.
  const size_t bytes = size_t(h.count) * kPakRecordSize;
  try {
    records_.resize(bytes);
    index_.reserve(h.count);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  const unsigned char* directory = data + (size - bytes);
  const unsigned char key = static_cast<unsigned char>(h.key);
  for (size_t i = 0; i < bytes; ++i) {
    // Byte arithmetic wraps modulo 256: with key 5 and direction 1, a stored 0x03 becomes 0xFE;
    // direction 0 adds the key instead.
    records_[i] = static_cast<unsigned char>(h.direction ? directory[i] - key : directory[i] + key);
  }
  // header_ and archiveSize_ must be set before indexing, because Usable measures each entry
  // against archiveSize_.
  header_ = h;
  archiveSize_ = size;
  try {
    for (uint32_t i = 0; i < h.count; ++i) {
      Entry e;
      // emplace leaves an existing key alone, so a repeated name keeps its first usable record.
      if (Usable(i, &e)) index_.emplace(Fold(reinterpret_cast<const char*>(Record(i))), i);
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

bool PakDirectory::Usable(size_t i, Entry* entry) const {
  const unsigned char* r = Record(i);
  // Without a terminator inside the name field, Fold and the string compares would run into the
  // size words.
  if (!std::memchr(r, 0, kPakNameSize)) return false;
  entry->size = Le32(r + kPakNameSize);
  entry->offset = Le32(r + kPakNameSize + 4);
  // Computed in 64 bits so that offset + 32 + size cannot wrap: offset 32 and size 100 need an
  // archive of at least 164 bytes.
  const uint64_t end = uint64_t(entry->offset) + kPakPrefixSize + entry->size;
  return end <= archiveSize_;
}

bool PakDirectory::Find(const char* name, Entry* entry) const {
  if (!name || !*name || index_.empty()) return false;
  const size_t n = std::strlen(name);
  // A name this long could not have been stored with its terminator inside the field.
  if (n >= kPakNameSize) return false;
  auto it = index_.find(Fold(name));
  return it != index_.end() && Usable(it->second, entry);
}

bool PakDirectory::FindByScan(const char* name, Entry* entry) const {
  if (!name || !*name) return false;
  for (size_t i = 0; i < header_.count; ++i) {
    const unsigned char* r = Record(i);
    if (!std::memchr(r, 0, kPakNameSize)) continue;
    if (GbkEqualsIgnoreCase(reinterpret_cast<const char*>(r), name) && Usable(i, entry)) return true;
  }
  return false;
}

bool PakWriter::Add(const std::string& name, const void* data, size_t size) {
  // An embedded NUL is refused because Finish copies name.size() bytes, while readers stop at the
  // first NUL.
  if (name.empty() || name.size() >= kPakNameSize || std::memchr(name.data(), 0, name.size())) {
    return false;
  }
  // Counts the whole finished image: the body so far, this entry's prefix and contents, and every
  // directory record including this one.
  const uint64_t end = uint64_t(body_.size()) + kPakPrefixSize + size +
                       uint64_t(items_.size() + 1) * kPakRecordSize;
  if (end > 0xFFFFFFFFu) return false;
  // The offset is where the prefix starts; the 32 header bytes already in body_ keep entries clear
  // of the header.
  items_.push_back({name, static_cast<uint32_t>(body_.size()), static_cast<uint32_t>(size)});
  body_.resize(body_.size() + kPakPrefixSize, 0);
  const unsigned char* p = static_cast<const unsigned char*>(data);
  body_.insert(body_.end(), p, p + size);
  return true;
}

std::vector<unsigned char> PakWriter::Finish() const {
  std::vector<unsigned char> out = body_;
  // Only 8 magic bytes are written; the version's bytes follow at 8, where Load's 9-byte compare
  // needs a zero byte.
  std::memcpy(out.data(), kMagic, 8);
  std::memcpy(out.data() + 8, &version_, 4);
  PutLe32(out.data() + 12, static_cast<uint32_t>(items_.size()));
  // addKey sets direction 1, which Load undoes by subtracting the key.
  PutLe32(out.data() + 16, addKey_ ? 1u : 0u);
  PutLe32(out.data() + 20, key_);
  for (const Item& item : items_) {
    unsigned char record[kPakRecordSize] = {};
    std::memcpy(record, item.name.data(), item.name.size());
    PutLe32(record + kPakNameSize, item.size);
    PutLe32(record + kPakNameSize + 4, item.offset);
    // The whole record, unused bytes included, is scrambled.
    for (unsigned char& b : record) b = static_cast<unsigned char>(addKey_ ? b + key_ : b - key_);
    out.insert(out.end(), record, record + kPakRecordSize);
  }
  return out;
}

}  // namespace mavo
