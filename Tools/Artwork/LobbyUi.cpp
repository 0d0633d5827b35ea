// The lobby program's own resources: the main tool bar's eight 48-pixel images, the room
// tool bar's three 16-pixel images, the table view's Start button and hand cursor, the
// user card's picture before login and the application icon. Qorvix.rc includes them.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Artwork.h"
#include "Files.h"
#include "Glyphs.h"
#include "People.h"
#include "Raster.h"

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kKey = 0xFF00FF;
// Tool bar images sit on the light button face of a themed tool bar.
constexpr uint32_t kToolbarEdge = 0xF0F0F0;
// The table view's background, around the Start button's rounded corners.
constexpr uint32_t kTableViewBackground = 0x969E96;

void Outlined(Canvas& c, const Path& p, Colour fill, Colour line, float width) {
  c.Fill(p, fill);
  for (const auto& contour : p.Contours()) c.Fill(Stroke(contour, width, true), line);
}

Path Moved(const Path& p, float ox) { return p.Transformed(Affine::Translate(ox, 0)); }

// --- the tool bar, in command order: login, bank, top-up, settings, shop, items,
// tournaments, home page ---

void Login(Canvas& c, float ox) {
  // A person with a key.
  Path body;
  body.Circle(20, 15, 8);
  body.MoveTo(6, 42).QuadTo(6, 26, 20, 26).QuadTo(34, 26, 34, 42).Close();
  c.Fill(Moved(body.Oriented(), ox), LinearGradient({ox + 6, 8}, {ox + 34, 42}, Hex(0x64B5F6), Hex(0x1565C0)));
  Path key;
  key.Ring(33, 29, 6, 3);
  key.Add(Stroke({{36, 33}, {43, 42}}, 3.2f));
  key.Add(Stroke({{40, 38}, {43, 35.5f}}, 2.6f));
  key.Add(Stroke({{42, 40.5f}, {45, 38}}, 2.6f));
  Outlined(c, Moved(key.Oriented(), ox), Hex(0xFFC928), Hex(0x9A6B12), 0.9f);
}

void Bank(Canvas& c, float ox) {
  // A columned building with a coin.
  Path roof;
  roof.Polygon({{5, 17}, {24, 5}, {43, 17}});
  Outlined(c, Moved(roof, ox), Hex(0xB0BEC5), Hex(0x455A64), 1.2f);
  Path base;
  base.Rect(6, 38, 36, 5);
  Outlined(c, Moved(base, ox), Hex(0xB0BEC5), Hex(0x455A64), 1.2f);
  Path columns;
  for (float x : {9.0f, 18.0f, 27.0f, 36.0f}) columns.Rect(x, 19, 4, 18);
  c.Fill(Moved(columns, ox), LinearGradient({ox + 8, 0}, {ox + 40, 0}, Hex(0xECEFF1), Hex(0x90A4AE)));
  Path coin;
  coin.Circle(24, 12.5f, 3.5f);
  Outlined(c, Moved(coin, ox), Hex(0xFFD54F), Hex(0xB7860B), 0.9f);
}

void TopUp(Canvas& c, float ox) {
  // A stack of coins and a plus.
  for (int i = 0; i < 4; ++i) {
    Path coin;
    const float y = 38 - i * 6.0f;
    coin.Ellipse(19, y, 13, 5);
    Outlined(c, Moved(coin, ox), i == 3 ? Hex(0xFFE082) : Hex(0xFFCA28), Hex(0xB7860B), 1.0f);
  }
  Path plus;
  plus.Circle(37, 13, 9);
  Outlined(c, Moved(plus, ox), Hex(0x43A047), Hex(0x1B5E20), 1.0f);
  Path cross;
  cross.Add(Stroke({{32, 13}, {42, 13}}, 3));
  cross.Add(Stroke({{37, 8}, {37, 18}}, 3));
  c.Fill(Moved(cross.Oriented(), ox), Hex(0xFFFFFF));
}

