/*
 * Keeps clothing sets by number. The two default sets live in a fixed array built at construction.
 * Every other number gets a ClothingSet that is created and loaded once, inside a map, on its
 * first request. ForPlayer, ByNumber and Preload all reach that map through Cached, which reports
 * whether this call created the set, so a failed set is never read again. LoadDefaults must run
 * before the defaults are usable; until then they stay NotLoaded.
 */
#include "ClothingSetCache.h"

#include <cstdio>
#include <tuple>
#include <utility>

namespace room {

const char kDefaultsDamagedText[] = "必须的服装数据已经损坏,请您重新下载安装!网址:";
const char kDefaultsDamagedCaption[] = "麦沃游戏";

std::string InvalidClothingText(int number) {
  char text[64];
  std::snprintf(text, sizeof text, "错误:无效的服装编号(%d)!", number);
  return text;
}

uint16_t CardSetNumber(uint16_t clothingNumber, int sex) {
  // A non-zero clothing number is used as it is. Only number 0 falls back by sex, so for example
  // sex 2 gives set 1.
  if (clothingNumber != 0) return clothingNumber;
  return sex == 0 ? 0 : 1;
}

ClothingSetCache::ClothingSetCache(std::string programDir, const SettingsSource& settings,
                                   const PictureLoader& pictures)
    : programDir_(std::move(programDir)),
      settings_(settings),
      pictures_(pictures),
      defaults_{ClothingSet(0, programDir_), ClothingSet(1, programDir_)} {}

bool ClothingSetCache::LoadDefaults() {
  // Both defaults are loaded even when the first one fails.
  const bool women = defaults_[0].Load(settings_, pictures_);
  const bool men = defaults_[1].Load(settings_, pictures_);
  return women && men;
}

const ClothingSet& ClothingSetCache::Default(int sex) const { return defaults_[sex == 0 ? 0 : 1]; }

ClothingSet& ClothingSetCache::Cached(uint16_t number, bool* created) {
  // piecewise_construct builds the non-copyable ClothingSet in place. For a number already
  // present, added is false and the cached set is returned untouched.
  auto [it, added] = sets_.emplace(std::piecewise_construct, std::forward_as_tuple(number),
                                   std::forward_as_tuple(number, programDir_));
  if (added) it->second.Load(settings_, pictures_);
  if (created) *created = added;
  return it->second;
}

const ClothingSet& ClothingSetCache::ForPlayer(uint16_t number, int sex) {
  // Numbers 2 to 9 also get a default and are never cached by this call.
  if (number < 10) return Default(sex);
  const ClothingSet& set = Cached(number, nullptr);
  return set.IsLoaded() ? set : Default(sex);
}

const ClothingSet& ClothingSetCache::ByNumber(uint16_t number) {
  if (number <= 1) return defaults_[number];
  return Cached(number, nullptr);
}

std::optional<std::string> ClothingSetCache::Preload(uint16_t number) {
  if (number <= 1) return std::nullopt;
  bool created = false;
  const ClothingSet& set = Cached(number, &created);
  // Only the call that created the set reports a failure, so the chat message appears at most once
  // per number.
  if (created && !set.IsLoaded()) return InvalidClothingText(number);
  return std::nullopt;
}

}  // namespace room
