// What the room state needs of the table styles: loading the style of a (game, style
// number) pair from a table library or the game's table plug-in, its seat count, and the
// notifications a plug-in receives. The Win32 layer implements it over LoadLibraryEx and
// GDI+ (room/win/TableStyles); tests implement it with recorders. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RoomMessages.h"

namespace room {

// One style to load. The number is the room's table kind at entry and a table's style
// byte of message 11124 later.
struct TableStyleRequest {
  uint16_t gameId = 0;
  uint8_t number = 0;
  std::string inter;      // the game's folder and plug-in stem; already checked safe
  int32_t appPlus = 0;    // non-zero: the game's own plug-in draws its tables
  int32_t sitnumber = 4;  // the game's seats per table
};

class TablePort {
 public:
  // Makes sure the style is loaded; true when it is usable (at once when it already is).
  // False when the table library or the plug-in is missing or broken (the reason is
  // logged): the caller treats that as a missing table file.
  virtual bool LoadStyle(const TableStyleRequest& request) = 0;
  // Seats of a table of a loaded style (the game's seat count); 0 when not loaded.
  virtual int SeatCount(uint16_t gameId, uint8_t number) const = 0;
  // Whether the game's table plug-in is loaded (only games with app_plus have one).
  virtual bool PluginLoaded(uint16_t gameId) const = 0;
  // Hands a received table message to the game's plug-in as a MessageEvent (notification
  // 9): the code and the body after it. The body is valid only during the call.
  virtual void NotifyMessage(uint16_t gameId, uint16_t code, const uint8_t* body, size_t length) = 0;
  // Hands a player to the plug-in's tbm_add_player as the 152-byte record, text T
  // replaced by the local id; flag 1 for a single user who entered outside a list
  // transfer, else 0.
  virtual void AddPlayer(uint16_t gameId, const net::UserInfo& user, uint32_t localId, int flag) = 0;
  // The money and score of a player after a game: the record holds only the account,
  // money, score, score title, the four results and the local id text; flag 0.
  virtual void AddScore(uint16_t gameId, const net::UserScoreUpdate& score, uint32_t localId) = 0;
  // The room is left: its styles may go. A plug-in in use is released only after the
  // dispatch that asked for it has unwound.
  virtual void ReleaseStyles() = 0;

 protected:
  ~TablePort() = default;
};

}  // namespace room