void Settings(Canvas& c, float ox) {
  // A gear.
  std::vector<Pt> rim;
  for (int i = 0; i < 48; ++i) {
    const float a = i * 2 * kPi / 48;
    const int tooth = (i / 3) % 2;
    const float r = tooth ? 19.0f : 15.5f;
    rim.push_back({24 + r * std::cos(a), 24 + r * std::sin(a)});
  }
  Path gear;
  gear.Polygon(rim);
  Path hole;
  hole.Circle(24, 24, 6);
  Path whole;
  whole.Add(gear).Add(Path().Polygon(std::vector<Pt>(hole.Contours()[0].rbegin(), hole.Contours()[0].rend())));
  Outlined(c, Moved(whole, ox), Hex(0x90A4AE), Hex(0x37474F), 1.0f);
}

void Shop(Canvas& c, float ox) {
  // A shopping bag.
  Path bag;
  bag.RoundRect(8, 16, 32, 27, 3);
  c.Fill(Moved(bag, ox), LinearGradient({ox + 8, 16}, {ox + 40, 43}, Hex(0xFF8A65), Hex(0xD84315)));
  c.Fill(Moved(Stroke(bag.Contours()[0], 1.1f, true), ox), Hex(0x8D2A0E));
  Path handle;
  handle.Add(Stroke(Path::Arc(24, 17, 8, 9, kPi, 2 * kPi), 2.6f));
  c.Fill(Moved(handle, ox), Hex(0x8D2A0E));
  Path star;
  std::vector<Pt> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 2.8f : 6.5f;
    pts.push_back({24 + r * std::cos(a), 30 + r * std::sin(a)});
  }
  star.Polygon(pts);
  c.Fill(Moved(star, ox), Hex(0xFFF59D));
}

void Items(Canvas& c, float ox) {
  // A gift box.
  Path box;
  box.Rect(8, 21, 32, 22);
  Outlined(c, Moved(box, ox), Hex(0xAB47BC), Hex(0x4A148C), 1.0f);
  Path lid;
  lid.Rect(6, 15, 36, 7);
  Outlined(c, Moved(lid, ox), Hex(0xBA68C8), Hex(0x4A148C), 1.0f);
  Path ribbon;
  ribbon.Rect(21.5f, 15, 5, 28);
  c.Fill(Moved(ribbon, ox), Hex(0xFFD54F));
  Path bow;
  bow.Ellipse(18, 11, 6, 4).Ellipse(30, 11, 6, 4);
  Outlined(c, Moved(bow.Oriented(), ox), Hex(0xFFD54F), Hex(0xB7860B), 0.9f);
}

void Tournament(Canvas& c, float ox) {
  // A trophy.
  Path cup;
  cup.MoveTo(13, 6).LineTo(35, 6).QuadTo(35, 27, 24, 29).QuadTo(13, 27, 13, 6).Close();
  Path handles;
  handles.Add(Stroke(Path::Arc(13, 13, 6, 6, kPi * 0.5f, kPi * 1.5f), 2.4f));
  handles.Add(Stroke(Path::Arc(35, 13, 6, 6, -kPi * 0.5f, kPi * 0.5f), 2.4f));
  c.Fill(Moved(handles.Oriented(), ox), Hex(0xC79100));
  c.Fill(Moved(cup, ox), LinearGradient({ox + 13, 0}, {ox + 35, 0}, Hex(0xFFE082), Hex(0xFFA000)));
  c.Fill(Moved(Stroke(cup.Contours()[0], 1.0f, true), ox), Hex(0x9A6B12));
  Path stem;
  stem.Rect(21.5f, 28, 5, 8).Rect(14, 36, 20, 6);
  Outlined(c, Moved(stem.Oriented(), ox), Hex(0x8D6E63), Hex(0x4E342E), 0.9f);
}

