// The dev server's account store: accounts registered through the shop role (13030) and
// the changes made to any account afterwards — a new nickname (13021), a new password
// (13025), the machine lock (13007), supplementary information (13029) — kept in a plain
// text file (--account-file; the demo's is registered.txt in its data folder) so that they
// show at the next login and last across restarts; without the option a file of the
// process's own in /tmp, removed when the server ends. Each operation reads the file, applies itself
// and writes it again (a temporary file, then a rename). Passwords are kept only as a
// salted MD5 digest.
//
// File (UTF-8; names and nicknames have no blanks):
//   account NAME REGISTERED SEX SALT|- DIGEST|- NICKNAME|- MACHINE|- SUPPLEMENTED
// REGISTERED 1: created by a registration; 0: changes to an account of accounts.txt.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "LobbyData.h"

namespace devserver {

struct StoredAccount {
  std::string name;          // GBK
  bool registered = false;
  uint8_t sex = 1;
  std::string salt, digest;  // the password's; empty: unchanged (accounts.txt's)
  std::string nickname;      // GBK; empty: unchanged
  std::string machineCode;   // empty: not locked
  bool supplemented = false;
};

class AccountStore {
 public:
  explicit AccountStore(std::string path) : path_(std::move(path)) {}
  // A missing file is an empty store. False with *error for a line it cannot read.
  bool Load(std::string* error);
  bool Save(std::string* error) const;

  // Names compared as accounts are (only ASCII letters fold).
  StoredAccount* Find(const std::string& name);
  // The entry of name, made (not registered) when missing.
  StoredAccount& Entry(const std::string& name);
  void SetPassword(StoredAccount& a, const std::string& password);

  // The registered accounts added to accounts (with 10000 silver), and the stored
  // nicknames, password digests and machine codes applied to the others.
  void MergeInto(std::map<std::string, Account>* accounts) const;

 private:
  std::string path_;
  std::map<std::string, StoredAccount> accounts_;  // by net::AccountKey
};

struct ServerOptions;
// --account-file, else the process's own file in /tmp.
std::string AccountFile(const ServerOptions& options);
// The store of the server's data folder, read: null with *error when it cannot be read.
std::unique_ptr<AccountStore> OpenAccountStore(const ServerOptions& options, std::string* error);
// accounts.txt with the store merged in (the lobby role's logins, the bank, the shop).
bool LoadAllAccounts(const ServerOptions& options, std::map<std::string, Account>* accounts, std::string* error);
// The account of accounts whose name matches as accounts do, or null.
const Account* FindAccount(const std::map<std::string, Account>& accounts, const std::string& name);
// Whether password opens account: its stored digest when it has one, else its password.
bool PasswordOpens(const Account& account, std::string_view password);
// The digest a salt and password give (32 uppercase hexadecimal digits).
std::string SaltedDigest(const std::string& salt, std::string_view password);

}  // namespace devserver
