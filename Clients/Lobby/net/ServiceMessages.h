// Messages of the shop server's service connections (bank, item bag, rankings,
// tournaments, registration, account services), and the two services that travel over
// the game-server connection instead: the in-room bank route and automatic matching.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "DirectedMessages.h"
#include "Fields.h"

namespace net {

// The account block of the shop server's requests: the login ticket of the logged-in
// user (the 16 bytes the login reply gave), by which the shop server finds the account
// and knows that its login is current (docs/protocol.md).
using AccountBlock = Block<16>;

// ---- Personal bank -------------------------------------------------------------------

// c→s 13031: bank query.
struct BankQuery {
  static constexpr uint16_t kCode = 13031;
  static constexpr const char* kName = "BankQuery";
  static constexpr Direction kDirection = Direction::kToServer;
  AccountBlock account;
  uint8_t one = 1;
  ShortString<33> text;  // always empty
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("one", one);
    v("text", text);
  }
};

// s→c 13032: 0 and 4 (a bank password is set) carry the balances.
struct BankQueryReply {
  static constexpr uint16_t kCode = 13032;
  static constexpr const char* kName = "BankQueryReply";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  int64_t silver = 0;
  int64_t deposit = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("silver", silver);
    v("deposit", deposit);
  }
};

// c→s 13035: deposit, withdrawal or transfer. Only an MD5 digest of the password travels.
struct BankTransaction {
  static constexpr uint16_t kCode = 13035;
  static constexpr const char* kName = "BankTransaction";
  static constexpr Direction kDirection = Direction::kToServer;
  enum : uint8_t { kWithdraw = 0, kDeposit = 1, kTransfer = 2 };
  uint8_t zero = 0;
  uint8_t kind = 0;
  AccountBlock account;
  int64_t amount = 0;
  ShortString<33> passwordDigest;  // empty when no password is set, always for a deposit
  ShortString<15> targetAccount;   // empty unless transfer
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("kind", kind);
    v("account", account);
    v("amount", amount);
    v("passwordDigest", passwordDigest);
    v("targetAccount", targetAccount);
  }
};

// s→c 13018: the result of 13035 with the new balances.
struct BankTransactionResult {
  static constexpr uint16_t kCode = 13018;
  static constexpr const char* kName = "BankTransactionResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  int64_t silver = 0;
  int64_t deposit = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("silver", silver);
    v("deposit", deposit);
  }
};

// c→s 13033: set (1) or delete (0) the bank password; the digest is of the new password
// when setting and of the current one when deleting.
struct BankPassword {
  static constexpr uint16_t kCode = 13033;
  static constexpr const char* kName = "BankPassword";
  static constexpr Direction kDirection = Direction::kToServer;
  AccountBlock account;
  uint8_t set = 0;
  ShortString<33> passwordDigest;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("set", set);
    v("passwordDigest", passwordDigest);
  }
};

// s→c 13034: the result of 13033.
struct BankPasswordResult {
  static constexpr uint16_t kCode = 13034;
  static constexpr const char* kName = "BankPasswordResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

// c→s 13036: the account's transfer records.
struct BankStatementRequest {
  static constexpr uint16_t kCode = 13036;
  static constexpr const char* kName = "BankStatementRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  int32_t two = 2;
  ShortString<12> accountName;
  template <class V>
  constexpr void Fields(V& v) {
    v("two", two);
    v("accountName", accountName);
  }
};

// One line of a bank statement.
struct StatementEntry {
  enum : uint8_t { kSystemDeposit = 0, kTransferIn = 1 };  // any other value: transfer out
  uint8_t kind = 0;
  ShortString<11> otherAccount;
  int64_t amount = 0;
  ShortString<32> date;
  template <class V>
  constexpr void Fields(V& v) {
    v("kind", kind);
    v("otherAccount", otherAccount);
    v("amount", amount);
    v("date", date);
  }
};

// s→c 13037: the statement, at most 10 lines. A statement without lines carries two
// 64-bit values instead; the lines, when there are any, follow the count directly.
struct BankStatement {
  static constexpr uint16_t kCode = 13037;
  static constexpr const char* kName = "BankStatement";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxEntries = 10;
  uint8_t result = 0;      // not used
  ShortString<11> account;  // not used
  uint8_t count = 0;
  int64_t empty1 = 0;  // only when count is 0; not used
  int64_t empty2 = 0;
  std::array<StatementEntry, kMaxEntries> entries{};
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("account", account);
    v.Count("count", count, kMaxEntries);
    if (count == 0) {
      v("empty1", empty1);
      v("empty2", empty2);
    }
    v.Items("entries", entries, count);
  }
};

