// A stroke font of our own for the few characters the artwork writes: card ranks (A, 2-10,
// J, Q, K) and "JOKER" on a grid 6 wide and 10 high, and the Chinese characters of the
// Start button ("开始") on a square grid 10 by 10. Glyphs are polylines, y downwards,
// drawn with a round pen.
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

// The strokes of a Chinese character on the 10 by 10 grid; empty for those the font lacks.
std::vector<std::vector<Pt>> HanStrokes(char32_t c);
// The outline of Chinese text whose characters are `size` pixels square, the first with
// its top-left corner at (x, y), the next `gap` pixels to the right of the one before.
Path HanTextPath(const std::u32string& text, float x, float y, float size, float gap, float weight);

}  // namespace art
