/*
 * Turns characters into stroked outlines for the artwork's text. GlyphStrokes and HanStrokes map
 * one character to a list of polylines in grid units. TextPath and HanTextPath scale each polyline
 * by the height or size over 10 and offset it by a pen position that moves right after every
 * character. They widen it with Stroke into one shared Path and return that Path's Oriented()
 * form. TextWidth repeats TextPath's advance rule without drawing, so the two must be changed
 * together. A character the font lacks yields no strokes but still moves the pen.
 */
#include "Glyphs.h"

#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;

// Lets a glyph be written as a brace list of points; the list becomes one polyline that is stroked
// on its own.
std::vector<Pt> Line(std::initializer_list<Pt> pts) { return std::vector<Pt>(pts); }

// Every glyph arc goes through here, so all of them get the same last argument, 24, for Path::Arc.
// Angles are in radians, and 0 to 2π is a full ellipse.
std::vector<Pt> Arc(float cx, float cy, float rx, float ry, float from, float to) {
  return Path::Arc(cx, cy, rx, ry, from, to, 24);
}

// A quadratic Bézier from a to b with control point c, sampled at t = 0, 1/16, …, 1. That gives 17
// points, and the first and last are exactly a and b. For example, t = 0.5 gives 0.25a + 0.5c +
// 0.25b.
std::vector<Pt> Quad(Pt a, Pt c, Pt b) {
  std::vector<Pt> pts;
  for (int i = 0; i <= 16; ++i) {
    const float t = i / 16.0f, u = 1 - t;
    pts.push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
  }
  return pts;
}

// Appends b to a to make one continuous polyline. The last point of a is joined straight to the
// first point of b, which is how the curve of '2' runs into its baseline.
std::vector<Pt> Join(std::vector<Pt> a, const std::vector<Pt>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Shared by '6' and '9'. The loop is a closed ellipse centred at (3, 7), and the stem is a Quad
// rising from the loop's left side.
std::vector<std::vector<Pt>> Six() {
  // A loop at the bottom and a stem curving up to the top right.
  return {Arc(3, 7, 2.8f, 2.9f, 0, 2 * kPi), Quad({0.2f, 7}, {0.2f, 0.3f}, {5.2f, 0.4f})};
}

// Maps every point (x, y) to (6 − x, 10 − y), a half turn about the grid centre (3, 5). The loop
// centre of '6' at (3, 7) moves to (3, 3), which turns the '6' into a '9'.
std::vector<std::vector<Pt>> Rotate180(std::vector<std::vector<Pt>> strokes) {
  for (auto& s : strokes)
    for (Pt& p : s) p = {6 - p.x, 10 - p.y};
  return strokes;
}

}  // namespace

// Each inner vector is stroked separately, so a glyph with two entries, such as 'A' or '8', is
// drawn as two independent pen strokes. '0' and 'O' use the same ellipse, and 'Q' is that ellipse
// plus a tail. Any other character returns an empty list.
std::vector<std::vector<Pt>> GlyphStrokes(char c) {
  switch (c) {
    case '0':
    case 'O':
      return {Arc(3, 5, 2.9f, 4.9f, 0, 2 * kPi)};
    case '1':
      return {Line({{1.2f, 2.2f}, {3.6f, 0}, {3.6f, 10}})};
    case '2':
      return {Join(Arc(3, 3, 2.8f, 2.9f, kPi * 1.05f, kPi * 2.2f), Line({{0.2f, 10}, {6, 10}}))};
    case '3':
      return {Join(Arc(3, 2.6f, 2.6f, 2.5f, kPi * 1.1f, kPi * 2.5f), Arc(3, 7.4f, 2.9f, 2.6f, -kPi * 0.5f, kPi * 0.9f))};
    case '4':
      return {Line({{4.4f, 10}, {4.4f, 0}, {0, 7}, {6, 7}})};
    case '5':
      return {Join(Line({{5.6f, 0}, {1, 0}, {0.6f, 4.4f}}), Arc(3, 6.9f, 3, 3.1f, -kPi * 0.78f, kPi * 0.85f))};
    case '6':
      return Six();
    case '9':
      return Rotate180(Six());
    case '7':
      return {Line({{0, 0}, {6, 0}, {2, 10}})};
    case '8':
      return {Arc(3, 2.5f, 2.4f, 2.4f, 0, 2 * kPi), Arc(3, 7.35f, 2.85f, 2.65f, 0, 2 * kPi)};
    case 'A':
      return {Line({{0, 10}, {3, 0}, {6, 10}}), Line({{1.1f, 6.4f}, {4.9f, 6.4f}})};
    case 'J':
      return {Join(Line({{2, 0}, {5, 0}, {5, 7.3f}}), Arc(2.75f, 7.4f, 2.25f, 2.6f, 0, kPi * 1.05f))};
    case 'Q':
      return {Arc(3, 5, 2.9f, 4.9f, 0, 2 * kPi), Line({{3.4f, 7}, {6.2f, 10.4f}})};
    case 'K':
      return {Line({{0.5f, 0}, {0.5f, 10}}), Line({{6, 0}, {0.5f, 6.2f}}), Line({{2.4f, 4.1f}, {6, 10}})};
    case 'E':
      return {Line({{5.8f, 0}, {0.5f, 0}, {0.5f, 10}, {5.8f, 10}}), Line({{0.5f, 5}, {4.8f, 5}})};
    case 'R':
      // The lone point (0.5, 5.5) appended after the bowl arc adds a straight run from the end of
      // the bowl back to the stem. The leg is a second, separate stroke.
      return {Join(Line({{0.5f, 10}, {0.5f, 0}, {3.3f, 0}}), Join(Arc(3.3f, 2.75f, 2.7f, 2.75f, -kPi / 2, kPi / 2),
                                                                 Line({{0.5f, 5.5f}}))),
              Line({{3, 5.5f}, {6, 10}})};
    default:
      return {};
  }
}

