// The player's own card in the main frame: the head picture of the player's clothing set
// in a grey frame and three lines of text on white.
#pragma once

#include <windows.h>

#include <string>

#include "ClothingSet.h"

namespace room::win {

struct UserCardData {
  // False before login: the card shows `beforeLogin` in the head's place and no texts.
  bool known = false;
  std::string account;   // GBK
  std::string nickname;  // GBK
  // The head picture of cache.ByNumber(CardSetNumber(clothing, sex)).Head(), made by
  // GdiPlusPictureLoader; null leaves the head's place white.
  const Picture* head = nullptr;
  // Bitmap resource 370 of the lobby, owned by the caller.
  HBITMAP beforeLogin = nullptr;
};

// Paints the card into `rect` of `dc` (coordinates below are relative to the rect's
// top-left corner): white background, the head 74 x 74 at (1,1), a one-pixel grey
// (192,192,192) frame through (1,1) and (75,75), then at x = 82 "帐号:<account>",
// "昵称:<nickname>" and "麦沃币:0", the first at y = 7 and each next one its text height
// plus 12 lower, in the DC's font and text colour. The DC's state is left as found.
void DrawUserCard(HDC dc, const RECT& rect, const UserCardData& data);

}  // namespace room::win
