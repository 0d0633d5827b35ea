/*
 * Draws playing-card faces and backs onto Canvas bitmaps using vector Path shapes. Suit shapes are
 * defined once in a unit box and placed with Affine transforms. CardFace chooses the joker (suit
 * 4), the ace (rank 0), pip layouts (ranks 1–9) or the court portrait (ranks 10–12), and the
 * bottom-right index is the top-left one turned through 180 degrees. CardBack paints one of
 * thirteen patterns, in one of two colourings, into a field inset in a white card. Both CardFace
 * and CardBack call FinishCard last, which whitens the cut corners and draws the grey outline;
 * OutsideCard decides that corner shape and CardMaskBits reuses it.
 */
#include "Cards.h"

#include <cmath>
#include <string>

#include "Glyphs.h"

namespace art {

namespace {

// π as a float, shared by the rotations and every circular layout below.
constexpr float kPi = 3.14159265358979f;
const Colour kWhite = Hex(0xFFFFFF);
const Colour kInk = Hex(0x1A1A1A);
const Colour kRed = Hex(0xCC1F1F);
const Colour kGold = Hex(0xE0A82E);
const Colour kSkin = Hex(0xF6D2B0);
const Colour kEdge = Hex(0x505050);
const Colour kCream = Hex(0xFFF8E8);

// Suit shapes in a unit box centred at the origin, y downwards.
Path HeartUnit() {
  // Six cubics mirror each other across x = 0, from the point at y = 0.48 round the left lobe to
  // the notch at (0, −0.31) and back by the right lobe.
  Path p;
  p.MoveTo(0, 0.48f)
      .CubicTo(-0.2f, 0.3f, -0.5f, 0.08f, -0.5f, -0.19f)
      .CubicTo(-0.5f, -0.4f, -0.36f, -0.5f, -0.24f, -0.5f)
      .CubicTo(-0.11f, -0.5f, -0.03f, -0.42f, 0, -0.31f)
      .CubicTo(0.03f, -0.42f, 0.11f, -0.5f, 0.24f, -0.5f)
      .CubicTo(0.36f, -0.5f, 0.5f, -0.4f, 0.5f, -0.19f)
      .CubicTo(0.5f, 0.08f, 0.2f, 0.3f, 0, 0.48f)
      .Close();
  return p;
}

Path StemUnit() {
  Path p;
  // A stem narrowing upwards from y = 0.08 and flaring to a foot ±0.24 wide on the box's bottom
  // edge, y = 0.5.
  p.MoveTo(-0.045f, 0.08f).QuadTo(-0.04f, 0.4f, -0.24f, 0.5f).LineTo(0.24f, 0.5f).QuadTo(0.04f, 0.4f, 0.045f, 0.08f).Close();
  return p;
}

Path SuitUnit(int suit) {
  Path p;
  // Suit 0 is the diamond, 1 the club and 2 the heart, and any other value draws the spade.
  switch (suit) {
    case 0:  // diamond: slightly hollow sides
      p.MoveTo(0, -0.5f).QuadTo(0.14f, -0.18f, 0.4f, 0).QuadTo(0.14f, 0.18f, 0, 0.5f).QuadTo(-0.14f, 0.18f, -0.4f, 0)
          .QuadTo(-0.14f, -0.18f, 0, -0.5f).Close();
      return p;
    case 1:  // club: three leaves and a stem
      // Three leaves of radius 0.215 plus a small centre circle that fills the gap between them,
      // over the stem.
      p.Circle(0, -0.25f, 0.215f).Circle(-0.245f, 0.07f, 0.215f).Circle(0.245f, 0.07f, 0.215f).Circle(0, 0.0f, 0.12f);
      p.Add(StemUnit());
      return p.Oriented();
    case 2:
      return HeartUnit();
    default: {  // spade: a heart upside down, shorter, on a stem
      // Flipping y and scaling it by 0.82 maps y to −0.82y − 0.1. The heart's point at 0.48 lands
      // at −0.49, the spade's tip, and the lobe tops at −0.5 land at 0.31, just above the stem's
      // foot.
      Path body = HeartUnit().Transformed(Affine::Scale(1.0f, -0.82f).Then(Affine::Translate(0, -0.1f)));
      body.Add(StemUnit());
      return body.Oriented();
    }
  }
}

Affine Around(float cx, float cy, float size, bool upsideDown) {
  // The order matters: scale, turn about the shape's own origin, then move to the centre. Turning
  // after the move would swing the shape round the canvas origin.
  Affine t = Affine::Scale(size, size);
  if (upsideDown) t = t.Then(Affine::Rotate(kPi));
  return t.Then(Affine::Translate(cx, cy));
}

// The 180-degree turn of a whole card, for the bottom-right index and lower pips.
Affine CardTurn() { return Affine::Rotate(kPi).Then(Affine::Translate(kCardWidth, kCardHeight)); }

// A pixel-exact half turn, (x, y) to (w − 1 − x, h − 1 − y), with no resampling.
Canvas Rotated180(const Canvas& c) {
  Canvas r(c.Width(), c.Height());
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) r.Set(c.Width() - 1 - x, c.Height() - 1 - y, c.At(x, y));
  return r;
}

// The white card with its grey outline following the rounded corners.
void FinishCard(Canvas& card) {
  const int w = card.Width(), h = card.Height();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (OutsideCard(x, y, w, h)) {
        card.Set(x, y, kWhite);
        continue;
      }
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || OutsideCard(x - 1, y, w, h) ||
                        OutsideCard(x + 1, y, w, h) || OutsideCard(x, y - 1, w, h) || OutsideCard(x, y + 1, w, h);
      if (edge) card.Set(x, y, kEdge);
    }
  }
}

