// The game settings dialog without its window: what it shows when it opens, the checks
// of what the user entered, and the storing of it. Every field is checked before anything
// is stored, so a refused field leaves config.dat as it was. See docs/services.md.
// Texts are GBK.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LobbySettings.h"

namespace services {

// The same-address rule: the items of the combo ("不禁止", "3", "4") and their values.
// The value chosen last is kept for the life of the process (the main window holds it)
// and starts as kSameAddressAtStart; config.dat always holds 4.
inline constexpr std::array<int, 3> kSameAddressValues = {0, 3, 4};
inline constexpr int kSameAddressAtStart = 4;
// The combo item of a value: 3 and 4 their own, anything else "不禁止".
int SameAddressItem(int value);
// The value of a combo item; an item out of range is "不禁止".
int SameAddressValue(int item);

// The longest table password, in GBK bytes: the seat request carries it in a field of 22
// bytes, and the dialog refuses 21 bytes or more.
inline constexpr size_t kMaxTablePassword = 20;

// The four partner limits in the dialog's order, with their UseMask bits.
enum LimitIndex { kLowScore = 0, kScoreInterval = 1, kLowMoney = 2, kMoneyInterval = 3 };
inline constexpr std::array<uint32_t, 4> kLimitBits = {
    settings::PartnerLimits::kLowJF, settings::PartnerLimits::kIntervalJF, settings::PartnerLimits::kLowMoney,
    settings::PartnerLimits::kIntervalMoney};

// The game of the current room, when the dialog edits its limits: in a room (the main
// connection exists and the room's game is known) whose catalogue entry has an inter.
struct SettingsGame {
  std::string name;
  std::string inter;
};

// A check box with its edit.
struct CheckedText {
  bool on = false;
  std::string text;
};

// The dialog's fields, as shown when it opens and as read back on "设定".
struct GameSettingsForm {
  int inviteRule = 2;         // 0 nobody, 1 friends, 2 everyone
  int chatRule = 2;           // the same
  int sameAddressItem = 2;    // the combo's item
  CheckedText disconnectRate;  // "%.1f"
  CheckedText speed;
  bool autoSit = false;
  std::string tablePassword;
  bool limitsEnabled = false;  // the four limits can be edited
  std::string limitsTitle;     // "%s游戏设置" with the game's name; empty when disabled
  std::array<CheckedText, 4> limits;  // "%I64d"
};

// The fields at opening, from config.dat, the process-wide same-address value and the
// current game (nullopt outside a room, or for a game without an inter).
GameSettingsForm OpenGameSettings(settings::LobbySettings& store, int sameAddress,
                                  const std::optional<SettingsGame>& game);

// The field a check refused, in the order they are checked.
enum class SettingsField {
  kNone,
  kDisconnectRate,
  kSpeed,
  kTablePassword,
  kLowScore,
  kScoreInterval,
  kLowMoney,
  kMoneyInterval,
};

// What "设定" stores and sends.
struct GameSettingsValues {
  int inviteRule = 2;
  int chatRule = 2;
  int sameAddress = kSameAddressAtStart;  // the process-wide value from now on
  settings::SeatRules rules;               // refuseIp is the chosen value; it is stored as 4
  settings::PartnerLimits limits;          // the current game's; empty without one
};

struct GameSettingsCheck {
  SettingsField refused = SettingsField::kNone;
  std::string message;  // the box's text (caption "提示"), empty when nothing is refused
  GameSettingsValues values;
};

// Checks every field of form; the limits only while they are enabled. The first field
// refused (in the dialog's order: rate, speed, password, then the four limits) is named
// with its message. A rate is a decimal number from 0 to 100 (kept at one decimal, as
// config.dat keeps it), a speed a whole number from 0 to 32767, a limit a signed 64-bit
// decimal number; an unchecked box counts as 0 whatever its edit says. A negative score
// difference, lowest silver or silver difference becomes 0 with its bit cleared.
GameSettingsCheck CheckGameSettings(const GameSettingsForm& form);

// Stores checked values: the invitation and chat rules, the seat rules, and the limits
// under the game's inter (never without a game: they would land in "Settings").
void StoreGameSettings(settings::LobbySettings& store, const GameSettingsValues& values,
                       const std::optional<SettingsGame>& game);

// "设定": checks every field (the limits only with a game that has an inter), then stores
// them all when none is refused; a refusal stores nothing.
GameSettingsCheck ApplyGameSettings(settings::LobbySettings& store, const GameSettingsForm& form,
                                    const std::optional<SettingsGame>& game);

// The message of a refused field.
std::string RefusalText(SettingsField field);

// Number rules of the dialog's edits, on the whole text (blanks around it allowed).
bool ParseRate(std::string_view text, float* rate);     // 0 to 100, one decimal kept
bool ParseSpeed(std::string_view text, int16_t* speed);  // 0 to 32767
bool ParseLimit(std::string_view text, int64_t* value);  // signed 64-bit, decimal

}  // namespace services
