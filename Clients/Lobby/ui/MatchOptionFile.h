// The automatic matching options per account and game, kept in the lobby's settings file
// (LobbyClient\config.dat): one section per account, "AutoMatch_<account>", one key per
// game, "Game<id>" = "checked,minimum,maximum". It has the three operations of the item
// database's match_option table, so services::MatchOptionAdapter puts either behind the
// matching dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "AutoMatch.h"

namespace ui {

class MatchOptionFile {
 public:
  // programDir ends with a separator.
  explicit MatchOptionFile(std::string programDir) : programDir_(std::move(programDir)) {}

  // None when the account has no entry for the game, or when the entry cannot be read.
  std::optional<services::MatchOption> ReadMatchOption(const std::string& account, uint32_t game) const;
  // The range; a new entry is checked.
  bool SetMatchRange(const std::string& account, uint32_t game, int32_t minimum, int32_t maximum);
  // The choice; a new entry has the range 0, 0.
  bool SetMatchChecked(const std::string& account, uint32_t game, bool checked);

 private:
  bool Write(const std::string& account, uint32_t game, const services::MatchOption& option);

  std::string programDir_;
};

}  // namespace ui
