/*
 * Turns the game settings dialog's fields into stored values and back. OpenGameSettings reads
 * config.dat through LobbySettings into ticked texts. CheckGameSettings parses each edit with the
 * Parse functions and stops at the first refusal, and ApplyGameSettings stores only when nothing
 * was refused. Limits are addressed by index 0 to 3, and that index is shared by kLimitNames,
 * kLimitFields, kLimitBits and both LimitValue overloads, so those tables must keep one order. A
 * rate goes through the same one-decimal text when it is shown and when it is parsed, so the
 * checked value matches what the dialog shows.
 */
#include "GameSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace services {

namespace {

// The names of the limits in the refusal texts, in the dialog's order.
constexpr std::array<const char*, 4> kLimitNames = {"最低积分", "最大积分差", "最低银子", "最大银子差"};
// Indexed like kLimitNames and kLimitBits: index i names, refuses and masks the same limit.
constexpr std::array<SettingsField, 4> kLimitFields = {SettingsField::kLowScore, SettingsField::kScoreInterval,
                                                       SettingsField::kLowMoney, SettingsField::kMoneyInterval};

// Only spaces and tabs are trimmed; a newline or other blank stays and then fails the digit
// checks.
std::string_view Trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// An empty text is not all digits, so an empty edit fails ParseSpeed and ParseLimit, and "-" alone
// fails ParseLimit.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// One decimal, as config.dat writes the rate ("%.1f"): what is sent now is what the next
// room entry reads back.
std::string RateText(double rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", rate);
  return text;
}

// Index 3, and any index above it, falls to intervalMoney; every caller here passes 0 to 3.
int64_t LimitValue(const settings::PartnerLimits& l, int index) {
  switch (index) {
    case kLowScore: return l.lowJF;
    case kScoreInterval: return l.intervalJF;
    case kLowMoney: return l.lowMoney;
    default: return l.intervalMoney;
  }
}

// The writable twin of the overload above, used by CheckGameSettings to fill v.limits by index.
int64_t& LimitValue(settings::PartnerLimits& l, int index) {
  switch (index) {
    case kLowScore: return l.lowJF;
    case kScoreInterval: return l.intervalJF;
    case kLowMoney: return l.lowMoney;
    default: return l.intervalMoney;
  }
}

}  // namespace

// Item 0 is not searched, so any value other than 3 or 4 maps to item 0, "不禁止"; e.g. 3 gives item
// 1 and 4 gives item 2.
int SameAddressItem(int value) {
  for (size_t i = 1; i < kSameAddressValues.size(); ++i) {
    if (kSameAddressValues[i] == value) return static_cast<int>(i);
  }
  return 0;
}

// A negative or too large item falls back to kSameAddressValues[0], so -1 gives 0.
int SameAddressValue(int item) {
  if (item < 0 || item >= static_cast<int>(kSameAddressValues.size())) return kSameAddressValues[0];
  return kSameAddressValues[static_cast<size_t>(item)];
}

bool ParseRate(std::string_view text, float* rate) {
  text = Trimmed(text);
  // Digits with at most one point, and a digit on at least one side of it: no sign, no
  // exponent, no "inf" or "nan".
  const size_t point = text.find('.');
  // With no point, substr(0, npos) takes the whole text. "1.2.3" splits into "1" and "2.3", and
  // the second point then fails AllDigits.
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  if (!whole.empty() && !AllDigits(whole)) return false;
  if (!fraction.empty() && !AllDigits(fraction)) return false;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The bound is inclusive: "100" and "100.0" pass, "100.05" fails.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > 100) {
    return false;
  }
  // Rounding goes through the same "%.1f" text that OpenGameSettings shows, so 12.34 is kept as
  // 12.3 and 99.96 as 100.0.
  double kept = 0;
  const std::string rounded = RateText(v);
  if (std::from_chars(rounded.data(), rounded.data() + rounded.size(), kept).ec != std::errc()) return false;
  *rate = static_cast<float>(kept);
  return true;
}

bool ParseSpeed(std::string_view text, int16_t* speed) {
  text = Trimmed(text);
  // AllDigits has made every byte a digit, so from_chars consumes the whole text and no end check
  // is needed; a sign is refused.
  if (!AllDigits(text)) return false;
  int v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // A number too long for int is reported by from_chars, and the bound refuses 32768 and above;
  // e.g. "0032767" passes and "40000" fails.
  if (r.ec != std::errc() || v > 32767) return false;
  *speed = static_cast<int16_t>(v);
  return true;
}

bool ParseLimit(std::string_view text, int64_t* value) {
  text = Trimmed(text);
  // One leading '-' is allowed; "+5", "--5" and "-" fail. A value beyond int64, such as
  // "9223372036854775808", fails through from_chars.
  const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
  if (!AllDigits(digits)) return false;
  int64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  *value = v;
  return true;
}

