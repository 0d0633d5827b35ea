/*
 * Answers the shop server's requests: the constructor registers one handler per message type, each
 * wrapped so that the --shop-fault switch can close or silence the connection before the handler
 * runs. Handlers identify the caller either by the login ticket, looked up in the context's shared
 * TicketBook, or by a named account that must have been handed a ticket in this process. The bank,
 * account and calendar files are reopened for each request and written back only after a
 * successful change. A forced result from ShopBehaviour replaces the real answer and changes
 * nothing. RankingsFor and RoomBank are free functions that answer from the same options and bank
 * file.
 */
#include "ShopRole.h"

#include <string>

#include "AccountStore.h"
#include "BankStore.h"
#include "InputRules.h"
#include "PacketLog.h"
#include "ServiceMessages.h"
#include "TournamentCalendar.h"

namespace devserver {

namespace {

// The shop server: one request per short connection. The bank's requests carry the login
// ticket as their account block; the shop knows the tickets its process's lobby role
// handed out.
class ShopRole final : public HandlerRole {
 public:
  // Each Serve call deduces the message type from the handler's second parameter and registers it
  // through On<Message>, so a request type not listed here gets no shop handler.
  explicit ShopRole(const RoleContext& context) : context_(context), behaviour_(context.options.shop) {
    Serve(&ShopRole::OnQuery);
    Serve(&ShopRole::OnTransaction);
    Serve(&ShopRole::OnPassword);
    Serve(&ShopRole::OnStatement);
    Serve(&ShopRole::OnRankings);
    Serve(&ShopRole::OnItems);
    Serve(&ShopRole::OnRegistration);
    Serve(&ShopRole::OnSupplement);
    Serve(&ShopRole::OnNickname);
    Serve(&ShopRole::OnPasswordChange);
    Serve(&ShopRole::OnMachineLock);
    Serve(&ShopRole::OnTournamentList);
    Serve(&ShopRole::OnSignUp);
  }
  const char* Name() const override { return "shop"; }

 private:
  // Every request first passes the --shop-fault switch, then goes to its handler.
  template <class Message>
  void Serve(void (ShopRole::*handler)(Connection&, const Message&)) {
    // The fault switch is checked again for every request, so each request of the connection meets
    // the configured fault.
    On<Message>([this, handler](Connection& c, const Message& m) {
      if (!Diverted(c)) (this->*handler)(c, m);
    });
  }

  // Answered without any ticket check, from the game id alone.
  void OnRankings(Connection& c, const net::RankingRequest& m) { c.Send(RankingsFor(m.gameId)); }

  // One 13041 per tournament, on the same connection, which stays open.
  void OnTournamentList(Connection& c, const net::TournamentListRequest&) {
    // Nothing is sent when the calendar file fails to load or is empty; the request then has no
    // reply at all.
    std::vector<net::TournamentRecord> calendar;
    if (!Calendar(c, &calendar)) return;
    for (const net::TournamentRecord& t : calendar) c.Send(t);
  }

  // --shop-fault: the request gets no answer.
  bool Diverted(Connection& c) {
    // A true result makes the wrapper skip the handler; kClose still lets already queued output go
    // out before closing.
    switch (behaviour_.fault) {
      case ShopFault::kNone: return false;
      case ShopFault::kClose: c.CloseWhenSent("closing on the request (--shop-fault close)"); return true;
      case ShopFault::kSilent: c.Log("not answering (--shop-fault silent)"); return true;
    }
    // Reached only for a value outside the three enumerators; such a value counts as no fault.
    return false;
  }

  // The account of a ticket, or null (logged).
  const Account* Holder(Connection& c, const net::AccountBlock& ticket) {
    // The lookup uses the 16 raw ticket bytes; the logged result 1 matches what the ticket-based
    // bank and account handlers answer for an unknown ticket.
    const Account* account = context_.tickets.Find(ticket.bytes);
    if (!account) c.Log("a ticket this server did not hand out: result 1 (log in again)");
    return account;
  }

