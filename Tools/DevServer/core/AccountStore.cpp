/*
 * Keeps registered accounts and later account changes in a text file, and folds them into the
 * account map that the roles log in with. Load parses each line into a StoredAccount keyed by
 * net::AccountKey. Callers change entries through Find, Entry and SetPassword, then Save writes
 * the whole map back through a temporary file and a rename. MergeInto, run by LoadAllAccounts
 * after accounts.txt is read, creates the registered accounts and lays the stored nicknames,
 * digests and machine codes over the others. PasswordOpens and SetPassword both go through
 * SaltedDigest, so a digest written by one is checked by the other.
 */
#include "AccountStore.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

#include "AccountNames.h"
#include "Md5.h"
#include "PacketLog.h"
#include "ServerOptions.h"

namespace devserver {

namespace {

// Writes "-" for an empty field so that every line keeps its nine blank-separated words; ReadField
// turns "-" back into an empty string.
std::string Field(const std::string& gbk) { return gbk.empty() ? "-" : GbkToUtf8(gbk); }

// False when the word is not convertible UTF-8, which Load then reports as an unreadable line.
bool ReadField(const std::string& word, std::string* gbk) {
  if (word == "-") {
    gbk->clear();
    return true;
  }
  return Utf8ToGbk(word, gbk);
}

}  // namespace

// Hashes the salt followed by the password with MD5 and writes each of the 16 digest bytes as two
// uppercase hex digits, so the result is 32 characters long. The copy that holds the password is
// overwritten with zeros before returning.
std::string SaltedDigest(const std::string& salt, std::string_view password) {
  std::string input = salt;
  input.append(password.data(), password.size());
  unsigned char digest[16];
  mavo::Md5Digest(input.data(), input.size(), digest);
  std::string hex;
  char pair[3];
  for (unsigned char b : digest) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    hex += pair;
  }
  std::fill(input.begin(), input.end(), '\0');
  return hex;
}

// Once an account has a stored digest, only the digest is checked, so the plain password from
// accounts.txt no longer opens it after a new one was set.
bool PasswordOpens(const Account& account, std::string_view password) {
  if (!account.passwordDigest.empty()) return SaltedDigest(account.passwordSalt, password) == account.passwordDigest;
  return account.password == password;
}

// Tries the exact map key first, then scans every account with net::SameAccount, so a name typed
// with other ASCII case still finds its account, at linear cost.
const Account* FindAccount(const std::map<std::string, Account>& accounts, const std::string& name) {
  const auto exact = accounts.find(name);
  if (exact != accounts.end()) return &exact->second;
  for (const auto& [key, account] : accounts) {
    if (net::SameAccount(account.name, name)) return &account;
  }
  return nullptr;
}

bool AccountStore::Load(std::string* error) {
  std::ifstream in(path_);
  if (!in) return true;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, name, registered, sex, salt, digest, nickname, machine, supplemented;
    StoredAccount a;
    // A line needs the nine words in order, the kind "account", a nonempty name and 0 or 1 in each
    // of the three flags; words after the ninth are never read.
    if (!(words >> kind >> name >> registered >> sex >> salt >> digest >> nickname >> machine >> supplemented) ||
        kind != "account" || !ReadField(name, &a.name) || a.name.empty() || !ReadField(salt, &a.salt) ||
        !ReadField(digest, &a.digest) || !ReadField(nickname, &a.nickname) || !ReadField(machine, &a.machineCode) ||
        (registered != "0" && registered != "1") || (sex != "0" && sex != "1") ||
        (supplemented != "0" && supplemented != "1")) {
      *error = path_ + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
    a.registered = registered == "1";
    // The check above leaves sex as "0" or "1", so this gives 0 or 1.
    a.sex = static_cast<uint8_t>(sex[0] - '0');
    a.supplemented = supplemented == "1";
    // Two lines whose names give the same key leave only the later one.
    accounts_[net::AccountKey(a.name)] = std::move(a);
  }
  return true;
}