const char* RankText(int rank) {
  // rank must be 0 to 12, where 0 is the ace and 10, 11 and 12 are J, Q and K.
  static const char* const kRanks[13] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
  return kRanks[rank];
}

// Rank and small suit in the top-left corner, and the same turned in the bottom-right.
void DrawIndex(Canvas& card, int suit, int rank) {
  const Colour ink = SuitColour(suit);
  const std::string text = RankText(rank);
  const float height = 10.0f;
  // The rank text is 10 units high with its top at y = 4, centred on x = 8, and the suit 8.5 units
  // across sits centred at (8, 21).
  const float width = TextWidth(text, height);
  const float cx = 8.0f;
  Path index = TextPath(text, cx - width / 2, 4.0f, height, 1.7f);
  index.Add(SuitPath(suit, cx, 21.0f, 8.5f));
  card.Fill(index, ink);
  card.Fill(index.Transformed(CardTurn()), ink);
}

// Pip positions of the number cards, as (column, row) in pixels.
std::vector<Pt> PipPositions(int count) {
  // Pips use three columns and rows from 19 to 77. The thirds are q1 = 19 + 58/3 ≈ 38.3 and q3 ≈
  // 57.7, and case 7 adds a centre pip at (19 + 48)/2 = 33.5.
  const float l = 21.5f, c = 35.5f, r = 49.5f;
  const float top = 19.0f, bottom = 77.0f, mid = 48.0f;
  const float q1 = top + (bottom - top) / 3, q3 = top + 2 * (bottom - top) / 3;
  switch (count) {
    case 2: return {{c, top}, {c, bottom}};
    case 3: return {{c, top}, {c, mid}, {c, bottom}};
    case 4: return {{l, top}, {r, top}, {l, bottom}, {r, bottom}};
    case 5: return {{l, top}, {r, top}, {c, mid}, {l, bottom}, {r, bottom}};
    case 6: return {{l, top}, {r, top}, {l, mid}, {r, mid}, {l, bottom}, {r, bottom}};
    case 7: return {{l, top}, {r, top}, {c, (top + mid) / 2}, {l, mid}, {r, mid}, {l, bottom}, {r, bottom}};
    case 8:
      return {{l, top}, {r, top}, {c, (top + mid) / 2}, {l, mid}, {r, mid}, {c, (mid + bottom) / 2}, {l, bottom},
              {r, bottom}};
    case 9:
      return {{l, top}, {r, top}, {l, q1}, {r, q1}, {c, mid}, {l, q3}, {r, q3}, {l, bottom}, {r, bottom}};
    // Any count other than 2 to 9 gets the ten-pip layout.
    default:
      return {{l, top}, {r, top}, {c, (top + q1) / 2}, {l, q1}, {r, q1}, {l, q3}, {r, q3}, {c, (q3 + bottom) / 2},
              {l, bottom}, {r, bottom}};
  }
}

void DrawPips(Canvas& card, int suit, int count) {
  Path pips;
  // Each 13-unit pip below y = 48.5 is drawn upside down, so the middle row at 48 stays upright
  // and a pip at 62.5 (the eight's lower centre) is turned.
  for (const Pt& p : PipPositions(count)) pips.Add(SuitPath(suit, 0, 0, 13.0f).Transformed(Around(p.x, p.y, 1, p.y > 48.5f)));
  card.Fill(pips, SuitColour(suit));
}

void DrawAce(Canvas& card, int suit) {
  const Colour ink = SuitColour(suit);
  if (suit == 3) {
    // The ace of spades carries a larger, ringed pip.
    Path ring;
    // The spade ace gets a gold ring centred on the card, a larger spade, and a translucent white
    // highlight on its upper left.
    ring.Ring(35.5f, 48, 21, 20);
    card.Fill(ring, kGold);
    card.Fill(SuitPath(3, 35.5f, 47, 32), ink);
    Path shine;
    shine.Ellipse(30, 38, 2.2f, 4.5f);
    card.Fill(shine, Hex(0xFFFFFF, 0.35f));
    return;
  }
  // The other aces get one 26-unit pip at the card's centre.
  card.Fill(SuitPath(suit, 35.5f, 48, 26), ink);
}

// Court cards: a framed, double-ended portrait. The top half is drawn on its own canvas
// and repeated turned for the bottom half.
struct CourtColours {
  // The robe and the centre band colours, and the trim, which is always gold.
  Colour robe, band, trim;
};

