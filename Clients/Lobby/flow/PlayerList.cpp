/*
 * Turns a room's users into what the player list shows: level titles from silver, row colours from
 * relation and member level, the column sets, cell texts and icons, the result lines of the menu,
 * the row order, and the exported comma-separated user list with its file name. Number is the one
 * mapping from a column key to a value, shared by PlayerCellText for numeric cells and by
 * PlayerOrder for sorting. PlayerOrder keeps the clicked key and direction between clicks. Sort
 * looks each local id up in a RoomState and orders the found users with Before.
 */
#include "PlayerList.h"

#include <algorithm>
#include <cinttypes>

#include "AccountNames.h"
#include "LoginFlow.h"
#include "TextFormat.h"

namespace flow {

namespace {

// Twenty-four titles, indexed by the level LevelTitle computes; kMaxLevel must stay the last
// index.
const char* const kLevelTitles[] = {"待业",     "临时工", "合同工", "正式工",   "助理主管", "副主管",
                                    "主管",     "助理经理", "副经理", "经理",     "助理总裁", "副总裁",
                                    "总裁",     "董事",   "副董事长", "董事长", "赌王",     "赌圣",
                                    "赌神",     "麦沃首富", "中国首富", "亚洲首富", "世界首富", "财神"};
constexpr int kMaxLevel = 23;

// Text and background of each colour category.
const char* const kScheme[6][2] = {{"000000", "FFFFFF"}, {"00FF00", "008000"}, {"00FFFF", "0000FF"},
                                   {"000000", "808080"}, {"FFFFFF", "000000"}, {"FF0000", "6A8DC7"}};

int Level(const RoomUser& user) { return MemberLevel(user.info.memberFlags); }

// The value a key sorts by; texts sort by AccountKey.
int64_t Number(const RoomUser& u, int key) {
  const net::UserInfo& i = u.info;
  // Keys 6 and 7 show titles derived from silver and score, so they sort by those numbers; keys 0
  // to 3 and 17 give 0, and Before sorts keys 2 and 3 by text instead.
  switch (key) {
    case 1: return i.state;
    case 4: case 6: return i.money;
    case 5: case 7: return i.score;
    case 8: return i.sex;
    case 9: return i.tableNumber;
    case 10: return i.seat;
    case 11: return i.experience;
    case 12: return i.networkSpeed;
    case 13: return i.wins;
    case 14: return i.losses;
    case 15: return i.draws;
    case 16: return i.disconnects;
    case 18: case 19: return i.valueQ;
    default: return 0;
  }
}

}  // namespace

std::string LevelTitle(int64_t silver) {
  // Steps up while the bound 100 << level is below silver: 100 gives level 0, 101 gives level 1
  // (100 < 101, but 200 is not), 250 gives level 2; zero or negative silver stays at 0, and the
  // loop stops at 23.
  int level = 0;
  while (level < kMaxLevel && (int64_t{100} << level) < silver) ++level;
  return kLevelTitles[level];
}

std::string MemberLevelText(int level) {
  switch (level) {
    case 2: return "管理员";
    case 1: return "普通会员";
    default: return "普通玩家";
  }
}

Colour ColourOf(const std::string& text) {
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  // Only upper-case digits count, so "ff0000" is white, like any text that is not six characters
  // long.
  if (text.size() != 6) return 0xFFFFFF;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = digit(text[static_cast<size_t>(i)]);
    if (v[i] < 0) return 0xFFFFFF;
  }
  const Colour red = static_cast<Colour>(v[0] * 16 + v[1]);
  const Colour green = static_cast<Colour>(v[2] * 16 + v[3]);
  const Colour blue = static_cast<Colour>(v[4] * 16 + v[5]);
  // Red lands in the low byte: "FF8000" gives 0x80FF.
  return red | green << 8 | blue << 16;
}