// Adds 6 units per character, or 4.5 for a '1' directly followed by '0'. It adds 2 units of gap
// between characters but none after the last, then multiplies by height / 10. For "10" at height
// 20, (4.5 + 2 + 6) × 2 = 25 pixels; for "K", 6 × 2 = 12.
float TextWidth(const std::string& text, float height) {
  const float unit = height / 10.0f;
  float units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    units += (text[i] == '1' && i + 1 < text.size() && text[i + 1] == '0') ? 4.5f : 6.0f;
    if (i + 1 < text.size()) units += 2.0f;
  }
  return units * unit;
}

Path TextPath(const std::string& text, float x, float y, float height, float weight) {
  const float unit = height / 10.0f;
  Path out;
  float pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    // The same test as TextWidth; if one changes without the other, the measured and drawn widths
    // disagree.
    const bool tight = text[i] == '1' && i + 1 < text.size() && text[i + 1] == '0';
    // The "1" of "10" loses its flag's overhang on the left.
    const float shift = tight ? -1.3f : 0.0f;
    for (const auto& stroke : GlyphStrokes(text[i])) {
      std::vector<Pt> pts;
      // Grid units become pixels: x is the pen plus the shifted grid x times the unit, and y is
      // the top plus the grid y times the unit. The pen weight is passed through unscaled.
      for (const Pt& p : stroke) pts.push_back({pen + (p.x + shift) * unit, y + p.y * unit});
      out.Add(Stroke(pts, weight));
    }
    // The advance adds the 2-unit gap after every character, including the last. The pen is not
    // returned, so only the spacing between drawn characters depends on it.
    pen += ((tight ? 4.5f : 6.0f) + 2.0f) * unit;
  }
  // All strokes of all characters go into one Path, and its Oriented() form is returned.
  return out.Oriented();
}

// Only the two code points below have strokes, on a 10 by 10 grid; every other code point returns
// an empty list.
std::vector<std::vector<Pt>> HanStrokes(char32_t c) {
  switch (c) {
    case U'\u5F00':  // 开: two bars, a falling left stroke and an upright
      return {Line({{1.2f, 1.4f}, {8.8f, 1.4f}}), Line({{0.3f, 5.2f}, {9.7f, 5.2f}}),
              Join(Line({{3.6f, 1.4f}, {3.6f, 5.8f}}), Quad({3.6f, 6.4f}, {3.4f, 8.6f}, {1.0f, 9.7f})),
              Line({{6.6f, 1.4f}, {6.6f, 9.8f}})};
    case U'\u59CB':  // 始: 女 on the left, 厶 over 口 on the right
      return {Line({{2.4f, 0.3f}, {1.0f, 4.5f}, {3.9f, 9.0f}}), Quad({3.5f, 4.6f}, {3.1f, 8.2f}, {0.4f, 9.7f}),
              Line({{0.2f, 4.7f}, {4.5f, 4.1f}}), Line({{7.4f, 0.3f}, {5.4f, 3.5f}, {9.3f, 3.1f}}),
              Line({{8.2f, 1.8f}, {9.7f, 3.9f}}), Line({{5.6f, 5.3f}, {5.6f, 9.8f}}),
              Line({{5.6f, 5.3f}, {9.4f, 5.3f}, {9.4f, 9.8f}}), Line({{5.6f, 9.3f}, {9.4f, 9.3f}})};
    default:
      return {};
  }
}

// Unlike TextPath, the advance is size + gap pixels with no tightened pairs. A character with no
// strokes still leaves a blank square of that size.
Path HanTextPath(const std::u32string& text, float x, float y, float size, float gap, float weight) {
  const float unit = size / 10.0f;
  Path out;
  float pen = x;
  for (char32_t c : text) {
    for (const auto& stroke : HanStrokes(c)) {
      std::vector<Pt> pts;
      for (const Pt& p : stroke) pts.push_back({pen + p.x * unit, y + p.y * unit});
      out.Add(Stroke(pts, weight));
    }
    pen += size + gap;
  }
  return out.Oriented();
}

}  // namespace art
