/*
 * Holds each bank account's silver, deposit, bank password digest and transfer records, and keeps
 * them in a text file. OpenBank gathers the accounts from accounts.txt merged with the account
 * store. The constructor gives each account that can log in its starting values, and Load then
 * replaces those that the file names. Deposit, Withdraw, Transfer, SetPassword and DeletePassword
 * change only memory and return a BankResult, so a change reaches the file only when the caller
 * runs Save. Names are GBK in memory and UTF-8 in the file.
 */
#include "BankStore.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "AccountNames.h"
#include "AccountStore.h"
#include "Numbers.h"
#include "PacketLog.h"
#include "ServerOptions.h"

namespace devserver {

namespace {

// Takes an optional leading minus before the digits that tools::ParseNumber reads, with INT64_MAX
// as the limit, so "-250" gives -250 and "250" gives 250.
bool Amount(const std::string& text, int64_t* out) {
  uint64_t v;
  const bool negative = !text.empty() && text[0] == '-';
  if (!tools::ParseNumber(negative ? text.substr(1) : text, INT64_MAX, &v)) return false;
  *out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Only exactly 32 characters from 0-9 and A-F pass, so lowercase hex digits are refused.
bool IsDigest(const std::string& d) {
  if (d.size() != 32) return false;
  for (char c : d) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

std::string BankDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The blank between date and time makes the stored date two words in the file, which Load joins
  // back together.
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::unique_ptr<BankStore> OpenBank(const ServerOptions& options, std::string* error) {
  // The registered accounts have a bank too.
  std::map<std::string, Account> accounts;
  // Registered accounts are part of this map, so they get a bank as well.
  if (!LoadAllAccounts(options, &accounts, error)) return nullptr;
  auto store = std::make_unique<BankStore>(BankFile(options), accounts);
  if (!store->Load(error)) return nullptr;
  return store;
}

BankStore::BankStore(std::string path, const std::map<std::string, Account>& accounts) : path_(std::move(path)) {
  for (const auto& [name, account] : accounts) {
    if (account.result != 0) continue;  // accounts that cannot log in have no bank
    BankAccount a;
    a.name = account.name;
    a.silver = account.money;
    a.deposit = account.deposit;
    // Each construction stamps the current date on this record. For example, money 10000 and
    // deposit 500 give silver 10000, deposit 500 and one system record of 500.
    if (a.deposit > 0) a.records.push_back({0, std::string(), a.deposit, BankDate()});
    accounts_[net::AccountKey(a.name)] = std::move(a);
  }
}

bool BankStore::Load(std::string* error) {
  std::ifstream in(path_);
  if (!in) return true;  // no file yet: the accounts' starting values
  // Lines go into read first, and accounts_ changes only after every line has parsed, so a failed
  // Load leaves every account at its starting values.
  std::map<std::string, BankAccount> read;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, nameUtf8, name;
    words >> kind >> nameUtf8;
    auto bad = [&] {
      *error = path_ + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    };
    if (!Utf8ToGbk(nameUtf8, &name) || name.empty()) return bad();
    const std::string key = net::AccountKey(name);
    if (kind == "account") {
      std::string silver, deposit, digest;
      BankAccount a;
      a.name = name;
      if (!(words >> silver >> deposit >> digest) || !Amount(silver, &a.silver) || !Amount(deposit, &a.deposit)) {
        return bad();
      }
      // "-" means no bank password; any other word must pass IsDigest.
      if (digest != "-") {
        if (!IsDigest(digest)) return bad();
        a.digest = digest;
      }
      // A later account line with the same name replaces the earlier one, together with the
      // records gathered for it.
      read[key] = std::move(a);
    } else if (kind == "record") {
      std::string k, other, amount, day, time;
      BankRecord r;
      // The record kind must be a single digit from 0 to 2.
      if (!(words >> k >> other >> amount >> day >> time) || !Amount(amount, &r.amount) || k.size() != 1 ||
          k[0] < '0' || k[0] > '2') {
        return bad();
      }
      r.kind = static_cast<uint8_t>(k[0] - '0');
      if (other != "-" && !Utf8ToGbk(other, &r.other)) return bad();
      // A date rebuilt from its two words.
      r.date = day + " " + time;
      const auto it = read.find(key);
      if (it == read.end()) return bad();  // records follow their account
      it->second.records.push_back(std::move(r));
    } else {
      return bad();
    }
  }
  // Only demo accounts have a bank: the file's values replace their starting values.
  for (auto& [key, a] : read) {
    const auto it = accounts_.find(key);
    // Accounts that the file names but accounts_ lacks are dropped here, so the next Save does not
    // write them.
    if (it != accounts_.end()) it->second = std::move(a);
  }
  return true;
}

bool BankStore::Save(std::string* error) const {
  const std::string temporary = path_ + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) {
      *error = "cannot create " + temporary;
      return false;
    }
    out << "# The dev server's bank (docs/devserver.md). UTF-8.\n";
    for (const auto& [key, a] : accounts_) {
      out << "account " << GbkToUtf8(a.name) << ' ' << a.silver << ' ' << a.deposit << ' '
          << (a.digest.empty() ? "-" : a.digest) << '\n';
      for (const BankRecord& r : a.records) {
        out << "record " << GbkToUtf8(a.name) << ' ' << int(r.kind) << ' '
            << (r.other.empty() ? "-" : GbkToUtf8(r.other)) << ' ' << r.amount << ' ' << r.date << '\n';
      }
    }
    // Flushing before the check makes a failed write show up before the rename replaces the old
    // file.
    if (!out.flush()) {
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

BankAccount* BankStore::Find(const std::string& name) {
  const auto it = accounts_.find(net::AccountKey(name));
  return it == accounts_.end() ? nullptr : &it->second;
}

bool BankStore::PasswordMatches(const BankAccount& a, const std::string& digest) const {
  // Without a bank password, any digest passes, the empty one included.
  return a.digest.empty() || a.digest == digest;
}

BankResult BankStore::Deposit(BankAccount& a, int64_t amount) {
  if (amount <= 0) return BankResult::kBadRequest;
  // Checking before subtracting keeps silver from going below zero; a deposit adds no record.
  if (amount > a.silver) return BankResult::kNotEnoughSilver;
  a.silver -= amount;
  a.deposit += amount;
  return BankResult::kOk;
}

BankResult BankStore::Withdraw(BankAccount& a, int64_t amount, const std::string& digest) {
  if (amount <= 0) return BankResult::kBadRequest;
  // A bad amount is reported before a wrong password.
  if (!PasswordMatches(a, digest)) return BankResult::kWrongPassword;
  if (amount > a.deposit) return BankResult::kNotEnoughDeposit;
  a.deposit -= amount;
  a.silver += amount;
  return BankResult::kOk;
}

BankResult BankStore::Transfer(BankAccount& a, int64_t amount, const std::string& digest, const std::string& target) {
  if (amount <= 0) return BankResult::kBadRequest;
  if (!PasswordMatches(a, digest)) return BankResult::kWrongPassword;
  BankAccount* to = Find(target);
  // A transfer to the sender's own account is refused as kNoSuchTarget.
  if (!to || to == &a) return BankResult::kNoSuchTarget;
  const int64_t fee = Fee(amount);
  // Checks amount and fee in two steps rather than adding them, so the sum never overflows. For
  // example, with a deposit of 1000, amount 990 (fee 9) leaves 1, while amount 995 (fee 9) fails
  // because 9 > 5.
  if (amount > a.deposit || fee > a.deposit - amount) return BankResult::kNotEnoughDeposit;
  a.deposit -= amount + fee;
  to->deposit += amount;
  const std::string date = BankDate();
  // Both records carry the amount without the fee, and they share one date.
  a.records.push_back({2, to->name, amount, date});
  to->records.push_back({1, a.name, amount, date});
  return BankResult::kOk;
}

BankResult BankStore::SetPassword(BankAccount& a, const std::string& digest) {
  // No current password is asked for; only the digest's form is checked.
  if (!IsDigest(digest)) return BankResult::kBadRequest;
  a.digest = digest;
  return BankResult::kOk;
}

BankResult BankStore::DeletePassword(BankAccount& a, const std::string& digest) {
  // With no password set, this returns kWrongPassword.
  if (a.digest.empty() || a.digest != digest) return BankResult::kWrongPassword;
  a.digest.clear();
  return BankResult::kOk;
}

std::vector<BankRecord> BankStore::Statement(const BankAccount& a) {
  std::vector<BankRecord> out;
  // Walks from the newest record backwards and stops after ten.
  for (auto it = a.records.rbegin(); it != a.records.rend() && out.size() < 10; ++it) out.push_back(*it);
  return out;
}

}  // namespace devserver