int ColourCategory(const RoomUser& user) {
  // The first matching test wins, so an administrator who is also a friend gets category 4, and
  // the own row is 1 whatever its level.
  if (user.relation == kRelationSelf || user.localId == RoomState::kOwnLocalId) return 1;
  if (Level(user) == 2) return 4;
  if (user.relation == kRelationFriend) return 2;
  if (user.relation == kRelationUnwelcome) return 3;
  if (Level(user) == 1) return 5;
  return 0;
}

RowColours ColoursOf(const RoomUser& user) {
  const int c = ColourCategory(user);
  // The category is the row of kScheme; column 0 holds the text colour and column 1 the
  // background.
  return {ColourOf(kScheme[c][0]), ColourOf(kScheme[c][1])};
}

const std::vector<PlayerColumn>& PlayerColumns(ColumnSet set) {
  // Each key is the one Number and PlayerCellText take; the match set is a reordered subset plus
  // key 18.
  static const std::vector<PlayerColumn> ordinary = {
      {"  ", 13, 0},   {"  ", 13, 1},   {"帐号", 73, 2},  {"昵称", 78, 3},  {"银子", 68, 4},  {"积分", 60, 5},
      {"职称", 70, 6}, {"级别", 70, 7}, {"性别", 70, 8}, {"桌子", 50, 9}, {"座位", 50, 10}, {"经验", 50, 11},
      {"网速", 50, 12}, {"赢", 50, 13},  {"输", 50, 14},  {"和", 50, 15},  {"逃", 50, 16}};
  static const std::vector<PlayerColumn> match = {{"  ", 13, 0},    {"  ", 13, 1},  {"帐号", 73, 2}, {"积分", 60, 5},
                                                  {"累积分", 60, 18}, {"赢", 50, 13}, {"输", 50, 14},  {"和", 50, 15},
                                                  {"逃", 50, 16},   {"桌子", 50, 9}, {"座位", 50, 10}};
  return set == ColumnSet::kMatch ? match : ordinary;
}

std::string PlayerCellText(const RoomUser& user, int key) {
  const net::UserInfo& i = user.info;
  switch (key) {
    case 2: return i.account.Str();
    case 3: return i.nickname.Str();
    case 6: return LevelTitle(i.money);
    case 7: return i.scoreTitle.Str();
    case 8: return i.sex ? "男" : "女";
    case 0: case 1: return std::string();
    // Any other key prints its Number value, so silver 1500 in column 4 reads "1500".
    default: return net::FormatText("%" PRId64, Number(user, key));
  }
}

int MemberIcon(const RoomUser& user) {
  // Bit 1 is tested first, so flags with both bits set give icon 1; with neither bit the icon is
  // 2.
  if (user.info.memberFlags & 1) return 1;
  if (user.info.memberFlags & 2) return 0;
  return 2;
}

// A state the list does not know shows as "in the room".
int StateIcon(const RoomUser& user) { return (user.info.state <= 6 ? user.info.state : 0) + 2; }

std::string ResultsText(const net::UserInfo& i) {
  // Summed in 64 bits so three large counts cannot wrap. With 10 games or fewer no rate is shown;
  // 6 wins, 4 losses and 1 draw make 11 games and "54.55%".
  const uint64_t games = uint64_t{i.wins} + i.losses + i.draws;
  const std::string rate = games > 10 ? net::FormatText("%.02f%%", double(i.wins) * 100.0 / double(games)) : "不统计";
  return net::FormatText("赢: %u 输: %u 和: %u    胜率:%s", static_cast<unsigned>(i.wins), static_cast<unsigned>(i.losses),
                         static_cast<unsigned>(i.draws), rate.c_str());
}

std::string DisconnectText(const net::UserInfo& i) {
  // Here disconnects count in the denominator, and with 10 games or fewer the rate prints as
  // 0.00%.
  const uint64_t games = uint64_t{i.wins} + i.losses + i.draws + i.disconnects;
  const double rate = games > 10 ? double(i.disconnects) * 100.0 / double(games) : 0.0;
  return net::FormatText("断线率: %.02f%%  网速: %u", rate, static_cast<unsigned>(i.networkSpeed));
}