void Home(Canvas& c, float ox) {
  // A house.
  Path walls;
  walls.Rect(11, 22, 26, 20);
  Outlined(c, Moved(walls, ox), Hex(0xFFF3E0), Hex(0x6D4C41), 1.0f);
  Path roof;
  roof.Polygon({{5, 24}, {24, 7}, {43, 24}});
  Outlined(c, Moved(roof, ox), Hex(0xE53935), Hex(0x8E0000), 1.0f);
  Path door;
  door.Rect(20, 30, 8, 12);
  c.Fill(Moved(door, ox), Hex(0x6D4C41));
  Path window;
  window.Rect(30, 27, 5, 5);
  c.Fill(Moved(window, ox), Hex(0x4FC3F7));
}

// --- the room tool bar, in button order: rankings, automatic matching, replay ---

void Rankings(Canvas& c, float ox) {
  // A podium of three steps, the winner's in the middle, and a star over it.
  const struct {
    float x, top, w;
    uint32_t fill;
  } steps[] = {{1, 10, 4.5f, 0xCFD8DC}, {5.5f, 7, 5, 0xFFCA28}, {10.5f, 11.5f, 4.5f, 0xD7995B}};
  for (const auto& s : steps) {
    Path block;
    block.Rect(s.x, s.top, s.w, 15 - s.top);
    Outlined(c, Moved(block, ox), Hex(s.fill), Hex(0x5D4037), 0.8f);
  }
  std::vector<Pt> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 1.3f : 3.1f;
    pts.push_back({8 + r * std::cos(a), 3.4f + r * std::sin(a)});
  }
  Outlined(c, Moved(Path().Polygon(pts), ox), Hex(0xFFD54F), Hex(0xB7860B), 0.6f);
}

void AutoMatch(Canvas& c, float ox) {
  // Two players, and an arrow with two heads between them above.
  const struct {
    float x;
    uint32_t fill, line;
  } people[] = {{4, 0x42A5F5, 0x0D47A1}, {12, 0x66BB6A, 0x1B5E20}};
  for (const auto& p : people) {
    Path person;
    person.Circle(p.x, 8, 2.2f);
    person.MoveTo(p.x - 3.4f, 15.5f).QuadTo(p.x - 3.4f, 10.8f, p.x, 10.8f).QuadTo(p.x + 3.4f, 10.8f, p.x + 3.4f, 15.5f).Close();
    Outlined(c, Moved(person.Oriented(), ox), Hex(p.fill), Hex(p.line), 0.7f);
  }
  Path arrow;
  arrow.Add(Stroke({{3, 2.6f}, {13, 2.6f}}, 1.3f));
  arrow.Polygon({{0.8f, 2.6f}, {4, 0.4f}, {4, 4.8f}});
  arrow.Polygon({{15.2f, 2.6f}, {12, 4.8f}, {12, 0.4f}});
  c.Fill(Moved(arrow.Oriented(), ox), Hex(0xF4511E));
}

void Replay(Canvas& c, float ox) {
  // A small board with its grid, in an arrow turning back round it.
  Path board;
  board.Rect(4.5f, 5, 7, 7);
  Outlined(c, Moved(board, ox), Hex(0xF0C987), Hex(0x795548), 0.7f);
  // Grid lines on pixel centres, so that each stays one crisp pixel wide.
  Path grid;
  for (float v : {6.5f, 9.5f}) grid.Add(Stroke({{v, 5}, {v, 12}}, 0.8f));
  for (float v : {7.5f, 9.5f}) grid.Add(Stroke({{4.5f, v}, {11.5f, v}}, 0.8f));
  c.Fill(Moved(grid.Oriented(), ox), Hex(0x795548));
  Path turn;
  const Pt centre = {8, 8.6f};
  const float r = 5.8f, from = -kPi * 0.35f;
  turn.Add(Stroke(Path::Arc(centre.x, centre.y, r, r, from, kPi * 1.3f), 1.4f));
  // The head at the arc's upper right end, pointing back along it: the way of a replay.
  const Pt end = {centre.x + r * std::cos(from), centre.y + r * std::sin(from)};
  const Pt along = {std::sin(from), -std::cos(from)}, out = {std::cos(from), std::sin(from)};
  turn.Polygon({{end.x + along.x * 2.6f, end.y + along.y * 2.6f},
                {end.x + out.x * 2.2f - along.x * 0.5f, end.y + out.y * 2.2f - along.y * 0.5f},
                {end.x - out.x * 2.2f - along.x * 0.5f, end.y - out.y * 2.2f - along.y * 0.5f}});
  c.Fill(Moved(turn.Oriented(), ox), Hex(0x1565C0));
}

