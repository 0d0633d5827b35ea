// The remembered accounts: "acc.dat" in the program directory, 67-byte shifted records, and
// beside it "acc.key" with each remembered password sealed by a PasswordProtector (DPAPI in
// the lobby). Layouts in docs/formats.md, section "acc.dat".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace settings {

struct SavedAccount {
  std::string account;
  std::string password;  // empty when not remembered
  bool isDefault = false;
};

// Seals and unseals secrets at rest. The sealed form must not reveal the plain text.
class PasswordProtector {
 public:
  virtual ~PasswordProtector() = default;
  virtual bool Protect(const std::string& plain, std::vector<uint8_t>* sealed) = 0;
  virtual bool Unprotect(const std::vector<uint8_t>& sealed, std::string* plain) = 0;
};

// One acc.dat record: the text "account,password" NUL-padded to 64 bytes and shifted, the
// shift K, the direction D and the default flag.
constexpr size_t kAccountRecordSize = 67;
constexpr size_t kAccountTextSize = 64;
using AccountRecord = std::array<uint8_t, kAccountRecordSize>;

// Stored byte = text byte - K (D = 0) or + K (D = 1), modulo 256; text cut to 64 bytes.
AccountRecord EncodeAccountRecord(const std::string& text, uint8_t shift, uint8_t direction, bool isDefault);

// Un-shifts and splits at commas; each field ends at its first ASCII white space. A
// direction other than 0 reads as 1; a default flag above 0 is set.
SavedAccount DecodeAccountRecord(const AccountRecord& record);

class AccountFile {
 public:
  using Log = std::function<void(int level, const std::string& text)>;

  // path: acc.dat (AccountFilePath); the key file is the same name with ".key" for ".dat".
  // log: level 1 information, 3 errors. Passwords never reach it.
  AccountFile(std::string path, PasswordProtector& protector, Log log);

  // Remembers account, with password sealed in acc.key (or no password when empty); as the
  // default when makeDefault, which clears the flag of every other record. An existing
  // record of the account is overwritten in place, a new one appended; a file whose size
  // is not a multiple of 67 is emptied first. False on any file or sealing failure, and for
  // an account that a record cannot hold (empty, over 62 bytes, a comma or white space).
  bool Save(const std::string& account, const std::string& password, bool makeDefault);

  // Removes every record of account and its sealed password.
  void Delete(const std::string& account);

  // Appends the remembered accounts not yet in list. A password still kept merely shifted
  // in a record of an earlier version is returned, and then sealed into acc.key and
  // removed from the record.
  void Load(std::vector<SavedAccount>& list);

  const std::string& Path() const { return path_; }
  const std::string& KeyPath() const { return keyPath_; }

 private:
  enum class Flag { kSet, kClear, kKeep };
  bool Store(const std::string& account, const std::string& password, Flag flag);
  AccountRecord NewRecord(const std::string& account, bool isDefault);

  std::string path_;
  std::string keyPath_;
  PasswordProtector& protector_;
  Log log_;
  std::mt19937 random_;
};

// "%s\acc.dat" of the program directory, the separator written as the lobby writes it.
std::string AccountFilePath(const std::string& programDir);

}  // namespace settings