  // The bank file is opened afresh for each request, so edits made on disk take effect at once;
  // callers treat a null store like an account without a bank.
  std::unique_ptr<BankStore> Bank(Connection& c) {
    std::string error;
    std::unique_ptr<BankStore> bank = OpenBank(context_.options, &error);
    if (!bank) c.Log("bank: " + error);
    return bank;
  }
  void Save(Connection& c, const BankStore& bank) {
    std::string error;
    // A failed save is only logged: the reply already computed for the caller still reports
    // success.
    if (!bank.Save(&error)) c.Log("bank: " + error);
  }

  // The checks run in a fixed order, so an unknown ticket (1) wins over --bank-query-result, and
  // the bank is opened only once a holder is known. A failed bank open leaves a null and answers
  // 3, the same as an account without a bank.
  void OnQuery(Connection& c, const net::BankQuery& m) {
    net::BankQueryReply reply;
    const Account* holder = Holder(c, m.account);
    std::unique_ptr<BankStore> bank = holder ? Bank(c) : nullptr;
    BankAccount* a = bank ? bank->Find(holder->name) : nullptr;
    if (!holder) {
      reply.result = 1;
    } else if (behaviour_.queryResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.queryResult);
      c.Log("answering " + std::to_string(reply.result) + " (--bank-query-result)");
    } else if (!a) {
      reply.result = 3;
      c.Log("the account has no bank");
    } else {
      // An account with a stored password digest answers 4 and one without answers 0; both carry
      // the balances.
      reply.result = a->digest.empty() ? 0 : 4;
      reply.silver = a->silver;
      reply.deposit = a->deposit;
    }
    c.Send(reply);
  }

  void OnTransaction(Connection& c, const net::BankTransaction& m) {
    net::BankTransactionResult reply;
    const Account* holder = Holder(c, m.account);
    std::unique_ptr<BankStore> bank = holder ? Bank(c) : nullptr;
    BankAccount* a = bank ? bank->Find(holder->name) : nullptr;
    if (!holder) {
      reply.result = 1;
    } else if (behaviour_.bankResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.bankResult);
      c.Log("answering " + std::to_string(reply.result) + " (--bank-result)");
    } else if (!a) {
      reply.result = 3;
    } else {
      // Any kind outside the three cases stays kBadRequest, and the BankResult value is sent
      // directly as the result byte, so its numbering is the wire numbering.
      const std::string digest = m.passwordDigest.Str();
      BankResult r = BankResult::kBadRequest;
      switch (m.kind) {
        case net::BankTransaction::kDeposit: r = bank->Deposit(*a, m.amount); break;
        case net::BankTransaction::kWithdraw: r = bank->Withdraw(*a, m.amount, digest); break;
        case net::BankTransaction::kTransfer: r = bank->Transfer(*a, m.amount, digest, m.targetAccount.Str()); break;
        default: break;
      }
      reply.result = static_cast<uint8_t>(r);
      // Only a successful operation is written back; the reply carries the balances as the
      // BankAccount holds them after the attempt, whatever its result.
      if (r == BankResult::kOk) Save(c, *bank);
      reply.silver = a->silver;
      reply.deposit = a->deposit;
    }
    c.Send(reply);
  }

