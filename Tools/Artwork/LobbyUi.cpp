// The lobby program's own resources: the main tool bar's eight 48-pixel images, the user
// card's picture before login and the application icon. Qorvix.rc includes them.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Artwork.h"
#include "Files.h"
#include "People.h"
#include "Raster.h"

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kKey = 0xFF00FF;
// Tool bar images sit on the light button face of a themed tool bar.
constexpr uint32_t kToolbarEdge = 0xF0F0F0;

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

// A Windows icon file of 32-bit images with their AND masks.
std::vector<uint8_t> IcoOf(const std::vector<Canvas>& images) {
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
  put16(1);
  put16(static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    v.push_back(static_cast<uint8_t>(images[i].Width() & 0xFF));
    v.push_back(static_cast<uint8_t>(images[i].Height() & 0xFF));
    v.push_back(0);
    v.push_back(0);
    put16(1);
    put16(32);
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
  ok = ok && WriteFile(dir + "/qorvix.ico", IcoOf({IconPicture(16), IconPicture(32), IconPicture(48)}));
  return ok;
}

}  // namespace art
