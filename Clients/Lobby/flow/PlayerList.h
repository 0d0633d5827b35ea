// What the room's player list shows of the room state, without a window: its columns in
// the ordinary and the match room, each cell's text and icon, the row colours by the
// player's relation and member level, the order of the rows, the title a player's silver
// earns, the texts of the player menu's first lines and the exported user list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "RoomState.h"

namespace flow {

// The title a player's silver earns: level i is the smallest with 100 * 2^i >= silver,
// at most 23.
std::string LevelTitle(int64_t silver);
// "普通玩家", "普通会员", "管理员" for member levels 0, 1, 2.
std::string MemberLevelText(int level);

// A colour as Windows keeps it (COLORREF: red in the low byte).
using Colour = uint32_t;
// "RRGGBB" of upper-case hexadecimal digits; any other text is white.
Colour ColourOf(const std::string& text);

struct RowColours {
  Colour text = 0;
  Colour background = 0;
};
// 0 everybody else, 1 the user, 2 friends, 3 unwelcome, 4 administrators, 5 members, in
// the order the user, administrator, friend, unwelcome, member.
int ColourCategory(const RoomUser& user);
RowColours ColoursOf(const RoomUser& user);

enum class ColumnSet { kOrdinary, kMatch };
struct PlayerColumn {
  const char* title;
  int width;
  int key;  // what the column shows and sorts by: the ordinary room's column index, or 18
};
const std::vector<PlayerColumn>& PlayerColumns(ColumnSet set);
// The text of a cell (columns 0 and 1 are icons and have none).
std::string PlayerCellText(const RoomUser& user, int key);
// The icon of column 0 (member level) and column 1 (state) in the list's image strip.
int MemberIcon(const RoomUser& user);
int StateIcon(const RoomUser& user);

// "赢: %d 输: %d 和: %d    胜率:%s" and "断线率: %.02f%%  网速: %d".
std::string ResultsText(const net::UserInfo& info);
std::string DisconnectText(const net::UserInfo& info);

// The order of the rows: the user first, then the higher member level, then friends,
// then the sort key (larger first while descending); stable otherwise.
class PlayerOrder {
 public:
  // A column header was clicked: the same key flips the direction, another starts
  // descending. Keys 20 and above are ignored.
  void Click(int key);
  bool Before(const RoomUser& a, const RoomUser& b) const;
  int Key() const { return key_; }
  bool Descending() const { return descending_; }
  // Sorts local ids of the state's users (stable).
  void Sort(const RoomState& state, std::vector<uint32_t>& ids) const;

 private:
  int key_ = 0;
  bool descending_ = false;
};

// The user list as exported: "帐号,积分,赢,输,和,银子\n" and a line per player. The
// account is the one text from outside: it goes through CsvField.
std::string UserListText(const RoomState& state, const std::vector<uint32_t>& ids);

// A text field of a comma-separated line that a spreadsheet reads back as the same text:
// quoted (its quotes doubled) when it holds a comma, a quote, CR or LF, or starts with
// "=", "+", "-" or "@" (which would make a formula of it). None of these bytes can be a
// GBK trail byte, so the scan goes byte by byte.
std::string CsvField(std::string_view text);

// "<programDir>userlist_<y>_<mo>_<d>_<h><mi><s>.txt", numbers without leading zeros.
std::string UserListFileName(const std::string& programDir, int year, int month, int day, int hour, int minute,
                             int second);
// name when taken(name) is false, else the first of name with "_2", "_3", ... before its
// ".txt" (at its end when it has none) that is not taken; empty when all of the first
// kMaxNameTries are.
inline constexpr int kMaxNameTries = 1000;
std::string FreeFileName(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace flow