CourtColours CourtColoursOf(int suit, int rank) {
  const Colour blue = Hex(0x2B4FA8), red = Hex(0xC62828), green = Hex(0x2E7D4F), black = Hex(0x263238);
  const Colour robes[4] = {red, blue, red, black};
  const Colour bands[4] = {blue, red, green, red};
  const int k = rank - 10;
  // Only the queen (rank 11) swaps robe and band. For diamonds, the jack and king wear red with a
  // blue band and the queen wears blue with a red band.
  return CourtColours{k == 1 ? bands[suit] : robes[suit], k == 1 ? robes[suit] : bands[suit], kGold};
}

Canvas CourtHalf(int suit, int rank, float w, float h) {
  // Canvas sizes truncate, and DrawCourt passes 43 × 39. Shapes are drawn back to front, so each
  // one covers those before it.
  Canvas c(static_cast<int>(w), static_cast<int>(h));
  const CourtColours cc = CourtColoursOf(suit, rank);
  const float cx = w / 2;
  const float faceY = 16.5f;

  // Robe: shoulders widening to the frame, a band down the middle, a collar.
  Path robe;
  robe.MoveTo(cx - 9, 24).QuadTo(cx - 18, 26, cx - 20, h + 1).LineTo(cx + 20, h + 1).QuadTo(cx + 18, 26, cx + 9, 24).Close();
  c.Fill(robe, cc.robe);
  Path band;
  band.MoveTo(cx - 4, 25).LineTo(cx + 4, 25).LineTo(cx + 6, h + 1).LineTo(cx - 6, h + 1).Close();
  c.Fill(band, cc.band);
  Path studs;
  // Gold studs run down the band every 4 pixels from y = 28 to the bottom.
  for (float y = 28; y < h; y += 4) studs.Circle(cx, y, 1.0f);
  c.Fill(studs, cc.trim);
  Path collar;
  collar.MoveTo(cx - 10, 23.5f).QuadTo(cx, 29, cx + 10, 23.5f).QuadTo(cx, 26.5f, cx - 10, 23.5f).Close();
  c.Fill(collar, cc.trim);
  // Sleeve trims.
  Path trims;
  trims.Add(Stroke({{cx - 17, 30}, {cx - 13, h - 1}}, 1.6f)).Add(Stroke({{cx + 17, 30}, {cx + 13, h - 1}}, 1.6f));
  c.Fill(trims.Oriented(), cc.trim);

  // Hair or beard behind and around the face.
  if (rank == 12) {
    Path beard;
    beard.MoveTo(cx - 6, faceY).QuadTo(cx - 7, faceY + 10, cx, faceY + 11).QuadTo(cx + 7, faceY + 10, cx + 6, faceY).Close();
    c.Fill(beard, Hex(0xE8E4DA));
  } else if (rank == 11) {
    Path hair;
    hair.Ellipse(cx, faceY + 1, 8, 9);
    c.Fill(hair, Hex(0x6B3E1E));
  } else {
    Path hair;
    hair.Ellipse(cx, faceY - 1, 6.8f, 6.8f);
    c.Fill(hair, Hex(0xE2B04A));
  }
  // Face.
  Path face;
  face.Ellipse(cx, faceY, 5.2f, 6.2f);
  c.Fill(face, kSkin);
  Path features;
  features.Circle(cx - 2, faceY - 0.8f, 0.75f).Circle(cx + 2, faceY - 0.8f, 0.75f);
  features.Add(Stroke({{cx - 1.5f, faceY + 3.0f}, {cx + 1.5f, faceY + 3.0f}}, 0.8f));
  c.Fill(features, Hex(0x5A3A2A));
  if (rank == 12) {
    Path moustache;
    moustache.MoveTo(cx - 3.5f, faceY + 2).QuadTo(cx, faceY + 0.6f, cx + 3.5f, faceY + 2).QuadTo(cx, faceY + 2.6f, cx - 3.5f, faceY + 2).Close();
    c.Fill(moustache, Hex(0xD8D2C4));
  }

  // Headwear.
  if (rank == 12) {  // crown
    Path crown;
    crown.MoveTo(cx - 6.5f, 10).LineTo(cx - 7.5f, 2.5f).LineTo(cx - 3.5f, 6).LineTo(cx, 1).LineTo(cx + 3.5f, 6)
        .LineTo(cx + 7.5f, 2.5f).LineTo(cx + 6.5f, 10).Close();
    c.Fill(crown, kGold);
    Path gems;
    gems.Circle(cx, 7.2f, 1.2f).Circle(cx - 4, 8, 0.8f).Circle(cx + 4, 8, 0.8f);
    c.Fill(gems, kRed);
  } else if (rank == 11) {  // tiara with a flower
    Path tiara;
    tiara.MoveTo(cx - 6, 10.5f).QuadTo(cx, 3.5f, cx + 6, 10.5f).QuadTo(cx, 7.5f, cx - 6, 10.5f).Close();
    c.Fill(tiara, kGold);
    Path jewel;
    jewel.Circle(cx, 6.4f, 1.3f);
    c.Fill(jewel, cc.band);
  } else {  // cap with a feather
    Path cap;
    cap.MoveTo(cx - 7, 11).QuadTo(cx - 6, 3, cx + 1, 3.5f).QuadTo(cx + 8, 4, cx + 7, 11).Close();
    c.Fill(cap, cc.band);
    c.Fill(Stroke({{cx - 7, 10.6f}, {cx + 7, 10.6f}}, 1.4f), kGold);
    Path feather;
    feather.MoveTo(cx - 4, 5).QuadTo(cx - 7, -0.5f, cx - 10.5f, 0.5f).QuadTo(cx - 7, 2.5f, cx - 5, 7).Close();
    c.Fill(feather, kGold);
  }

  // What each one holds, at the side.
  if (rank == 12) {  // a sword
    c.Fill(Stroke({{cx + 14, 4}, {cx + 14, h - 2}}, 1.8f), Hex(0xB0BEC5));
    c.Fill(Stroke({{cx + 10.5f, 27}, {cx + 17.5f, 27}}, 1.6f), kGold);
  } else if (rank == 11) {  // a flower
    c.Fill(Stroke({{cx + 13, 14}, {cx + 12, 30}}, 1.0f), Hex(0x2E7D32));
    Path petals;
    for (int i = 0; i < 5; ++i) {
      // The petals sit every 72 degrees on a radius of 2.2 round (cx + 13, 11).
      const float a = i * 2 * kPi / 5;
      petals.Circle(cx + 13 + 2.2f * std::cos(a), 11 + 2.2f * std::sin(a), 1.7f);
    }
    c.Fill(petals.Oriented(), kRed);
    Path heart;
    heart.Circle(cx + 13, 11, 1.2f);
    c.Fill(heart, kGold);
  } else {  // a staff
    c.Fill(Stroke({{cx + 14, 3}, {cx + 14, h - 1}}, 1.5f), Hex(0x8D6E63));
    Path head;
    head.MoveTo(cx + 14, 0.5f).LineTo(cx + 16.5f, 5).LineTo(cx + 14, 7).LineTo(cx + 11.5f, 5).Close();
    c.Fill(head, Hex(0xB0BEC5));
  }
  // The suit, small, beside the head.
  c.Fill(SuitPath(suit, 6.5f, 7, 7.5f), SuitColour(suit));
  return c;
}