void PlayerOrder::Click(int key) {
  // Negative keys are dropped as well, so key_ always stays within 0 to 19.
  if (key < 0 || key >= 20) return;
  if (key == key_) {
    descending_ = !descending_;
  } else {
    key_ = key;
    descending_ = true;
  }
}

bool PlayerOrder::Before(const RoomUser& a, const RoomUser& b) const {
  const bool aOwn = a.localId == RoomState::kOwnLocalId, bOwn = b.localId == RoomState::kOwnLocalId;
  if (aOwn != bOwn) return aOwn;
  const int la = Level(a), lb = Level(b);
  // Member levels decide only when at least one is above 0 and the two differ; the higher comes
  // first whatever the direction.
  if ((la > 0 || lb > 0) && la != lb) return la > lb;
  const bool fa = a.relation == kRelationFriend, fb = b.relation == kRelationFriend;
  if (fa != fb) return fa;
  if (key_ == 2 || key_ == 3) {
    const std::string ka = net::AccountKey(key_ == 2 ? a.info.account.View() : a.info.nickname.View());
    const std::string kb = net::AccountKey(key_ == 2 ? b.info.account.View() : b.info.nickname.View());
    return descending_ ? kb < ka : ka < kb;
  }
  // Keys 0 and 17 leave the pair equal, so stable_sort keeps their incoming order.
  if (key_ == 0 || key_ == 17) return false;
  const int64_t na = Number(a, key_), nb = Number(b, key_);
  return descending_ ? na > nb : na < nb;
}

void PlayerOrder::Sort(const RoomState& state, std::vector<uint32_t>& ids) const {
  std::stable_sort(ids.begin(), ids.end(), [&](uint32_t x, uint32_t y) {
    const RoomUser* a = state.Find(x);
    const RoomUser* b = state.Find(y);
    // Ids missing from the state go after all found ones and keep their order among themselves.
    if (!a || !b) return a != nullptr && b == nullptr;
    return Before(*a, *b);
  });
}

std::string UserListText(const RoomState& state, const std::vector<uint32_t>& ids) {
  std::string out = "帐号,积分,赢,输,和,银子\n";
  for (uint32_t id : ids) {
    const RoomUser* u = state.Find(id);
    if (!u) continue;
    const net::UserInfo& i = u->info;
    out += net::FormatText("%s,%" PRId64 ",%u,%u,%u,%" PRId64 "\n", CsvField(i.account.View()).c_str(), i.score,
                           static_cast<unsigned>(i.wins), static_cast<unsigned>(i.losses),
                           static_cast<unsigned>(i.draws), i.money);
  }
  return out;
}

std::string CsvField(std::string_view text) {
  // A leading "=", "+", "-" or "@" forces quoting: -5 becomes "-5", and a"b becomes "a""b".
  const bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
  if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string UserListFileName(const std::string& programDir, int year, int month, int day, int hour, int minute,
                             int second) {
  // Hour, minute and second run together without separators: 9:05:03 gives "953".
  return net::FormatText("%suserlist_%d_%d_%d_%d%d%d.txt", programDir.c_str(), year, month, day, hour, minute, second);
}

std::string FreeFileName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  constexpr std::string_view kSuffix = ".txt";
  const bool hasSuffix =
      name.size() >= kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
  // Only a final ".txt" is split off: when "list.txt" is taken it tries "list_2.txt", then
  // "list_3.txt"; for "list" it tries "list_2".
  const std::string stem = hasSuffix ? name.substr(0, name.size() - kSuffix.size()) : name;
  const std::string suffix = hasSuffix ? std::string(kSuffix) : std::string();
  // Runs n from 2 to kMaxNameTries, which is 999 candidates after the name itself.
  for (int n = 2; n <= kMaxNameTries; ++n) {
    std::string candidate = stem + "_" + std::to_string(n) + suffix;
    if (!taken(candidate)) return candidate;
  }
  return {};
}

}  // namespace flow
