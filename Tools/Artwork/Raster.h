// A small anti-aliased vector rasteriser for the artwork: paths of straight and curved
// segments filled with the non-zero rule, strokes turned into paths, affine transforms,
// and a canvas of straight-alpha colours. Deterministic: no randomness, no threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};
// From 0xRRGGBB and an alpha.
Colour Hex(uint32_t rgb, float a = 1.0f);
Colour Mix(Colour x, Colour y, float t);
Colour Shade(Colour c, float factor);  // <1 darker, >1 lighter (towards white)

struct Pt {
  float x = 0, y = 0;
};

// A 2-D affine transform: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  static Affine Translate(float x, float y);
  static Affine Scale(float sx, float sy);
  static Affine Rotate(float radians);
  Affine Then(const Affine& next) const;  // this first, then next
  Pt Apply(Pt p) const;
};

// Closed contours; curves are flattened when they are added.
class Path {
 public:
  Path& MoveTo(float x, float y);
  Path& LineTo(float x, float y);
  Path& QuadTo(float cx, float cy, float x, float y);
  Path& CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  Path& Close();
  Path& Add(const Path& other);

  Path& Rect(float x, float y, float w, float h);
  Path& RoundRect(float x, float y, float w, float h, float r);
  Path& Ellipse(float cx, float cy, float rx, float ry);
  Path& Circle(float cx, float cy, float r) { return Ellipse(cx, cy, r, r); }
  // A ring between two radii (an outer contour and a reversed inner one).
  Path& Ring(float cx, float cy, float outer, float inner);
  Path& Polygon(const std::vector<Pt>& points);
  // An arc as an open polyline, for strokes.
  static std::vector<Pt> Arc(float cx, float cy, float rx, float ry, float from, float to, int steps = 0);

  Path Transformed(const Affine& t) const;
  // Every contour turned to the same orientation, so that non-zero filling unites them.
  Path Oriented() const;

  const std::vector<std::vector<Pt>>& Contours() const { return contours_; }

 private:
  std::vector<std::vector<Pt>> contours_;
  bool open_ = false;
};

// The outline of a polyline drawn with a round pen of that width.
Path Stroke(const std::vector<Pt>& points, float width, bool closed = false);

// A paint: the colour at a point (gradients, patterns).
using Paint = std::function<Colour(float x, float y)>;
Paint Solid(Colour c);
Paint LinearGradient(Pt from, Pt to, Colour a, Colour b);
Paint RadialGradient(Pt centre, float radius, Colour inner, Colour outer);

class Canvas {
 public:
  Canvas(int width, int height, Colour background = Colour{0, 0, 0, 0});
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Fills with anti-aliased edges (non-zero rule).
  void Fill(const Path& path, const Paint& paint);
  void Fill(const Path& path, Colour c) { Fill(path, Solid(c)); }
  // Fills only where `clip` covers too (coverages multiplied).
  void FillClipped(const Path& path, const Paint& paint, const Path& clip);
  // Fills without anti-aliasing: a pixel is in when its centre is.
  void FillHard(const Path& path, Colour c);
  // Draws another canvas over this one at (x, y).
  void Draw(const Canvas& other, int x, int y);
  void Set(int x, int y, Colour c);
  Colour At(int x, int y) const;

  // 0x00RRGGBB pixels, top row first, composited over a background colour.
  std::vector<uint32_t> Rgb(uint32_t background) const;
  // The same, but pixels less than half covered become the key colour and the others
  // are composited over `edge` (the colour expected behind the picture).
  std::vector<uint32_t> Keyed(uint32_t key, uint32_t edge) const;
  // Straight-alpha RGBA bytes, top row first.
  std::vector<uint8_t> Rgba() const;
  // The canvas turned a quarter clockwise.
  Canvas Rotated90() const;

 private:
  void Cover(const Path& path, std::vector<float>* coverage) const;
  void Blend(const std::vector<float>& coverage, const Paint& paint);
  int width_, height_;
  std::vector<Colour> pixels_;  // straight alpha
};

}  // namespace art
