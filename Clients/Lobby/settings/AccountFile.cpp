/*
 * Keeps remembered accounts in a file of fixed 67-byte shifted records, with their passwords
 * sealed by a PasswordProtector in a separate key file. Save goes through Store: it validates the
 * account, seals "account\0password", takes acc.dat exclusively, overwrites or appends the record
 * with an empty password field, and rewrites the key file while acc.dat stays locked. Delete
 * rewrites acc.dat without the account and prunes the key entries of accounts no longer in it.
 * Load reads records under a shared lock and unseals their passwords. Afterwards it re-stores any
 * record that still holds a shifted password, which moves that password into the key file.
 */
#include "AccountFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "LockedFile.h"

namespace settings {

namespace {

using Mode = LockedFile::Mode;

bool IsAsciiSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// An account a record can hold and read back as itself: "account," and the terminator
// fit in the 64 bytes, and nothing in it would end or split the field.
bool IsStorableAccount(const std::string& account) {
  // 62 bytes is the longest: 62 account bytes, the comma and a NUL fill the 64-byte text.
  if (account.empty() || account.size() > kAccountTextSize - 2) return false;
  return std::none_of(account.begin(), account.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    // A NUL would end the decoded text, a comma would split account from password, and white space
    // would cut the field short in DecodeAccountRecord.
    return b == 0 || b == ',' || IsAsciiSpace(b);
  });
}

// acc.key: the magic "QKEY", the version 1, then per account: its length (1 byte, 1..62),
// the account, the sealed length (2 bytes, little-endian, 1..65535), the sealed bytes.
// Parsing stops at the first entry that does not fit; the entries before it count.
const char kKeyMagic[] = {'Q', 'K', 'E', 'Y', 1};
// Five bytes: the four magic letters and the version byte.
constexpr size_t kKeyMagicSize = sizeof kKeyMagic;
constexpr size_t kMaxSealed = 0xFFFF;

using KeyList = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

KeyList ParseKeys(const std::vector<uint8_t>& bytes) {
  KeyList keys;
  // A short file or a different magic yields no keys at all.
  if (bytes.size() < kKeyMagicSize || std::memcmp(bytes.data(), kKeyMagic, kKeyMagicSize) != 0) return keys;
  size_t at = kKeyMagicSize;
  while (at < bytes.size()) {
    const size_t n = bytes[at];
    // An entry needs its length byte, n account bytes and the two size bytes; a zero length or a
    // shortfall ends parsing there.
    if (n == 0 || at + 1 + n + 2 > bytes.size()) break;
    std::string account(reinterpret_cast<const char*>(&bytes[at + 1]), n);
    at += 1 + n;
    // Little-endian, low byte first: bytes 0x10 0x01 read as 0x0110, which is 272.
    const size_t m = bytes[at] | static_cast<size_t>(bytes[at + 1]) << 8;
    at += 2;
    if (m == 0 || at + m > bytes.size()) break;
    // The entry is kept only when all m of its sealed bytes are present.
    keys.emplace_back(std::move(account), std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                               bytes.begin() + static_cast<std::ptrdiff_t>(at + m)));
    at += m;
  }
  return keys;
}

std::vector<uint8_t> SerializeKeys(const KeyList& keys) {
  std::vector<uint8_t> bytes;
  // An empty list serialises to nothing rather than a bare magic, so UpdateKeys leaves a
  // zero-length key file.
  if (keys.empty()) return bytes;
  bytes.assign(kKeyMagic, kKeyMagic + kKeyMagicSize);
  for (const auto& [account, sealed] : keys) {
    bytes.push_back(static_cast<uint8_t>(account.size()));
    bytes.insert(bytes.end(), account.begin(), account.end());
    // The size is written in two bytes; Store refuses sealed data over kMaxSealed, so it always
    // fits.
    bytes.push_back(static_cast<uint8_t>(sealed.size()));
    bytes.push_back(static_cast<uint8_t>(sealed.size() >> 8));
    bytes.insert(bytes.end(), sealed.begin(), sealed.end());
  }
  return bytes;
}

