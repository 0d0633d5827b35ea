// Playing-card pictures: 54 faces, 13 back designs in two colourings, and the outline
// masks, 71 x 96 upright (96 x 71 sideways) with three-pixel rounded corners.
#pragma once

#include <cstdint>
#include <vector>

#include "Raster.h"

namespace art {

constexpr int kCardWidth = 71;
constexpr int kCardHeight = 96;

// Whether pixel (x, y) of a card of that size lies outside its rounded outline: in each
// corner, three pixels along the edge and one more on each of the next two rows.
bool OutsideCard(int x, int y, int width, int height);

// suit 0 diamonds, 1 clubs, 2 hearts, 3 spades, 4 jokers; rank 0 ace .. 12 king (jokers:
// 0 black, 1 coloured). Opaque, with white corners.
Canvas CardFace(int suit, int rank);
// design 0..12, colouring 0 or 1; upright. Turn it with Rotated90 for the sideways one.
Canvas CardBack(int design, int colouring);
// White inside the outline (1), black in the corners (0); inverse swaps them.
std::vector<uint8_t> CardMaskBits(bool sideways, bool inverse);

// The suit's outline in a box of `size` pixels centred at (cx, cy).
Path SuitPath(int suit, float cx, float cy, float size);
Colour SuitColour(int suit);

}  // namespace art