void DrawCourt(Canvas& card, int suit, int rank) {
  // The portrait frame is 43 × 78 at (14, 9). fh / 2 is integer 39, the height of each half.
  const int fx = 14, fy = 9, fw = 43, fh = 78;
  Path frame;
  frame.Rect(fx, fy, fw, fh);
  card.Fill(frame, kCream);
  const Canvas half = CourtHalf(suit, rank, fw, fh / 2);
  card.Draw(half, fx, fy);
  // The lower half is the same canvas turned pixel for pixel, so both ends match exactly.
  card.Draw(Rotated180(half), fx, fy + fh / 2);
  Path lines;
  lines.Add(Stroke({{fx + 0.5f, fy + 0.5f}, {fx + fw - 0.5f, fy + 0.5f}, {fx + fw - 0.5f, fy + fh - 0.5f},
                    {fx + 0.5f, fy + fh - 0.5f}},
                   1.0f, true));
  card.Fill(lines, kInk);
  Path divider;
  // A 1-pixel grey bar centred on the seam at fy + 39.
  divider.Rect(fx + 1, fy + fh / 2.0f - 0.5f, fw - 2, 1);
  card.Fill(divider, Hex(0x777777));
}

// CardFace passes coloured for rank 1, which colours the letters red and the figure in full
// colour.
void DrawJoker(Canvas& card, bool coloured) {
  // "JOKER" down both corners.
  const Colour letters = coloured ? kRed : kInk;
  const char* word = "JOKER";
  Path index;
  for (int i = 0; i < 5; ++i) {
    const std::string ch(1, word[i]);
    const float h = 6.2f;
    // The letters are 6.2 high, centred on x = 7.5 and stacked 8.4 apart, with tops at 4, 12.4, …,
    // 37.6.
    index.Add(TextPath(ch, 7.5f - TextWidth(ch, h) / 2, 4 + i * 8.4f, h, 1.25f));
  }
  card.Fill(index, letters);
  card.Fill(index.Transformed(CardTurn()), letters);

  const Colour hatA = coloured ? kRed : Hex(0x212121);
  const Colour hatB = coloured ? Hex(0x1E5BB8) : Hex(0x757575);
  const Colour hatC = coloured ? Hex(0x2E9E4F) : Hex(0x424242);
  const Colour bell = coloured ? kGold : Hex(0xBDBDBD);
  const Colour skin = coloured ? kSkin : Hex(0xEEEEEE);
  const Colour body1 = coloured ? Hex(0x7B1FA2) : Hex(0x303030);
  const Colour body2 = coloured ? kGold : Hex(0x9E9E9E);
  const float cx = 38;

  // A star behind him.
  Path star;
  for (int i = 0; i < 10; ++i) {
    // Ten points alternate between radius 26 and radius 11, starting straight up, which gives a
    // five-pointed star centred at (38, 45).
    const float a = -kPi / 2 + i * kPi / 5;
    const float r = i % 2 ? 11.0f : 26.0f;
    if (i == 0) star.MoveTo(cx + r * std::cos(a), 45 + r * std::sin(a));
    else star.LineTo(cx + r * std::cos(a), 45 + r * std::sin(a));
  }
  star.Close();
  card.Fill(star, coloured ? Hex(0xFFE082) : Hex(0xE0E0E0));

  // Body in a diamond pattern, with a zigzag ruff.
  Path body;
  body.MoveTo(cx - 14, 88).QuadTo(cx - 15, 60, cx - 7, 55).LineTo(cx + 7, 55).QuadTo(cx + 15, 60, cx + 14, 88).Close();
  card.Fill(body, body1);
  Path diamonds;
  for (int row = 0; row < 4; ++row)
    for (int col = -2; col <= 2; ++col) {
      // Five diamonds on each of four rows 7 apart, with odd rows shifted 3 to the right. Filling
      // is clipped to the body outline, so diamonds at its edges are cut off.
      const float x = cx + col * 6.0f + (row % 2) * 3.0f, y = 62 + row * 7.0f;
      diamonds.Polygon({{x, y - 3}, {x + 2.2f, y}, {x, y + 3}, {x - 2.2f, y}});
    }
  card.FillClipped(diamonds, Solid(body2), body);
  Path ruff;
  ruff.MoveTo(cx - 12, 54);
  // The ruff zigzags 3 pixels at a time across 24 pixels between y = 53 and 60, and closes along y
  // = 51.
  for (int i = 0; i <= 8; ++i) ruff.LineTo(cx - 12 + i * 3.0f, i % 2 ? 60.0f : 53.0f);
  ruff.LineTo(cx + 12, 51).LineTo(cx - 12, 51).Close();
  card.Fill(ruff, Hex(0xFFFFFF));
  card.Fill(Stroke({{cx - 12, 53}, {cx - 9, 60}, {cx - 6, 53}, {cx - 3, 60}, {cx, 53}, {cx + 3, 60}, {cx + 6, 53},
                    {cx + 9, 60}, {cx + 12, 53}},
                   0.8f),
            Hex(0x9E9E9E));

  // Face with a grin.
  Path face;
  face.Ellipse(cx, 43, 7.5f, 8.5f);
  card.Fill(face, skin);
  Path eyes;
  eyes.Circle(cx - 3, 41.5f, 1.0f).Circle(cx + 3, 41.5f, 1.0f);
  card.Fill(eyes, kInk);
  // With y downwards, the arc from 0.25 to π − 0.25 is the lower half of an ellipse, which draws a
  // grin.
  card.Fill(Stroke(Path::Arc(cx, 44.5f, 4, 3.2f, 0.25f, kPi - 0.25f), 1.0f), kInk);
  Path cheeks;
  cheeks.Circle(cx - 4.8f, 45.5f, 1.4f).Circle(cx + 4.8f, 45.5f, 1.4f);
  card.Fill(cheeks, coloured ? Hex(0xEF9A9A) : Hex(0xBDBDBD));

  // The three-pointed hat with bells.
  Path left, middle, right;
  left.MoveTo(cx - 8, 37).QuadTo(cx - 14, 28, cx - 21, 29).QuadTo(cx - 12, 24, cx - 3, 34).Close();
  middle.MoveTo(cx - 4, 35).QuadTo(cx - 2, 24, cx + 1, 17).QuadTo(cx + 4, 25, cx + 4, 35).Close();
  right.MoveTo(cx + 3, 34).QuadTo(cx + 12, 24, cx + 21, 29).QuadTo(cx + 14, 28, cx + 8, 37).Close();
  card.Fill(left, hatA);
  card.Fill(middle, hatB);
  card.Fill(right, hatC);
  Path band;
  band.RoundRect(cx - 8.5f, 34, 17, 3.5f, 1.5f);
  card.Fill(band, body2);
  Path bells;
  bells.Circle(cx - 21, 29.5f, 2.2f).Circle(cx + 1, 16.5f, 2.2f).Circle(cx + 21, 29.5f, 2.2f);
  card.Fill(bells, bell);
}

