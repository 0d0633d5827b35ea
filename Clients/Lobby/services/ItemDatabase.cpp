/*
 * Keeps an account's item bag and match options in a SQLite file, and parses the shop's item list
 * text. Each public operation opens its own Session, which closes the file when it goes.
 * Statements and Transactions are declared after their Session, so they are finalized or rolled
 * back before it closes. Writes run inside a Transaction that rolls back unless Commit succeeded,
 * and any failing step is logged at level 3 through ItemDatabase::Error before the operation
 * returns false or nullopt. ItemBag keeps the entries in memory and writes through to the
 * database; ParseItemList builds merged BagEntry values from ';'-separated records of
 * ','-separated fields.
 */
#include "ItemDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

#include "AccountNames.h"

namespace services {

namespace {

// One open of the database file for one operation: read-write, never created.
class Session {
 public:
  explicit Session(const ItemDatabase& owner) : owner_(owner) {
    // SQLITE_OPEN_CREATE is not passed, so a missing file fails here instead of creating an empty
    // database.
    const int rc = sqlite3_open_v2(owner.Path().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
      // The handle may exist even after a failed open; its message is used when present, then it
      // is closed and db_ nulled so that Open() reports false.
      owner_.Error(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // A writer of another lobby holds the file only for a moment.
    sqlite3_busy_timeout(db_, 2000);
  }
  // sqlite3_close on a null handle does nothing, so a failed open needs no special case here.
  ~Session() { sqlite3_close(db_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Open() const { return db_ != nullptr; }
  sqlite3* Db() const { return db_; }
  void Fail(int rc) const { owner_.Error(rc, sqlite3_errmsg(db_)); }

  // A statement without parameters or rows (BEGIN, COMMIT, ROLLBACK).
  bool Run(const char* sql) const {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    return rc == SQLITE_OK;
  }

 private:
  const ItemDatabase& owner_;
  sqlite3* db_ = nullptr;
};

// A prepared statement of a session, finalized when it goes.
class Statement {
 public:
  Statement(const Session& session, const char* sql) : session_(session) {
    // With -1, SQLite reads sql up to its terminator. On failure st_ is null, so Ok() is false and
    // Step() returns SQLITE_ERROR without logging a second time.
    const int rc = sqlite3_prepare_v2(session.Db(), sql, -1, &st_, nullptr);
    if (rc != SQLITE_OK) {
      session_.Fail(rc);
      st_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ok() const { return st_ != nullptr; }
  Statement& Text(int index, const std::string& value) {
    // bound_ only ever falls: after one failed bind the later binds are skipped, and the next Step
    // logs SQLITE_RANGE instead of running with a missing parameter. SQLITE_TRANSIENT makes SQLite
    // copy the bytes, so a temporary string may be bound.
    bound_ = bound_ && sqlite3_bind_text(st_, index, value.data(), static_cast<int>(value.size()),
                                         SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& Int(int index, int64_t value) {
    bound_ = bound_ && sqlite3_bind_int64(st_, index, value) == SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE, or an error (logged).
  int Step() {
    if (!st_) return SQLITE_ERROR;
    if (!bound_) {
      session_.Fail(SQLITE_RANGE);
      return SQLITE_RANGE;
    }
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) session_.Fail(rc);
    return rc;
  }
  // Runs a statement that returns no rows.
  bool Done() { return Step() == SQLITE_DONE; }
  void Reset() {
    // Clears both the last run and the bindings and restores bound_, so each pass of a loop must
    // bind every parameter again, as ReplaceBag does.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    bound_ = true;
  }

  std::string ColumnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, index));
    // The length is read after sqlite3_column_text, the order in which it matches that text; a
    // NULL column gives an empty string.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st_, index))) : std::string();
  }
  // A number column: null counts as 0, a text is read as a decimal number (its leading
  // digits), values beyond 32 bits are clamped.
  int32_t ColumnInt(int index) const {
    int64_t v = 0;
    switch (sqlite3_column_type(st_, index)) {
      case SQLITE_NULL:
        return 0;
      case SQLITE_INTEGER:
        v = sqlite3_column_int64(st_, index);
        break;
      // Real and text values are read through their text form, so "12.7" gives 12 and "abc" gives
      // 0.
      default: {
        const std::string text = ColumnText(index);
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
          v = v * 10 + (text[i] - '0');
          // Stops once past 2^40, far beyond 32 bits, so a long digit string cannot overflow
          // int64; the clamp below then gives INT32_MAX, or INT32_MIN when negative.
          if (v > INT64_C(1) << 40) break;
        }
        if (negative) v = -v;
      }
    }
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
  }

 private:
  const Session& session_;
  sqlite3_stmt* st_ = nullptr;
  bool bound_ = true;
};

// BEGIN IMMEDIATE on construction; ROLLBACK unless Commit succeeded.
class Transaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so two lobbies writing the file queue at BEGIN
  // within the busy timeout rather than meeting at a later write.
  explicit Transaction(const Session& session) : session_(session), begun_(session.Run("BEGIN IMMEDIATE")) {}
  ~Transaction() {
    // Also runs when COMMIT itself failed; the result of the ROLLBACK is not checked.
    if (begun_ && !committed_) sqlite3_exec(session_.Db(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Begun() const { return begun_; }
  bool Commit() {
    committed_ = session_.Run("COMMIT");
    return committed_;
  }

 private:
  const Session& session_;
  bool begun_;
  bool committed_ = false;
};

std::optional<ItemInfo> ReadItemIn(const Session& session, int32_t itemId) {
  Statement st(session, "SELECT id, myname, prop, item_desc, picture FROM item WHERE id = ?1");
  if (!st.Ok()) return std::nullopt;
  st.Int(1, itemId);
  // Returns nullopt both when the id has no row and when the step fails.
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  ItemInfo info;
  info.id = st.ColumnInt(0);
  info.name = st.ColumnText(1);
  info.prop = st.ColumnInt(2);
  info.description = st.ColumnText(3);
  info.picture = st.ColumnText(4);
  return info;
}

}  // namespace

ItemDatabase::ItemDatabase(std::string path) : path_(std::move(path)) {}

void ItemDatabase::Error(int code, const std::string& message) const {
  if (!log_) return;
  char line[512];
  std::snprintf(line, sizeof line, "sqlite error: %d : %s\n", code, message.c_str());
  log_(3, line);
}

// Appends to entries without clearing them (ItemBag::Load clears first). The bag rows are read in
// insertion order, then each entry is joined with its item row.
bool ItemDatabase::ReadBag(const std::string& account, std::vector<BagEntry>& entries) const {
  Session session(*this);
  if (!session.Open()) return false;
  {
    Statement st(session,
                 "SELECT item_id, num, durability, lock_state FROM bag WHERE account_id = ?1 ORDER BY rowid");
    if (!st.Ok()) return false;
    // Every query here binds the account through net::AccountKey, so reads and writes find the
    // same rows.
    st.Text(1, net::AccountKey(account));
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      BagEntry entry;
      entry.itemId = st.ColumnInt(0);
      entry.count = st.ColumnInt(1);
      entry.durability = st.ColumnInt(2);
      entry.lockState = st.ColumnInt(3);
      entries.push_back(std::move(entry));
    }
    // A step error ends the read with false and leaves the rows read so far in entries.
    if (rc != SQLITE_DONE) return false;
  }
  for (BagEntry& entry : entries) {
    Statement st(session, "SELECT myname, prop, item_desc, picture FROM item WHERE id = ?1");
    if (!st.Ok()) return false;
    st.Int(1, entry.itemId);
    // A missing item row (SQLITE_DONE) is not an error: that entry keeps whatever name and
    // description it had.
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
      entry.name = st.ColumnText(0);
      entry.prop = st.ColumnInt(1);
      entry.description = st.ColumnText(2);
      entry.picture = st.ColumnText(3);
    } else if (rc != SQLITE_DONE) {
      return false;
    }
  }
  return true;
}

// The delete and all inserts share one transaction, so a failure at any insert rolls back and
// leaves the account's old rows in place.
bool ItemDatabase::ReplaceBag(const std::string& account, const std::vector<BagEntry>& entries) {
  Session session(*this);
  if (!session.Open()) return false;
  Transaction transaction(session);
  if (!transaction.Begun()) return false;
  const std::string key = net::AccountKey(account);
  {
    Statement remove(session, "DELETE FROM bag WHERE account_id = ?1");
    // With an empty entries list the account ends with no bag rows.
    if (!remove.Ok() || !remove.Text(1, key).Done()) return false;
  }
  Statement insert(session,
                   "INSERT INTO bag (account_id, item_id, num, durability, lock_state) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert.Ok()) return false;
  for (const BagEntry& entry : entries) {
    insert.Reset();
    insert.Text(1, key).Int(2, entry.itemId).Int(3, entry.count).Int(4, entry.durability).Int(5, entry.lockState);
    if (!insert.Done()) return false;
  }
  return transaction.Commit();
}

bool ItemDatabase::StoreCount(const std::string& account, int32_t itemId, int32_t count) {
  Session session(*this);
  if (!session.Open()) return false;
  Transaction transaction(session);
  if (!transaction.Begun()) return false;
  const std::string key = net::AccountKey(account);
  // A count below 1 deletes every row of that item for the account; otherwise every such row gets
  // the new count.
  if (count < 1) {
    Statement st(session, "DELETE FROM bag WHERE account_id = ?1 AND item_id = ?2");
    if (!st.Ok() || !st.Text(1, key).Int(2, itemId).Done()) return false;
  } else {
    Statement st(session, "UPDATE bag SET num = ?3 WHERE account_id = ?1 AND item_id = ?2");
    if (!st.Ok() || !st.Text(1, key).Int(2, itemId).Int(3, count).Done()) return false;
  }
  return transaction.Commit();
}

std::optional<ItemInfo> ItemDatabase::ReadItem(int32_t itemId) const {
  Session session(*this);
  if (!session.Open()) return std::nullopt;
  return ReadItemIn(session, itemId);
}

bool ItemDatabase::ReadCatalogue(std::vector<ItemInfo>& items) const {
  Session session(*this);
  if (!session.Open()) return false;
  // Appends to items in ascending id order; a step error returns false after the rows already
  // read.
  Statement st(session, "SELECT id, myname, prop, item_desc, picture FROM item ORDER BY id");
  if (!st.Ok()) return false;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    ItemInfo info;
    info.id = st.ColumnInt(0);
    info.name = st.ColumnText(1);
    info.prop = st.ColumnInt(2);
    info.description = st.ColumnText(3);
    info.picture = st.ColumnText(4);
    items.push_back(std::move(info));
  }
  return rc == SQLITE_DONE;
}

std::optional<MatchOptionRow> ItemDatabase::ReadMatchOption(const std::string& account, uint32_t game) const {
  Session session(*this);
  if (!session.Open()) return std::nullopt;
  Statement st(session, "SELECT checked, r_left, r_right FROM match_option WHERE account_id = ?1 AND game_id = ?2");
  if (!st.Ok()) return std::nullopt;
  st.Text(1, net::AccountKey(account)).Int(2, game);
  // Returns nullopt both when no row exists for the account and game and on any error.
  if (st.Step() != SQLITE_ROW) return std::nullopt;
  MatchOptionRow row;
  row.checked = st.ColumnInt(0) != 0;
  row.minimum = st.ColumnInt(1);
  row.maximum = st.ColumnInt(2);
  return row;
}

namespace {

// Runs update (parameters bound by bind) and, when it changed no row, insert (the same
// parameters), in one transaction, so that two lobbies never insert the row twice.
bool UpdateOrInsert(const Session& session, const char* update, const char* insert,
                    const std::function<void(Statement&)>& bind) {
  Transaction transaction(session);
  if (!transaction.Begun()) return false;
  {
    Statement st(session, update);
    if (!st.Ok()) return false;
    bind(st);
    if (!st.Done()) return false;
  }
  // sqlite3_changes counts the rows of the last finished statement on this connection, which is
  // the UPDATE. A matched row counts even when its values are unchanged, so no second row is
  // inserted.
  if (sqlite3_changes(session.Db()) == 0) {
    Statement st(session, insert);
    if (!st.Ok()) return false;
    bind(st);
    if (!st.Done()) return false;
  }
  return transaction.Commit();
}

}  // namespace

bool ItemDatabase::SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum) {
  Session session(*this);
  if (!session.Open()) return false;
  const std::string key = net::AccountKey(account);
  // A new row starts checked (1); an existing row keeps its checked value.
  return UpdateOrInsert(session,
                        "UPDATE match_option SET r_left = ?3, r_right = ?4 WHERE account_id = ?1 AND game_id = ?2",
                        "INSERT INTO match_option (account_id, game_id, checked, r_left, r_right) "
                        "VALUES (?1, ?2, 1, ?3, ?4)",
                        [&](Statement& st) { st.Text(1, key).Int(2, game).Int(3, minimum).Int(4, maximum); });
}

bool ItemDatabase::SetMatchChecked(const std::string& account, uint32_t game, bool checked) {
  Session session(*this);
  if (!session.Open()) return false;
  const std::string key = net::AccountKey(account);
  // A new row starts with the range 0 to 0; an existing row keeps its range.
  return UpdateOrInsert(session, "UPDATE match_option SET checked = ?3 WHERE account_id = ?1 AND game_id = ?2",
                        "INSERT INTO match_option (account_id, game_id, checked, r_left, r_right) "
                        "VALUES (?1, ?2, ?3, 0, 0)",
                        [&](Statement& st) { st.Text(1, key).Int(2, game).Int(3, checked ? 1 : 0); });
}

// ---- The bag ---------------------------------------------------------------------------

bool ItemBag::Load(const std::string& account) {
  // Cleared first, so a failed read leaves only the rows read before the error.
  Clear();
  return database_.ReadBag(account, entries_);
}

bool ItemBag::Save(const std::string& account) { return database_.ReplaceBag(account, entries_); }

std::optional<BagEntry> ItemBag::UseOne(const std::string& account, int32_t itemId) {
  // Searches from the end, so with several entries of one id the last one is used. The entry
  // changes in memory whatever StoreCount returns.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].itemId != itemId) continue;
    const BagEntry before = entries_[i];
    // Guards the decrement at INT32_MIN so that it cannot overflow; e.g. count 1 gives 0, which
    // deletes the rows and erases the entry.
    const int32_t left = before.count > INT32_MIN ? before.count - 1 : INT32_MIN;
    database_.StoreCount(account, itemId, left);
    if (left < 1) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      entries_[i].count = left;
    }
    // The entry as it was before the use, with its old count.
    return before;
  }
  return std::nullopt;
}

const BagEntry* ItemBag::Usable(int32_t itemId) const {
  for (const BagEntry& entry : entries_) {
    // The first entry with a positive count; the pointer holds until entries_ next changes.
    if (entry.itemId == itemId && entry.count > 0) return &entry;
  }
  return nullptr;
}

// ---- The shop's item list --------------------------------------------------------------

std::vector<std::string> SplitFields(const std::string& text, char separator) {
  // Leading ASCII blanks are dropped, and everything after the first blank inside a field is cut,
  // so " 12 ab ,x" gives "12" and "x". Bytes from 0x80 up are never blanks, so GBK text passes
  // through. Empty fields before a separator are kept but an empty last one is dropped, so "a,,b,"
  // gives "a", "" and "b".
  std::vector<std::string> fields;
  std::string field;
  bool started = false;  // a byte of the field's text was seen
  bool cut = false;      // a blank after the text: the rest up to the separator is dropped
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == separator) {
      fields.push_back(std::move(field));
      field.clear();
      started = cut = false;
    } else if (c < 0x80 && (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')) {
      if (started) cut = true;
    } else if (!cut) {
      field.push_back(ch);
      started = true;
    }
  }
  if (!field.empty()) fields.push_back(std::move(field));
  return fields;
}

// Accepts an optional '-' and digits only, with no blanks or '+'. The early stop past 2^31 keeps v
// from overflowing, and "-2147483648" is the one text that reaches 2^31 and still fits;
// "2147483648" fails.
std::optional<int32_t> ParseInt32(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
    if (v > INT64_C(2147483648)) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::vector<BagEntry> ParseItemList(const std::string& text) {
  std::vector<BagEntry> entries;
  for (const std::string& record : SplitFields(text, ';')) {
    const std::vector<std::string> fields = SplitFields(record, ',');
    // Records with fewer than six fields are skipped, and fields 1 and 2 are never read.
    if (fields.size() < 6) continue;
    const std::optional<int32_t> id = ParseInt32(fields[0]);
    const std::optional<int32_t> count = ParseInt32(fields[3]);
    // An empty durability or lock field counts as 0, but one that does not parse drops the whole
    // record.
    const std::optional<int32_t> durability = fields[4].empty() ? std::optional<int32_t>(0) : ParseInt32(fields[4]);
    const std::optional<int32_t> lock = fields[5].empty() ? std::optional<int32_t>(0) : ParseInt32(fields[5]);
    // Ids and counts below 1 drop the record.
    if (!id || *id < 1 || !count || *count < 1 || !durability || !lock) continue;
    bool merged = false;
    for (BagEntry& entry : entries) {
      if (entry.itemId != *id) continue;
      // A repeated id adds its count to the first entry, capped at INT32_MAX, and keeps the first
      // record's durability and lock. For example "5,a,b,2,0,0;5,a,b,3,1,1" gives one entry for id
      // 5 with count 5 and durability 0.
      entry.count = static_cast<int32_t>(std::min<int64_t>(int64_t{entry.count} + *count, INT32_MAX));
      merged = true;
      break;
    }
    if (merged) continue;
    BagEntry entry;
    entry.itemId = *id;
    entry.count = *count;
    entry.durability = *durability;
    entry.lockState = *lock;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace services