  void OnPassword(Connection& c, const net::BankPassword& m) {
    net::BankPasswordResult reply;
    const Account* holder = Holder(c, m.account);
    std::unique_ptr<BankStore> bank = holder ? Bank(c) : nullptr;
    BankAccount* a = bank ? bank->Find(holder->name) : nullptr;
    if (!holder) {
      reply.result = 1;
    } else if (behaviour_.passwordResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.passwordResult);
      c.Log("answering " + std::to_string(reply.result) + " (--bank-password-result)");
    } else if (!a) {
      // 13034 answers 2 for an account without a bank, where the query and transaction answer 3.
      reply.result = 2;
    } else {
      const std::string digest = m.passwordDigest.Str();
      // m.set chooses between setting and deleting; both take the sent digest.
      const BankResult r = m.set ? bank->SetPassword(*a, digest) : bank->DeletePassword(*a, digest);
      // 13034 numbers a wrong password 3.
      reply.result = r == BankResult::kOk ? 0 : r == BankResult::kWrongPassword ? 3 : 255;
      if (r == BankResult::kOk) Save(c, *bank);
    }
    c.Send(reply);
  }

  void OnStatement(Connection& c, const net::BankStatementRequest& m) {
    net::BankStatement reply;
    // The account name is echoed even in the refusal.
    reply.account.Set(m.accountName.View());
    // 13036 names the account instead of carrying the ticket: only an account that has
    // logged in through this server's lobby role is answered.
    const std::string name = m.accountName.Str();
    // HandedTo compares names the way accounts are compared, and the bank is opened only for an
    // account that was handed a ticket; there is no forced result for statements.
    std::unique_ptr<BankStore> bank = context_.tickets.HandedTo(name) ? Bank(c) : nullptr;
    const BankAccount* a = bank ? bank->Find(name) : nullptr;
    if (!a) {
      reply.result = 1;
      c.Log("a statement for an account without a login: result 1, no records");
      c.Send(reply);
      return;
    }
    const std::vector<BankRecord> records = BankStore::Statement(*a);
    // The count is truncated to a byte and the loop writes one entry per record, so Statement's
    // list must fit in reply.entries.
    reply.count = static_cast<uint8_t>(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      net::StatementEntry& e = reply.entries[i];
      e.kind = records[i].kind;
      e.otherAccount.Set(records[i].other);
      e.amount = records[i].amount;
      e.date.Set(records[i].date);
    }
    c.Send(reply);
  }

  // 13123 names the account: only an account that has logged in through this server's
  // lobby role is answered with its items.
  void OnItems(Connection& c, const net::ItemBagRequest& m) {
    net::ItemBagReply reply;
    const std::string name = m.account.Str();
    // The forced list skips the login check and goes to any named account.
    if (behaviour_.forceItemList) {
      reply.hasItems = 1;
      reply.items.Set(behaviour_.itemList);
      c.Log("answering the forced list (--item-list)");
    } else if (!context_.tickets.HandedTo(name)) {
      // The reply stays at its initial values here, answering with no items.
      c.Log("items of an account without a login: none");
    } else {
      if (!context_.items.Error().empty()) c.Log(context_.items.Error());
      // The list text is capped one below the items field's capacity; an empty list answers
      // hasItems 0, and a load error of the item store is logged but does not stop the answer.
      const std::string list = context_.items.ListText(name, decltype(reply.items)::kCapacity - 1);
      reply.hasItems = list.empty() ? 0 : 1;
      reply.items.Set(list);
    }
    c.Send(reply);
  }

  // ---- account services

  std::unique_ptr<AccountStore> Store(Connection& c) {
    std::string error;
    // Opened afresh for each request, like the bank; a null store makes the callers answer 3.
    std::unique_ptr<AccountStore> store = OpenAccountStore(context_.options, &error);
    if (!store) c.Log("accounts: " + error);
    return store;
  }
  // Returns whether the save succeeded so that callers can map a failure to result 3.
  bool SaveStore(Connection& c, const AccountStore& store) {
    std::string error;
    if (store.Save(&error)) return true;
    c.Log("accounts: " + error);
    return false;
  }
  static bool NameWellFormed(const std::string& name) {
    // Accepts a name within the account length limits, not starting with an underscore, without
    // spaces and passing the character check.
    return name.size() >= accounts::kAccountMin && name.size() <= accounts::kAccountMax && name[0] != '_' &&
           accounts::HasNoSpaces(name) && accounts::CheckNameCharacters(name) == accounts::kNameOk;
  }
  static bool NicknameWellFormed(const std::string& nickname) {
    return !nickname.empty() && nickname.size() <= accounts::kNicknameMax && accounts::HasNoSpaces(nickname) &&
           accounts::CheckNameCharacters(nickname) == accounts::kNameOk;
  }
  static bool PasswordWellFormed(std::string_view password) {
    // Only the length is checked, not the characters.
    return password.size() >= accounts::kPasswordMin && password.size() <= accounts::kPasswordMax;
  }

  // 13030: 0 registered, 1 malformed fields, 2 the account exists, 3 the store failed.
  void OnRegistration(Connection& c, const net::Registration& m) {
    net::RegistrationResult reply;
    const std::string name = m.account.Str();
    std::map<std::string, Account> all;
    std::string error;
    // Unlike the ticket-based services, the forced result here comes before every other check.
    if (behaviour_.registerResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.registerResult);
      c.Log("answering " + std::to_string(reply.result) + " (--register-result)");
    } else if (!NameWellFormed(name) || !NicknameWellFormed(m.nickname.Str()) ||
               !PasswordWellFormed(m.password.View()) || m.gender > 1) {
      reply.result = 1;
      c.Log("a malformed registration: result 1");
    } else if (!LoadAllAccounts(context_.options, &all, &error)) {
      c.Log("accounts: " + error);
      reply.result = 3;
    } else if (FindAccount(all, name)) {
      reply.result = 2;
      c.Log("the account exists: result 2");
    } else {
      std::unique_ptr<AccountStore> store = Store(c);
      if (!store) {
        reply.result = 3;
      } else {
        StoredAccount& a = store->Entry(name);
        a.registered = true;
        a.sex = m.gender;
        a.nickname = m.nickname.Str();
        store->SetPassword(a, m.password.Str());
        // The account counts as supplemented only when both the question and the answer are
        // non-empty.
        a.supplemented = !m.question.View().empty() && !m.answer.View().empty();
        reply.result = SaveStore(c, *store) ? 0 : 3;
        // A fresh bank account starts from the registered account's money.
      }
    }
    c.Send(reply);
  }

  // 13029 names the account instead of carrying the ticket: only an account logged in
  // through this server's lobby role is answered. 0 stored, 1 already supplemented (or
  // no login), 3 the store failed.
  void OnSupplement(Connection& c, const net::SupplementaryInformation& m) {
    // The reply reuses the registration result message (13024).
    net::RegistrationResult reply;
    const std::string name = m.account.Str();
    if (behaviour_.supplementResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.supplementResult);
      c.Log("answering " + std::to_string(reply.result) + " (--supplement-result)");
    } else if (!context_.tickets.HandedTo(name)) {
      reply.result = 1;
      c.Log("supplementary information for an account without a login: result 1");
    } else {
      std::unique_ptr<AccountStore> store = Store(c);
      StoredAccount* a = store ? &store->Entry(name) : nullptr;
      if (!a) {
        reply.result = 3;
      } else if (a->supplemented) {
        reply.result = 1;
        c.Log("already supplemented: result 1");
      } else {
        a->supplemented = true;
        reply.result = SaveStore(c, *store) ? 0 : 3;
      }
    }
    c.Send(reply);
  }

  // 13021: the ticket names the account. 0 changed, 1 unknown ticket, 2 malformed, 3 store.
  void OnNickname(Connection& c, const net::ChangeNickname& m) {
    net::ChangeNicknameResult reply;
    const Account* holder = Holder(c, m.account);
    const std::string nickname = m.nickname.Str();
    if (!holder) {
      reply.result = 1;
    } else if (behaviour_.nicknameResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.nicknameResult);
      c.Log("answering " + std::to_string(reply.result) + " (--nickname-result)");
    } else if (!NicknameWellFormed(nickname)) {
      reply.result = 2;
    } else {
      const std::string name = holder->name;
      std::unique_ptr<AccountStore> store = Store(c);
      if (!store) {
        reply.result = 3;
      } else {
        store->Entry(name).nickname = nickname;
        reply.result = SaveStore(c, *store) ? 0 : 3;
        // The ticket book's copies change only after the file was saved, so names shown in the
        // rooms and the file agree; a failed save leaves the old nickname everywhere.
        if (reply.result == 0) context_.tickets.Update(name, [&](Account& a) { a.nickname = nickname; });
      }
    }
    c.Send(reply);
  }

  // 13025: the password of the session's account (the ticket), never of a named one.
  void OnPasswordChange(Connection& c, const net::ChangePassword& m) {
    net::ChangePasswordResult reply;
    const Account* holder = Holder(c, m.account);
    if (!holder) {
      reply.result = 1;
    } else if (behaviour_.passwordChangeResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.passwordChangeResult);
      c.Log("answering " + std::to_string(reply.result) + " (--password-change-result)");
    } else if (!PasswordWellFormed(m.password.View())) {
      // Only the length of the new password is checked; the ticket book is not touched.
      reply.result = 2;
    } else {
      const std::string name = holder->name;
      std::unique_ptr<AccountStore> store = Store(c);
      if (!store) {
        reply.result = 3;
      } else {
        store->SetPassword(store->Entry(name), m.password.Str());
        reply.result = SaveStore(c, *store) ? 0 : 3;
      }
    }
    c.Send(reply);
  }

  // 13007: 1 locked, 2 unlocked, 0 refused (unknown ticket, a name other than the
  // ticket's, a lock without a machine code, an unknown action, the store failed).
  void OnMachineLock(Connection& c, const net::MachineLock& m) {
    net::MachineLockResult reply;
    // Looked up directly rather than through Holder so that the log names this service's refusal,
    // 0.
    const Account* holder = context_.tickets.Find(m.account.bytes);
    const std::string code = m.machineCode.Str();
    if (!holder) {
      c.Log("a ticket this server did not hand out: result 0");
    } else if (behaviour_.lockResult >= 0) {
      reply.result = static_cast<uint8_t>(behaviour_.lockResult);
      c.Log("answering " + std::to_string(reply.result) + " (--lock-result)");
    } else if (!net::SameAccount(holder->name, m.accountName.View())) {
      c.Log("the account name is not the ticket's: result 0");
    } else if (m.action > net::MachineLock::kUnlock || (m.action == net::MachineLock::kLock && code.empty())) {
      c.Log("a malformed lock request: result 0");
    } else {
      const std::string name = holder->name;
      std::unique_ptr<AccountStore> store = Store(c);
      if (store) {
        // An unlock clears the stored machine code.
        store->Entry(name).machineCode = m.action == net::MachineLock::kLock ? code : std::string();
        // The result is set only after a successful save; otherwise the reply keeps its initial
        // result, which the comment above counts as refused.
        if (SaveStore(c, *store)) reply.result = m.action == net::MachineLock::kLock ? 1 : 2;
      }
    }
    c.Send(reply);
  }

  // The calendar file, read for every request so that an edit shows at once.
  bool Calendar(Connection& c, std::vector<net::TournamentRecord>* calendar) {
    std::string error;
    // Errors are logged and reported as false; the caller decides what to answer.
    if (LoadTournaments(TournamentsFile(context_.options), calendar, &error)) return true;
    c.Log("tournaments: " + error);
    return false;
  }

  void OnSignUp(Connection& c, const net::TournamentSignUp& m) {
    net::TournamentSignUpResult reply;
    std::vector<net::TournamentRecord> calendar;
    const net::TournamentRecord* t = nullptr;
    // The calendar is read even when a forced result follows, so a broken file is still logged.
    if (Calendar(c, &calendar)) {
      // The first tournament of that id.
      for (const net::TournamentRecord& r : calendar) {
        if (r.id == m.id) {
          // t points into the local calendar vector, which lives until the handler returns, so it
          // stays valid for SignUp below.
          t = &r;
          break;
        }
      }
    }
    const std::string account = m.account.Str();
    if (behaviour_.signUpForced) {
      reply.result = behaviour_.signUpResult;
      c.Log("answering " + std::to_string(reply.result) + " (--signup-result)");
    } else if (!t) {
      // A calendar that failed to load also ends here, answering like an unknown tournament id.
      reply.result = -20;
    } else if (!context_.tickets.HandedTo(account)) {
      // 13042 names the account: only one that logged in through this process counts.
      reply.result = -2;
      c.Log("a sign-up for an account without a login: -2");
    } else {
      // signUps_ is a member, so sign-ups persist across connections for the life of the role.
      reply.result = signUps_.SignUp(account, *t, m.telephone.Str(), m.address.Str());
    }
    c.Send(reply);
  }

  // Both references point into the context passed to the constructor, which must outlive the role;
  // behaviour_ is context.options.shop.
  const RoleContext& context_;
  const ShopBehaviour& behaviour_;
  SignUpBook signUps_;
};

}  // namespace