struct BackColours {
  // Colours as 0xRRGGBB values, converted with Hex when drawn.
  uint32_t field, line, accent;
};

// Two colourings of the thirteen designs.
BackColours BackColoursOf(int design, int colouring) {
  static const BackColours kFirst[13] = {
      {0x1F3F8F, 0x8FB3F0, 0xFFFFFF}, {0xA61C1C, 0x7A1010, 0xF2C14E}, {0x2E7D32, 0xA5D6A7, 0xE8F5E9},
      {0x5E35B1, 0xB39DDB, 0xEDE7F6}, {0x1A237E, 0x3949AB, 0xFFCA28}, {0xE65100, 0xFFB74D, 0xFFF3E0},
      {0x00695C, 0x4DB6AC, 0xE0F2F1}, {0x6D4C41, 0xA1887F, 0xD7CCC8}, {0xB71C1C, 0xFFFFFF, 0xFFCDD2},
      {0x1565C0, 0x90CAF9, 0xE3F2FD}, {0x1B5E20, 0x66BB6A, 0xF9A825}, {0x6A1B3A, 0xE0A82E, 0xF8BBD0},
      {0x37474F, 0x90A4AE, 0xCFD8DC}};
  static const BackColours kSecond[13] = {
      {0x8E1B1B, 0xF0A08F, 0xFFFFFF}, {0x1C3FA6, 0x102A7A, 0xF2C14E}, {0x6A1B9A, 0xCE93D8, 0xF3E5F5},
      {0x00838F, 0x80DEEA, 0xE0F7FA}, {0x4A148C, 0x7B1FA2, 0xFFCA28}, {0x283593, 0x7986CB, 0xE8EAF6},
      {0xAD1457, 0xF48FB1, 0xFCE4EC}, {0x33691E, 0x9CCC65, 0xDCEDC8}, {0x0D47A1, 0xFFFFFF, 0xBBDEFB},
      {0xC62828, 0xEF9A9A, 0xFFEBEE}, {0x4E342E, 0xBCAAA4, 0xFFD54F}, {0x004D40, 0xE0A82E, 0xB2DFDB},
      {0x212121, 0xF9A825, 0x616161}};
  // design must be 0 to 12, and any non-zero colouring picks the second table.
  return colouring ? kSecond[design] : kFirst[design];
}

