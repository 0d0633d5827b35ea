// A stroke font of our own for the few Latin characters the artwork writes: card ranks
// (A, 2-10, J, Q, K) and "JOKER". Glyphs are polylines on a grid 6 wide and 10 high,
// y downwards, drawn with a round pen.
#pragma once

#include <string>
#include <vector>

#include "Raster.h"

namespace art {

// The strokes of a character in grid units; empty for characters the font lacks.
std::vector<std::vector<Pt>> GlyphStrokes(char c);

// The outline of text whose capital height is `height` pixels, with its top-left corner at
// (x, y), drawn with a pen `weight` pixels wide. Characters advance by 8 grid units; the
// pair "10" is set closer so that it fits where one character does.
Path TextPath(const std::string& text, float x, float y, float height, float weight);
// The width of that text in pixels.
float TextWidth(const std::string& text, float height);

}  // namespace art