// --- the table view's Start button: a rounded button saying "开始", raised and pressed ---

void StartButton(Canvas& c, float ox, bool pressed) {
  Path face;
  face.RoundRect(ox + 1, 1, 58, 24, 8);
  const Colour top = pressed ? Hex(0xE65100) : Hex(0xFFB74D);
  const Colour bottom = pressed ? Hex(0xF57C00) : Hex(0xEF6C00);
  c.Fill(face, LinearGradient({0, 1}, {0, 25}, top, bottom));
  if (!pressed) {
    // A soft shine on the upper half of the raised button.
    Path shine;
    shine.RoundRect(ox + 4, 2.5f, 52, 9, 4.5f);
    c.Fill(shine, LinearGradient({0, 2.5f}, {0, 11.5f}, Hex(0xFFFFFF, 0.55f), Hex(0xFFFFFF, 0.05f)));
  }
  c.Fill(Stroke(face.Contours()[0], 1.2f, true), Hex(0x8A3300));
  // The caption moves down and right by a pixel when pressed, as a pushed button's does.
  const float shift = pressed ? 1.0f : 0.0f;
  const float size = 13, gap = 3, x = ox + (60 - (2 * size + gap)) / 2 + shift, y = (26 - size) / 2 + shift;
  const std::u32string caption = U"\u5F00\u59CB";  // 开始
  c.Fill(HanTextPath(caption, x + 1, y + 1, size, gap, 1.7f), Hex(0x6D2600, 0.8f));
  c.Fill(HanTextPath(caption, x, y, size, gap, 1.7f), Hex(0xFFFFFF));
}

// --- the table view's hand cursor: a white hand pointing up with its index finger ---

Canvas HandPicture() {
  Canvas c(32, 32);
  Path hand;
  hand.RoundRect(9, 2, 5, 16, 2.5f);      // the index finger
  hand.RoundRect(13.5f, 10, 5, 9, 2.2f);  // the folded fingers' knuckles
  hand.RoundRect(18, 11, 5, 9, 2.2f);
  hand.RoundRect(22.5f, 12.5f, 4.5f, 8.5f, 2.1f);
  hand.RoundRect(9, 15, 18, 14, 4);       // the palm
  hand.Add(Path().RoundRect(-3.5f, -2.5f, 9, 5, 2.4f).Transformed(
      Affine::Rotate(kPi * 0.28f).Then(Affine::Translate(8, 20))));  // the thumb, slanting out
  const Path whole = hand.Oriented();
  c.Fill(whole, Hex(0x000000));
  // The white inside: the same shape drawn thinner, so a black line remains around it.
  Path inner;
  inner.RoundRect(10.1f, 3.1f, 2.8f, 15, 1.4f);
  inner.RoundRect(14.6f, 11.1f, 2.8f, 7.5f, 1.2f);
  inner.RoundRect(19.1f, 12.1f, 2.8f, 7.5f, 1.2f);
  inner.RoundRect(23.6f, 13.6f, 2.3f, 7, 1.1f);
  inner.RoundRect(10.1f, 16.1f, 15.8f, 11.8f, 3);
  inner.Add(Path().RoundRect(-2.4f, -1.4f, 6.8f, 2.8f, 1.3f).Transformed(
      Affine::Rotate(kPi * 0.28f).Then(Affine::Translate(8, 20))));
  c.Fill(inner.Oriented(), Hex(0xFFFFFF));
  return c;
}

