/*
 * Checks account names with a GBK-aware byte rule and uses that rule as the gate for every
 * section, key and file name built from an account. That covers relation.dat reads and writes
 * through the injected StoreOpener, the chat log path and the save dialog's default name. Read and
 * ReadAll treat a name that fails the rule as having no relation and do not look it up. Write
 * refuses such a name and returns NameProblemText's reason. LogDate takes the server's date when
 * it converts and otherwise the local clock's.
 */
#include "Relations.h"

#include <cstring>

#include "AccountNames.h"
#include "TextFormat.h"

namespace flow {

NameProblem AccountNameProblem(std::string_view account) {
  if (account.empty()) return NameProblem::kEmpty;
  // The limit counts bytes, so at most five two-byte GBK characters fit.
  if (account.size() > 10) return NameProblem::kTooLong;
  for (size_t at = 0; at < account.size(); ++at) {
    const auto c = static_cast<unsigned char>(account[at]);
    // A lead byte from 0x81 to 0xFE takes the next byte with it. The trail is checked only against
    // the GBK range, so a trail byte equal to a reserved ASCII character passes.
    if (c >= 0x81 && c <= 0xFE) {
      if (at + 1 >= account.size()) return NameProblem::kBrokenCharacter;
      const auto trail = static_cast<unsigned char>(account[at + 1]);
      if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return NameProblem::kBrokenCharacter;
      ++at;
      continue;
    }
    if (c < 0x21 || c == 0x7F) return NameProblem::kControl;
    if (c >= 0x80) return NameProblem::kBrokenCharacter;  // 0x80 and 0xFF start no character
    // strchr would also match the terminating NUL, but c is at least 0x21 here, so only the listed
    // characters match.
    if (std::strchr("\\/:*?\"<>|=[];", c)) return NameProblem::kReserved;
  }
  return NameProblem::kNone;
}

const char* NameProblemText(NameProblem problem) {
  switch (problem) {
    case NameProblem::kNone: return "";
    case NameProblem::kEmpty: return "empty account";
    case NameProblem::kTooLong: return "account longer than 10 bytes";
    case NameProblem::kControl: return "account with a blank or control byte";
    case NameProblem::kReserved: return "account with a reserved character";
    case NameProblem::kBrokenCharacter: return "account that is not GBK text";
  }
  return "account refused";
}

int ToggledFriend(int relation) {
  // kRelationSelf survives both toggles. Any other value, including an unwelcome 2, becomes a
  // friend unless it already is one.
  if (relation == kRelationSelf) return relation;
  return relation == kRelationFriend ? kRelationNone : kRelationFriend;
}

int ToggledUnwelcome(int relation) {
  if (relation == kRelationSelf) return relation;
  return relation == kRelationUnwelcome ? kRelationNone : kRelationUnwelcome;
}

RelationFile::RelationFile(std::string programDir, settings::StoreOpener open, settings::DirectoryMaker makeDirectory)
    : programDir_(std::move(programDir)), open_(std::move(open)), makeDirectory_(std::move(makeDirectory)) {}

std::string RelationFile::Path() const { return programDir_ + "LobbyClient\\relation.dat"; }

int RelationFile::Read(const std::string& own, const std::string& account) const {
  if (own.empty()) return kRelationNone;
  // This is checked before the name rule, so the own account always reads as kRelationSelf and
  // never touches the file.
  if (net::SameAccount(own, account)) return kRelationSelf;
  // A name that could not have been written is not looked up either: "a=b" as a key, or
  // "x]" as a section, would find another entry.
  if (AccountNameProblem(own) != NameProblem::kNone || AccountNameProblem(account) != NameProblem::kNone) {
    return kRelationNone;
  }
  // The default "0" makes a missing key or section read as no relation.
  const std::string value = open_(Path())->Read(own, account, "0", 260);
  const int32_t stored = settings::ParseInt(value);  // read as atoi reads it
  // A stored value other than 1 or 2, for example "7" or "abc", reads as kRelationNone.
  return stored == kRelationFriend || stored == kRelationUnwelcome ? stored : kRelationNone;
}

std::unordered_map<std::string, int> RelationFile::ReadAll(const std::string& own) const {
  std::unordered_map<std::string, int> relations;
  if (AccountNameProblem(own) != NameProblem::kNone) return relations;
  for (const auto& [account, value] : open_(Path())->ReadSection(own)) {
    // The own account's entry is skipped, so ReadAll never yields kRelationSelf.
    if (AccountNameProblem(account) != NameProblem::kNone || net::SameAccount(account, own)) continue;
    const int32_t stored = settings::ParseInt(value);
    // The first entry of an account counts, as a read of that key finds it.
    if (stored == kRelationFriend || stored == kRelationUnwelcome) {
      relations.emplace(net::AccountKey(account), stored);
    } else {
      relations.emplace(net::AccountKey(account), kRelationNone);
    }
  }
  return relations;
}

std::string RelationFile::Write(const std::string& own, const std::string& account, int relation) {
  // The range check comes before the name checks, so a relation of 3 is reported as out of range
  // even when a name is also bad.
  if (relation < kRelationNone || relation > kRelationUnwelcome) return "relation out of range";
  for (const std::string* name : {&own, &account}) {
    const NameProblem problem = AccountNameProblem(*name);
    if (problem != NameProblem::kNone) return NameProblemText(problem);
  }
  if (net::SameAccount(own, account)) return "own account";
  // The folder is made only after every check has passed, so a refused write creates nothing on
  // disk.
  if (!makeDirectory_(programDir_ + "LobbyClient")) return "no LobbyClient folder";
  if (!open_(Path())->Write(own, account, std::to_string(relation))) return "relation.dat not written";
  return "";
}

std::string LogDate(std::optional<int64_t> serverTime, int64_t localNow, const LocalDateOf& toLocal) {
  constexpr int64_t kLastConvertible = 32535215999;  // 3000-12-31 23:59:59 UTC
  std::optional<LocalDate> date;
  // A negative time, or one past kLastConvertible, is not converted at all. If the server time's
  // conversion fails, localNow is used instead. If both fail, LocalDate's defaults give
  // "1970-01-01".
  if (serverTime && *serverTime >= 0 && *serverTime <= kLastConvertible) date = toLocal(*serverTime);
  if (!date) date = toLocal(localNow);
  const LocalDate d = date.value_or(LocalDate{});
  return net::FormatText("%04d-%02d-%02d", d.year, d.month, d.day);
}

std::optional<std::string> ChatLogPath(const std::string& programDir, const std::string& own, const std::string& peer,
                                       const std::string& date, std::string* why) {
  for (const std::string* name : {&own, &peer}) {
    const NameProblem problem = AccountNameProblem(*name);
    if (problem != NameProblem::kNone) {
      if (why) *why = NameProblemText(problem);
      return std::nullopt;
    }
  }
  // No separator is added after programDir, so it must end with one. For example "C:\x\" with "a",
  // "b" and "2020-01-02" gives "C:\x\chat\a-b-2020-01-02.txt".
  return programDir + "chat\\" + own + "-" + peer + "-" + date + ".txt";
}

namespace {

// name with each character the account rule refuses as "_", walking GBK characters.
std::string Tamed(const std::string& name) {
  // Returns name with each character the account rule refuses replaced by "_", walking the name
  // one GBK character at a time.
  std::string tamed;
  for (size_t at = 0; at < name.size();) {
    const auto c = static_cast<unsigned char>(name[at]);
    // A lead byte in the last position is taken alone, and because it has no trail byte the rule
    // turns it into "_".
    const size_t length = c >= 0x81 && c <= 0xFE && at + 1 < name.size() ? 2 : 1;
    const std::string character = name.substr(at, length);
    // Each character is checked on its own, so the empty and 10-byte rules never fire here. For
    // example "a b" becomes "a_b", because the blank is below 0x21.
    tamed += AccountNameProblem(character) == NameProblem::kNone ? character : "_";
    at += length;
  }
  return tamed;
}

}  // namespace

// The date goes through the same rule, so a date string holding a separator also cannot pick the
// folder.
std::string ChatSaveName(const std::string& ownNickname, const std::string& peerNickname, const std::string& date) {
  return Tamed(ownNickname) + "-" + Tamed(peerNickname) + "-" + Tamed(date) + ".txt";
}

}  // namespace flow