// The pattern of a back design, filling a canvas of the given size.
void DrawBackPattern(Canvas& c, int design, const BackColours& k) {
  const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
  const Colour field = Hex(k.field), line = Hex(k.line), accent = Hex(k.accent);
  Path all;
  all.Rect(0, 0, w, h);
  // The base is a diagonal gradient from the field colour lightened by 1.12 at the top left to
  // darkened by 0.85 at the bottom right.
  c.Fill(all, LinearGradient({0, 0}, {w, h}, Shade(field, 1.12f), Shade(field, 0.85f)));
  Path p;
  switch (design) {
    case 0: {  // diagonal lattice with dots at the crossings
      // Lines of slope +1 and −1 spaced 8 apart. Starting at −h and running past w + h lets the
      // diagonals cross every part of the field.
      for (float d = -h; d < w + h; d += 8) {
        p.Add(Stroke({{d, 0}, {d + h, h}}, 1.1f)).Add(Stroke({{d, h}, {d + h, 0}}, 1.1f));
      }
      c.Fill(p.Oriented(), line);
      Path dots;
      for (float y = 0; y <= h + 4; y += 4)
        for (float x = std::fmod(y, 8.0f); x <= w + 4; x += 8) dots.Circle(x, y, 0.9f);
      c.Fill(dots, accent);
      break;
    }
    case 1: {  // checked diamonds with gold seams
      Path dark;
      // Rows and columns start at −1 so the shapes also reach the top and left edges. % of a
      // negative odd sum is −1, so the == 0 test still keeps only even sums.
      for (int row = -1; row * 6 < h + 6; ++row)
        for (int col = -1; col * 10 < w + 10; ++col) {
          const float x = col * 10.0f + (row % 2 ? 5.0f : 0.0f), y = row * 6.0f;
          if ((row + col) % 2 == 0) dark.Polygon({{x, y - 6}, {x + 5, y}, {x, y + 6}, {x - 5, y}});
        }
      c.Fill(dark, line);
      for (float d = -h * 2; d < w + h * 2; d += 10) {
        // The seams rise h over 5h/6, a slope of 6/5, which matches the diamonds' edges (5 wide, 6
        // tall). Spacing 10 matches the column pitch.
        p.Add(Stroke({{d, 0}, {d + h * 5.0f / 6.0f, h}}, 0.7f)).Add(Stroke({{d, h}, {d + h * 5.0f / 6.0f, 0}}, 0.7f));
      }
      c.Fill(p.Oriented(), Hex(k.accent, 0.85f));
      break;
    }
    case 2: {  // overlapping rings
      // Rings sit on a 9-pixel grid, and an accent dot goes in the centre of each grid square,
      // offset by 4.5.
      for (float y = 0; y <= h + 10; y += 9)
        for (float x = 0; x <= w + 10; x += 9) p.Ring(x, y, 5.4f, 4.4f);
      c.Fill(p, line);
      Path centres;
      for (float y = 4.5f; y <= h + 10; y += 9)
        for (float x = 4.5f; x <= w + 10; x += 9) centres.Circle(x, y, 1.2f);
      c.Fill(centres, accent);
      break;
    }
    case 3: {  // waves
      for (float y = 2; y < h + 6; y += 6) {
        std::vector<Pt> wave;
        // Each wave has amplitude 1.6 and a period of 12 pixels, with rows 6 apart.
        for (float x = -2; x <= w + 2; x += 1) wave.push_back({x, y + 1.6f * std::sin(x * 2 * kPi / 12)});
        p.Add(Stroke(wave, 1.3f));
      }
      c.Fill(p.Oriented(), line);
      break;
    }
    case 4: {  // stars on offset rows
      for (int row = 0; row * 11 < h + 11; ++row)
        for (int col = -1; col * 12 < w + 12; ++col) {
          const float cx = col * 12.0f + (row % 2 ? 6.0f : 0.0f) + 6, cy = row * 11.0f + 5;
          std::vector<Pt> pts;
          for (int i = 0; i < 10; ++i) {
            // Ten points alternate between radii 4 and 1.6 to make a five-pointed star. Rows are
            // 11 apart, columns 12, and odd rows are shifted 6.
            const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 1.6f : 4.0f;
            pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
          }
          p.Polygon(pts);
        }
      c.Fill(p, accent);
      break;
    }
    case 5: {  // sunburst
      const float cx = w / 2, cy = h / 2;
      // Every other one of 24 slices is filled, giving 12 wedges from the field centre out to
      // radius 80.
      for (int i = 0; i < 24; i += 2) {
        const float a0 = i * 2 * kPi / 24, a1 = (i + 1) * 2 * kPi / 24;
        p.Polygon({{cx, cy}, {cx + 80 * std::cos(a0), cy + 80 * std::sin(a0)}, {cx + 80 * std::cos(a1), cy + 80 * std::sin(a1)}});
      }
      c.Fill(p, Hex(k.line, 0.55f));
      Path sun;
      sun.Circle(cx, cy, 9);
      c.Fill(sun, RadialGradient({cx - 2, cy - 2}, 10, accent, line));
      break;
    }
    case 6: {  // fish scales
      for (int row = 0; row * 5 < h + 10; ++row)
        for (int col = -1; col * 10 < w + 10; ++col) {
          const float cx = col * 10.0f + (row % 2 ? 5.0f : 0.0f), cy = row * 5.0f;
          // With y downwards, the arc from 0 to π is the lower half-circle. The rows are 5 apart
          // with alternate rows shifted 5, so the arcs overlap like scales.
          auto arc = Path::Arc(cx, cy, 5, 5, 0, kPi);
          p.Add(Stroke(arc, 1.0f));
        }
      c.Fill(p.Oriented(), line);
      break;
    }
    case 7: {  // basket weave
      Path light;
      for (int row = 0; row * 8 < h + 8; ++row)
        for (int col = 0; col * 8 < w + 8; ++col) {
          const float x = col * 8.0f, y = row * 8.0f;
          // Cells are 8 × 8. Cells with an even row + column get three horizontal bars and the
          // others three vertical bars, 2.5 apart.
          if ((row + col) % 2 == 0) {
            for (int i = 0; i < 3; ++i) light.RoundRect(x + 0.5f, y + 0.5f + i * 2.5f, 7, 2, 1);
          } else {
            for (int i = 0; i < 3; ++i) light.RoundRect(x + 0.5f + i * 2.5f, y + 0.5f, 2, 7, 1);
          }
        }
      c.Fill(light, line);
      break;
    }
    case 8: {  // polka dots
      for (int row = 0; row * 7 < h + 7; ++row)
        for (int col = -1; col * 8 < w + 8; ++col) p.Circle(col * 8.0f + (row % 2 ? 4.0f : 0.0f) + 4, row * 7.0f + 3.5f, 2.0f);
      c.Fill(p, line);
      break;
    }
    case 9: {  // chevrons
      for (float y = -4; y < h + 8; y += 7) {
        std::vector<Pt> zig;
        // x steps by 5 while the counter i alternates each point's offset between 0 and 3.5.
        for (float x = -4, i = 0; x <= w + 8; x += 5, ++i) zig.push_back({x, y + (static_cast<int>(i) % 2 ? 3.5f : 0.0f)});
        p.Add(Stroke(zig, 1.6f));
      }
      c.Fill(p.Oriented(), line);
      break;
    }
    case 10: {  // fine grid with a rose medallion
      // Bars 0.6 thick every 4 pixels in both directions, filled once in a translucent line
      // colour.
      for (float x = 0; x <= w; x += 4) p.Rect(x, 0, 0.6f, h);
      for (float y = 0; y <= h; y += 4) p.Rect(0, y, w, 0.6f);
      c.Fill(p, Hex(k.line, 0.45f));
      const float cx = w / 2, cy = h / 2;
      Path medal;
      medal.Ellipse(cx, cy, 19, 25);
      c.Fill(medal, Shade(field, 0.7f));
      Path rim;
      rim.Add(Stroke(Path::Arc(cx, cy, 19, 25, 0, 2 * kPi), 1.4f));
      c.Fill(rim.Oriented(), accent);
      Path petals;
      // Eight petals of radius 4.5 every 45 degrees, 7 from the centre, inside an ellipse of 19 by
      // 25.
      for (int i = 0; i < 8; ++i) {
        const float a = i * kPi / 4;
        petals.Ellipse(cx + 7 * std::cos(a), cy + 7 * std::sin(a), 4.5f, 4.5f);
      }
      c.Fill(petals.Oriented(), Hex(0xC62828));
      Path heart;
      heart.Circle(cx, cy, 4.5f);
      c.Fill(heart, accent);
      break;
    }
    case 11: {  // nested frames with corner rosettes
      for (int i = 0; i < 4; ++i) {
        // Four outlines inset by 3, 8, 13 and 18 pixels.
        const float m = 3.0f + i * 5.0f;
        p.Add(Stroke({{m, m}, {w - m, m}, {w - m, h - m}, {m, h - m}}, 1.1f, true));
      }
      c.Fill(p.Oriented(), line);
      Path rosettes;
      for (Pt q : {Pt{3, 3}, Pt{w - 3, 3}, Pt{3, h - 3}, Pt{w - 3, h - 3}, Pt{w / 2, h / 2}}) rosettes.Circle(q.x, q.y, 3.2f);
      c.Fill(rosettes, accent);
      Path diamond;
      diamond.Polygon({{w / 2, h / 2 - 14}, {w / 2 + 9, h / 2}, {w / 2, h / 2 + 14}, {w / 2 - 9, h / 2}});
      c.Fill(Stroke({{w / 2, h / 2 - 14}, {w / 2 + 9, h / 2}, {w / 2, h / 2 + 14}, {w / 2 - 9, h / 2}}, 1.1f, true), line);
      break;
    }
    default: {  // honeycomb
      // The hexagons have their corners at 30° + k·60°, which puts corners at top and bottom. That
      // needs columns r·√3 ≈ 8.66 apart, rows 1.5·r = 7.5 apart, and odd rows shifted half a
      // column.
      const float r = 5.0f, dx = r * 1.732f, dy = r * 1.5f;
      for (int row = -1; row * dy < h + 2 * r; ++row)
        for (int col = -1; col * dx < w + 2 * r; ++col) {
          const float cx = col * dx + (row % 2 ? dx / 2 : 0), cy = row * dy;
          std::vector<Pt> hex;
          for (int i = 0; i < 6; ++i) hex.push_back({cx + r * std::cos(kPi / 6 + i * kPi / 3), cy + r * std::sin(kPi / 6 + i * kPi / 3)});
          p.Add(Stroke(hex, 1.0f, true));
        }
      c.Fill(p.Oriented(), line);
      break;
    }
  }
}

}  // namespace