// --- the icon: a green table with a card on it ---

Canvas IconPicture(int size) {
  Canvas c(size, size);
  const float s = size / 32.0f;
  const Affine t = Affine::Scale(s, s);
  Path back;
  back.RoundRect(1, 1, 30, 30, 6);
  c.Fill(back.Transformed(t), RadialGradient({12 * s, 10 * s}, 26 * s, Hex(0x43A86E), Hex(0x1B5E3A)));
  if (size >= 24) c.Fill(Stroke(back.Transformed(t).Contours()[0], 0.9f * s, true), Hex(0x0F3D25));
  Path card;
  card.RoundRect(9, 5, 15, 21, 2.2f);
  const Affine tilt = Affine::Translate(-16, -16).Then(Affine::Rotate(0.16f)).Then(Affine::Translate(16, 16)).Then(t);
  Outlined(c, card.Transformed(tilt), Hex(0xFFFFFF), Hex(0x3A3A3A), size >= 24 ? 0.8f * s : 0.9f);
  Path heart;
  heart.MoveTo(16.5f, 21).CubicTo(11.5f, 17.5f, 11, 14, 13, 12.3f).CubicTo(14.6f, 11, 16, 12, 16.5f, 13.5f)
      .CubicTo(17, 12, 18.4f, 11, 20, 12.3f).CubicTo(22, 14, 21.5f, 17.5f, 16.5f, 21).Close();
  c.Fill(heart.Transformed(tilt), Hex(0xD32F2F));
  return c;
}

// A Windows icon file (type 1) or cursor file (type 2, with each image's hot spot) of
// 32-bit images with their AND masks.
struct HotSpot {
  uint16_t x = 0, y = 0;
};
std::vector<uint8_t> IconFileOf(const std::vector<Canvas>& images, uint16_t type, const std::vector<HotSpot>& spots) {
  std::vector<uint8_t> v;
  auto put16 = [&](uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  };
  auto put32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  std::vector<std::vector<uint8_t>> bodies;
  for (const Canvas& c : images) {
    const int w = c.Width(), h = c.Height();
    const std::vector<uint8_t> rgba = c.Rgba();
    std::vector<uint8_t> body;
    auto b32 = [&](uint32_t x) {
      for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    b32(40);
    b32(static_cast<uint32_t>(w));
    b32(static_cast<uint32_t>(h * 2));  // colour rows and mask rows
    body.push_back(1), body.push_back(0);
    body.push_back(32), body.push_back(0);
    for (int i = 0; i < 6; ++i) b32(0);
    for (int y = h - 1; y >= 0; --y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        body.insert(body.end(), {p[2], p[1], p[0], p[3]});
      }
    }
    const int maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
      std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
      for (int x = 0; x < w; ++x) {
        if (rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] == 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      body.insert(body.end(), row.begin(), row.end());
    }
    bodies.push_back(std::move(body));
  }
  put16(0);
  put16(type);
  put16(static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    v.push_back(static_cast<uint8_t>(images[i].Width() & 0xFF));
    v.push_back(static_cast<uint8_t>(images[i].Height() & 0xFF));
    v.push_back(0);
    v.push_back(0);
    // An icon's planes and bit count; a cursor's hot spot in their place.
    put16(type == 2 ? spots[i].x : 1);
    put16(type == 2 ? spots[i].y : 32);
    put32(static_cast<uint32_t>(bodies[i].size()));
    put32(offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const auto& b : bodies) v.insert(v.end(), b.begin(), b.end());
  return v;
}

}  // namespace