bool ReadAll(LockedFile& file, std::vector<uint8_t>* bytes) {
  uint64_t size = 0;
  // A size that cannot be read, or one over 16 MiB, fails the read.
  if (!file.Size(&size) || size > 16 * 1024 * 1024) return false;
  bytes->resize(static_cast<size_t>(size));
  // An empty file skips ReadAt and yields no bytes.
  return size == 0 || file.ReadAt(0, bytes->data(), bytes->size());
}

KeyList ReadKeys(const std::string& keyPath) {
  std::vector<uint8_t> bytes;
  const auto file = OpenLockedFile(keyPath, Mode::kSharedRead);
  // A missing or unreadable key file reads as no keys, so the passwords just come back empty.
  if (!file || !ReadAll(*file, &bytes)) return {};
  return ParseKeys(bytes);
}

// Rewrites acc.key: keep(account) says which entries stay; then account's new sealed
// password, if any, is added. Called while acc.dat is held exclusively.
template <class Keep>
bool UpdateKeys(const std::string& keyPath, Keep keep, const std::string& account, const std::vector<uint8_t>& sealed) {
  // The open mode depends on whether an entry will be added: with nothing to add, the
  // existing-file mode is used.
  const auto file = OpenLockedFile(keyPath, sealed.empty() ? Mode::kExclusiveExisting : Mode::kExclusive);
  if (!file) return sealed.empty();  // nothing stored, nothing to remove
  std::vector<uint8_t> bytes;
  // An unreadable key file is treated as empty, so the rewrite keeps nothing of it.
  if (!ReadAll(*file, &bytes)) bytes.clear();
  KeyList keys = ParseKeys(bytes);
  // The account's old entry always goes, so after the rewrite each account has at most one entry;
  // a new password is placed at the end.
  const auto gone = [&](const auto& k) { return k.first == account || !keep(k.first); };
  keys.erase(std::remove_if(keys.begin(), keys.end(), gone), keys.end());
  if (!sealed.empty()) keys.emplace_back(account, sealed);
  bytes = SerializeKeys(keys);
  // Truncating first means a shorter list leaves no stale bytes at the tail.
  return file->Truncate(0) && (bytes.empty() || file->WriteAt(0, bytes.data(), bytes.size()));
}

// The sealed text binds the password to its account, so a sealed entry moved to another
// account does not unseal as that account's password.
std::string SealedText(const std::string& account, const std::string& password) {
  // For account "abc" and password "pw" the text is "abc\0pw"; an account never holds a NUL, so
  // the boundary cannot be mistaken.
  std::string text = account;
  text.push_back('\0');
  text += password;
  return text;
}

std::string Unseal(PasswordProtector& protector, const KeyList& keys, const std::string& account) {
  for (const auto& [name, sealed] : keys) {
    if (name != account) continue;
    std::string text;
    // A failed unseal returns an empty password and does not try further entries.
    if (!protector.Unprotect(sealed, &text)) return {};
    const std::string prefix = SealedText(account, "");
    // A sealed text whose prefix names another account unseals to an empty password.
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : std::string();
  }
  return {};
}

std::string KeyPathFor(const std::string& path) {
  const size_t n = path.size();
  // The case of ".dat" is ignored by setting bit 0x20: "ACC.DAT" becomes "ACC.key", while
  // "acc.txt" becomes "acc.txt.key".
  if (n >= 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 'd' && (path[n - 2] | 0x20) == 'a' &&
      (path[n - 1] | 0x20) == 't') {
    return path.substr(0, n - 4) + ".key";
  }
  return path + ".key";
}

}  // namespace

