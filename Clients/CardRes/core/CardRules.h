// What the card library draws for each request, apart from GDI so that it can be tested
// natively: card codes, drawing modes, the numbering of cdtBlt.
#pragma once

namespace mavocard {

constexpr int kCardWidth = 71;
constexpr int kCardHeight = 96;

// Bitmap resource numbers.
constexpr int kFirstBackUpright = 60;   // 60..72
constexpr int kFirstBackSideways = 80;  // 80..92
constexpr int kSecondBackUpright = 100; // 100..112
constexpr int kSecondBackSideways = 120;// 120..132
constexpr int kMaskUpright = 206;
constexpr int kMaskUprightInverse = 205;
constexpr int kMaskSideways = 236;
constexpr int kMaskSidewaysInverse = 237;

// The face picture (1..54) of a card code (rank << 3) | suit, or 0 when the code names no
// card: suits 0..3 have ranks 0..12, suit 4 (jokers) ranks 0 and 1.
int FacePicture(int code);

enum class DrawKind { kNothing, kMasked, kFill, kSave, kRestore };

struct DrawPlan {
  DrawKind kind = DrawKind::kNothing;
  int picture = 0;  // kMasked
  int mask = 0;     // kMasked
  int width = 0, height = 0;
};

// The plan of cdtDraw(card, mode); kNothing means the call draws nothing and returns 0.
DrawPlan PlanDraw(int card, int mode);

// The picture cdtBlt draws for a number: 1..54 the faces, 55 the first back; else 0.
int BltPicture(int number);

// Every picture cdtInit loads, masks first, in loading order.
int PicturesToLoad(int* ids, int capacity);

}  // namespace mavocard