// c→s 11122: the bank over the room connection, while in a room of a game with the bank
// flag.
struct RoomBankRequest {
  static constexpr uint16_t kCode = 11122;
  static constexpr const char* kName = "RoomBankRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  enum : int32_t { kQuery = 0, kWithdraw = 1, kDeposit = 2, kSetPassword = 3, kDeletePassword = 4, kTransfer = 5 };
  ShortString<36> passwordDigest;  // or empty
  int32_t operation = 0;
  int64_t amount = 0;
  ShortString<16> targetAccount;
  template <class V>
  constexpr void Fields(V& v) {
    v("passwordDigest", passwordDigest);
    v("operation", operation);
    v("amount", amount);
    v("targetAccount", targetAccount);
  }
};

// s→c 11123: results 0 and 1 accepted (for a query, 1 also means a password is set).
struct RoomBankReply {
  static constexpr uint16_t kCode = 11123;
  static constexpr const char* kName = "RoomBankReply";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  int32_t operation = 0;
  int64_t silver = 0;
  int64_t deposit = 0;
  uint8_t unused = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
    v("operation", operation);
    v("silver", silver);
    v("deposit", deposit);
    v("unused", unused);
  }
};

// ---- Item bag ------------------------------------------------------------------------

// c→s 13123: the items the account owns.
struct ItemBagRequest {
  static constexpr uint16_t kCode = 13123;
  static constexpr const char* kName = "ItemBagRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  uint8_t zero = 0;
  ShortString<11> account;
  ShortString<256> text;  // always empty
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("account", account);
    v("text", text);
  }
};

// s→c 13123: the item list, records separated by ";" and fields by ",".
struct ItemBagReply {
  static constexpr uint16_t kCode = 13123;
  static constexpr const char* kName = "ItemBagReply";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t hasItems = 0;
  ShortString<11> unused;
  ShortString<256> items;
  template <class V>
  constexpr void Fields(V& v) {
    v("hasItems", hasItems);
    v("unused", unused);
    v("items", items);
  }
};

// ---- Automatic matching --------------------------------------------------------------

// 11126 both ways over the room connection: start (1) or stop (0) matching for a game; from
// the server, action 0 ends the pairing for that game (game 0: all games).
struct AutoMatch {
  static constexpr uint16_t kCode = 11126;
  static constexpr const char* kName = "AutoMatch";
  uint8_t zero = 0;
  uint8_t action = 0;
  uint16_t gameId = 0;
  ShortString<12> account;
  int32_t minSilver = 0;
  int32_t maxSilver = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("action", action);
    v("gameId", gameId);
    v("account", account);
    v("minSilver", minSilver);
    v("maxSilver", maxSilver);
  }
};
using AutoMatchToServer = Directed<AutoMatch, Direction::kToServer>;
using AutoMatchToClient = Directed<AutoMatch, Direction::kToClient>;

// ---- Rankings ------------------------------------------------------------------------

// c→s 13038: the rankings of a game (0 when the user is in no room).
struct RankingRequest {
  static constexpr uint16_t kCode = 13038;
  static constexpr const char* kName = "RankingRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  uint8_t zero = 0;
  uint16_t gameId = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("gameId", gameId);
  }
};