AccountRecord EncodeAccountRecord(const std::string& text, uint8_t shift, uint8_t direction, bool isDefault) {
  AccountRecord r{};
  // The record starts zeroed, so text shorter than 64 bytes is NUL-padded; longer text is cut to
  // 64 bytes.
  std::memcpy(r.data(), text.data(), std::min(text.size(), kAccountTextSize));
  for (size_t i = 0; i < kAccountTextSize; ++i) {
    // Padding is shifted too: with K 3 and D 0, 'a' (0x61) is stored as 0x5E and a padding 0 as
    // 0xFD.
    r[i] = static_cast<uint8_t>(direction == 0 ? r[i] - shift : r[i] + shift);
  }
  r[64] = shift;
  r[65] = direction;
  r[66] = isDefault ? 1 : 0;
  return r;
}

SavedAccount DecodeAccountRecord(const AccountRecord& record) {
  const uint8_t shift = record[64];
  // A nonzero direction means the shift was added, so it is taken back off; 0 means the shift is
  // added back.
  const bool added = record[65] != 0;
  std::string text;
  for (size_t i = 0; i < kAccountTextSize; ++i) {
    const auto c = static_cast<uint8_t>(added ? record[i] - shift : record[i] + shift);
    // The first byte that decodes to 0 ends the text.
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  std::string fields[2];
  size_t at = 0;
  for (std::string& field : fields) {
    // With no comma, the first field takes all the text and at moves past its end, so the password
    // stays empty.
    if (at > text.size()) break;
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    field = text.substr(at, end - at);
    const auto isSpace = [](char c) { return IsAsciiSpace(static_cast<uint8_t>(c)); };
    // Each field is cut at its first white space, not just trimmed at the end.
    field.erase(std::find_if(field.begin(), field.end(), isSpace), field.end());
    at = end + 1;
  }
  SavedAccount a;
  a.account = fields[0];
  a.password = fields[1];
  a.isDefault = record[66] > 0;
  return a;
}

std::string AccountFilePath(const std::string& programDir) { return programDir + "\\acc.dat"; }

// Each AccountFile seeds its own generator from std::random_device.
AccountFile::AccountFile(std::string path, PasswordProtector& protector, Log log)
    : path_(std::move(path)), keyPath_(KeyPathFor(path_)), protector_(protector), log_(std::move(log)),
      random_(std::random_device{}()) {}

AccountRecord AccountFile::NewRecord(const std::string& account, bool isDefault) {
  // The low byte of r is the shift and bit 8 is the direction, so each write of a record uses a
  // fresh shift.
  const uint32_t r = random_();
  // The password field stays empty: the password, if remembered, is in acc.key.
  return EncodeAccountRecord(account + ",", static_cast<uint8_t>(r), static_cast<uint8_t>((r >> 8) & 1), isDefault);
}

bool AccountFile::Save(const std::string& account, const std::string& password, bool makeDefault) {
  return Store(account, password, makeDefault ? Flag::kSet : Flag::kClear);
}

bool AccountFile::Store(const std::string& account, const std::string& password, Flag flag) {
  // A failed check returns before either file is opened.
  if (!IsStorableAccount(account)) return false;
  std::vector<uint8_t> sealed;
  if (!password.empty()) {
    std::string text = SealedText(account, password);
    const bool sealedOk = protector_.Protect(text, &sealed);
    // The plain-text copy is overwritten once it has been sealed.
    std::fill(text.begin(), text.end(), '\0');
    // An empty or oversized sealed form would not fit the two-byte size field.
    if (!sealedOk || sealed.empty() || sealed.size() > kMaxSealed) return false;
  }

  const auto file = OpenLockedFile(path_, Mode::kExclusive);
  uint64_t size = 0;
  if (!file || !file->Size(&size)) return false;
  // The default position is the end, so an account that is not found is appended.
  uint64_t position = size;
  bool isDefault = flag == Flag::kSet;
  bool emptied = false;
  if (size != 0 && size % kAccountRecordSize == 0) {
    // Clearing byte 66 of every record first leaves the record written below as the only default.
    if (flag == Flag::kSet) {
      const uint8_t zero = 0;
      for (uint64_t at = 0; at < size; at += kAccountRecordSize) {
        if (!file->WriteAt(at + 66, &zero, 1)) return false;
      }
    }
    AccountRecord r;
    for (uint64_t at = 0; at < size; at += kAccountRecordSize) {
      if (!file->ReadAt(at, r.data(), r.size())) return false;
      if (DecodeAccountRecord(r).account == account) {
        position = at;
        // With kKeep, a found record keeps its default flag; a record appended under kKeep is not
        // the default.
        if (flag == Flag::kKeep) isDefault = r[66] > 0;
        break;
      }
    }
  } else if (size != 0) {
    if (!file->Truncate(0)) return false;
    position = 0;
    emptied = true;
  }
  const AccountRecord record = NewRecord(account, isDefault);
  // The new record has an empty password field, overwriting any shifted password kept there
  // before.
  if (!file->WriteAt(position, record.data(), record.size())) return false;
  return UpdateKeys(keyPath_, [emptied](const std::string&) { return !emptied; }, account, sealed);
}

void AccountFile::Delete(const std::string& account) {
  const auto file = OpenLockedFile(path_, Mode::kExclusiveExisting);
  uint64_t size = 0;
  // A missing, empty or ragged file is left untouched, and so is the key file.
  if (!file || !file->Size(&size) || size == 0 || size % kAccountRecordSize != 0) return;
  std::vector<AccountRecord> kept;
  std::vector<std::string> keptAccounts;
  AccountRecord r;
  for (uint64_t at = 0; at < size; at += kAccountRecordSize) {
    if (!file->ReadAt(at, r.data(), r.size())) return;
    std::string name = DecodeAccountRecord(r).account;
    if (name == account) continue;
    kept.push_back(r);
    keptAccounts.push_back(std::move(name));
  }
  // The file is rewritten from the start with the kept records, so no gaps remain.
  if (!file->Truncate(0)) return;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!file->WriteAt(i * kAccountRecordSize, kept[i].data(), kept[i].size())) return;
  }
  // Key entries survive only for accounts still in acc.dat; the deleted account's entry goes too.
  UpdateKeys(
      keyPath_,
      [&](const std::string& name) {
        return std::find(keptAccounts.begin(), keptAccounts.end(), name) != keptAccounts.end();
      },
      account, {});
}

