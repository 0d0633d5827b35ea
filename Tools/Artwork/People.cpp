/*
 * Draws the people pictures: LookOfSet picks a set of colours, Portrait paints the front figure as
 * a head-and-shoulders picture in a square, and SeatedFigure paints a seated player facing one of
 * four ways, with or without cards. DrawFront, DrawBack and DrawProfile lay filled shapes from
 * back to front in a 48 x 64 frame, so each later fill covers the earlier ones and the order of
 * calls is the depth order. Stool and CardFan are shared by the views, and the left-facing figure
 * is the right profile flipped by Mirrored.
 */
#include "People.h"

#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;
const Colour kFeature = Hex(0x3B2A20);
const Colour kBlush = Hex(0xF08A8A, 0.55f);
const Colour kShadow = Hex(0x000000, 0.22f);

// kNone draws no arms at all, as the portrait needs; kDown hangs them at the sides and kCards
// brings the hands together over a fan of card backs.
enum class Arms { kDown, kCards, kNone };

// Both overloads move the path through t before filling, so every shape is written in frame
// coordinates; one takes a flat colour, the other a gradient or other paint.
void FillT(Canvas& c, const Path& p, const Affine& t, Colour colour) { c.Fill(p.Transformed(t), colour); }
void FillT(Canvas& c, const Path& p, const Affine& t, const Paint& paint) { c.Fill(p.Transformed(t), paint); }

// An open polyline of the given width, used for arms, legs and stool legs.
Path Limb(std::initializer_list<Pt> pts, float width) { return Stroke(std::vector<Pt>(pts), width); }

// A small fan of cards around a point: backs (the viewer sees them from the other side)
// or faces.
void CardFan(Canvas& c, const Affine& t, Pt at, float spread, bool faces, float scale = 1.0f) {
  for (int i = 0; i < 5; ++i) {
    // Five cards at even steps from -spread to +spread degrees: with spread 48 the angles are -48,
    // -24, 0, 24 and 48, turned into radians.
    const float a = (-spread + i * spread / 2) * kPi / 180;
    Path card;
    // The card lies above the origin, from y -10 to -1, so rotating about the origin fans the
    // cards out from a common bottom point.
    card.RoundRect(-3 * scale, -10 * scale, 6 * scale, 9 * scale, 1 * scale);
    // Rotate about the origin first, then move to the fan's point, then apply the figure's own
    // placement; in another order the cards would turn about the wrong point.
    const Affine place = Affine::Rotate(a).Then(Affine::Translate(at.x, at.y)).Then(t);
    FillT(c, card, place, Hex(0x5A5A5A));
    Path inner;
    inner.RoundRect(-2.5f * scale, -9.5f * scale, 5 * scale, 8 * scale, 0.8f * scale);
    FillT(c, inner, place, faces ? Hex(0xFFFFFF) : Hex(0x2F5DB8));
    if (faces) {
      Path pip;
      // A corner pip, red on odd cards and black on even ones.
      pip.Circle(-1.2f * scale, -8 * scale, 0.8f * scale);
      FillT(c, pip, place, i % 2 ? Hex(0xCC1F1F) : Hex(0x1A1A1A));
    }
  }
}