struct RankingEntry {
  ShortString<11> account;
  int64_t score = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("score", score);
  }
};

// s→c 13039: `RankingList`, best first, at most 10 entries.
struct RankingList {
  static constexpr uint16_t kCode = 13039;
  static constexpr const char* kName = "RankingList";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxEntries = 10;
  uint8_t kind = 0;  // not used
  uint8_t count = 0;
  std::array<RankingEntry, kMaxEntries> entries{};
  int32_t last = 0;  // not used
  template <class V>
  constexpr void Fields(V& v) {
    v("kind", kind);
    v.Count("count", count, kMaxEntries);
    v.Items("entries", entries, count);
    v("last", last);
  }
};

// ---- Tournaments ---------------------------------------------------------------------

// c→s 13040: the tournament list; the server answers with one 13041 per tournament.
struct TournamentListRequest {
  static constexpr uint16_t kCode = 13040;
  static constexpr const char* kName = "TournamentListRequest";
  static constexpr Direction kDirection = Direction::kToServer;
  uint8_t zero = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
  }
};

struct TournamentPrize {
  uint8_t value1 = 0;
  uint8_t value2 = 0;
  int32_t value3 = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("value1", value1);
    v("value2", value2);
    v("value3", value3);
  }
};

// s→c 13041: `TournamentRecord`, one tournament, at most 5 prize entries.
struct TournamentRecord {
  static constexpr uint16_t kCode = 13041;
  static constexpr const char* kName = "TournamentRecord";
  static constexpr Direction kDirection = Direction::kToClient;
  static constexpr size_t kMaxPrizes = 5;
  uint8_t first = 0;  // not used
  uint8_t id = 0;
  ShortString<32> name;
  ShortString<16> period;  // "week", "month", "day", or anything else for a dated one
  ShortString<32> start;
  ShortString<32> end;
  ShortString<32> time;  // "hour:minute" at which sign-up closes on the end day
  uint8_t needsAddress = 0;
  int32_t fee = 0;  // 0 or less: free
  int32_t second = 0;  // not used
  ShortString<128> page;
  uint8_t prizeCount = 0;
  std::array<TournamentPrize, kMaxPrizes> prizes{};
  template <class V>
  constexpr void Fields(V& v) {
    v("first", first);
    v("id", id);
    v("name", name);
    v("period", period);
    v("start", start);
    v("end", end);
    v("time", time);
    v("needsAddress", needsAddress);
    v("fee", fee);
    v("second", second);
    v("page", page);
    v.Count("prizeCount", prizeCount, kMaxPrizes);
    v.Items("prizes", prizes, prizeCount);
  }
};

// c→s 13042: sign up for a tournament; telephone and address only when it needs them.
struct TournamentSignUp {
  static constexpr uint16_t kCode = 13042;
  static constexpr const char* kName = "TournamentSignUp";
  static constexpr Direction kDirection = Direction::kToServer;
  ShortString<11> account;
  uint8_t id = 0;
  ShortString<32> telephone;
  ShortString<128> address;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("id", id);
    v("telephone", telephone);
    v("address", address);
  }
};

// s→c 13043: 0 signed up; negative values are the refusals.
struct TournamentSignUpResult {
  static constexpr uint16_t kCode = 13043;
  static constexpr const char* kName = "TournamentSignUpResult";
  static constexpr Direction kDirection = Direction::kToClient;
  int8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

// ---- Registration and account services -----------------------------------------------

// c→s 13030: registration of a new account; the password travels plain.
struct Registration {
  static constexpr uint16_t kCode = 13030;
  static constexpr const char* kName = "Registration";
  static constexpr Direction kDirection = Direction::kToServer;
  int32_t zero = 0;
  Block<16> zeroBlock;
  ShortString<11> account;
  ShortString<11> nickname;
  ShortString<21> password;
  uint8_t gender = 0;  // 0 女, 1 男
  ShortString<11> empty;
  ShortString<19> citizenId;
  ShortString<51> email;
  ShortString<256> question;
  ShortString<256> answer;
  ShortString<41> machineCode;  // of a fresh `MachineIdentity`
  ShortString<32> addressText;  // its address text
  ShortString<14> realName;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("zeroBlock", zeroBlock);
    v("account", account);
    v("nickname", nickname);
    v("password", password);
    v("gender", gender);
    v("empty", empty);
    v("citizenId", citizenId);
    v("email", email);
    v("question", question);
    v("answer", answer);
    v("machineCode", machineCode);
    v("addressText", addressText);
    v("realName", realName);
  }
};