net::RankingList RankingsFor(uint16_t gameId) {
  net::RankingList list;
  list.kind = 1;
  if (gameId == 0) return list;  // no room, no game: an empty list
  list.count = net::RankingList::kMaxEntries;
  // Everything derives from the game id, so the same game always gets the same list; the
  // multiplication wraps modulo 2^32 to seed the generator.
  uint32_t x = gameId * 2654435761u;
  // Every fifth game's leader has a score above the 32-bit range.
  int64_t score = (gameId % 5 == 0 ? (int64_t(1) << 32) : 0) + 90000 + gameId * 1000;
  for (size_t i = 0; i < list.count; ++i) {
    net::RankingEntry& e = list.entries[i];
    e.account.Set("g" + std::to_string(gameId) + "p" + std::to_string(i + 1));
    e.score = score;
    // A linear congruential step; each following entry scores between 500 and 4499 less than the
    // previous one.
    x = x * 1664525u + 1013904223u;
    score -= 500 + static_cast<int64_t>(x % 4000);
  }
  return list;
}

// The forced result answers without opening the bank. On an ordinary success *note is left as the
// caller passed it.
net::RoomBankReply RoomBank(const ServerOptions& options, const Account& holder, const net::RoomBankRequest& m,
                            std::string* note) {
  net::RoomBankReply reply;
  reply.operation = m.operation;
  if (options.shop.roomBankResult >= 0) {
    reply.result = static_cast<uint8_t>(options.shop.roomBankResult);
    *note = "answering " + std::to_string(reply.result) + " (--room-bank-result)";
    return reply;
  }
  std::string error;
  std::unique_ptr<BankStore> bank = OpenBank(options, &error);
  BankAccount* a = bank ? bank->Find(holder.name) : nullptr;
  // A failed bank open and an account without a bank both answer 2, with the cause in the note.
  if (!a) {
    reply.result = 2;
    *note = bank ? "the account has no bank" : "bank: " + error;
    return reply;
  }
  const std::string digest = m.passwordDigest.Str();
  BankResult r = BankResult::kOk;
  switch (m.operation) {
    case net::RoomBankRequest::kQuery: break;
    case net::RoomBankRequest::kWithdraw: r = bank->Withdraw(*a, m.amount, digest); break;
    case net::RoomBankRequest::kDeposit: r = bank->Deposit(*a, m.amount); break;
    case net::RoomBankRequest::kSetPassword: r = bank->SetPassword(*a, digest); break;
    case net::RoomBankRequest::kDeletePassword: r = bank->DeletePassword(*a, digest); break;
    case net::RoomBankRequest::kTransfer: r = bank->Transfer(*a, m.amount, digest, m.targetAccount.Str()); break;
    default: r = BankResult::kBadRequest; break;
  }
  // Every refusal answers 2; the note carries the operation and the BankResult number.
  if (r != BankResult::kOk) {
    reply.result = 2;
    *note = "in-game bank operation " + std::to_string(m.operation) + " refused (" +
            std::to_string(static_cast<int>(r)) + ")";
    return reply;
  }
  // A query changes nothing and is not saved; a failed save is only noted, and the result still
  // reports success.
  if (m.operation != net::RoomBankRequest::kQuery && !bank->Save(&error)) *note = "bank: " + error;
  // A query answers 1 when the account has a bank password and 0 otherwise; every other operation
  // answers 0 on success.
  reply.result = m.operation == net::RoomBankRequest::kQuery && !a->digest.empty() ? 1 : 0;
  reply.silver = a->silver;
  reply.deposit = a->deposit;
  return reply;
}

// Each call builds a new role holding a reference to the context, which must outlive it.
std::unique_ptr<Role> MakeShopRole(const RoleContext& context) { return std::make_unique<ShopRole>(context); }

}  // namespace devserver
