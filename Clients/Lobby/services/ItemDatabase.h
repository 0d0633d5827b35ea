// The local item database "mvcc.db" (delivered with the lobby, built by Tools/ItemDb) and
// the item bag kept in it: the catalogue of items, the items each account owns, and the
// automatic matching's settings per account and game. See docs/services.md.
//
// Every operation opens the file read-write (never creating it: a missing file is an
// error, not an empty database), prepares its statements with bound parameters, and
// closes the file again; nothing stays open between operations. Writes that change more
// than one row run in one transaction (BEGIN IMMEDIATE ... COMMIT, ROLLBACK on any
// error), so that a failure leaves the stored bag as it was. Errors are logged as
// "sqlite error: %d : %s\n" with SQLite's result code and message.
//
// Accounts are stored under their key (net::AccountKey: ASCII letters of single-byte
// characters in lower case), so "Demo" and "demo" own one bag.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

// One owned item.
struct BagEntry {
  int32_t itemId = 0;
  std::string name;         // from the item table; empty when the item is not there
  int32_t prop = 0;         // property bits: 1 = used on a target player
  std::string description;  // from the item table
  std::string picture;      // the archive picture's name, from the item table (may be empty)
  int32_t count = 0;
  int32_t durability = 0;
  int32_t lockState = 0;
};

// An item of the catalogue (the item table).
struct ItemInfo {
  int32_t id = 0;
  std::string name;
  int32_t prop = 0;
  std::string description;
  std::string picture;
};

struct MatchOptionRow {
  bool checked = false;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

class ItemDatabase {
 public:
  // level 1 information, 3 error; the text ends with a line feed for SQLite's errors.
  using Log = std::function<void(int level, const std::string& text)>;

  explicit ItemDatabase(std::string path);
  void SetLog(Log log) { log_ = std::move(log); }
  const std::string& Path() const { return path_; }

  // The bag rows of account in the order the database returns them, with each item's
  // name, bits, description and picture (empty for an item the catalogue lacks). False on
  // an error; entries then hold what was read so far.
  bool ReadBag(const std::string& account, std::vector<BagEntry>& entries) const;
  // Replaces every bag row of account by entries, in one transaction. False (and the
  // stored rows unchanged) on any error.
  bool ReplaceBag(const std::string& account, const std::vector<BagEntry>& entries);
  // The account's row of itemId: deleted when count is below 1, else its num set to count.
  bool StoreCount(const std::string& account, int32_t itemId, int32_t count);
  // An item of the catalogue; none when it is missing or on an error.
  std::optional<ItemInfo> ReadItem(int32_t itemId) const;
  // Every item of the catalogue, by id.
  bool ReadCatalogue(std::vector<ItemInfo>& items) const;

  // Automatic matching (match_option). None when the account has no row for the game
  // (or on an error).
  std::optional<MatchOptionRow> ReadMatchOption(const std::string& account, uint32_t game) const;
  // Updates the row's range, or inserts a row with checked 1 and the range.
  bool SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum);
  // Updates the row's flag, or inserts a row with the flag and the range 0, 0.
  bool SetMatchChecked(const std::string& account, uint32_t game, bool checked);

  // Writes "sqlite error: %d : %s\n" to the log.
  void Error(int code, const std::string& message) const;

 private:
  std::string path_;
  Log log_;
};

// The process-wide bag of the logged-in account: an ordered list of entries, loaded from
// and saved to the database.
class ItemBag {
 public:
  explicit ItemBag(ItemDatabase& database) : database_(database) {}

  void Clear() { entries_.clear(); }
  // Appends.
  void Add(BagEntry entry) { entries_.push_back(std::move(entry)); }
  // Clears, then reads the account's rows with their names. False on a database error
  // (the bag holds what was read so far).
  bool Load(const std::string& account);
  // Replaces the account's stored rows by the entries (one transaction).
  bool Save(const std::string& account);
  // One piece of itemId is used: the last entry of that id loses one piece (removed at
  // 0) and the stored row follows (deleted below 1). None when the bag has no such entry;
  // otherwise the entry as it was before. A failed database write is logged; the list
  // still changes (the piece is gone on the server).
  std::optional<BagEntry> UseOne(const std::string& account, int32_t itemId);

  const std::vector<BagEntry>& Entries() const { return entries_; }
  ItemDatabase& Database() const { return database_; }
  // The first entry of itemId with a count above 0, or null.
  const BagEntry* Usable(int32_t itemId) const;

 private:
  ItemDatabase& database_;
  std::vector<BagEntry> entries_;
};

// Splits text at separator. A byte of 0x80 or above is always part of a field; an ASCII
// white-space byte is skipped at the start of a field and elsewhere cuts the field short
// there (the bytes after it up to the next separator are dropped); every separator adds
// the field before it, also an empty one; a non-empty rest at the end is added.
std::vector<std::string> SplitFields(const std::string& text, char separator);

// The entries of the shop's item list: records separated by ";", fields by ","; a record
// of at least six fields gives item id (field 1), count (4), durability (5) and lock
// state (6). Records whose id is not a decimal number from 1 to 2^31-1, whose count is not
// a decimal number from 1, or whose durability or lock state is not a 32-bit decimal
// number (empty counts as 0) are skipped. Records of one item are merged into the first:
// their counts are summed (capped at 2^31-1), the first record's durability and lock state
// stay.
std::vector<BagEntry> ParseItemList(const std::string& text);

// A decimal 32-bit number: optional "-", digits only, within int32_t.
std::optional<int32_t> ParseInt32(const std::string& text);

}  // namespace services