// c→s 13029: security question, answer and e-mail added to the logged-in account.
struct SupplementaryInformation {
  static constexpr uint16_t kCode = 13029;
  static constexpr const char* kName = "SupplementaryInformation";
  static constexpr Direction kDirection = Direction::kToServer;
  int32_t zero = 0;
  Block<16> zeroBlock;
  ShortString<11> account;
  ShortString<21> empty;
  ShortString<19> citizenId;  // always empty
  ShortString<51> email;
  ShortString<256> question;
  ShortString<256> answer;
  template <class V>
  constexpr void Fields(V& v) {
    v("zero", zero);
    v("zeroBlock", zeroBlock);
    v("account", account);
    v("empty", empty);
    v("citizenId", citizenId);
    v("email", email);
    v("question", question);
    v("answer", answer);
  }
};

// s→c 13024: the reply to both 13030 and 13029.
struct RegistrationResult {
  static constexpr uint16_t kCode = 13024;
  static constexpr const char* kName = "RegistrationResult";
  static constexpr Direction kDirection = Direction::kToClient;
  int32_t unused = 0;
  uint8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("unused", unused);
    v("result", result);
  }
};

// c→s 13021: change the nickname (at most 10 bytes).
struct ChangeNickname {
  static constexpr uint16_t kCode = 13021;
  static constexpr const char* kName = "ChangeNickname";
  static constexpr Direction kDirection = Direction::kToServer;
  AccountBlock account;
  ShortString<11> nickname;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("nickname", nickname);
  }
};

// s→c 13022: the result of 13021.
struct ChangeNicknameResult {
  static constexpr uint16_t kCode = 13022;
  static constexpr const char* kName = "ChangeNicknameResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

// c→s 13025: change the password (at most 20 bytes).
struct ChangePassword {
  static constexpr uint16_t kCode = 13025;
  static constexpr const char* kName = "ChangePassword";
  static constexpr Direction kDirection = Direction::kToServer;
  AccountBlock account;
  ShortString<21> password;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("password", password);
  }
};

// s→c 13026: the result of 13025.
struct ChangePasswordResult {
  static constexpr uint16_t kCode = 13026;
  static constexpr const char* kName = "ChangePasswordResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

// c→s 13007: bind the account to this computer (0) or release it (1, empty machine code).
struct MachineLock {
  static constexpr uint16_t kCode = 13007;
  static constexpr const char* kName = "MachineLock";
  static constexpr Direction kDirection = Direction::kToServer;
  enum : uint8_t { kLock = 0, kUnlock = 1 };
  AccountBlock account;
  uint8_t action = 0;
  ShortString<11> accountName;
  ShortString<41> machineCode;
  template <class V>
  constexpr void Fields(V& v) {
    v("account", account);
    v("action", action);
    v("accountName", accountName);
    v("machineCode", machineCode);
  }
};

// s→c 13008: 0 failed, 1 locked, 2 unlocked.
struct MachineLockResult {
  static constexpr uint16_t kCode = 13008;
  static constexpr const char* kName = "MachineLockResult";
  static constexpr Direction kDirection = Direction::kToClient;
  uint8_t result = 0;
  template <class V>
  constexpr void Fields(V& v) {
    v("result", result);
  }
};

}  // namespace net
