// qorvix-itemdb SOURCE OUT: builds the local item database that the lobby ships (mvcc.db)
// from the readable item catalogue SOURCE (UTF-8, "id | name | prop | picture |
// description" lines, see items.txt). The texts are stored in GBK, as the lobby shows
// them. The tables: item (the catalogue), bag (empty) and match_option (empty). OUT is
// written under a temporary name and then put in place, so that a failed run never leaves
// a half-made database behind.
#include <iconv.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs as one sqlite3_exec batch inside the open transaction; only item receives rows, while bag
// (one row per account and item) and match_option (one per account and game) are created empty.
const char* const kSchema =
    "CREATE TABLE item ("
    " id INTEGER PRIMARY KEY,"
    " myname TEXT NOT NULL,"
    " prop INTEGER NOT NULL DEFAULT 0,"
    " item_desc TEXT NOT NULL DEFAULT '',"
    " picture TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE bag ("
    " account_id TEXT NOT NULL,"
    " item_id INTEGER NOT NULL,"
    " num INTEGER NOT NULL DEFAULT 0,"
    " durability INTEGER NOT NULL DEFAULT 0,"
    " lock_state INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (account_id, item_id));"
    "CREATE TABLE match_option ("
    " account_id TEXT NOT NULL,"
    " game_id INTEGER NOT NULL,"
    " checked INTEGER NOT NULL DEFAULT 0,"
    " r_left INTEGER NOT NULL DEFAULT 0,"
    " r_right INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (account_id, game_id));";

// One accepted catalogue line; name and description hold GBK bytes after ToGbk, while picture
// keeps the trimmed text that PictureName allowed.
struct Item {
  long id = 0;
  std::string name, picture, description;  // GBK
  long prop = 0;
};

// Strips spaces, tabs and carriage returns from both ends, so " a b\r" gives "a b" and an
// all-blank string gives an empty one.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Converts the whole string in one iconv call and fails if the converter cannot be opened or any
// character cannot be converted; GBK takes no more bytes per character than UTF-8, so twice the
// input size is room enough.
bool ToGbk(const std::string& utf8, std::string& gbk) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> in(utf8.begin(), utf8.end());
  std::vector<char> out(utf8.size() * 2 + 4);
  char* inp = in.data();
  size_t inLeft = in.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return false;
  gbk.assign(out.data(), static_cast<size_t>(outp - out.data()));
  return true;
}

// Accepts only whole base-10 text inside [min, max]: "12x" fails because end stops at 'x', and an
// overflow fails through errno.
bool ParseLong(const std::string& text, long min, long max, long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// Allows 1 to 64 characters of ASCII letters, digits, '_' and '.'; anything else, a space or a
// path separator included, fails.
bool PictureName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Keeps empty fields: "a||b" gives three parts, and a line with no separator gives one part.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = line.find(sep, start)) != std::string::npos; start = at + 1) parts.push_back(line.substr(start, at - start));
  parts.push_back(line.substr(start));
  return parts;
}

// Stops at the first bad line; number counts every line read, blanks and comments too, so messages
// point at the real line in the file.
bool ReadCatalogue(const char* path, std::vector<Item>& items) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "qorvix-itemdb: cannot read %s\n", path);
    return false;
  }
  std::set<long> ids;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::vector<std::string> parts = Split(trimmed, '|');
    Item item;
    // The conditions short-circuit in order, so conversion runs only after the numbers and picture
    // pass; the description limit is measured in GBK bytes, e.g. 100 Chinese characters are 200
    // bytes and pass.
    const bool ok = parts.size() == 5 && ParseLong(Trim(parts[0]), 1, 2147483647L, item.id) &&
                    ParseLong(Trim(parts[2]), 0, 2147483647L, item.prop) && PictureName(Trim(parts[3])) &&
                    ToGbk(Trim(parts[1]), item.name) && !item.name.empty() &&
                    ToGbk(Trim(parts[4]), item.description) && item.description.size() < 256;
    if (!ok) {
      std::fprintf(stderr, "%s:%d: not an item line (id | name | prop | picture | description)\n", path, number);
      return false;
    }
    // set::insert reports false for an id already seen, so the second occurrence is the line
    // reported.
    if (!ids.insert(item.id).second) {
      std::fprintf(stderr, "%s:%d: item %ld given twice\n", path, number, item.id);
      return false;
    }
    item.picture = Trim(parts[3]);
    items.push_back(item);
  }
  // A file holding only blanks and comments is refused, so an empty database is never written.
  if (items.empty()) {
    std::fprintf(stderr, "qorvix-itemdb: %s holds no items\n", path);
    return false;
  }
  return true;
}

// Deletes any old file first so the CREATE TABLE statements start on a fresh database; each step
// runs only while ok holds, so the first failure skips everything after it.
bool Write(const std::string& path, const std::vector<Item>& items) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  bool ok = rc == SQLITE_OK;
  char* error = nullptr;
  ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, &error) == SQLITE_OK;
  ok = ok && sqlite3_exec(db, kSchema, nullptr, nullptr, &error) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO item (id, myname, prop, item_desc, picture) VALUES (?, ?, ?, ?, ?)",
                                -1, &st, nullptr) == SQLITE_OK;
  // One prepared statement is reset and rebound per item; text goes in with an explicit byte
  // length and SQLITE_TRANSIENT, so SQLite copies the GBK bytes unchanged.
  for (size_t i = 0; ok && i < items.size(); ++i) {
    const Item& item = items[i];
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, item.id);
    sqlite3_bind_text(st, 2, item.name.data(), static_cast<int>(item.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, item.prop);
    sqlite3_bind_text(st, 4, item.description.data(), static_cast<int>(item.description.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, item.picture.data(), static_cast<int>(item.picture.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  // COMMIT runs only when every insert returned SQLITE_DONE; otherwise the transaction is never
  // committed and main deletes the temporary file.
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, &error) == SQLITE_OK;
  // Prefers the message returned by sqlite3_exec and falls back to sqlite3_errmsg for failed
  // prepares and steps.
  if (!ok) std::fprintf(stderr, "qorvix-itemdb: %s: %s\n", path.c_str(), error ? error : sqlite3_errmsg(db));
  sqlite3_free(error);
  sqlite3_close(db);
  return ok;
}

}  // namespace

// Exits with 2 for a wrong argument count and 1 for any failure; OUT is replaced only by the
// rename after a complete write to OUT.part.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qorvix-itemdb SOURCE OUT\n");
    return 2;
  }
  std::vector<Item> items;
  if (!ReadCatalogue(argv[1], items)) return 1;
  const std::string out = argv[2];
  const std::string temporary = out + ".part";
  if (!Write(temporary, items)) {
    std::remove(temporary.c_str());
    return 1;
  }
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "qorvix-itemdb: cannot put %s in place\n", out.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  std::printf("%s: %zu items\n", out.c_str(), items.size());
  return 0;
}