bool OutsideCard(int x, int y, int w, int h) {
  if (x < 0 || y < 0 || x >= w || y >= h) return true;
  // cx is the distance to the nearer side edge when it is within 3 pixels, otherwise −1. cy is the
  // same for top and bottom, so both are 0 or more only inside a 3 × 3 corner.
  const int cx = x < 3 ? x : (x >= w - 3 ? w - 1 - x : -1);
  const int cy = y < 3 ? y : (y >= h - 3 ? h - 1 - y : -1);
  if (cx < 0 || cy < 0) return false;
  // In a corner: the three edge pixels of the first row, one of the next two.
  return cy == 0 || cx == 0;
}

// Suits 0 and 2 are red, and any other suit, including the joker's 4, uses ink.
Colour SuitColour(int suit) { return (suit == 0 || suit == 2) ? kRed : kInk; }

Path SuitPath(int suit, float cx, float cy, float size) {
  // size is the side of the unit box, so the shape spans about size pixels centred on (cx, cy).
  return SuitUnit(suit).Transformed(Around(cx, cy, size, false));
}

Canvas CardFace(int suit, int rank) {
  Canvas card(kCardWidth, kCardHeight, kWhite);
  if (suit == 4) {
    DrawJoker(card, rank == 1);
  } else {
    DrawIndex(card, suit, rank);
    // Rank 0 is the ace, ranks 1 to 9 have rank + 1 pips, and 10 to 12 are court cards.
    if (rank == 0) DrawAce(card, suit);
    else if (rank <= 9) DrawPips(card, suit, rank + 1);
    else DrawCourt(card, suit, rank);
  }
  FinishCard(card);
  return card;
}

