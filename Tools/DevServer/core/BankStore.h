// The dev server's bank: every demo account's silver, deposit, bank password digest and
// transfer records, kept in a plain text file of the data folder ("bank.txt", or
// --bank-file) so that they last across requests and restarts. The shop role (13031,
// 13035, 13033, 13036) and the game role's in-game route (11122) both work on it; each
// operation reads the file, applies itself and writes the file again (a temporary file
// beside it, then a rename), so the roles never disagree.
//
// File (UTF-8; accounts have no blanks):
//   account NAME SILVER DEPOSIT DIGEST|-
//   record NAME KIND OTHER|- AMOUNT YYYY-MM-DD HH:MM:SS     KIND 0 system, 1 in, 2 out
// An account of accounts.txt that the file lacks starts with its money as silver and its
// deposit (with a system deposit record when above 0).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LobbyData.h"

namespace devserver {

struct BankRecord {
  uint8_t kind = 0;       // 0 system deposit, 1 transfer in, 2 transfer out
  std::string other;      // GBK; empty for a system deposit
  int64_t amount = 0;
  std::string date;
};

struct BankAccount {
  std::string name;       // GBK, as in accounts.txt
  int64_t silver = 0;
  int64_t deposit = 0;
  std::string digest;     // 32 uppercase hex digits, or empty: no bank password
  std::vector<BankRecord> records;  // oldest first
};

// The results the bank's replies use (13018 numbering; the others map from it).
enum class BankResult : uint8_t {
  kOk = 0,
  kNotEnoughSilver = 4,
  kNotEnoughDeposit = 5,
  kWrongPassword = 6,
  kNoSuchTarget = 7,
  kBadRequest = 255
};

class BankStore {
 public:
  // path: the bank file; accounts: the demo accounts (names GBK).
  BankStore(std::string path, const std::map<std::string, Account>& accounts);

  // Reads the file (a missing file is an empty bank). False with *error for a line it
  // cannot read; the accounts read so far stay.
  bool Load(std::string* error);
  // Writes the file. False with *error.
  bool Save(std::string* error) const;

  // The account (GBK name compared without the case of ASCII letters), or null when it is
  // not a demo account.
  BankAccount* Find(const std::string& name);

  BankResult Deposit(BankAccount& a, int64_t amount);
  BankResult Withdraw(BankAccount& a, int64_t amount, const std::string& digest);
  // The fee is amount / 100 (integer division), paid from the deposit with the amount.
  BankResult Transfer(BankAccount& a, int64_t amount, const std::string& digest, const std::string& target);
  // Setting stores the digest; deleting needs the current one.
  BankResult SetPassword(BankAccount& a, const std::string& digest);
  BankResult DeletePassword(BankAccount& a, const std::string& digest);

  static int64_t Fee(int64_t amount) { return amount / 100; }
  // At most the last ten records, newest first.
  static std::vector<BankRecord> Statement(const BankAccount& a);

 private:
  bool PasswordMatches(const BankAccount& a, const std::string& digest) const;

  std::string path_;
  std::map<std::string, BankAccount> accounts_;  // by net::AccountKey of the name
};

struct ServerOptions;

// The bank of the server's data folder, read from its file: false with *error when the
// accounts or the file cannot be read.
std::unique_ptr<BankStore> OpenBank(const ServerOptions& options, std::string* error);

// The local time as "YYYY-MM-DD HH:MM:SS".
std::string BankDate();

}  // namespace devserver
