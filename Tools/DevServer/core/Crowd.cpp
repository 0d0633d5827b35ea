/*
 * Draws generated room users from a seeded splitmix64 generator and derives the figures shown for
 * a user. MakePerson takes every value from the one Random passed in, in a fixed order, so the
 * same seed and the same calls give the same crowd. Adding, removing or reordering a draw changes
 * every user made after it. ScoreTitle and DisconnectRate compute display values from a user's
 * record.
 */
#include "Crowd.h"

#include <cstdio>

#include "GameRoom.h"

namespace devserver {

namespace {

// One character each: accounts are a surname, a given name and a number.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                   "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "刚"};
// Two characters each, then two or three: nicknames stay within their ten bytes.
const char* const kNickFirst[] = {"快乐", "开心", "无敌", "安静", "潇洒", "飞翔", "淡定", "幸运", "勇敢", "温柔",
                                  "神秘", "可爱", "风中", "月下", "天涯", "江南", "北方", "小小", "老实", "逍遥"};
const char* const kNickSecond[] = {"小猫", "老虎", "雄鹰", "少年", "牌王", "棋手", "游侠", "过客", "剑客", "书生",
                                   "浪子", "飞鱼", "小鹿", "熊猫", "白云", "星星", "骑士", "将军", "不倒翁", "夜归人"};

// Takes one value from random to pick an index below the array's length.
template <typename T, size_t N>
const T& Pick(Random& random, const T (&items)[N]) {
  return items[random.Below(static_cast<uint32_t>(N))];
}

}  // namespace

uint32_t Random::Next() {
  // state_ moves on by the same step on every call, and the steps after it mix that state into the
  // output; the upper 32 bits of the mixed value are returned.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

int64_t Random::Between(int64_t lo, int64_t hi) {
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  // Joins two draws into 64 bits before the modulo, so spans wider than 32 bits, such as the money
  // range, are covered. Example: lo -200 and hi 6000 give a span of 6201 and results from -200 to
  // 6000.
  const uint64_t r = (static_cast<uint64_t>(Next()) << 32 | Next()) % span;
  return lo + static_cast<int64_t>(r);
}

std::string ScoreTitle(int64_t score) {
  if (score < 0) return "菜鸟";
  if (score < 100) return "新手";
  if (score < 500) return "入门";
  if (score < 2000) return "熟练";
  if (score < 5000) return "高手";
  return "大师";
}

float DisconnectRate(const net::UserInfo& user) {
  // Disconnects count as games here. Example: 10 wins, 5 losses, 3 draws and 2 disconnects make 20
  // games, which gives a rate of 10.
  const uint64_t games = uint64_t(user.wins) + user.losses + user.draws + user.disconnects;
  return games ? static_cast<float>(100.0 * user.disconnects / static_cast<double>(games)) : 0.0f;
}

Member MakePerson(Random& random, uint32_t serial) {
  Member m;
  net::UserInfo& u = m.info;
  char number[8];
  // Serial 42 gives "0042"; serials of a million and more wrap around, so at most six digits
  // appear.
  std::snprintf(number, sizeof number, "%04u", serial % 1000000u);
  u.account.Set(std::string(Pick(random, kSurnames)) + Pick(random, kGivenNames) + number);
  u.nickname.Set(std::string(Pick(random, kNickFirst)) + Pick(random, kNickSecond));
  u.sex = static_cast<uint8_t>(random.Below(2));
  u.clothingNumber = u.sex;
  u.money = random.Percent(10) ? random.Between(1000000, 50000000) : random.Between(0, 900000);
  u.score = random.Between(-200, 6000);
  u.scoreTitle.Set(ScoreTitle(u.score));
  const uint32_t games = static_cast<uint32_t>(random.Between(0, 800));
  // wins, losses and draws add up to games: wins are drawn up to games, losses up to what remains,
  // and draws take the rest. Disconnects are drawn separately and are not part of that sum.
  u.wins = static_cast<uint32_t>(random.Below(games + 1));
  u.losses = static_cast<uint32_t>(random.Below(games - u.wins + 1));
  u.disconnects = random.Percent(80) ? random.Below(3) : random.Below(games / 5 + 1);
  u.draws = games - u.wins - u.losses;
  u.experience = games * 10 + random.Below(10);
  u.networkSpeed = static_cast<uint16_t>(random.Between(20, 250));
  // Addresses outside 127.0.0.0/8, where the real clients are.
  m.address = static_cast<uint32_t>(random.Between(0x3A000000, 0xDEFFFFFF));

  // One in eight is particular about whom it plays with.
  net::SeatingConditions& c = m.conditions;
  c.flags = 0;
  // Each limit below is added on its own chance, and each value is set together with its flag bit.
  if (random.Percent(12)) {
    c.flags = net::SeatingConditions::kAlwaysSet;
    c.sameAddressRule = 4;
    if (random.Percent(50)) c.minSpeed = 80;
    if (random.Percent(50)) c.SetMaxDisconnectRate(5.0f);
    if (random.Percent(40)) {
      c.flags |= kLimitLowScore;
      c.lowScore = 300;
    }
    if (random.Percent(30)) {
      c.flags |= kLimitScoreInterval;
      c.scoreInterval = 2000;
    }
    if (random.Percent(40)) {
      c.flags |= kLimitLowMoney;
      c.lowMoney = 20000;
    }
    if (random.Percent(30)) {
      c.flags |= kLimitMoneyInterval;
      c.moneyInterval = 5000000;
    }
  }
  return m;
}

}  // namespace devserver
