// The dev server's item shop: the items each demo account owns, read from the data
// folder's "items.txt" when first needed and then kept in the server's memory, so that an
// item used in a room (the game role's item-use echo) is one piece fewer in the next item
// list of the shop role (13123). A restart starts again from the file.
//
// File (UTF-8):
//   ACCOUNT ID,COUNT,DURABILITY,LOCK [ID,COUNT,DURABILITY,LOCK ...]   # comment
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace devserver {

struct OwnedItem {
  int32_t id = 0;
  int32_t count = 0;
  int32_t durability = 0;
  int32_t lock = 0;
};

class ItemStore {
 public:
  // path: the items file (a missing file: nobody owns anything).
  explicit ItemStore(std::string path) : path_(std::move(path)) {}

  // The item list text of 13123 for account (GBK, compared as accounts are): records
  // "ID,0,0,COUNT,DURABILITY,LOCK" joined by ";", as many whole records as fit in
  // capacity bytes. Empty when the account owns nothing.
  std::string ListText(const std::string& account, size_t capacity);
  // One piece of the item is used: false when the account owns none.
  bool UseOne(const std::string& account, int32_t id);
  // What the file said when it could not be read ("" when it was fine).
  const std::string& Error() { Load(); return error_; }

 private:
  void Load();

  std::string path_;
  bool loaded_ = false;
  std::string error_;
  std::map<std::string, std::vector<OwnedItem>> items_;  // by account key
};

}  // namespace devserver