bool AccountStore::Save(std::string* error) const {
  const std::string temporary = path_ + ".tmp";
  {
    // Writing a temporary file first leaves the previous file whole when writing fails; the inner
    // block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) {
      *error = "cannot create " + temporary;
      return false;
    }
    out << "# The dev server's registered accounts and account changes (docs/devserver.md). UTF-8.\n";
    for (const auto& [key, a] : accounts_) {
      out << "account " << Field(a.name) << ' ' << (a.registered ? 1 : 0) << ' ' << int(a.sex) << ' '
          << Field(a.salt) << ' ' << Field(a.digest) << ' ' << Field(a.nickname) << ' ' << Field(a.machineCode)
          << ' ' << (a.supplemented ? 1 : 0) << '\n';
    }
    if (!out) {
      *error = "cannot write " + temporary;
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) {
    *error = "cannot replace " + path_;
    return false;
  }
  return true;
}

StoredAccount* AccountStore::Find(const std::string& name) {
  const auto it = accounts_.find(net::AccountKey(name));
  return it == accounts_.end() ? nullptr : &it->second;
}

// operator[] makes a default entry (not registered, sex 1) when the key is missing; the name is
// set only then, so an existing entry keeps the spelling it was stored with.
StoredAccount& AccountStore::Entry(const std::string& name) {
  StoredAccount& a = accounts_[net::AccountKey(name)];
  if (a.name.empty()) a.name = name;
  return a;
}

void AccountStore::SetPassword(StoredAccount& a, const std::string& password) {
  // Two values printed as eight hex digits each make a 16-digit salt; for example, 0x1A2B3C4D and
  // 0x5E6F7081 give "1A2B3C4D5E6F7081".
  static std::random_device device;
  char salt[17];
  std::snprintf(salt, sizeof salt, "%08X%08X", device(), device());
  a.salt = salt;
  a.digest = SaltedDigest(a.salt, password);
}

void AccountStore::MergeInto(std::map<std::string, Account>* accounts) const {
  // New registered accounts get 20001 plus their position in the store's key order. nextId rises
  // for every entry, registered or not, so a missing registered account that is third in key order
  // gets id 20003.
  uint32_t nextId = 20001;
  for (const auto& [key, stored] : accounts_) {
    Account* target = nullptr;
    // Scans every account without stopping, so when several names match, the last one in the map's
    // order is the target.
    for (auto& [name, account] : *accounts) {
      if (net::SameAccount(account.name, stored.name)) target = &account;
    }
    if (!target && stored.registered) {
      Account fresh;
      fresh.name = stored.name;
      fresh.id = nextId;
      fresh.nickname = stored.nickname;
      fresh.sex = stored.sex;
      fresh.money = 10000;
      target = &(*accounts)[stored.name];
      *target = fresh;
    }
    ++nextId;
    if (!target) continue;
    if (!stored.nickname.empty()) target->nickname = stored.nickname;
    if (!stored.digest.empty()) {
      target->passwordSalt = stored.salt;
      target->passwordDigest = stored.digest;
    }
    // Copied even when empty, so an empty stored code clears a machine lock that came from
    // accounts.txt.
    target->machineCode = stored.machineCode;
  }
}

std::string AccountFile(const ServerOptions& options) {
  if (!options.shop.accountFile.empty()) return options.shop.accountFile;
  // Without --account-file the store lives as long as the process: a test never sees
  // the accounts a demo registered or changed.
  return "/tmp/qorvix-devserver-accounts-" + std::to_string(static_cast<long>(getpid())) + ".txt";
}

std::unique_ptr<AccountStore> OpenAccountStore(const ServerOptions& options, std::string* error) {
  auto store = std::make_unique<AccountStore>(AccountFile(options));
  if (!store->Load(error)) return nullptr;
  return store;
}

bool LoadAllAccounts(const ServerOptions& options, std::map<std::string, Account>* accounts, std::string* error) {
  // accounts.txt has to be in the map before the store is merged over it; either failure returns
  // false with *error set.
  if (!LoadAccounts(DataFolder(options) + "/accounts.txt", accounts, error)) return false;
  std::unique_ptr<AccountStore> store = OpenAccountStore(options, error);
  if (!store) return false;
  store->MergeInto(accounts);
  return true;
}

}  // namespace devserver