// The figure seen from the front, in a 48 x 64 frame (t places it).
void DrawFront(Canvas& c, const Look& look, const Affine& t, Arms arms, bool lap) {
  const Colour topDark = Shade(look.top, 0.78f);
  if (look.female) {  // long hair behind the head and shoulders
    Path hair;
    // Drawn first, so the face and torso cover most of it and only the hair around and below the
    // head stays visible.
    hair.MoveTo(15.5f, 13).QuadTo(15, 2.5f, 24, 3).QuadTo(33, 2.5f, 32.5f, 13).LineTo(34, 27).QuadTo(24, 31, 14, 27).Close();
    FillT(c, hair, t, Shade(look.hair, 0.85f));
  }
  if (lap) {
    Path legs;
    legs.RoundRect(15, 40, 18, 12, 4);
    FillT(c, legs, t, look.legs);
  }
  Path torso;
  torso.MoveTo(17, 22.5f).QuadTo(12.5f, 23, 12.5f, 28).LineTo(15, 46).LineTo(33, 46).LineTo(35.5f, 28)
      .QuadTo(35.5f, 23, 31, 22.5f).Close();
  // The gradient's end points go through t.Apply because FillT moves only the path; without this,
  // a scaled portrait would show the gradient at the unscaled frame positions.
  FillT(c, torso, t, LinearGradient(t.Apply({14, 23}), t.Apply({34, 46}), look.top, topDark));
  Path trim;
  trim.MoveTo(20, 22.5f).LineTo(24, 30).LineTo(28, 22.5f).LineTo(26.5f, 22.5f).LineTo(24, 27).LineTo(21.5f, 22.5f).Close();
  FillT(c, trim, t, look.topTrim);
  Path buttons;
  // Buttons at y 32, 36.5 and 41; the next step, 45.5, fails the test, so there are three.
  for (float y = 32; y < 45; y += 4.5f) buttons.Circle(24, y, 0.9f);
  FillT(c, buttons, t, look.topTrim);
  Path neck;
  neck.Rect(21.5f, 18, 5, 6);
  FillT(c, neck, t, Shade(look.skin, 0.9f));

  // Head.
  Path face;
  face.Ellipse(24, 12.5f, 7, 8);
  FillT(c, face, t, look.skin);
  Path ears;
  ears.Ellipse(17, 13, 1.6f, 2.3f).Ellipse(31, 13, 1.6f, 2.3f);
  FillT(c, ears, t, Shade(look.skin, 0.93f));
  Path hairTop;
  if (look.female) {
    hairTop.MoveTo(16.5f, 12).QuadTo(16, 3.5f, 24, 3.8f).QuadTo(32, 3.5f, 31.5f, 12).QuadTo(28, 6.5f, 24, 8)
        .QuadTo(19.5f, 6.5f, 16.5f, 12).Close();
  } else {
    hairTop.MoveTo(16.6f, 11.5f).QuadTo(15.8f, 3.2f, 24, 3.6f).QuadTo(32.2f, 3.2f, 31.4f, 11.5f).QuadTo(30, 8, 27, 7.6f)
        .QuadTo(22, 8.8f, 18.5f, 7.8f).QuadTo(17.2f, 9, 16.6f, 11.5f).Close();
  }
  FillT(c, hairTop, t, look.hair);
  Path eyes;
  eyes.Ellipse(21.2f, 12.6f, 0.95f, 1.2f).Ellipse(26.8f, 12.6f, 0.95f, 1.2f);
  FillT(c, eyes, t, kFeature);
  Path cheeks;
  cheeks.Circle(19.6f, 15.6f, 1.3f).Circle(28.4f, 15.6f, 1.3f);
  FillT(c, cheeks, t, kBlush);
  // The mouth: an arc from 0.35 to pi - 0.35 radians, which with y growing downwards bends below
  // its centre into a smile.
  FillT(c, Stroke(Path::Arc(24, 15.2f, 2.2f, 1.6f, 0.35f, kPi - 0.35f), 0.8f), t, kFeature);

  // Arms.
  if (arms == Arms::kDown) {
    FillT(c, Limb({{14.5f, 26}, {13.5f, 38}, {17, 44}}, 4.6f), t, topDark);
    FillT(c, Limb({{33.5f, 26}, {34.5f, 38}, {31, 44}}, 4.6f), t, topDark);
    Path hands;
    hands.Circle(18, 44.5f, 2.3f).Circle(30, 44.5f, 2.3f);
    FillT(c, hands, t, look.skin);
  } else if (arms == Arms::kCards) {
    // The forearms meet in front of the chest; the fan goes over them and the hands after it, so
    // the hands appear to hold the cards.
    FillT(c, Limb({{14.5f, 26}, {15, 37}, {21, 36}}, 4.6f), t, topDark);
    FillT(c, Limb({{33.5f, 26}, {33, 37}, {27, 36}}, 4.6f), t, topDark);
    CardFan(c, t, {24, 37}, 48, false, 1.25f);
    Path hands;
    hands.Circle(21.5f, 36.5f, 2.3f).Circle(26.5f, 36.5f, 2.3f);
    FillT(c, hands, t, look.skin);
  }
}

