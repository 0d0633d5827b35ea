/*
 * Works out, without any GDI, what each drawing call should do. FacePicture turns a card code into
 * a face number. PlanDraw picks the picture, mask and size for a draw mode, BltPicture does the
 * same for the blit numbering, and PicturesToLoad lists the bitmaps to load.
 */
#include "CardRules.h"

#include <initializer_list>

namespace mavocard {

int FacePicture(int code) {
  if (code < 0) return 0;
  // Example: 0x61 gives suit 1 and rank 12, so the picture is 1*13+12+1 = 26. Suit 4 with rank 1
  // gives 54.
  const int suit = code & 7, rank = code >> 3;
  if (suit < 4) return rank <= 12 ? suit * 13 + rank + 1 : 0;
  if (suit == 4) return rank <= 1 ? 53 + rank : 0;
  return 0;
}

DrawPlan PlanDraw(int card, int mode) {
  DrawPlan p;
  // Modes 5 to 8 use the sideways mask with width and height swapped.
  const bool sidewaysMode = mode >= 5 && mode <= 8;
  // A picture of 0 leaves the plan as kNothing, so a face mode with an invalid card draws nothing.
  auto masked = [&](int picture) {
    if (picture == 0) return;
    p.kind = DrawKind::kMasked;
    p.picture = picture;
    p.mask = sidewaysMode ? kMaskSideways : kMaskUpright;
    p.width = sidewaysMode ? kCardHeight : kCardWidth;
    p.height = sidewaysMode ? kCardWidth : kCardHeight;
  };
  switch (mode) {
    case 0: case 2: case 3: case 5: case 7:
      masked(FacePicture(card));
      return p;
    case 1: masked(kFirstBackUpright); return p;
    case 4: masked(kSecondBackUpright); return p;
    case 6: masked(kSecondBackSideways); return p;
    case 8: masked(kFirstBackSideways); return p;
    case 10: case 14: case 15:
      // The card argument chooses the area: 0..4 upright, 5..8 sideways.
      if (card < 0 || card > 8) return p;
      p.kind = mode == 10 ? DrawKind::kFill : (mode == 14 ? DrawKind::kSave : DrawKind::kRestore);
      // Card 4 gives 71 x 96, card 5 gives 96 x 71.
      p.width = card >= 5 ? kCardHeight : kCardWidth;
      p.height = card >= 5 ? kCardWidth : kCardHeight;
      return p;
    default:
      return p;
  }
}

int BltPicture(int number) {
  if (number >= 1 && number <= 54) return number;
  if (number == 55) return kFirstBackUpright;
  return 0;
}

// Returns the full count even when capacity is smaller, while writing only the first capacity ids,
// so a caller can learn the size by asking with a short array. The full count is 4 + 54 + 4*13 =
// 110.
int PicturesToLoad(int* ids, int capacity) {
  int n = 0;
  auto add = [&](int id) {
    if (n < capacity) ids[n] = id;
    ++n;
  };
  for (int id : {kMaskUpright, kMaskUprightInverse, kMaskSideways, kMaskSidewaysInverse}) add(id);
  for (int id = 1; id <= 54; ++id) add(id);
  for (int base : {kFirstBackUpright, kFirstBackSideways, kSecondBackUpright, kSecondBackSideways})
    for (int i = 0; i < 13; ++i) add(base + i);
  return n;
}

}  // namespace mavocard