void AccountFile::Load(std::vector<SavedAccount>& list) {
  log_(1, "acc path:" + path_);
  std::vector<SavedAccount> older;  // passwords still kept in the shifted record
  // The shared lock is released at the end of this block, before Store below opens acc.dat
  // exclusively.
  if (const auto file = OpenLockedFile(path_, Mode::kSharedRead)) {
    uint64_t size = 0;
    if (!file->Size(&size) || size == 0 || size % kAccountRecordSize != 0) {
      log_(3, "acc read error:" + std::to_string(static_cast<int>(size)));
    } else {
      const KeyList keys = ReadKeys(keyPath_);
      AccountRecord r;
      for (uint64_t at = 0; at < size; at += kAccountRecordSize) {
        if (!file->ReadAt(at, r.data(), r.size())) {
          log_(3, "acc read error:" + std::to_string(static_cast<int>(at)));
          break;
        }
        SavedAccount a = DecodeAccountRecord(r);
        // Accounts already in list are skipped, including an earlier record of the same account in
        // this file.
        const bool known = std::any_of(list.begin(), list.end(),
                                       [&](const SavedAccount& s) { return s.account == a.account; });
        if (known) continue;
        if (a.password.empty()) {
          // An empty field means the password, if one is remembered, is in acc.key.
          a.password = Unseal(protector_, keys, a.account);
        } else {
          older.push_back(a);
        }
        log_(1, "acc find user:" + a.account);
        list.push_back(std::move(a));
      }
    }
  }
  // Passwords of earlier versions move into acc.key; the shifted copy is overwritten.
  for (const SavedAccount& a : older) Store(a.account, a.password, Flag::kKeep);
}

}  // namespace settings