// A stool under the figure, with a soft shadow.
void Stool(Canvas& c, const Affine& t, float cx, float top) {
  Path shadow;
  // The shadow lies on the frame's floor line, y 62, and is drawn first so the legs and seat stand
  // on it.
  shadow.Ellipse(cx, 62, 12, 2.2f);
  FillT(c, shadow, t, kShadow);
  const Colour wood = Hex(0x8B5A2B);
  // The legs splay out from 7 units off centre under the seat to 9 units at the floor.
  FillT(c, Limb({{cx - 7, top + 2}, {cx - 9, 62}}, 2.0f), t, Shade(wood, 0.8f));
  FillT(c, Limb({{cx + 7, top + 2}, {cx + 9, 62}}, 2.0f), t, Shade(wood, 0.8f));
  Path seat;
  seat.RoundRect(cx - 11, top, 22, 4, 2);
  FillT(c, seat, t, wood);
}

void DrawBack(Canvas& c, const Look& look, bool playing) {
  const Affine t;
  // The stool comes before the torso, whose lower edge at y 50 covers the top of the seat at 49.
  Stool(c, t, 24, 49);
  const Colour topDark = Shade(look.top, 0.8f);
  Path torso;
  torso.MoveTo(17, 22.5f).QuadTo(12.5f, 23, 12.5f, 28).LineTo(14.5f, 50).LineTo(33.5f, 50).LineTo(35.5f, 28)
      .QuadTo(35.5f, 23, 31, 22.5f).Close();
  // From behind there is no face: the head is drawn last, as a hair gradient over the neck and
  // ears, and a woman's head path runs down to y 30 as long hair.
  c.Fill(torso, LinearGradient({24, 22}, {24, 50}, look.top, topDark));
  Path seam;
  seam.Rect(23.4f, 25, 1.2f, 24);
  c.Fill(seam, Shade(look.top, 0.7f));
  if (playing) {
    // Elbows out, hands forward (out of sight), cards showing over the shoulder.
    c.Fill(Limb({{14, 26}, {10.5f, 35}, {15, 38}}, 4.6f), topDark);
    c.Fill(Limb({{34, 26}, {37.5f, 35}, {33, 38}}, 4.6f), topDark);
    // The fan sits over the right shoulder with faces showing, since the viewer looks over the
    // player's back.
    CardFan(c, t, {36, 19}, 30, true);
  } else {
    c.Fill(Limb({{14, 26}, {13, 39}, {15, 46}}, 4.6f), topDark);
    c.Fill(Limb({{34, 26}, {35, 39}, {33, 46}}, 4.6f), topDark);
  }
  Path neck;
  neck.Rect(21.5f, 18, 5, 6);
  c.Fill(neck, Shade(look.skin, 0.9f));
  Path ears;
  ears.Ellipse(16.8f, 13, 1.6f, 2.3f).Ellipse(31.2f, 13, 1.6f, 2.3f);
  c.Fill(ears, Shade(look.skin, 0.93f));
  Path head;
  if (look.female) {
    head.MoveTo(16.5f, 13).QuadTo(16, 3.5f, 24, 3.6f).QuadTo(32, 3.5f, 31.5f, 13).LineTo(33, 30).QuadTo(24, 33, 15, 30).Close();
  } else {
    head.Ellipse(24, 11.8f, 7.4f, 8.2f);
  }
  c.Fill(head, LinearGradient({24, 4}, {24, 30}, look.hair, Shade(look.hair, 0.8f)));
}