bool WriteLobbyProgramPictures(const std::string& out) {
  const std::string dir = out + "/ui";
  if (!MakeDirectories(dir)) return false;
  bool ok = true;

  // Bitmap 355: the main tool bar, eight 48 x 48 images side by side, magenta keyed.
  const std::vector<std::function<void(Canvas&, float)>> buttons = {Login, Bank,  TopUp,      Settings,
                                                                     Shop,  Items, Tournament, Home};
  Canvas strip(48 * static_cast<int>(buttons.size()), 48);
  for (size_t i = 0; i < buttons.size(); ++i) buttons[i](strip, static_cast<float>(48 * i));
  ok = ok && WriteFile(dir + "/toolbar.bmp", KeyedBmpOf(strip, kKey, kToolbarEdge));

  // Bitmap 370: the user card's picture before the user is known, 74 x 74: a portrait in
  // greys, in the place of the head picture.
  Look nobody = LookOfSet(1);
  nobody.skin = Hex(0xCFD8DC);
  nobody.hair = Hex(0x90A4AE);
  nobody.top = Hex(0xB0BEC5);
  nobody.topTrim = Hex(0x90A4AE);
  ok = ok && WriteFile(dir + "/usercard.bmp", BmpOf(Portrait(nobody, 74, 0xECEFF1), 0xFFFFFF));

  // Icon 128: 16, 32 and 48 pixels.
  ok = ok && WriteFile(dir + "/qorvix.ico", IconFileOf({IconPicture(16), IconPicture(32), IconPicture(48)}, 1, {}));

  // Bitmap 361: the room tool bar, three 16 x 16 images side by side, magenta keyed.
  Canvas room(48, 16);
  Rankings(room, 0);
  AutoMatch(room, 16);
  Replay(room, 32);
  ok = ok && WriteFile(dir + "/roomtools.bmp", KeyedBmpOf(room, kKey, kToolbarEdge));

  // Bitmap 267: the rankings' header, 320 x 52: a trophy in the middle of a golden band.
  Canvas header(320, 52);
  header.Fill(Path().Rect(0, 0, 320, 52), LinearGradient({0, 0}, {0, 52}, Hex(0xFFF3C4), Hex(0xFFC046)));
  Tournament(header, 136);
  ok = ok && WriteFile(dir + "/rankhead.bmp", BmpOf(header, 0xFFFFFF));

  // Bitmap 366: the rankings' background pattern, 8 x 8, tiled: pale diamonds.
  Canvas pattern(8, 8, Hex(0xFFFDF2));
  pattern.Fill(Path().Polygon({{4, 0.5f}, {7.5f, 4}, {4, 7.5f}, {0.5f, 4}}), Hex(0xFFF1C9));
  ok = ok && WriteFile(dir + "/rankback.bmp", BmpOf(pattern, 0xFFFFFF));

  // Bitmap 356: the Start button, 60 x 26 raised on the left and pressed on the right.
  Canvas start(120, 26);
  StartButton(start, 0, false);
  StartButton(start, 60, true);
  ok = ok && WriteFile(dir + "/start.bmp", BmpOf(start, kTableViewBackground));

  // Cursor 208: the hand, 32 x 32, its pixels wholly opaque or wholly clear (so that the
  // AND mask alone shows it right), its hot spot at the fingertip: the middle of the
  // topmost row it covers.
  const Canvas drawn = HandPicture();
  Canvas hand(32, 32);
  HotSpot tip;
  bool found = false;
  for (int y = 0; y < 32; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < 32; ++x) {
      Colour p = drawn.At(x, y);
      if (p.a < 0.5f) continue;
      p.a = 1;
      hand.Set(x, y, p);
      if (first < 0) first = x;
      last = x;
    }
    if (!found && first >= 0) {
      tip = {static_cast<uint16_t>((first + last) / 2), static_cast<uint16_t>(y)};
      found = true;
    }
  }
  ok = ok && WriteFile(dir + "/hand.cur", IconFileOf({hand}, 2, {tip}));
  return ok;
}

}  // namespace art
