/*
 * Reads the items file once, on the first call that needs it, into a map from account key to owned
 * items. ListText and UseOne then work only on that copy in memory, so a used item changes later
 * lists but never the file. Load marks itself done before reading, so a missing or unreadable file
 * is not tried again and every account then owns nothing.
 */
#include "ItemStore.h"

#include <sstream>

#include "AccountNames.h"
#include "DataFiles.h"
#include "ServerOptions.h"

namespace devserver {

namespace {

// Accepts only 1 to 10 decimal digits whose value lies between least and 2147483647, so
// "2147483648", "-1" and "1e3" are all refused.
bool Number(const std::string& text, int32_t least, int32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < least || v > 2147483647LL) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void ItemStore::Load() {
  if (loaded_) return;
  loaded_ = true;
  std::string text;
  if (!ReadWhole(path_, &text)) return;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    std::string account;
    // A line whose account cannot be converted is skipped, and error_ keeps only the latest
    // problem found.
    if (!Utf8ToGbk(words[0], &account)) {
      error_ = "items line " + std::to_string(number) + ": the account is not UTF-8";
      continue;
    }
    // Taking the entry by account key merges repeated lines of one account into a single list.
    std::vector<OwnedItem>& owned = items_[net::AccountKey(account)];
    for (size_t i = 1; i < words.size(); ++i) {
      std::vector<std::string> f;
      std::istringstream parts(words[i]);
      for (std::string part; std::getline(parts, part, ',');) f.push_back(part);
      OwnedItem item;
      // A bad record is dropped on its own, and the other records of the same line still count.
      if (f.size() != 4 || !Number(f[0], 1, &item.id) || !Number(f[1], 1, &item.count) ||
          !Number(f[2], 0, &item.durability) || !Number(f[3], 0, &item.lock)) {
        error_ = "items line " + std::to_string(number) + ": " + words[i] + " is not ID,COUNT,DURABILITY,LOCK";
        continue;
      }
      owned.push_back(item);
    }
  }
}

std::string ItemStore::ListText(const std::string& account, size_t capacity) {
  Load();
  std::string text;
  const auto it = items_.find(net::AccountKey(account));
  if (it == items_.end()) return text;
  for (const OwnedItem& item : it->second) {
    const std::string record = std::to_string(item.id) + ",0,0," + std::to_string(item.count) + "," +
                               std::to_string(item.durability) + "," + std::to_string(item.lock);
    // With capacity 20 and 13-byte records such as "7,0,0,3,100,0", the first record fits, but the
    // second would make 27 bytes, so the list stops at one whole record.
    const size_t grown = text.size() + (text.empty() ? 0 : 1) + record.size();
    if (grown > capacity) break;
    if (!text.empty()) text += ';';
    text += record;
  }
  return text;
}

bool ItemStore::UseOne(const std::string& account, int32_t id) {
  Load();
  const auto it = items_.find(net::AccountKey(account));
  if (it == items_.end()) return false;
  std::vector<OwnedItem>& owned = it->second;
  for (size_t i = 0; i < owned.size(); ++i) {
    if (owned[i].id != id) continue;
    // Only the first entry with that id loses a piece; when its count reaches 0 it is erased, so
    // the next list omits it.
    if (--owned[i].count < 1) owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

}  // namespace devserver
