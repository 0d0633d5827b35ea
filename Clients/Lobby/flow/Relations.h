// The user's relations to other players in "%sLobbyClient\relation.dat" (section: the own
// account, key: the other account, value "0", "1" or "2"), and the private chat's daily log
// name. Accounts come from the server, so they become sections, keys or file names only
// when they pass AccountNameProblem; otherwise nothing is written and the caller logs the
// reason.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <unordered_map>

#include "LobbySettings.h"
#include "RoomState.h"

namespace flow {

enum class NameProblem {
  kNone,
  kEmpty,
  kTooLong,            // more than 10 bytes
  kControl,            // a byte below 0x21, or 0x7F
  kReserved,           // \ / : * ? " < > | = [ ] ; as a character of its own
  kBrokenCharacter,    // a lead byte without a trail byte, or a byte no GBK text holds
};

// Whether account may name an INI section or key or a piece of a file name. Walks GBK
// characters: a trail byte equal to "\" or "|" belongs to its character and is fine.
NameProblem AccountNameProblem(std::string_view account);
// A short English reason for a log line ("" for kNone).
const char* NameProblemText(NameProblem problem);

// The relation after a player-menu command: friend toggles 1 <-> 0 (an unwelcome player
// becomes a friend), unwelcome toggles 2 <-> 0. The user himself keeps kRelationSelf.
int ToggledFriend(int relation);
int ToggledUnwelcome(int relation);

class RelationFile {
 public:
  // programDir ends with a separator; open opens relation.dat by its full path;
  // makeDirectory makes "%sLobbyClient" (true when it exists afterwards).
  RelationFile(std::string programDir, settings::StoreOpener open, settings::DirectoryMaker makeDirectory);

  std::string Path() const;  // "%sLobbyClient\relation.dat"

  // kRelationSelf for the own account (ASCII case ignored), kRelationNone for an empty
  // own account or an account that cannot be a key, else the stored 1 or 2 (anything else 0).
  int Read(const std::string& own, const std::string& account) const;

  // Every stored friend and unwelcome player of own's section, by net::AccountKey, in one
  // read of the file (keys that cannot be accounts are left out).
  std::unordered_map<std::string, int> ReadAll(const std::string& own) const;

  // Stores relation (0-2) for account in own's section. Returns "" when written, else the
  // reason nothing was written.
  std::string Write(const std::string& own, const std::string& account, int relation);

 private:
  std::string programDir_;
  settings::StoreOpener open_;
  settings::DirectoryMaker makeDirectory_;
};

// A calendar date in local time.
struct LocalDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};
// Converts seconds since 1970 to the local date; nothing when the C library cannot.
using LocalDateOf = std::function<std::optional<LocalDate>(int64_t seconds)>;

// The log's date "%Y-%m-%d": of the server time when there is one and it converts (0 up
// to the year 3000, the range the Windows C library converts), else of the local clock.
std::string LogDate(std::optional<int64_t> serverTime, int64_t localNow, const LocalDateOf& toLocal);

// "%schat\<own>-<peer>-<date>.txt", or nothing (and the reason in *why) when either
// account fails AccountNameProblem. The rule leaves no separator, drive colon or ".."
// segment, and the name always ends in "-<date>.txt", so it never names a device or a
// file outside the "chat" folder.
std::optional<std::string> ChatLogPath(const std::string& programDir, const std::string& own, const std::string& peer,
                                       const std::string& date, std::string* why);

// The save dialog's default name "<own nickname>-<peer nickname>-<date>.txt", with every
// character AccountNameProblem refuses (a blank, control byte, reserved character or
// broken GBK byte) replaced by "_", so that a nickname can neither pick the folder nor
// make the name invalid. The user may still change it in the dialog.
std::string ChatSaveName(const std::string& ownNickname, const std::string& peerNickname, const std::string& date);

}  // namespace flow
