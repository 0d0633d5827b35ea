/*
 * Implements the rasteriser declared in Raster.h. Path collects closed contours from lines, curves
 * flattened into points, and arc-built shapes. Stroke turns a polyline into a union of segment
 * quads and round discs. Fill, FillClipped and FillHard all go through Cover, which samples each
 * pixel row at several heights and accumulates, per pixel, the part of the row that lies inside
 * the shape under the non-zero winding rule. Blend then composites a Paint over the straight-alpha
 * pixels, and Rgb, Keyed and Rgba turn those float pixels into bytes.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;
// Vertical samples per pixel row; each sample adds at most 1/5 to a pixel's coverage.
constexpr int kSubScanlines = 5;

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Clamps, then rounds to nearest: 0.5 becomes lround(127.5) = 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Points along a curve: enough that no segment is longer than about half a pixel.
int Steps(float length) { return std::max(4, std::min(256, static_cast<int>(length * 2.0f))); }

// Shoelace formula; its sign gives the contour's winding direction, which Oriented uses to make
// all contours agree.
float SignedArea(const std::vector<Pt>& c) {
  float area = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const Pt& p = c[i];
    const Pt& q = c[(i + 1) % c.size()];
    area += p.x * q.y - q.x * p.y;
  }
  return area / 2;
}

}  // namespace

// Each channel is divided by 255, so 0x2E8B3E gives r ≈ 0.18, g ≈ 0.545, b ≈ 0.243.
Colour Hex(uint32_t rgb, float a) {
  return Colour{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

// Linear interpolation of all four channels, alpha included; t is not clamped.
Colour Mix(Colour x, Colour y, float t) {
  return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Factors up to 1 scale the colour towards black; above 1 it moves (factor − 1) of the way to
// white, so 1.25 goes a quarter of the way and 2 or more gives pure white. Alpha is kept.
Colour Shade(Colour c, float factor) {
  if (factor <= 1) return Colour{c.r * factor, c.g * factor, c.b * factor, c.a};
  const float t = Clamp01(factor - 1);
  return Colour{c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Affine Affine::Translate(float x, float y) { return Affine{1, 0, 0, 1, x, y}; }
Affine Affine::Scale(float sx, float sy) { return Affine{sx, 0, 0, sy, 0, 0}; }
Affine Affine::Rotate(float r) { return Affine{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0}; }
// Composes so that Apply on the result equals n.Apply(this->Apply(p)).
Affine Affine::Then(const Affine& n) const {
  return Affine{n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d, n.b * c + n.d * d, n.a * e + n.c * f + n.e,
                n.b * e + n.d * f + n.f};
}
Pt Affine::Apply(Pt p) const { return Pt{a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

// Starts a new contour; contours need no closing point because Cover always joins the last point
// back to the first.
Path& Path::MoveTo(float x, float y) {
  contours_.push_back({{x, y}});
  open_ = true;
  return *this;
}

// After Close, Polygon or Add, open_ is false, so a LineTo starts a fresh contour at that point
// instead of extending the last one.
Path& Path::LineTo(float x, float y) {
  if (!open_) MoveTo(x, y);
  else contours_.back().push_back({x, y});
  return *this;
}

// Needs an existing contour, from MoveTo or a shape. It does not check open_, so after Close it
// still appends to the last contour. Sample count comes from the control polygon's length: length
// 10 gives 20 points, and starting at i = 1 avoids repeating the start point.
Path& Path::QuadTo(float cx, float cy, float x, float y) {
  const Pt p0 = contours_.back().back();
  const int n = Steps(std::hypot(cx - p0.x, cy - p0.y) + std::hypot(x - cx, y - cy));
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / n, u = 1 - t;
    contours_.back().push_back({u * u * p0.x + 2 * u * t * cx + t * t * x, u * u * p0.y + 2 * u * t * cy + t * t * y});
  }
  return *this;
}

// Same scheme as QuadTo with cubic Bernstein weights, sized by the three control-leg lengths.
Path& Path::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const Pt p0 = contours_.back().back();
  const int n = Steps(std::hypot(c1x - p0.x, c1y - p0.y) + std::hypot(c2x - c1x, c2y - c1y) + std::hypot(x - c2x, y - c2y));
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / n, u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    contours_.back().push_back(
        {w0 * p0.x + w1 * c1x + w2 * c2x + w3 * x, w0 * p0.y + w1 * c1y + w2 * c2y + w3 * y});
  }
  return *this;
}

// Only ends the contour; no point is added.
Path& Path::Close() {
  open_ = false;
  return *this;
}

// Appends copies of the other path's contours; a later LineTo starts a new contour.
Path& Path::Add(const Path& other) {
  contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
  open_ = false;
  return *this;
}

Path& Path::Rect(float x, float y, float w, float h) {
  return Polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// The radius is capped at half the shorter side, so w = 10, h = 4, r = 3 uses r = 2. A radius of
// zero or less falls back to a plain rectangle. Four quarter arcs run from the top-right corner
// round through bottom-right, bottom-left and top-left. Each arc keeps both end points, so the
// straight sides appear as the gaps between arcs.
Path& Path::RoundRect(float x, float y, float w, float h, float r) {
  r = std::min(r, std::min(w, h) / 2);
  if (r <= 0) return Rect(x, y, w, h);
  std::vector<Pt> pts;
  auto corner = [&](float cx, float cy, float from) {
    const auto arc = Arc(cx, cy, r, r, from, from + kPi / 2);
    pts.insert(pts.end(), arc.begin(), arc.end());
  };
  corner(x + w - r, y + r, -kPi / 2);
  corner(x + w - r, y + h - r, 0);
  corner(x + r, y + h - r, kPi / 2);
  corner(x + r, y + r, kPi);
  return Polygon(pts);
}

// The full-turn arc ends where it starts; dropping the last point avoids a zero-length closing
// edge.
Path& Path::Ellipse(float cx, float cy, float rx, float ry) {
  auto pts = Arc(cx, cy, rx, ry, 0, 2 * kPi);
  pts.pop_back();
  return Polygon(pts);
}

// The inner circle is reversed so its winding cancels the outer one and the hole stays empty under
// the non-zero rule. Passing a ring through Oriented would turn the inner contour back and fill
// the hole.
Path& Path::Ring(float cx, float cy, float outer, float inner) {
  auto a = Arc(cx, cy, outer, outer, 0, 2 * kPi);
  a.pop_back();
  auto b = Arc(cx, cy, inner, inner, 0, 2 * kPi);
  b.pop_back();
  std::reverse(b.begin(), b.end());
  Polygon(a);
  return Polygon(b);
}

// Fewer than three points add nothing, but the path is still marked closed.
Path& Path::Polygon(const std::vector<Pt>& points) {
  if (points.size() >= 3) contours_.push_back(points);
  open_ = false;
  return *this;
}

// Returns steps + 1 points, both ends included. By default the count comes from the arc length,
// taken as angle times the larger radius: a full circle of radius 10 gives about 62.8 × 2 = 125
// steps.
std::vector<Pt> Path::Arc(float cx, float cy, float rx, float ry, float from, float to, int steps) {
  if (steps <= 0) steps = Steps(std::fabs(to - from) * std::max(rx, ry));
  std::vector<Pt> pts;
  for (int i = 0; i <= steps; ++i) {
    const float t = from + (to - from) * i / steps;
    pts.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return pts;
}

// The copy starts with open_ false, so further LineTo calls on it begin new contours.
Path Path::Transformed(const Affine& t) const {
  Path p;
  for (const auto& c : contours_) {
    std::vector<Pt> out;
    for (const Pt& q : c) out.push_back(t.Apply(q));
    p.contours_.push_back(out);
  }
  return p;
}

Path Path::Oriented() const {
  Path p = *this;
  for (auto& c : p.contours_) {
    if (SignedArea(c) < 0) std::reverse(c.begin(), c.end());
  }
  return p;
}

// Each segment becomes a rectangle offset by half the width along its normal, and every vertex
// gets a disc for round joins and caps. A single point therefore gives just a disc, and
// zero-length segments are skipped while their point keeps its disc. Orienting everything alike
// makes the overlaps unite rather than cancel.
Path Stroke(const std::vector<Pt>& points, float width, bool closed) {
  Path p;
  const float h = width / 2;
  const size_t n = points.size();
  const size_t segments = closed ? n : (n ? n - 1 : 0);
  for (size_t i = 0; i < segments; ++i) {
    const Pt a = points[i], b = points[(i + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::hypot(dx, dy);
    if (len < 1e-6f) continue;
    const float nx = -dy / len * h, ny = dx / len * h;
    p.Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
  }
  // Round joins and caps.
  for (size_t i = 0; i < n; ++i) {
    // At least 8 disc steps, so a thin pen with h = 0.6 still gets an octagon.
    auto c = Path::Arc(points[i].x, points[i].y, h, h, 0, 2 * kPi, std::max(8, static_cast<int>(h * 6)));
    c.pop_back();
    p.Polygon(c);
  }
  return p.Oriented();
}

Paint Solid(Colour c) {
  return [c](float, float) { return c; };
}

// Projects the point onto the from→to line and clamps, so colour a lies before `from` and colour b
// beyond `to`; a zero-length axis paints a everywhere.
Paint LinearGradient(Pt from, Pt to, Colour a, Colour b) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float len2 = dx * dx + dy * dy;
  return [=](float x, float y) {
    const float t = len2 > 0 ? Clamp01(((x - from.x) * dx + (y - from.y) * dy) / len2) : 0;
    return Mix(a, b, t);
  };
}

Paint RadialGradient(Pt centre, float radius, Colour inner, Colour outer) {
  return [=](float x, float y) {
    const float t = Clamp01(std::hypot(x - centre.x, y - centre.y) / radius);
    return Mix(inner, outer, t);
  };
}

Canvas::Canvas(int width, int height, Colour background)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), background) {}

void Canvas::Cover(const Path& path, std::vector<float>* coverage) const {
  coverage->assign(pixels_.size(), 0.0f);
  struct Edge {
    float x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  float minY = 1e9f, maxY = -1e9f;
  for (const auto& c : path.Contours()) {
    for (size_t i = 0; i < c.size(); ++i) {
      Pt a = c[i], b = c[(i + 1) % c.size()];
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back({a.x, a.y, b.x, b.y, dir});
      minY = std::min(minY, a.y);
      maxY = std::max(maxY, b.y);
    }
  }
  if (edges.empty()) return;
  const int rowFrom = std::max(0, static_cast<int>(std::floor(minY)));
  // Rows are clamped to the canvas; a shape wholly above or below it leaves rowFrom > rowTo, and
  // no row is scanned.
  const int rowTo = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
  struct Crossing {
    float x;
    int dir;
  };
  std::vector<Crossing> xs;
  for (int row = rowFrom; row <= rowTo; ++row) {
    float* line = coverage->data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
    for (int s = 0; s < kSubScanlines; ++s) {
      const float y = row + (s + 0.5f) / kSubScanlines;
      xs.clear();
      for (const Edge& e : edges) {
        if (y < e.y0 || y >= e.y1) continue;
        xs.push_back({e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
      }
      std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
      int winding = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        winding += xs[i].dir;
        if (winding == 0) continue;
        // Span [xs[i].x, xs[i+1].x): add its horizontal overlap with every pixel.
        const float a = std::max(0.0f, xs[i].x), b = std::min(static_cast<float>(width_), xs[i + 1].x);
        if (b <= a) continue;
        const int first = static_cast<int>(std::floor(a)), last = static_cast<int>(std::ceil(b)) - 1;
        for (int px = first; px <= last && px < width_; ++px) {
          const float overlap = std::min(b, px + 1.0f) - std::max(a, static_cast<float>(px));
          if (overlap > 0) line[px] += overlap / kSubScanlines;
        }
      }
    }
  }
}

void Canvas::Fill(const Path& path, const Paint& paint) {
  std::vector<float> coverage;
  Cover(path, &coverage);
  Blend(coverage, paint);
}

void Canvas::FillClipped(const Path& path, const Paint& paint, const Path& clip) {
  std::vector<float> coverage, mask;
  Cover(path, &coverage);
  Cover(clip, &mask);
  // Both coverages are clamped before multiplying, giving a soft intersection at anti-aliased
  // edges.
  for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = Clamp01(coverage[i]) * Clamp01(mask[i]);
  Blend(coverage, paint);
}

// Paint is sampled at pixel centres and its alpha scaled by coverage. Source-over compositing in
// straight alpha: the colour channels are premultiplied, summed and divided by the new alpha.
// Half-alpha source over an opaque pixel gives outA = 1 and an even mix.
void Canvas::Blend(const std::vector<float>& coverage, const Paint& paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
      const float cover = Clamp01(coverage[i]);
      if (cover <= 0) continue;
      Colour src = paint(x + 0.5f, y + 0.5f);
      src.a *= cover;
      Colour& dst = pixels_[i];
      const float outA = src.a + dst.a * (1 - src.a);
      if (outA <= 0) continue;
      dst.r = (src.r * src.a + dst.r * dst.a * (1 - src.a)) / outA;
      dst.g = (src.g * src.a + dst.g * dst.a * (1 - src.a)) / outA;
      dst.b = (src.b * src.a + dst.b * dst.a * (1 - src.a)) / outA;
      dst.a = outA;
    }
  }
}

// Replaces pixels outright, without blending, wherever coverage reaches 0.5; the colour's alpha is
// stored as is.
void Canvas::FillHard(const Path& path, Colour c) {
  std::vector<float> coverage;
  Cover(path, &coverage);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    if (coverage[i] >= 0.5f) pixels_[i] = c;
  }
}

// Source pixels outside this canvas are skipped, as are fully transparent ones, which keeps outA
// above zero.
void Canvas::Draw(const Canvas& other, int ox, int oy) {
  for (int y = 0; y < other.height_; ++y) {
    for (int x = 0; x < other.width_; ++x) {
      const int tx = ox + x, ty = oy + y;
      if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) continue;
      const Colour src = other.At(x, y);
      if (src.a <= 0) continue;
      Colour& dst = pixels_[static_cast<size_t>(ty) * static_cast<size_t>(width_) + static_cast<size_t>(tx)];
      const float outA = src.a + dst.a * (1 - src.a);
      dst.r = (src.r * src.a + dst.r * dst.a * (1 - src.a)) / outA;
      dst.g = (src.g * src.a + dst.g * dst.a * (1 - src.a)) / outA;
      dst.b = (src.b * src.a + dst.b * dst.a * (1 - src.a)) / outA;
      dst.a = outA;
    }
  }
}

void Canvas::Set(int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = c;
}

// No bounds check: x and y must lie inside the canvas.
Colour Canvas::At(int x, int y) const {
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

std::vector<uint32_t> Canvas::Rgb(uint32_t background) const {
  const Colour bg = Hex(background);
  std::vector<uint32_t> out(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const Colour& c = pixels_[i];
    const Colour m = Mix(bg, Colour{c.r, c.g, c.b, 1}, c.a);
    out[i] = (static_cast<uint32_t>(Byte(m.r)) << 16) | (static_cast<uint32_t>(Byte(m.g)) << 8) | Byte(m.b);
  }
  return out;
}

// Pixels with alpha under 0.5 become the key. Any other pixel whose flattened colour happens to
// equal the key has its lowest green bit flipped, so only transparent pixels carry the key.
std::vector<uint32_t> Canvas::Keyed(uint32_t key, uint32_t edge) const {
  std::vector<uint32_t> out = Rgb(edge);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    if (pixels_[i].a < 0.5f) {
      out[i] = key;
    } else if (out[i] == key) {
      out[i] = key ^ 0x000100;  // never the key colour by accident
    }
  }
  return out;
}

std::vector<uint8_t> Canvas::Rgba() const {
  std::vector<uint8_t> out;
  out.reserve(pixels_.size() * 4);
  for (const Colour& c : pixels_) {
    out.push_back(Byte(c.r));
    out.push_back(Byte(c.g));
    out.push_back(Byte(c.b));
    out.push_back(Byte(c.a));
  }
  return out;
}

// Pixel (x, y) moves to (height − 1 − y, x), so the top-left pixel ends up at the top of the
// rightmost column.
Canvas Canvas::Rotated90() const {
  Canvas r(height_, width_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) r.Set(height_ - 1 - y, x, At(x, y));
  return r;
}

}  // namespace art
