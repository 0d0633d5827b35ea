/*
 * Checks the card rules against tables of expected values. It covers face numbers for valid and
 * invalid codes, the plan for each draw mode including invalid cards and unused modes, the blit
 * numbering, and the load list's count, order and uniqueness.
 */
#include <gtest/gtest.h>

#include <set>

#include "CardRules.h"

namespace mavocard {
namespace {

TEST(CardRules, FacePicturesOfCodes) {
  const struct {
    int code, picture;
  } cases[] = {
      {0, 1},                 // ace of diamonds
      {(12 << 3) | 1, 26},    // 0x61: king of clubs
      {(1 << 3) | 4, 54},     // 0x0C: the coloured joker
      {(0 << 3) | 4, 53},     // the black joker
      {(9 << 3) | 2, 36},     // ten of hearts
      {(12 << 3) | 3, 52},    // king of spades
      {(13 << 3) | 0, 0},     // no rank 13
      {(2 << 3) | 4, 0},      // no third joker
      {5, 0}, {6, 0}, {7, 0}, // suits 5..7
      {-1, 0},
  };
  // Each failing case prints its code, so a wrong row can be found.
  for (const auto& c : cases) EXPECT_EQ(FacePicture(c.code), c.picture) << c.code;
  std::set<int> all;
  // All 52 suited codes must give distinct pictures from 1 to 52.
  for (int suit = 0; suit < 4; ++suit)
    for (int rank = 0; rank < 13; ++rank) all.insert(FacePicture((rank << 3) | suit));
  EXPECT_EQ(all.size(), 52u);
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 52);
}

// Each row lists the card and mode, then the expected kind, picture, mask, width and height.
TEST(CardRules, ModesTable) {
  const struct {
    int card, mode;
    DrawKind kind;
    int picture, mask, width, height;
  } cases[] = {
      {0, 0, DrawKind::kMasked, 1, 206, 71, 96},
      {0x61, 2, DrawKind::kMasked, 26, 206, 71, 96},
      {0x0C, 3, DrawKind::kMasked, 54, 206, 71, 96},
      {0, 1, DrawKind::kMasked, 60, 206, 71, 96},
      {99, 1, DrawKind::kMasked, 60, 206, 71, 96},  // backs ignore the card
      {0, 4, DrawKind::kMasked, 100, 206, 71, 96},
      {0, 5, DrawKind::kMasked, 1, 236, 96, 71},
      {8, 7, DrawKind::kMasked, 2, 236, 96, 71},
      {0, 6, DrawKind::kMasked, 120, 236, 96, 71},
      {0, 8, DrawKind::kMasked, 80, 236, 96, 71},
      {6, 10, DrawKind::kFill, 0, 0, 96, 71},
      {4, 10, DrawKind::kFill, 0, 0, 71, 96},
      {0, 14, DrawKind::kSave, 0, 0, 71, 96},
      {5, 15, DrawKind::kRestore, 0, 0, 96, 71},
      {9, 10, DrawKind::kNothing, 0, 0, 0, 0},
      {-1, 14, DrawKind::kNothing, 0, 0, 0, 0},
      {0x70, 0, DrawKind::kNothing, 0, 0, 0, 0},  // rank 14
      {0, 9, DrawKind::kNothing, 0, 0, 0, 0},
      {0, 11, DrawKind::kNothing, 0, 0, 0, 0},
      {0, 16, DrawKind::kNothing, 0, 0, 0, 0},
      {0, -1, DrawKind::kNothing, 0, 0, 0, 0},
  };
  // Every field is checked for every row, so a plan with the right kind but a stray size still
  // fails.
  for (const auto& c : cases) {
    const DrawPlan p = PlanDraw(c.card, c.mode);
    EXPECT_EQ(p.kind, c.kind) << c.card << " mode " << c.mode;
    EXPECT_EQ(p.picture, c.picture) << c.card << " mode " << c.mode;
    EXPECT_EQ(p.mask, c.mask) << c.card << " mode " << c.mode;
    EXPECT_EQ(p.width, c.width) << c.card << " mode " << c.mode;
    EXPECT_EQ(p.height, c.height) << c.card << " mode " << c.mode;
  }
}

// Numbers 1 to 54 pass through unchanged, 55 becomes the first back, and anything else gives 0.
TEST(CardRules, BltNumbering) {
  EXPECT_EQ(BltPicture(1), 1);
  EXPECT_EQ(BltPicture(14), 14);  // the ace of clubs
  EXPECT_EQ(BltPicture(54), 54);
  EXPECT_EQ(BltPicture(55), 60);
  EXPECT_EQ(BltPicture(0), 0);
  EXPECT_EQ(BltPicture(56), 0);
  EXPECT_EQ(BltPicture(-3), 0);
}

TEST(CardRules, EveryPictureIsLoadedOnceMasksFirst) {
  int ids[200];
  const int n = PicturesToLoad(ids, 200);
  // 4 masks, 54 faces and 13 pictures for each of the 4 back sets give 110.
  EXPECT_EQ(n, 4 + 54 + 4 * 13);
  EXPECT_EQ(ids[0], 206);
  EXPECT_EQ(ids[3], 237);
  // The set is as large as the list only when no id repeats.
  EXPECT_EQ(std::set<int>(ids, ids + n).size(), static_cast<size_t>(n));
  // With room for 2, the return value is still the full count.
  EXPECT_EQ(PicturesToLoad(ids, 2), n);  // the count even when the array is short
}

}  // namespace
}  // namespace mavocard