std::string RefusalText(SettingsField field) {
  switch (field) {
    case SettingsField::kNone:
      return {};
    case SettingsField::kDisconnectRate:
      return "断线率应是0到100之间的数,请重新设置!";
    case SettingsField::kSpeed:
      return "网速应是0到32767之间的整数,请重新设置!";
    case SettingsField::kTablePassword:
      return "桌子密码过长,请重新设置!";
    default:
      // The four limit fields share one ending after their own name; e.g. kLowMoney gives "最低银子"
      // followed by that ending.
      for (size_t i = 0; i < kLimitFields.size(); ++i) {
        if (kLimitFields[i] == field) return std::string(kLimitNames[i]) + "不是有效的整数,请重新设置!";
      }
      return {};
  }
}

GameSettingsForm OpenGameSettings(settings::LobbySettings& store, int sameAddress,
                                  const std::optional<SettingsGame>& game) {
  GameSettingsForm form;
  form.inviteRule = store.ReadInviteRule();
  form.chatRule = store.ReadChatRule();
  form.sameAddressItem = SameAddressItem(sameAddress);
  const settings::SeatRules rules = store.ReadSeatRules();
  // Each box is ticked exactly when its stored value is non-zero, so a stored 0 shows unticked
  // with "0.0" or "0".
  form.disconnectRate = {rules.notPlayEscape != 0, RateText(rules.notPlayEscape)};
  form.speed = {rules.notPlaySpeed != 0, std::to_string(rules.notPlaySpeed)};
  form.autoSit = rules.findAutoSit;
  form.tablePassword = rules.firstSitPwd;
  // Without a game that has an inter, the limits show unticked with "0", limitsEnabled stays false
  // and limitsTitle stays empty, so the check skips them.
  if (game && !game->inter.empty()) {
    form.limitsEnabled = true;
    form.limitsTitle = game->name + "游戏设置";
    const settings::PartnerLimits limits = store.ReadPartnerLimits(game->inter);
    for (int i = 0; i < 4; ++i) {
      // Each limit's box is ticked from its own bit in useMask, whatever its stored value.
      form.limits[static_cast<size_t>(i)] = {(limits.useMask & kLimitBits[static_cast<size_t>(i)]) != 0,
                                             std::to_string(LimitValue(limits, i))};
    }
  } else {
    for (CheckedText& limit : form.limits) limit = {false, "0"};
  }
  return form;
}

GameSettingsCheck CheckGameSettings(const GameSettingsForm& form) {
  GameSettingsCheck check;
  GameSettingsValues& v = check.values;
  // refuse records the field and its text and returns a copy of check, so values filled before the
  // refusal travel with it; ApplyGameSettings does not store them.
  auto refuse = [&check](SettingsField field) {
    check.refused = field;
    check.message = RefusalText(field);
    return check;
  };
  // A rule outside 0 to 2 falls back to 2, everyone.
  v.inviteRule = form.inviteRule >= 0 && form.inviteRule <= 2 ? form.inviteRule : 2;
  v.chatRule = form.chatRule >= 0 && form.chatRule <= 2 ? form.chatRule : 2;
  v.sameAddress = SameAddressValue(form.sameAddressItem);
  v.rules.refuseIp = static_cast<int16_t>(v.sameAddress);
  // An unticked box skips parsing and leaves the rule at SeatRules' default, whatever its edit
  // holds.
  if (form.disconnectRate.on && !ParseRate(form.disconnectRate.text, &v.rules.notPlayEscape)) {
    return refuse(SettingsField::kDisconnectRate);
  }
  if (form.speed.on && !ParseSpeed(form.speed.text, &v.rules.notPlaySpeed)) return refuse(SettingsField::kSpeed);
  v.rules.findAutoSit = form.autoSit;
  // The length is counted in bytes: 20 passes and 21 is refused.
  if (form.tablePassword.size() > kMaxTablePassword) return refuse(SettingsField::kTablePassword);
  v.rules.firstSitPwd = form.tablePassword;
  if (!form.limitsEnabled) return check;
  for (size_t i = 0; i < form.limits.size(); ++i) {
    if (!form.limits[i].on) continue;
    int64_t value = 0;
    if (!ParseLimit(form.limits[i].text, &value)) return refuse(kLimitFields[i]);
    // Only the lowest score may be negative.
    if (value < 0 && i != static_cast<size_t>(kLowScore)) continue;
    LimitValue(v.limits, static_cast<int>(i)) = value;
    v.limits.useMask |= kLimitBits[i];
  }
  return check;
}

void StoreGameSettings(settings::LobbySettings& store, const GameSettingsValues& values,
                       const std::optional<SettingsGame>& game) {
  store.WriteInviteRule(values.inviteRule);
  store.WriteChatRule(values.chatRule);
  store.WriteSeatRules(values.rules);
  if (game && !game->inter.empty()) store.WritePartnerLimits(game->inter, values.limits);
}

GameSettingsCheck ApplyGameSettings(settings::LobbySettings& store, const GameSettingsForm& form,
                                    const std::optional<SettingsGame>& game) {
  // limitsEnabled is recomputed from game rather than taken from the form, so the limits are
  // checked exactly when StoreGameSettings would write them.
  GameSettingsForm checked = form;
  checked.limitsEnabled = game && !game->inter.empty();
  GameSettingsCheck check = CheckGameSettings(checked);
  if (check.refused == SettingsField::kNone) StoreGameSettings(store, check.values, game);
  return check;
}

}  // namespace services
