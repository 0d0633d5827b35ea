/*
 * Reads and writes one account's automatic matching option for one game as a single text value in
 * the lobby's settings file. Every call opens the settings and the profile file again from the
 * program directory, so nothing is kept between calls. Each setter reads the current entry first,
 * falls back to its own default when there is none, changes one part and writes the whole value
 * back.
 */
#include "MatchOptionFile.h"

#include <cstdio>

#include "ProfileFile.h"

namespace ui {

namespace {

std::string Section(const std::string& account) { return "AutoMatch_" + account; }
std::string Key(uint32_t game) { return "Game" + std::to_string(game); }

}  // namespace

std::optional<services::MatchOption> MatchOptionFile::ReadMatchOption(const std::string& account,
                                                                      uint32_t game) const {
  settings::LobbySettings lobby = settings::OpenLobbySettings(programDir_);
  const std::string value = settings::OpenProfileFile(lobby.ConfigPath())->Read(Section(account), Key(game), "");
  int checked = 0;
  long long minimum = 0, maximum = 0;
  char rest = 0;
  // Exactly three fields must be read: the trailing %c catches extra text, so "1,10,20x" gives 4
  // and "1,10" gives 2, and both are refused.
  if (std::sscanf(value.c_str(), "%d,%lld,%lld%c", &checked, &minimum, &maximum, &rest) != 3) return std::nullopt;
  // The bounds are parsed as long long so that an out-of-range number such as "1,3000000000,5" is
  // refused instead of wrapping into an int32_t.
  if ((checked != 0 && checked != 1) || minimum < INT32_MIN || minimum > INT32_MAX || maximum < INT32_MIN ||
      maximum > INT32_MAX) {
    return std::nullopt;
  }
  return services::MatchOption{checked == 1, static_cast<int32_t>(minimum), static_cast<int32_t>(maximum)};
}

bool MatchOptionFile::SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum) {
  services::MatchOption option = ReadMatchOption(account, game).value_or(services::MatchOption{true, 0, 0});
  option.minimum = minimum;
  option.maximum = maximum;
  return Write(account, game, option);
}

bool MatchOptionFile::SetMatchChecked(const std::string& account, uint32_t game, bool checked) {
  services::MatchOption option = ReadMatchOption(account, game).value_or(services::MatchOption{false, 0, 0});
  option.checked = checked;
  return Write(account, game, option);
}

bool MatchOptionFile::Write(const std::string& account, uint32_t game, const services::MatchOption& option) {
  settings::LobbySettings lobby = settings::OpenLobbySettings(programDir_);
  // The write fails when the config folder cannot be made.
  if (!settings::MakeDirectory(lobby.ConfigFolder())) return false;
  char value[48];
  // 48 bytes hold a 1, two int32 values of up to 11 characters each, two commas and the
  // terminator.
  std::snprintf(value, sizeof value, "%d,%d,%d", option.checked ? 1 : 0, option.minimum, option.maximum);
  return settings::OpenProfileFile(lobby.ConfigPath())->Write(Section(account), Key(game), value);
}

}  // namespace ui