Canvas CardBack(int design, int colouring) {
  Canvas card(kCardWidth, kCardHeight, kWhite);
  const int margin = 4;
  // The pattern is drawn on its own canvas inset 4 pixels on every side, so nothing reaches the
  // white margin.
  Canvas field(kCardWidth - 2 * margin, kCardHeight - 2 * margin);
  DrawBackPattern(field, design, BackColoursOf(design, colouring));
  card.Draw(field, margin, margin);
  Path frame;
  // The frame line runs half a pixel outside the pattern field, in the field colour darkened to
  // 0.6.
  frame.Add(Stroke({{margin - 0.5f, margin - 0.5f}, {kCardWidth - margin + 0.5f, margin - 0.5f},
                    {kCardWidth - margin + 0.5f, kCardHeight - margin + 0.5f}, {margin - 0.5f, kCardHeight - margin + 0.5f}},
                   1.0f, true));
  card.Fill(frame, Shade(Hex(BackColoursOf(design, colouring).field), 0.6f));
  FinishCard(card);
  return card;
}

std::vector<uint8_t> CardMaskBits(bool sideways, bool inverse) {
  const int w = sideways ? kCardHeight : kCardWidth, h = sideways ? kCardWidth : kCardHeight;
  // The mask has one byte per pixel, row by row. sideways swaps width and height, and inverse
  // swaps which side is 1, so a plain mask is 0 at the corner pixel (0, 0).
  std::vector<uint8_t> bits(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inside = !OutsideCard(x, y, w, h);
      bits[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = (inside != inverse) ? 1 : 0;
    }
  return bits;
}

}  // namespace art