void DrawProfile(Canvas& c, const Look& look, bool playing) {
  const Affine t;
  Stool(c, t, 20, 48);
  const Colour topDark = Shade(look.top, 0.78f);
  // Far arm first (only while playing it shows), then the legs, body, head and near arm.
  if (playing) c.Fill(Limb({{23, 27}, {28, 35}, {33, 30}}, 4.2f), Shade(look.top, 0.65f));
  // Thigh level from x 21 to 34 at y 46, then the shin down to y 59, ending in the shoe at 60.5.
  c.Fill(Limb({{21, 46}, {34, 46}}, 8.0f), look.legs);
  c.Fill(Limb({{34, 46}, {35, 59}}, 6.0f), look.legs);
  Path shoe;
  shoe.Ellipse(37, 60.5f, 4.2f, 2.2f);
  c.Fill(shoe, look.shoes);
  if (look.female) {  // a skirt over the lap
    Path skirt;
    skirt.MoveTo(14, 40).LineTo(29, 40).LineTo(35, 51).LineTo(15, 51).Close();
    c.Fill(skirt, look.legs);
  }
  Path body;
  body.MoveTo(17, 22.5f).QuadTo(13.5f, 23.5f, 13.5f, 29).LineTo(14.5f, 47).LineTo(28.5f, 47).LineTo(29.5f, 30)
      .QuadTo(29.5f, 23.5f, 25, 22.5f).Close();
  c.Fill(body, LinearGradient({14, 23}, {29, 47}, look.top, topDark));
  Path collar;
  collar.MoveTo(22, 22.5f).LineTo(27, 22.5f).LineTo(26.5f, 27).Close();
  c.Fill(collar, look.topTrim);
  Path neck;
  neck.Rect(19.5f, 18, 5, 6);
  c.Fill(neck, Shade(look.skin, 0.9f));
  if (look.female) {
    Path hair;
    hair.MoveTo(15, 12).QuadTo(15, 3, 23, 3.2f).QuadTo(29, 3.5f, 29, 9).LineTo(19, 10).LineTo(19.5f, 29).QuadTo(15, 29, 13.5f, 26)
        .Close();
    c.Fill(hair, Shade(look.hair, 0.85f));
  }
  Path face;
  // The point at (30.6, 14) is the nose, the one part of the outline that stands out past the
  // face.
  face.MoveTo(15.5f, 12.5f).QuadTo(15.5f, 4.5f, 22.5f, 4.5f).QuadTo(28.5f, 4.8f, 29, 11).LineTo(30.6f, 14).LineTo(28.8f, 14.6f)
      .QuadTo(28.6f, 19.5f, 23.5f, 20.5f).QuadTo(16, 20.5f, 15.5f, 12.5f).Close();
  c.Fill(face, look.skin);
  Path hairTop;
  hairTop.MoveTo(15, 13.5f).QuadTo(14.5f, 3.2f, 22.5f, 3.6f).QuadTo(28.5f, 3.8f, 29, 8.5f).QuadTo(24, 7.5f, 21, 9.5f)
      .QuadTo(19.5f, 12, 20, 15).QuadTo(16.5f, 15.5f, 15, 13.5f).Close();
  c.Fill(hairTop, look.hair);
  Path ear;
  ear.Ellipse(19.5f, 12.8f, 1.4f, 2.1f);
  c.Fill(ear, Shade(look.skin, 0.9f));
  Path eye;
  eye.Ellipse(26, 11.5f, 0.85f, 1.1f);
  c.Fill(eye, kFeature);
  Path cheek;
  cheek.Circle(25.2f, 15.2f, 1.2f);
  c.Fill(cheek, kBlush);
  // Near arm.
  if (playing) {
    // The near arm reaches forward to the fan at (33, 32); the hand is drawn after the fan so it
    // sits over the cards.
    c.Fill(Limb({{20, 26}, {24, 36}, {32, 32}}, 4.6f), topDark);
    CardFan(c, t, {33, 32}, 28, true);
    Path hand;
    hand.Circle(32.5f, 32, 2.2f);
    c.Fill(hand, look.skin);
  } else {
    c.Fill(Limb({{20, 26}, {21, 38}, {30, 42}}, 4.6f), topDark);
    Path hand;
    hand.Circle(31, 42, 2.2f);
    c.Fill(hand, look.skin);
  }
}

