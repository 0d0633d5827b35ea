// The item bag's pictures (CommRes.pak, item_*.bmp): one 32 x 32 picture per item of the
// catalogue Tools/ItemDb/items.txt, keyed with magenta and blended towards the white of
// the bag's list.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Artwork.h"
#include "Files.h"
#include "Raster.h"

namespace art {

namespace {

// Angles for stars, petals and arcs are in radians with y downwards, so −π/2 points straight up.
constexpr float kPi = 3.14159265358979f;

// Fills the shape first, then strokes each of its contours as a closed loop. The outline is
// therefore painted over the fill's edge; swapping the two calls would let the fill cover half the
// line.
void Outlined(Canvas& c, const Path& p, Colour fill, Colour line, float width) {
  c.Fill(p, fill);
  for (const auto& contour : p.Contours()) c.Fill(Stroke(contour, width, true), line);
}

// The same as the Colour overload, for gradient fills.
void Outlined(Canvas& c, const Path& p, const Paint& fill, Colour line, float width) {
  c.Fill(p, fill);
  for (const auto& contour : p.Contours()) c.Fill(Stroke(contour, width, true), line);
}

// Builds 2 × points vertices that alternate between the outer and inner radius. It starts straight
// up and steps π / points each time. With five points there are 10 vertices 36° apart, and the
// even ones are the tips.
Path StarPath(float cx, float cy, float outer, float inner, int points = 5) {
  std::vector<Pt> pts;
  for (int i = 0; i < points * 2; ++i) {
    const float a = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(points);
    const float r = i % 2 ? inner : outer;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  Path p;
  p.Polygon(pts);
  return p;
}

Path Heart(float cx, float cy, float s) {
  Path p;
  p.MoveTo(cx, cy + 7 * s)
      .CubicTo(cx - 9 * s, cy + 1 * s, cx - 7 * s, cy - 7 * s, cx, cy - 3 * s)
      .CubicTo(cx + 7 * s, cy - 7 * s, cx + 9 * s, cy + 1 * s, cx, cy + 7 * s)
      .Close();
  return p;
}

// Two arcs of radius 4 and 7.5 spanning −0.7 to 0.7 radians around (cx, cy), so they open to the
// right of the centre.
void SoundArcs(Canvas& c, float cx, float cy, Colour colour) {
  for (float r : {4.0f, 7.5f}) c.Fill(Stroke(Path::Arc(cx, cy, r, r, -0.7f, 0.7f), 1.4f), colour);
}

// A loudspeaker turned to the right: mouthpiece at (x, cy), the cone len long.
void Speaker(Canvas& c, float x, float cy, float len, float mouth, Colour body, Colour line) {
  // A trapezoid 5 pixels tall at the mouthpiece, widening to 2 × mouth at x + len. The gradient
  // runs over that full height, lighter at the top.
  Path cone;
  cone.MoveTo(x, cy - 2.5f).LineTo(x + len, cy - mouth).LineTo(x + len, cy + mouth).LineTo(x, cy + 2.5f).Close();
  Outlined(c, cone, LinearGradient({x, cy - mouth}, {x, cy + mouth}, Shade(body, 1.35f), body), line, 1.0f);
  Path rim;
  // An ellipse across the open end, narrow in x, drawn after the cone so that it covers the cone's
  // right edge.
  rim.Ellipse(x + len, cy, 1.8f, mouth);
  Outlined(c, rim, Shade(body, 0.8f), line, 0.9f);
  Path grip;
  // Sits mostly behind x, from x − 4 to x + 1, so that it overlaps the narrow end of the cone.
  grip.RoundRect(x - 4, cy - 2.5f, 5, 5, 1.2f);
  Outlined(c, grip, Hex(0x546E7A), line, 0.9f);
}

void Horn(Canvas& c) {
  // The cone runs from x = 7 to 20, and the sound arcs are centred at x = 21, just beyond the rim.
  Speaker(c, 7, 16, 13, 7, Hex(0xFFB300), Hex(0x8D5A00));
  SoundArcs(c, 21, 16, Hex(0xE65100));
}

void Megaphone(Canvas& c) {
  Speaker(c, 5, 16, 17, 10, Hex(0xE53935), Hex(0x7F0000));
  Path handle;
  // Drawn after the speaker, so the handle lies over the lower half of the cone.
  handle.RoundRect(10, 20, 3.5f, 8, 1.2f);
  Outlined(c, handle, Hex(0x37474F), Hex(0x263238), 0.8f);
  SoundArcs(c, 24, 16, Hex(0xFF7043));
}

void Flower(Canvas& c) {
  c.Fill(Stroke({{16, 30}, {16, 22}, {15, 15}}, 1.6f), Hex(0x2E7D32));
  Path leaf;
  leaf.Ellipse(0, 0, 4.5f, 1.8f);
  // The leaf is built at the origin so that the rotation turns it about its own centre before it
  // is moved into place. The two leaves mirror each other by the sign of the angle.
  c.Fill(leaf.Transformed(Affine::Rotate(-0.6f).Then(Affine::Translate(20, 23))), Hex(0x43A047));
  c.Fill(leaf.Transformed(Affine::Rotate(0.6f).Then(Affine::Translate(12, 25))), Hex(0x43A047));
  // Five petals 72° apart on a radius of 5 around (15, 11), the first one straight up. The centre
  // disc is drawn afterwards and hides their inner overlaps.
  for (int i = 0; i < 5; ++i) {
    const float a = -kPi / 2 + static_cast<float>(i) * 2 * kPi / 5;
    Path petal;
    petal.Circle(15 + 5 * std::cos(a), 11 + 5 * std::sin(a), 4.2f);
    Outlined(c, petal, Hex(0xEC407A), Hex(0xAD1457), 0.8f);
  }
  Path heart;
  heart.Circle(15, 11, 3);
  Outlined(c, heart, RadialGradient({14, 10}, 3, Hex(0xFFF59D), Hex(0xFBC02D)), Hex(0xC17900), 0.7f);
}

void Egg(Canvas& c) {
  Path egg;
  egg.MoveTo(16, 4).CubicTo(24, 4, 26, 18, 25, 22).CubicTo(24, 28, 20, 29, 16, 29).CubicTo(12, 29, 8, 28, 7, 22)
      .CubicTo(6, 18, 8, 4, 16, 4).Close();
  Outlined(c, egg, RadialGradient({13, 12}, 18, Hex(0xFFFDF5), Hex(0xE8D5B0)), Hex(0x9E8A64), 1.0f);
  // A zigzag crack across the shell, drawn over the outline.
  c.Fill(Stroke({{9, 17}, {12, 15}, {14, 18}, {17, 15}, {20, 18}, {23, 16}}, 0.9f), Hex(0x8D6E63));
}

void Kiss(Canvas& c) {
  Outlined(c, Heart(16, 15, 1.45f), RadialGradient({12, 11}, 16, Hex(0xFF8A80), Hex(0xD50000)), Hex(0x8E0000), 1.0f);
  Path lips;
  lips.MoveTo(10.5f, 15).CubicTo(13, 12.5f, 14.5f, 13, 16, 14).CubicTo(17.5f, 13, 19, 12.5f, 21.5f, 15)
      .CubicTo(19, 18.5f, 13, 18.5f, 10.5f, 15).Close();
  c.Fill(lips, Hex(0xFFEBEE));
  c.Fill(Stroke({{11.5f, 15}, {20.5f, 15}}, 0.8f), Hex(0xC62828));
}

void Amulet(Canvas& c) {
  c.Fill(Stroke({{16, 2}, {16, 6}}, 1.2f), Hex(0xC62828));
  Path paper;
  paper.Rect(9, 5, 14, 24);
  Outlined(c, paper, Hex(0xFFE082), Hex(0xB28704), 1.0f);
  // A red seal and brush strokes.
  Path seal;
  seal.Circle(16, 11, 3.2f);
  // Only the circle's outline is stroked, which leaves a red ring rather than a disc.
  c.Fill(Stroke(seal.Contours()[0], 1.2f, true), Hex(0xC62828));
  c.Fill(Stroke({{12.5f, 17}, {19.5f, 17}}, 1.3f), Hex(0xC62828));
  c.Fill(Stroke({{16, 15}, {15, 26}}, 1.3f), Hex(0xC62828));
  c.Fill(Stroke({{12.5f, 22}, {19.5f, 20}}, 1.2f), Hex(0xC62828));
}

// A card with a picture on it.
void Card(Canvas& c, Colour top, Colour bottom) {
  Path card;
  // Every card uses the same rounded rectangle, 22 × 25 at (5, 4). Its outline colour is the
  // bottom colour darkened with Shade(bottom, 0.6f).
  card.RoundRect(5, 4, 22, 25, 3);
  Outlined(c, card, LinearGradient({5, 4}, {27, 29}, top, bottom), Shade(bottom, 0.6f), 1.0f);
}

void DoubleCard(Canvas& c) {
  Card(c, Hex(0x64B5F6), Hex(0x1565C0));
  Outlined(c, StarPath(12.5f, 13, 5.5f, 2.3f), Hex(0xFFEE58), Hex(0xC79100), 0.7f);
  Outlined(c, StarPath(19.5f, 20, 5.5f, 2.3f), Hex(0xFFEE58), Hex(0xC79100), 0.7f);
}

void ResetCard(Canvas& c) {
  Card(c, Hex(0xA5D6A7), Hex(0x2E7D32));
  // An open arc of about 1.75π radians, with a triangle near its open end as the arrowhead. Both
  // are white on the green card.
  c.Fill(Stroke(Path::Arc(16, 17, 6, 6, -kPi * 0.35f, kPi * 1.4f), 2.0f), Hex(0xFFFFFF));
  Path head;
  head.Polygon({{20.5f, 8.5f}, {23.5f, 14}, {17.5f, 13.5f}});
  c.Fill(head, Hex(0xFFFFFF));
}

void Hidden(Canvas& c) {
  // A ghost, half transparent.
  Path ghost;
  ghost.MoveTo(7, 28).LineTo(7, 14).CubicTo(7, 3, 25, 3, 25, 14).LineTo(25, 28).LineTo(22, 25).LineTo(19, 28)
      .LineTo(16, 25).LineTo(13, 28).LineTo(10, 25).Close();
  // The fill carries 0.85 alpha, so the key colour or the edge blend shows faintly through the
  // ghost.
  Outlined(c, ghost, Hex(0xB0BEC5, 0.85f), Hex(0x546E7A), 1.0f);
  Path eyes;
  eyes.Ellipse(13, 14, 1.6f, 2.2f).Ellipse(19, 14, 1.6f, 2.2f);
  c.Fill(eyes, Hex(0x263238));
}

void Kick(Canvas& c) {
  // A boot.
  Path boot;
  boot.MoveTo(9, 4).LineTo(18, 4).LineTo(18, 17).CubicTo(24, 18, 28, 20, 28, 24).LineTo(28, 27).LineTo(7, 27)
      .LineTo(7, 20).LineTo(9, 17).Close();
  Outlined(c, boot, LinearGradient({7, 4}, {28, 27}, Hex(0xA1887F), Hex(0x5D4037)), Hex(0x3E2723), 1.0f);
  Path sole;
  sole.Rect(7, 25, 21, 3);
  c.Fill(sole, Hex(0x3E2723));
  // Two short grey lines left of the boot for motion.
  c.Fill(Stroke({{2, 12}, {6, 12}}, 1.2f), Hex(0x78909C));
  c.Fill(Stroke({{1, 17}, {5, 17}}, 1.2f), Hex(0x78909C));
}

void Rename(Canvas& c) {
  // A pen over a line of writing.
  c.Fill(Stroke({{4, 28}, {16, 28}}, 1.2f), Hex(0x455A64));
  Path pen;
  pen.Rect(-2.5f, -12, 5, 20);
  // One transform is shared by the pen, nib and cap so that they stay aligned. Each part is drawn
  // in local coordinates with the pen's axis along y.
  const Affine at = Affine::Rotate(0.75f).Then(Affine::Translate(19, 14));
  Outlined(c, pen.Transformed(at), Hex(0x1E88E5), Hex(0x0D47A1), 0.9f);
  Path nib;
  nib.Polygon({{-2.5f, 8}, {2.5f, 8}, {0, 13}});
  Outlined(c, nib.Transformed(at), Hex(0xFFE0B2), Hex(0x6D4C41), 0.8f);
  Path cap;
  cap.Rect(-2.5f, -12, 5, 4);
  c.Fill(cap.Transformed(at), Hex(0xFFC107));
}

void Crown(Canvas& c) {
  Path crown;
  crown.MoveTo(5, 24).LineTo(4, 9).LineTo(11, 16).LineTo(16, 6).LineTo(21, 16).LineTo(28, 9).LineTo(27, 24).Close();
  Outlined(c, crown, LinearGradient({0, 6}, {0, 24}, Hex(0xFFE082), Hex(0xFFA000)), Hex(0x8D5A00), 1.0f);
  Path band;
  band.Rect(5, 23, 22, 4);
  Outlined(c, band, Hex(0xFFB300), Hex(0x8D5A00), 0.9f);
  Path gems;
  gems.Circle(16, 19, 2).Circle(10, 20, 1.4f).Circle(22, 20, 1.4f);
  c.Fill(gems, Hex(0xD81B60));
}

void Fireworks(Canvas& c) {
  const Colour colours[] = {Hex(0xE53935), Hex(0xFDD835), Hex(0x43A047), Hex(0x1E88E5), Hex(0x8E24AA), Hex(0xFB8C00)};
  // Twelve rays 30° apart. Each ray takes colour i % 6 and its spark colour (i + 3) % 6, so a
  // spark never matches its own ray.
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * kPi / 6;
    c.Fill(Stroke({{16 + 4 * std::cos(a), 13 + 4 * std::sin(a)}, {16 + 11 * std::cos(a), 13 + 11 * std::sin(a)}}, 1.4f),
           colours[i % 6]);
    Path spark;
    spark.Circle(16 + 12.5f * std::cos(a), 13 + 12.5f * std::sin(a), 1.2f);
    c.Fill(spark, colours[(i + 3) % 6]);
  }
  Path core;
  core.Circle(16, 13, 2.5f);
  c.Fill(core, Hex(0xFFF59D));
  // The rising trail is drawn last, from just below the core down to y = 30.
  c.Fill(Stroke({{16, 17}, {16, 30}}, 1.0f), Hex(0x8D6E63));
}

void LuckyStar(Canvas& c) {
  Outlined(c, StarPath(16, 17, 13, 5.5f), RadialGradient({14, 13}, 14, Hex(0xFFF59D), Hex(0xFFB300)), Hex(0xA66F00),
           1.0f);
  Path shine;
  shine.Circle(13, 13, 1.6f);
  // A semi-transparent highlight above the gradient's light centre.
  c.Fill(shine, Hex(0xFFFFFF, 0.9f));
}

}  // namespace

// Writes every picture into out/commres and returns false at once if that directory cannot be
// made. Because of `ok && …`, once one write fails the remaining pictures are still drawn but no
// longer written, and the result is false.
bool WriteItemPictures(const std::string& out) {
  const std::string dir = out + "/commres";
  if (!MakeDirectories(dir)) return false;
  const std::vector<std::pair<const char*, std::function<void(Canvas&)>>> pictures = {
      {"item_horn.bmp", Horn},         {"item_megaphone.bmp", Megaphone}, {"item_flower.bmp", Flower},
      {"item_egg.bmp", Egg},           {"item_kiss.bmp", Kiss},           {"item_amulet.bmp", Amulet},
      {"item_double.bmp", DoubleCard}, {"item_reset.bmp", ResetCard},     {"item_hidden.bmp", Hidden},
      {"item_kick.bmp", Kick},         {"item_rename.bmp", Rename},       {"item_crown.bmp", Crown},
      {"item_fireworks.bmp", Fireworks}, {"item_star.bmp", LuckyStar},
  };
  bool ok = true;
  for (const auto& [name, draw] : pictures) {
    // A fresh 32 × 32 canvas for each picture, so nothing from the previous item carries over.
    Canvas c(32, 32);
    draw(c);
    // Keyed with magenta, with soft edges blended towards white for the bag's list.
    ok = ok && WriteFile(dir + "/" + name, KeyedBmpOf(c, 0xFF00FF, 0xFFFFFF));
  }
  return ok;
}

}  // namespace art
