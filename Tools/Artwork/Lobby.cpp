// The lobby's archive pictures (CommRes.pak): icons, buttons, heads, backgrounds and the
// nineteen emoticons. Magenta (255, 0, 255) marks transparency where the lobby keys it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "Artwork.h"
#include "Files.h"
#include "People.h"
#include "Raster.h"

namespace art {

namespace {

// Radians with y downwards, as in the other drawing files.
constexpr float kPi = 3.14159265358979f;
// Magenta, the colour the lobby treats as transparent in the keyed pictures.
constexpr uint32_t kKey = 0xFF00FF;
// Icons sit on white lists and panes: their soft edges are blended towards white.
constexpr uint32_t kEdge = 0xFFFFFF;
// The shared dark outline for card shapes.
const Colour kOutline = Hex(0x3A3A3A);

using Icon = std::function<void(Canvas&, float ox, float oy)>;

// A strip of square icons side by side.
Canvas Strip(int size, const std::vector<Icon>& icons) {
  // The canvas is size × count pixels wide, and icon i is drawn with x offset i × size. Eight
  // 16-pixel icons make a 128 × 16 strip, and the fourth one starts at x = 48.
  Canvas c(size * static_cast<int>(icons.size()), size);
  for (size_t i = 0; i < icons.size(); ++i) icons[i](c, static_cast<float>(i * static_cast<size_t>(size)), 0);
  return c;
}

Path Moved(Path p, float ox, float oy) { return p.Transformed(Affine::Translate(ox, oy)); }

// Fills first, then paints a closed stroke over every contour, so the outline lies on top of the
// fill edge.
void Outlined(Canvas& c, const Path& p, Colour fill, Colour line, float width) {
  c.Fill(p, fill);
  for (const auto& contour : p.Contours()) c.Fill(Stroke(contour, width, true), line);
}

// --- game list (16 x 16) ---

void Folder(Canvas& c, float ox, float oy) {
  Path back;
  // The back panel is drawn first so that the front flap overlaps it.
  back.MoveTo(1.5f, 3.5f).LineTo(6, 3.5f).LineTo(7.5f, 5).LineTo(14.5f, 5).LineTo(14.5f, 13.5f).LineTo(1.5f, 13.5f).Close();
  Outlined(c, Moved(back, ox, oy), Hex(0xE8B53E), Hex(0x9A6B12), 0.9f);
  Path front;
  front.MoveTo(1.5f, 13.5f).LineTo(3, 7).LineTo(15.5f, 7).LineTo(14.5f, 13.5f).Close();
  Outlined(c, Moved(front, ox, oy), Hex(0xFFD35C), Hex(0x9A6B12), 0.9f);
}

void TwoCards(Canvas& c, float ox, float oy) {
  Path a, b;
  a.RoundRect(2, 2.5f, 8, 11, 1.3f);
  b.RoundRect(6, 3.5f, 8, 11, 1.3f);
  // Turns card a by −0.18 rad about the cell centre (8, 8). The transform moves that centre to the
  // origin, rotates, then moves it back and adds the cell offset. Card b is drawn afterwards and
  // covers part of it.
  const Affine tilt = Affine::Translate(-8, -8).Then(Affine::Rotate(-0.18f)).Then(Affine::Translate(8 + ox, 8 + oy));
  Outlined(c, a.Transformed(tilt), Hex(0xFFFFFF), kOutline, 0.9f);
  Outlined(c, Moved(b, ox, oy), Hex(0xFFFFFF), kOutline, 0.9f);
  Path heart;
  heart.MoveTo(10, 11.5f).CubicTo(8, 10, 7.5f, 8.5f, 8.3f, 7.6f).CubicTo(9, 6.9f, 9.8f, 7.3f, 10, 8)
      .CubicTo(10.2f, 7.3f, 11, 6.9f, 11.7f, 7.6f).CubicTo(12.5f, 8.5f, 12, 10, 10, 11.5f).Close();
  c.Fill(Moved(heart, ox, oy), Hex(0xD32F2F));
}

void Globe(Canvas& c, float ox, float oy) {
  Path ball;
  ball.Circle(8, 8, 6.5f);
  // The gradient centre is given in canvas coordinates, so the offset is added by hand instead of
  // through Moved.
  c.Fill(Moved(ball, ox, oy), RadialGradient({6 + ox, 6 + oy}, 8, Hex(0x8FD3FF), Hex(0x1E6FC2)));
  Path lines;
  // A meridian, the equator and two arcs of latitude, all widened into one path before clipping.
  lines.Add(Stroke(Path::Arc(8, 8, 3, 6.5f, 0, 2 * kPi), 0.8f));
  lines.Add(Stroke({{1.5f, 8}, {14.5f, 8}}, 0.8f));
  lines.Add(Stroke(Path::Arc(8, 1, 6.5f, 3.5f, 0.45f, kPi - 0.45f), 0.7f));
  lines.Add(Stroke(Path::Arc(8, 15, 6.5f, 3.5f, kPi + 0.45f, 2 * kPi - 0.45f), 0.7f));
  // Clipped to the ball so that the grid lines stop at its edge instead of spilling onto the key
  // colour.
  c.FillClipped(Moved(lines.Oriented(), ox, oy), Solid(Hex(0xFFFFFF, 0.85f)), Moved(ball, ox, oy));
  // The rim is stroked last so it covers the clipped ends of the grid lines.
  c.Fill(Moved(Stroke(Path::Arc(8, 8, 6.5f, 6.5f, 0, 2 * kPi), 0.9f), ox, oy), Hex(0x0D4A8A));
}

void NotInstalled(Canvas& c, float ox, float oy) {
  Path box;
  box.RoundRect(2, 4, 12, 10, 1.5f);
  Outlined(c, Moved(box, ox, oy), Hex(0xC8CCD0), Hex(0x6B7278), 0.9f);
  Path lid;
  lid.Rect(2.5f, 4.5f, 11, 2.5f);
  c.Fill(Moved(lid, ox, oy), Hex(0xA9AFB5));
  Path arrow;
  // A downward arrow whose point reaches into the box below the lid.
  arrow.MoveTo(6.8f, 1).LineTo(9.2f, 1).LineTo(9.2f, 7).LineTo(11.5f, 7).LineTo(8, 11).LineTo(4.5f, 7).LineTo(6.8f, 7).Close();
  Outlined(c, Moved(arrow, ox, oy), Hex(0x2E8B3A), Hex(0x1B5E20), 0.7f);
}

void Server(Canvas& c, float ox, float oy, Colour light) {
  Path tower;
  tower.RoundRect(3.5f, 1.5f, 9, 13, 1.2f);
  // The gradient endpoints are in canvas coordinates and carry ox by hand; it runs left to right
  // across the tower.
  c.Fill(Moved(tower, ox, oy), LinearGradient({3.5f + ox, 0}, {12.5f + ox, 0}, Hex(0x90A4AE), Hex(0x546E7A)));
  // The outline uses the tower's first contour, its only one.
  c.Fill(Moved(Stroke(tower.Contours()[0], 0.8f, true), ox, oy), Hex(0x37474F));
  Path slots;
  // Three slot rectangles at y = 4, 6.5 and 9 go into one path and are filled once.
  for (float y : {4.0f, 6.5f, 9.0f}) slots.Rect(5.5f, y, 5, 1);
  c.Fill(Moved(slots, ox, oy), Hex(0x263238));
  Path lamp;
  lamp.Circle(8, 12, 1.5f);
  c.Fill(Moved(lamp, ox, oy), light);
}

void Star(Canvas& c, float ox, float oy) {
  std::vector<Pt> pts;
  for (int i = 0; i < 10; ++i) {
    // Ten vertices alternating between radius 7 and 2.9, starting straight up, around the point
    // (8, 8.6).
    const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 2.9f : 7.0f;
    pts.push_back({8 + r * std::cos(a), 8.6f + r * std::sin(a)});
  }
  Path star;
  star.Polygon(pts);
  Outlined(c, Moved(star, ox, oy), Hex(0xFFC928), Hex(0xB7860B), 0.8f);
}

void Room(Canvas& c, float ox, float oy) {
  Path people;
  // Three heads go into one path and are filled once. The table is drawn after them, so it covers
  // the lower part of each head.
  people.Circle(3, 5, 1.8f).Circle(13, 5, 1.8f).Circle(8, 2.6f, 1.8f);
  c.Fill(Moved(people, ox, oy), Hex(0x5C6BC0));
  Path table;
  table.Ellipse(8, 10, 7, 4);
  Outlined(c, Moved(table, ox, oy), Hex(0x2E8B57), Hex(0x1B5E3A), 0.9f);
  Path felt;
  felt.Ellipse(8, 9.6f, 4.8f, 2.4f);
  c.Fill(Moved(felt, ox, oy), Hex(0x43A86E));
}

// --- state marks (8 x 16) ---

void UpArrow(Canvas& c, float ox, float oy) {
  Path a;
  // Fits the 8-pixel-wide state cell: x runs from 0.5 to 7.5.
  a.MoveTo(4, 3).LineTo(7.5f, 8).LineTo(5.3f, 8).LineTo(5.3f, 13).LineTo(2.7f, 13).LineTo(2.7f, 8).LineTo(0.5f, 8).Close();
  Outlined(c, Moved(a, ox, oy), Hex(0xFF9800), Hex(0xB35C00), 0.7f);
}

void HereMark(Canvas& c, float ox, float oy) {
  Path a;
  // A right-pointing triangle in the same 8 × 16 cell.
  a.MoveTo(1, 4).LineTo(7.5f, 8).LineTo(1, 12).Close();
  Outlined(c, Moved(a, ox, oy), Hex(0x43A047), Hex(0x1B5E20), 0.7f);
}

// --- player status (13 x 13) ---

void Gem(Canvas& c, float ox, float oy) {
  Path g;
  g.Polygon({{6.5f, 1}, {12, 5}, {6.5f, 12}, {1, 5}});
  Outlined(c, Moved(g, ox, oy), Hex(0x42A5F5), Hex(0x0D47A1), 0.8f);
  Path shine;
  // A translucent highlight on the upper right facet.
  shine.Polygon({{6.5f, 1.8f}, {9.5f, 5}, {6.5f, 5}});
  c.Fill(Moved(shine, ox, oy), Hex(0xFFFFFF, 0.6f));
}

void Shield(Canvas& c, float ox, float oy) {
  Path s;
  s.MoveTo(1.5f, 2).LineTo(11.5f, 2).LineTo(11.5f, 6.5f).QuadTo(11, 10.5f, 6.5f, 12.2f).QuadTo(2, 10.5f, 1.5f, 6.5f).Close();
  Outlined(c, Moved(s, ox, oy), Hex(0xE53935), Hex(0x8E0000), 0.8f);
  Path crown;
  crown.Polygon({{3.5f, 8}, {3.5f, 4}, {5, 5.6f}, {6.5f, 3.5f}, {8, 5.6f}, {9.5f, 4}, {9.5f, 8}});
  c.Fill(Moved(crown, ox, oy), Hex(0xFFD54F));
}

void Person(Canvas& c, float ox, float oy, Colour colour) {
  Path p;
  p.Circle(6.5f, 3.8f, 2.6f);
  // The head circle and the shoulder shape go into one path and pass through Oriented() before a
  // single fill. Both button and status icons use this 13-unit figure.
  p.MoveTo(1.8f, 12).QuadTo(1.8f, 6.8f, 6.5f, 6.8f).QuadTo(11.2f, 6.8f, 11.2f, 12).Close();
  c.Fill(Moved(p.Oriented(), ox, oy), colour);
}

void Chair(Canvas& c, float ox, float oy) {
  const Colour wood = Hex(0x8D5A2B);
  Path p;
  // Four strokes make the back, the front leg and the seat. The extra 3.2-wide stroke thickens the
  // top of the back.
  p.Add(Stroke({{3, 1.5f}, {3, 12}}, 1.6f)).Add(Stroke({{10, 7}, {10, 12}}, 1.6f)).Add(Stroke({{3, 7}, {10.5f, 7}}, 2.0f));
  p.Add(Stroke({{3, 3.5f}, {3, 5}}, 3.2f));
  c.Fill(Moved(p.Oriented(), ox, oy), wood);
}

void PlayingCards(Canvas& c, float ox, float oy) {
  Path a, b;
  a.RoundRect(1.5f, 2, 6.5f, 9, 1);
  b.RoundRect(5, 2.5f, 6.5f, 9, 1);
  Outlined(c, Moved(a, ox, oy), Hex(0xFFFFFF), kOutline, 0.8f);
  Outlined(c, Moved(b, ox, oy), Hex(0xFFFFFF), kOutline, 0.8f);
  Path pip;
  pip.Polygon({{8.2f, 4.5f}, {10, 7}, {8.2f, 9.5f}, {6.4f, 7}});
  c.Fill(Moved(pip, ox, oy), Hex(0xD32F2F));
}

void Eye(Canvas& c, float ox, float oy) {
  Path white;
  white.MoveTo(0.8f, 6.5f).QuadTo(6.5f, 0.5f, 12.2f, 6.5f).QuadTo(6.5f, 12.5f, 0.8f, 6.5f).Close();
  Outlined(c, Moved(white, ox, oy), Hex(0xFFFFFF), Hex(0x455A64), 0.8f);
  Path iris;
  iris.Circle(6.5f, 6.5f, 2.6f);
  c.Fill(Moved(iris, ox, oy), Hex(0x1E88E5));
  Path pupil;
  pupil.Circle(6.5f, 6.5f, 1.1f);
  c.Fill(Moved(pupil, ox, oy), Hex(0x102030));
}

void Ring(Canvas& c, float ox, float oy) {
  Path r;
  r.Ring(6.5f, 6.5f, 4.5f, 3.2f);
  c.Fill(Moved(r, ox, oy), Hex(0x9E9E9E));
}

void Check(Canvas& c, float ox, float oy, float size, Colour disc) {
  // The 13-unit design is scaled by size / 13, including the stroke width. At size 16, s ≈ 1.23,
  // so the disc has a radius of about 7.4 centred on (8, 8).
  const float s = size / 13.0f;
  Path circle;
  circle.Circle(6.5f * s, 6.5f * s, 6 * s);
  c.Fill(Moved(circle, ox, oy), RadialGradient({5 * s + ox, 5 * s + oy}, 7 * s, Shade(disc, 1.25f), disc));
  c.Fill(Moved(Stroke({{3.6f * s, 6.8f * s}, {5.7f * s, 9 * s}, {9.6f * s, 4.2f * s}}, 1.7f * s), ox, oy), Hex(0xFFFFFF));
}

void Hourglass(Canvas& c, float ox, float oy) {
  Path glass;
  glass.Polygon({{3, 1.5f}, {10, 1.5f}, {6.8f, 6.5f}, {10, 11.5f}, {3, 11.5f}, {6.2f, 6.5f}});
  Outlined(c, Moved(glass, ox, oy), Hex(0xFFF3C4), Hex(0x795548), 0.8f);
  Path sand;
  sand.Polygon({{4.3f, 11}, {8.7f, 11}, {6.5f, 8.2f}});
  c.Fill(Moved(sand, ox, oy), Hex(0xE0A82E));
  Path caps;
  // Two bars go into one path: one across the top and one across the bottom.
  caps.Rect(2, 1, 9, 1.3f).Rect(2, 10.8f, 9, 1.3f);
  c.Fill(Moved(caps, ox, oy), Hex(0x6D4C41));
}

// --- single pictures ---

Canvas Padlock() {
  Canvas c(16, 16);
  // The shackle is the half arc from π to 2π. The two short posts sit at x = 4.4 and 11.6, the
  // arc's ends at 8 ∓ 3.6, and carry it down into the body.
  c.Fill(Stroke(Path::Arc(8, 7, 3.6f, 4, kPi, 2 * kPi), 1.8f), Hex(0x9E9E9E));
  c.Fill(Stroke({{4.4f, 7}, {4.4f, 8}}, 1.8f), Hex(0x9E9E9E));
  c.Fill(Stroke({{11.6f, 7}, {11.6f, 8}}, 1.8f), Hex(0x9E9E9E));
  Path body;
  body.RoundRect(2.5f, 7.5f, 11, 7.5f, 1.5f);
  Outlined(c, body, Hex(0xF2C14E), Hex(0x9A6B12), 0.9f);
  Path hole;
  hole.Circle(8, 10.5f, 1.3f);
  // The keyhole's circle and slot are combined and passed through Oriented() before one fill.
  hole.Rect(7.4f, 11, 1.2f, 2.4f);
  c.Fill(hole.Oriented(), Hex(0x5D4037));
  return c;
}

Canvas Button(int w, int h, const Icon& icon) {
  Canvas c(w, h);
  Path face;
  // The face is inset half a pixel, so the 1-pixel outline stroked on its contour stays inside the
  // canvas.
  face.RoundRect(0.5f, 0.5f, w - 1.0f, h - 1.0f, 4);
  c.Fill(face, LinearGradient({0, 0}, {0, static_cast<float>(h)}, Hex(0xFDFDFD), Hex(0xD5DEE8)));
  c.Fill(Stroke(face.Contours()[0], 1.0f, true), Hex(0x7D8FA3));
  Path gloss;
  // The gloss covers roughly the upper half of the face.
  gloss.RoundRect(2, 1.5f, w - 4.0f, h / 2.0f - 1.5f, 3);
  c.Fill(gloss, Hex(0xFFFFFF, 0.55f));
  // The icon is drawn with no offset; each button's lambda already uses button coordinates.
  icon(c, 0, 0);
  return c;
}

// --- emoticons (24 x 24) ---

struct FaceStyle {
  // The yellow face and its darker rim are the defaults; only emoticon 7 overrides them.
  Colour skin = Hex(0xFFD43B);
  Colour rim = Hex(0xC98A00);
};

void FaceBase(Canvas& c, const FaceStyle& s) {
  Path face;
  face.Circle(12, 12, 10.5f);
  // The gradient is lighter towards the upper left, where the highlight centre (9, 8) lies.
  c.Fill(face, RadialGradient({9, 8}, 14, Shade(s.skin, 1.35f), s.skin));
  c.Fill(Stroke(face.Contours()[0], 1.1f, true), s.rim);
}

void Eyes(Canvas& c, float y = 9.5f, float ry = 1.8f) {
  Path e;
  e.Ellipse(8.5f, y, 1.3f, ry).Ellipse(15.5f, y, 1.3f, ry);
  c.Fill(e, Hex(0x4A3000));
}

void Smile(Canvas& c, float depth = 3.5f, float width = 5.5f) {
  c.Fill(Stroke(Path::Arc(12, 13, width, depth, 0.3f, kPi - 0.3f), 1.4f), Hex(0x4A3000));
}

const Colour kBrown = Hex(0x4A3000);

// n runs from 1 to 19. 7 is drawn with a red face. 16 to 19 are pictures without a face and return
// before FaceBase is called. Any n outside the switch's cases gets the plain smiling face.
void Emoticon(Canvas& c, int n) {
  FaceStyle style;
  if (n == 7) style = FaceStyle{Hex(0xFF7043), Hex(0xB23C17)};  // angry: red face
  if (n == 16 || n == 17 || n == 18 || n == 19) {
    // Pictures without a face.
    if (n == 16 || n == 17) {
      Path heart;
      heart.MoveTo(12, 21).CubicTo(6, 16.5f, 2, 13, 2, 8.5f).CubicTo(2, 5, 4.5f, 3, 7.2f, 3).CubicTo(9.4f, 3, 11, 4.4f, 12, 6.2f)
          .CubicTo(13, 4.4f, 14.6f, 3, 16.8f, 3).CubicTo(19.5f, 3, 22, 5, 22, 8.5f).CubicTo(22, 13, 18, 16.5f, 12, 21).Close();
      c.Fill(heart, RadialGradient({8, 7}, 16, Hex(0xFF6B6B), Hex(0xD50000)));
      c.Fill(Stroke(heart.Contours()[0], 1.0f, true), Hex(0x8E0000));
      if (n == 17) {  // broken: a zigzag crack through it
        c.Fill(Stroke({{12, 6}, {10, 10}, {13.5f, 13}, {11, 17}, {12, 21}}, 1.6f), Hex(0xFFFFFF));
      } else {
        Path shine;
        shine.Ellipse(7.5f, 7.5f, 2, 1.3f);
        c.Fill(shine, Hex(0xFFFFFF, 0.6f));
      }
      return;
    }
    // A rose (18), and the same wilted (19).
    const bool wilted = n == 19;
    const Colour stem = wilted ? Hex(0x8D8B55) : Hex(0x2E7D32);
    // The wilted stem bends right towards the drooping head; the upright one goes straight up.
    if (wilted) c.Fill(Stroke({{12, 22}, {12, 13}, {15, 9}, {18, 10}}, 1.6f), stem);
    else c.Fill(Stroke({{12, 22}, {12, 10}}, 1.6f), stem);
    Path leaf;
    leaf.MoveTo(12, 17).QuadTo(7, 13, 5, 15.5f).QuadTo(8, 19, 12, 17).Close();
    c.Fill(leaf, stem);
    // When wilted, the head moves to (18, 12), near the end of the bent stem.
    const Pt head = wilted ? Pt{18, 12} : Pt{12, 8};
    const Colour petal = wilted ? Hex(0x9C5A5A) : Hex(0xE53935);
    Path petals;
    for (int i = 0; i < 5; ++i) {
      // Five petals 72° apart, turned a further 0.6 rad when wilted.
      const float a = -kPi / 2 + i * 2 * kPi / 5 + (wilted ? 0.6f : 0.0f);
      petals.Circle(head.x + 3.2f * std::cos(a), head.y + 3.2f * std::sin(a), 3.0f);
    }
    // The overlapping petal circles are combined through Oriented() before one fill.
    c.Fill(petals.Oriented(), petal);
    Path heart;
    heart.Circle(head.x, head.y, 2.4f);
    // A darker centre over the petals, made with Shade(petal, 0.75f).
    c.Fill(heart, Shade(petal, 0.75f));
    if (wilted) {
      Path fallen;
      fallen.Ellipse(6, 21, 2.2f, 1.1f);
      c.Fill(fallen, petal);
    }
    return;
  }
  FaceBase(c, style);
  switch (n) {
    case 1:  // :)
      Eyes(c);
      Smile(c);
      break;
    case 2: {  // :D
      Eyes(c, 9, 1.6f);
      Path mouth;
      mouth.MoveTo(6.5f, 13).LineTo(17.5f, 13).QuadTo(17, 19.5f, 12, 19.5f).QuadTo(7, 19.5f, 6.5f, 13).Close();
      c.Fill(mouth, Hex(0x7A1E1E));
      Path teeth;
      teeth.Rect(7.5f, 13, 9, 1.8f);
      c.Fill(teeth, Hex(0xFFFFFF));
      break;
    }
    case 3: {  // ;)
      Path e;
      e.Ellipse(8.5f, 9.5f, 1.3f, 1.8f);
      c.Fill(e, kBrown);
      // The winking eye is a short stroke in place of the right ellipse.
      c.Fill(Stroke({{13.5f, 9.8f}, {17.5f, 9.2f}}, 1.3f), kBrown);
      Smile(c, 3, 5);
      break;
    }
    case 4: {  // :-o
      Eyes(c, 8.5f, 2.0f);
      Path mouth;
      mouth.Ellipse(12, 16, 2.6f, 3.2f);
      c.Fill(mouth, Hex(0x7A1E1E));
      break;
    }
    case 5: {  // :P
      Eyes(c);
      c.Fill(Stroke({{7, 14}, {17, 14}}, 1.3f), kBrown);
      Path tongue;
      tongue.MoveTo(10, 14).LineTo(15, 14).LineTo(15, 17).QuadTo(12.5f, 20.5f, 10, 17).Close();
      c.Fill(tongue, Hex(0xF06292));
      break;
    }
    case 6: {  // (H): sunglasses
      Path glasses;
      glasses.RoundRect(4, 7.5f, 7, 4.5f, 1.5f).RoundRect(13, 7.5f, 7, 4.5f, 1.5f);
      c.Fill(glasses, Hex(0x212121));
      c.Fill(Stroke({{10, 8.5f}, {14, 8.5f}}, 1.2f), Hex(0x212121));
      Path shine;
      shine.Rect(5, 8.3f, 2.5f, 1).Rect(14, 8.3f, 2.5f, 1);
      c.Fill(shine, Hex(0xFFFFFF, 0.7f));
      Smile(c, 2.6f, 4.5f);
      break;
    }
    case 7: {  // :@ angry
      c.Fill(Stroke({{5.5f, 6.5f}, {10, 8.5f}}, 1.4f), kBrown);
      c.Fill(Stroke({{18.5f, 6.5f}, {14, 8.5f}}, 1.4f), kBrown);
      Eyes(c, 10.5f, 1.4f);
      c.Fill(Stroke(Path::Arc(12, 19.5f, 4.5f, 3, kPi + 0.3f, 2 * kPi - 0.3f), 1.4f), kBrown);
      break;
    }
    case 8: {  // :S confused
      Eyes(c);
      std::vector<Pt> wave;
      // A sine wave sampled every half pixel from x = 6.5 to 17.5 around y = 15.5.
      for (float x = 6.5f; x <= 17.5f; x += 0.5f) wave.push_back({x, 15.5f + 1.3f * std::sin((x - 6.5f) * 0.9f)});
      c.Fill(Stroke(wave, 1.3f), kBrown);
      break;
    }
    case 9: {  // :$ embarrassed
      Eyes(c, 9.5f, 1.5f);
      Path blush;
      blush.Ellipse(6.5f, 13.5f, 2.6f, 1.6f).Ellipse(17.5f, 13.5f, 2.6f, 1.6f);
      c.Fill(blush, Hex(0xFF5252, 0.6f));
      c.Fill(Stroke({{9.5f, 16}, {14.5f, 16}}, 1.3f), kBrown);
      break;
    }
    case 10:  // :(
      Eyes(c);
      c.Fill(Stroke(Path::Arc(12, 19.5f, 5, 3.5f, kPi + 0.35f, 2 * kPi - 0.35f), 1.4f), kBrown);
      break;
    case 11: {  // :'( crying
      Eyes(c);
      c.Fill(Stroke(Path::Arc(12, 19.5f, 5, 3.5f, kPi + 0.35f, 2 * kPi - 0.35f), 1.4f), kBrown);
      Path tear;
      tear.MoveTo(8.5f, 11.5f).QuadTo(10.5f, 15, 8.5f, 16).QuadTo(6.5f, 15, 8.5f, 11.5f).Close();
      c.Fill(tear, Hex(0x4FC3F7));
      break;
    }
    case 12:  // :| neutral
      Eyes(c);
      c.Fill(Stroke({{8, 15.5f}, {16, 15.5f}}, 1.4f), kBrown);
      break;
    case 13: {  // 8-| glasses, straight mouth
      Path rims;
      rims.Ring(8.5f, 9.5f, 3.3f, 2.4f).Ring(15.5f, 9.5f, 3.3f, 2.4f);
      c.Fill(rims, Hex(0x37474F));
      c.Fill(Stroke({{11.5f, 9.5f}, {12.5f, 9.5f}}, 1.0f), Hex(0x37474F));
      Eyes(c, 9.5f, 1.1f);
      c.Fill(Stroke({{8.5f, 16}, {15.5f, 16}}, 1.3f), kBrown);
      break;
    }
    case 14: {  // |-) sleepy
      c.Fill(Stroke(Path::Arc(8.5f, 9, 2.2f, 1.5f, 0.2f, kPi - 0.2f), 1.2f), kBrown);
      c.Fill(Stroke(Path::Arc(15.5f, 9, 2.2f, 1.5f, 0.2f, kPi - 0.2f), 1.2f), kBrown);
      Path mouth;
      mouth.Ellipse(12, 16, 1.6f, 1.8f);
      c.Fill(mouth, Hex(0x7A1E1E));
      // A small "z" in the corner, drawn as three strokes.
      c.Fill(Stroke({{17, 2}, {21, 2}, {17, 6}, {21, 6}}, 1.1f), Hex(0x5C6BC0));
      break;
    }
    case 15: {  // *-) thinking
      c.Fill(Stroke({{6.5f, 6.8f}, {10, 6}}, 1.2f), kBrown);
      Eyes(c, 9.5f, 1.6f);
      c.Fill(Stroke({{9, 16}, {15, 15}}, 1.3f), kBrown);
      Path hand;
      hand.Ellipse(16.5f, 18.5f, 3, 2.3f);
      // The hand is a slightly darker skin tone and is outlined with the face's rim colour.
      c.Fill(hand, Shade(style.skin, 0.9f));
      c.Fill(Stroke(hand.Contours()[0], 0.8f, true), style.rim);
      break;
    }
    default:
      Eyes(c);
      Smile(c);
      break;
  }
}

// Wraps a drawing function so that a one-off canvas can be built inline as an argument.
Canvas Tile(int w, int h, std::function<void(Canvas&)> draw) {
  Canvas c(w, h);
  draw(c);
  return c;
}

}  // namespace

// Creates out/commres and returns false if that fails. The keyed lambda captures ok by reference:
// once a write fails, later writes are skipped and the item pictures are not written at all. The
// head pictures and backgrounds are written with BmpOf over a background colour, not keyed.
bool WriteLobbyPictures(const std::string& out) {
  const std::string dir = out + "/commres";
  if (!MakeDirectories(dir)) return false;
  bool ok = true;
  auto keyed = [&](const std::string& name, const Canvas& c) {
    ok = ok && WriteFile(dir + "/" + name, KeyedBmpOf(c, kKey, kEdge));
  };

  // The game list: eight fixed 16 x 16 images.
  keyed("gamelist.bmp",
        Strip(16, {Folder, TwoCards, Globe, NotInstalled,
                   [](Canvas& c, float x, float y) { Server(c, x, y, Hex(0xE53935)); },
                   [](Canvas& c, float x, float y) { Server(c, x, y, Hex(0x43E06B)); }, Star, Room}));
  // Its state images, 8 x 16: none, outdated, the player's room.
  {
    // 24 × 16 holds three 8-pixel cells. The first cell is left undrawn for "none", the arrow goes
    // at x = 8 and the mark at x = 16.
    Canvas state(24, 16);
    UpArrow(state, 8, 0);
    HereMark(state, 16, 0);
    keyed("GameListState.bmp", state);
  }
  // The player list: nine 13 x 13 icons (member, administrator, then states 0 to 6).
  keyed("PlayerStatus.bmp",
        Strip(13, {Gem, Shield, [](Canvas& c, float x, float y) { Person(c, x, y, Hex(0x78909C)); }, Chair,
                   PlayingCards, Eye, Ring, [](Canvas& c, float x, float y) { Check(c, x, y, 13, Hex(0x2E9E4F)); },
                   Hourglass}));
  {
    Canvas ready(16, 16);
    // The same check as the last status icon, drawn at size 16 instead of 13.
    Check(ready, 0, 0, 16, Hex(0x2E9E4F));
    keyed("ready.bmp", ready);
  }
  keyed("lock.bmp", Padlock());

  // Buttons: the emoticon button (38 x 24), replays and automatic matching.
  keyed("btn_0.bmp", Button(38, 24, [](Canvas& c, float, float) {
          // A small smiling face, centred.
          Path disc;
          disc.Circle(19, 12, 8);
          c.Fill(disc, RadialGradient({17, 9.5f}, 10, Hex(0xFFF176), Hex(0xFFC107)));
          c.Fill(Stroke(disc.Contours()[0], 0.9f, true), Hex(0xC98A00));
          Path e;
          e.Ellipse(16.3f, 10.3f, 1.0f, 1.4f).Ellipse(21.7f, 10.3f, 1.0f, 1.4f);
          c.Fill(e, kBrown);
          c.Fill(Stroke(Path::Arc(19, 13, 4.2f, 2.8f, 0.3f, kPi - 0.3f), 1.1f), kBrown);
        }));
  keyed("btn_replays.bmp", Button(48, 24, [](Canvas& c, float, float) {
          // A film strip with a play mark.
          Path film;
          film.RoundRect(12, 5, 24, 14, 1.5f);
          c.Fill(film, Hex(0x37474F));
          Path holes;
          for (float x = 14; x < 35; x += 4) holes.Rect(x, 6, 2, 1.6f).Rect(x, 16.4f, 2, 1.6f);
          c.Fill(holes, Hex(0xECEFF1));
          Path play;
          play.Polygon({{21, 8.5f}, {28.5f, 12}, {21, 15.5f}});
          c.Fill(play, Hex(0xFFB300));
        }));
  keyed("btn_match.bmp", Button(48, 24, [](Canvas& c, float, float) {
          // Two players with arrows between them.
          Person(c, 8, 5.5f, Hex(0x1E88E5));
          Person(c, 27, 5.5f, Hex(0xE53935));
          c.Fill(Stroke({{21, 9}, {27, 9}}, 1.3f), Hex(0x455A64));
          Path heads;
          heads.Polygon({{27.5f, 9}, {25, 7}, {25, 11}});
          heads.Polygon({{20.5f, 14}, {23, 12}, {23, 16}});
          c.Fill(heads, Hex(0x455A64));
          c.Fill(Stroke({{21, 14}, {27, 14}}, 1.3f), Hex(0x455A64));
        }));

  // Head pictures by sex (0 women, 1 men), as the clothing sets draw them.
  ok = ok && WriteFile(dir + "/0head.bmp", BmpOf(Portrait(LookOfSet(0), 74, 0xF8E1EC), 0xFFFFFF));
  ok = ok && WriteFile(dir + "/1head.bmp", BmpOf(Portrait(LookOfSet(1), 74, 0xDCEBFA), 0xFFFFFF));

  // The lobby background tile: soft grey-green with a faint diagonal weave.
  ok = ok && WriteFile(dir + "/back.bmp", BmpOf(Tile(128, 128, [](Canvas& c) {
                         Path all;
                         all.Rect(0, 0, 128, 128);
                         c.Fill(all, Hex(0x969E96));
                         Path weave;
                         // Diagonals every 16 pixels in both directions. d starts at −128 so that
                         // lines entering from beyond the left edge still cover the tile; for
                         // example, d = −128 runs from (−128, 0) to (0, 128).
                         for (float d = -128; d < 256; d += 16) {
                           weave.Add(Stroke({{d, 0}, {d + 128, 128}}, 1.0f));
                           weave.Add(Stroke({{d, 128}, {d + 128, 0}}, 1.0f));
                         }
                         c.Fill(weave.Oriented(), Hex(0xA7AFA7));
                         Path dots;
                         // Dots on a 16-pixel grid, offset 8 in x from the weave. They run to x =
                         // 136, one column past the right edge.
                         for (float y = 0; y <= 128; y += 16)
                           for (float x = 8; x <= 136; x += 16) dots.Circle(x, y, 1.2f);
                         c.Fill(dots, Hex(0x8A928A));
                       }),
                       0x969E96));
  // The item bag's background: a parchment panel with a gold frame.
  ok = ok && WriteFile(dir + "/bag_back.bmp", BmpOf(Tile(320, 240, [](Canvas& c) {
                         Path all;
                         all.Rect(0, 0, 320, 240);
                         c.Fill(all, RadialGradient({160, 100}, 240, Hex(0xFFF8E6), Hex(0xE9D6A8)));
                         Path frame;
                         // Two closed rectangular strokes, a heavy outer one and a thin inner one,
                         // filled together in gold.
                         frame.Add(Stroke({{6, 6}, {314, 6}, {314, 234}, {6, 234}}, 2.0f, true));
                         frame.Add(Stroke({{11, 11}, {309, 11}, {309, 229}, {11, 229}}, 0.8f, true));
                         c.Fill(frame.Oriented(), Hex(0xB8860B));
                         Path corners;
                         // A diamond on each corner of the inner frame.
                         for (Pt q : {Pt{11, 11}, Pt{309, 11}, Pt{11, 229}, Pt{309, 229}})
                           corners.Polygon({{q.x, q.y - 5}, {q.x + 5, q.y}, {q.x, q.y + 5}, {q.x - 5, q.y}});
                         c.Fill(corners, Hex(0xB8860B));
                         Path pattern;
                         // Small diamonds every 24 pixels, drawn at 0.6 alpha so they stay faint
                         // on the parchment.
                         for (float y = 30; y < 220; y += 24)
                           for (float x = 30; x < 300; x += 24) pattern.Polygon({{x, y - 3}, {x + 3, y}, {x, y + 3}, {x - 3, y}});
                         c.Fill(pattern, Hex(0xD9C391, 0.6f));
                       }),
                       0xFFFFFF));

  // The emoticons im01 .. im19.
  for (int n = 1; n <= 19; ++n) {
    Canvas c(24, 24);
    Emoticon(c, n);
    char name[16];
    // Names are zero-padded to two digits: n = 7 gives "im07.bmp" and n = 12 gives "im12.bmp".
    // Both fit easily in the 16-byte buffer.
    std::snprintf(name, sizeof name, n < 10 ? "im0%d.bmp" : "im%d.bmp", n);
    keyed(name, c);
  }
  // The item pictures are written only if every lobby picture succeeded, and their result decides
  // the return value.
  return ok && WriteItemPictures(out);
}

}  // namespace art