// Flips the picture left to right pixel by pixel: x goes to width - 1 - x, so with width 48 column
// 0 becomes 47.
Canvas Mirrored(const Canvas& c) {
  Canvas m(c.Width(), c.Height());
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) m.Set(c.Width() - 1 - x, y, c.At(x, y));
  return m;
}

}  // namespace

// Every set shares one skin colour; only set 0 sets female, 12 is the festival dress and any other
// number falls to the men's colours.
Look LookOfSet(int set) {
  Look l;
  l.skin = Hex(0xF7D3B5);
  switch (set) {
    case 0:  // women's
      l.female = true;
      l.hair = Hex(0x4A2C1D);
      l.top = Hex(0xE85D8A);
      l.topTrim = Hex(0xFFF0F5);
      l.legs = Hex(0x7E57C2);
      l.shoes = Hex(0x3A2A4A);
      break;
    case 12:  // festival dress: red with gold
      l.hair = Hex(0x1E1A18);
      l.top = Hex(0xC62828);
      l.topTrim = Hex(0xF2C14E);
      l.legs = Hex(0x2B2B2B);
      l.shoes = Hex(0x111111);
      break;
    default:  // men's
      l.hair = Hex(0x2B2118);
      l.top = Hex(0x2F6FC0);
      l.topTrim = Hex(0xFFFFFF);
      l.legs = Hex(0x37474F);
      l.shoes = Hex(0x212121);
      break;
  }
  return l;
}

Canvas Portrait(const Look& look, int size, uint32_t background) {
  Canvas c(size, size);
  Path all;
  all.Rect(0, 0, static_cast<float>(size), static_cast<float>(size));
  const Colour bg = Hex(background);
  // Lighter at a point 35% of the way down and darker towards the edges, from shades of the given
  // colour.
  c.Fill(all, RadialGradient({size * 0.5f, size * 0.35f}, size * 0.8f, Shade(bg, 1.25f), Shade(bg, 0.9f)));
  // The front figure, scaled so that head and shoulders fill the square.
  const float s = size / 28.0f;
  // 28 frame units span the square: the frame point (24, 16) moves to the square's centre, so x 10
  // to 38 and y 2 to 30 show, the head from the top of the hair to the shoulders. At size 74, s is
  // about 2.64.
  const Affine t = Affine::Translate(-24, -16).Then(Affine::Scale(s, s)).Then(Affine::Translate(size / 2.0f, size * 0.5f));
  // No arms and no lap, so only the head, neck and upper body appear.
  DrawFront(c, look, t, Arms::kNone, false);
  return c;
}

Canvas SeatedFigure(const Look& look, Facing facing, bool playing) {
  Canvas c(kFigureWidth, kFigureHeight);
  switch (facing) {
    // Front view with arms but no lap.
    case Facing::kToward:
      // Behind the table: the table hides everything below the chest.
      DrawFront(c, look, Affine(), playing ? Arms::kCards : Arms::kDown, false);
      return c;
    case Facing::kAway:
      DrawBack(c, look, playing);
      return c;
    case Facing::kRight:
      DrawProfile(c, look, playing);
      return c;
    // Any other facing draws the right profile on its own canvas and returns its mirror image.
    default: {
      Canvas right(kFigureWidth, kFigureHeight);
      DrawProfile(right, look, playing);
      return Mirrored(right);
    }
  }
}

}  // namespace art
