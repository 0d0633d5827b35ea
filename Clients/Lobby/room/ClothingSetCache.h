// The clothing sets of the lobby by clothing number: the default sets 0 (women's) and 1
// (men's), loaded when the main frame is created, and every other set read on first use
// and kept, failed or not.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ClothingSet.h"

namespace room {

// The start-up message when a default set fails, followed by the web site's address
// (caption kDefaultsDamagedCaption); the program then ends.
extern const char kDefaultsDamagedText[];
extern const char kDefaultsDamagedCaption[];

// The room-chat system message for a clothing number whose set cannot be loaded.
std::string InvalidClothingText(int number);

// The set whose head picture the player's own card shows: the clothing number when it is
// not 0, else set 0 for sex 0 and set 1 for any other sex.
uint16_t CardSetNumber(uint16_t clothingNumber, int sex);

class ClothingSetCache {
 public:
  // programDir ends with its separator. The ports must outlive the cache; the pictures
  // the cache holds belong to the loader's library (with GDI+: destroy the cache before
  // GDI+ shuts down).
  ClothingSetCache(std::string programDir, const SettingsSource& settings, const PictureLoader& pictures);
  ClothingSetCache(const ClothingSetCache&) = delete;
  ClothingSetCache& operator=(const ClothingSetCache&) = delete;

  // Loads the default sets 0 and 1; false when either fails.
  bool LoadDefaults();
  // Set 0 for sex 0, set 1 for any other sex.
  const ClothingSet& Default(int sex) const;

  // The set a player is drawn with: a default set for numbers below 10; otherwise the
  // cached set (read on first use), or the default for the sex when it did not load.
  const ClothingSet& ForPlayer(uint16_t number, int sex);
  // The set of a number without the fallback: 0 and 1 are the defaults, every other number
  // its cached set, read on first use, in whatever state it reached.
  const ClothingSet& ByNumber(uint16_t number);
  // Reads the set of a number other than 0 and 1 that is not cached yet, when a player's
  // details arrive. The chat message to show when that read failed, else nothing (also
  // for every later call with the same number).
  std::optional<std::string> Preload(uint16_t number);

  bool IsCached(uint16_t number) const { return sets_.count(number) != 0; }

 private:
  ClothingSet& Cached(uint16_t number, bool* created);

  std::string programDir_;
  const SettingsSource& settings_;
  const PictureLoader& pictures_;
  ClothingSet defaults_[2];
  std::map<uint16_t, ClothingSet> sets_;
};

}  // namespace room
