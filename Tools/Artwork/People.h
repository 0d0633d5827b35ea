// People drawn for the lobby: head portraits and the seated figures of the clothing sets.
#pragma once

#include "Raster.h"

namespace art {

// How one outfit looks.
struct Look {
  bool female = false;
  Colour skin, hair, top, topTrim, legs, shoes;
};

// The looks of clothing sets 0 (women's), 1 (men's) and 12 (festival dress).
Look LookOfSet(int set);

// A head-and-shoulders portrait filling a square canvas of `size` pixels, on a soft
// background of `background`.
Canvas Portrait(const Look& look, int size, uint32_t background);

// Where a seated figure faces: 0 left of the table facing right, 1 in front with the back
// to the viewer, 2 right facing left, 3 behind the table facing the viewer.
enum class Facing { kRight = 0, kAway = 1, kLeft = 2, kToward = 3 };

constexpr int kFigureWidth = 48;
constexpr int kFigureHeight = 64;

// A seated player; `playing` holds a fan of cards. Transparent around the figure.
Canvas SeatedFigure(const Look& look, Facing facing, bool playing);

}  // namespace art
