// The generated artwork: the same bytes on every run, the sizes and formats the libraries
// and the lobby expect, transparency where it is meant, and CommRes.pak holding it all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Artwork.h"
#include "BuildPaths.h"
#include "Bmp.h"
#include "Cards.h"
#include "Pak.h"
#include "Wav.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. A missing file gives an empty vector rather than an error, so the
// size checks or BMP parsing that follow are what fail.
std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian read for BMP and cursor header fields. The top byte is cast to uint32_t before its
// 24-bit shift, so it is not shifted as a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
// Big-endian read for the PNG IHDR width and height, which are stored high byte first.
uint32_t Be32(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The artwork written once for the whole test program.
class Artwork : public ::testing::Test {
 protected:
  // Writes every part once into a temporary folder named after the process id, so runs that
  // overlap use separate folders. remove_all first clears a folder left by an earlier run with the
  // same id. A failing writer aborts the suite setup.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("qorvix-artwork-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    ASSERT_TRUE(art::WriteCards(dir_.string()));
    ASSERT_TRUE(art::WriteLobbyPictures(dir_.string()));
    ASSERT_TRUE(art::WriteSounds(dir_.string()));
    ASSERT_TRUE(art::WriteClothingSets(dir_.string()));
    ASSERT_TRUE(art::WriteTableLibraries(dir_.string()));
    ASSERT_TRUE(art::WriteLobbyProgramPictures(dir_.string()));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Keeps the raw file bytes next to the parsed image, so a test can inspect either one.
  struct Picture {
    std::vector<uint8_t> bytes;
    mavodraw::BmpImage image;
  };
  // A parse failure is recorded, with the file name, but does not stop the test. The caller still
  // receives the Picture with a default image, and its own size checks then report the failure.
  static Picture Load(const std::string& relative) {
    Picture p{Slurp(dir_ / relative), {}};
    EXPECT_EQ(mavodraw::ParseBmp(p.bytes.data(), p.bytes.size(), &p.image), mavodraw::BmpStatus::kOk) << relative;
    return p;
  }

  // Shared by every test of the suite. It is set in SetUpTestSuite and defined outside the class
  // because it is a static data member.
  static fs::path dir_;
};
fs::path Artwork::dir_;

// Checks that the output is the same on every run: every part is written again into a sibling
// folder, and each regular file of the first folder is compared byte for byte with the file at the
// same relative path.
TEST_F(Artwork, EveryRunWritesTheSameBytes) {
  const fs::path again = dir_.string() + "-again";
  fs::remove_all(again);
  ASSERT_TRUE(art::WriteCards(again.string()));
  ASSERT_TRUE(art::WriteLobbyPictures(again.string()));
  ASSERT_TRUE(art::WriteSounds(again.string()));
  ASSERT_TRUE(art::WriteClothingSets(again.string()));
  ASSERT_TRUE(art::WriteTableLibraries(again.string()));
  ASSERT_TRUE(art::WriteLobbyProgramPictures(again.string()));
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), dir_);
    EXPECT_TRUE(Slurp(e.path()) == Slurp(again / rel)) << rel;
    ++files;
  }
  // Card files are 54 faces, 52 backs and 4 masks, which makes 110. Then come 48 commres files, 3
  // × 10 clothing-set files, 2 table scripts, 6 and 4 table pictures, and 8 ui files.
  EXPECT_EQ(files, 110u + 48u + 3u * 10u + 2u + 6u + 4u + 8u);  // ... and the lobby program's eight
  fs::remove_all(again);
}

// Sideways backs must be 96 × 71 and all other cards 71 × 96, all at 24 bits per pixel. Every
// pixel OutsideCard places beyond the rounded outline must be pure white, the background
// WriteCards gives BmpOf.
TEST_F(Artwork, CardPicturesHaveTheirSizesAndWhiteCorners) {
  std::vector<int> ids;
  for (int i = 1; i <= 54; ++i) ids.push_back(i);
  for (int base : {60, 80, 100, 120})
    for (int i = 0; i < 13; ++i) ids.push_back(base + i);
  for (int id : ids) {
    // `id >= 120` covers the second sideways range because the largest id tested is 132.
    const bool sideways = (id >= 80 && id <= 92) || id >= 120;
    const Picture p = Load("cards/card" + std::to_string(id) + ".bmp");
    ASSERT_EQ(p.image.width, sideways ? 96 : 71) << id;
    ASSERT_EQ(p.image.height, sideways ? 71 : 96) << id;
    EXPECT_EQ(p.image.bitsPerPixel, 24) << id;
    const int w = p.image.width, h = p.image.height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (art::OutsideCard(x, y, w, h)) {
          EXPECT_EQ(p.image.Rgb(x, y), 0xFFFFFFu) << id << " at " << x << "," << y;
        }
  }
}

// Counts strongly red pixels and dark pixels on each face.
TEST_F(Artwork, FacesCarryTheirSuitColour) {
  // Red suits show red ink, black suits none; every face has a fair amount of ink.
  for (int suit = 0; suit < 4; ++suit) {
    for (int rank = 0; rank < 13; ++rank) {
      // Uses the same numbering as WriteCards: suit 2, rank 4 gives 2 × 13 + 4 + 1 = 31.
      const int id = suit * 13 + rank + 1;
      const Picture p = Load("cards/card" + std::to_string(id) + ".bmp");
      int red = 0, ink = 0;
      for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 71; ++x) {
          const uint32_t c = p.image.Rgb(x, y);
          const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
          if (r > 170 && g < 80 && b < 80) ++red;
          // A pixel can count as both red and ink; for example (175, 10, 10) passes both tests,
          // since its sum is 195.
          if (r + g + b < 200) ++ink;
        }
      EXPECT_GT(red + ink, 60) << id;
      // Only ranks 0..9 are checked for colour; ranks 10..12 just need more than 60 red or ink
      // pixels. Suits 0 and 2 need over 60 red pixels, while suits 1 and 3 may have none at all.
      if (rank < 10) {  // number cards: only the suit's own ink
        if (suit == 0 || suit == 2) {
          EXPECT_GT(red, 60) << id;
        } else {
          EXPECT_EQ(red, 0) << id;
        }
      }
    }
  }
}

// Upright pixel (x, y) must equal sideways pixel (95 - y, x). Upright (0, 0) lands at sideways
// (95, 0), so the top row becomes the right-hand column, a clockwise turn. This is checked for
// both colourings.
TEST_F(Artwork, SidewaysBacksAreTheUprightOnesTurned) {
  for (int design = 0; design < 13; ++design) {
    for (int base : {60, 100}) {
      const Picture up = Load("cards/card" + std::to_string(base + design) + ".bmp");
      const Picture side = Load("cards/card" + std::to_string(base + 20 + design) + ".bmp");
      int bad = 0;
      for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 71; ++x)
          if (up.image.Rgb(x, y) != side.image.Rgb(95 - y, x)) ++bad;
      EXPECT_EQ(bad, 0) << base + design;
    }
  }
}

// Masks are read from the raw bytes rather than through ParseBmp, so the header fields and the bit
// packing are checked directly.
TEST_F(Artwork, MasksAreOneBitOutlines) {
  const struct {
    int id, w, h;
    bool inverse;
  } masks[] = {{206, 71, 96, false}, {205, 71, 96, true}, {236, 96, 71, false}, {237, 96, 71, true}};
  for (const auto& m : masks) {
    const auto bytes = Slurp(dir_ / ("cards/card" + std::to_string(m.id) + ".bmp"));
    // 62 bytes are the 14-byte file header, the 40-byte info header and two 4-byte palette
    // entries; pixel rows begin there.
    ASSERT_GT(bytes.size(), 62u);
    // Width is at offset 18 and height at 22. A positive height means the rows are stored
    // bottom-up. The bit count is at offset 28.
    EXPECT_EQ(static_cast<int32_t>(Le32(&bytes[18])), m.w);
    EXPECT_EQ(static_cast<int32_t>(Le32(&bytes[22])), m.h);
    EXPECT_EQ(bytes[28], 1);  // bits per pixel
    EXPECT_EQ(Le32(&bytes[54]), 0u);          // colour 0 black
    EXPECT_EQ(Le32(&bytes[58]), 0xFFFFFFu);   // colour 1 white
    // Rows are padded to whole 32-bit words: a width of 71 gives (71 + 31) / 32 × 4 = 12 bytes,
    // and so does 96.
    const size_t stride = ((static_cast<size_t>(m.w) + 31) / 32) * 4;
    int bad = 0, black = 0;
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        // Row m.h - 1 - y is used because rows are stored bottom-up; bit 7 of each byte is the
        // leftmost pixel of its eight.
        const uint8_t byte = bytes[62 + static_cast<size_t>(m.h - 1 - y) * stride + static_cast<size_t>(x / 8)];
        const bool white = (byte >> (7 - x % 8)) & 1;
        if (!white) ++black;
        // A normal mask is white inside the outline and black outside it; an inverse mask is white
        // only outside.
        if (white != (art::OutsideCard(x, y, m.w, m.h) == m.inverse)) ++bad;
      }
    EXPECT_EQ(bad, 0) << m.id;
    // Exactly 20 pixels lie outside the outline. An inverse upright mask therefore has 71 × 96 -
    // 20 = 6796 black pixels.
    EXPECT_EQ(black, m.inverse ? m.w * m.h - 20 : 20) << m.id;  // five pixels in each corner
  }
}

// Checks each picture's size and whether its top-left pixel is exactly the magenta key 0xFF00FF.
TEST_F(Artwork, LobbyPicturesTable) {
  const struct {
    const char* name;
    int w, h;
    bool keyedCorner;  // the top-left pixel is the transparent magenta
  } cases[] = {
      {"gamelist.bmp", 128, 16, true},  {"GameListState.bmp", 24, 16, true}, {"PlayerStatus.bmp", 117, 13, true},
      {"ready.bmp", 16, 16, true},      {"lock.bmp", 16, 16, true},          {"btn_0.bmp", 38, 24, true},
      {"btn_replays.bmp", 48, 24, true}, {"btn_match.bmp", 48, 24, true},    {"0head.bmp", 74, 74, false},
      {"1head.bmp", 74, 74, false},     {"back.bmp", 128, 128, false},       {"bag_back.bmp", 320, 240, false},
  };
  for (const auto& c : cases) {
    const Picture p = Load(std::string("commres/") + c.name);
    EXPECT_EQ(p.image.width, c.w) << c.name;
    EXPECT_EQ(p.image.height, c.h) << c.name;
    EXPECT_EQ(p.image.Rgb(0, 0) == 0xFF00FF, c.keyedCorner) << c.name;
  }
  // The first state image (no state) is wholly transparent.
  const Picture state = Load("commres/GameListState.bmp");
  // Columns 0..7 are the first 8-pixel image of the 24-wide strip.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(state.image.Rgb(x, y), 0xFF00FFu) << x << "," << y;
    }
  // Every one of the eight game-list icons and nine status icons draws something.
  const Picture list = Load("commres/gamelist.bmp");
  // The 128-wide strip holds eight 16 × 16 icons; each must have more than 40 pixels that are not
  // the key.
  for (int i = 0; i < 8; ++i) {
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += list.image.Rgb(i * 16 + x, y) != 0xFF00FF;
    EXPECT_GT(drawn, 40) << "game list icon " << i;
  }
  const Picture status = Load("commres/PlayerStatus.bmp");
  // The 117-wide strip holds nine 13 × 13 icons, each needing more than 20 drawn pixels.
  for (int i = 0; i < 9; ++i) {
    int drawn = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 13; ++x) drawn += status.image.Rgb(i * 13 + x, y) != 0xFF00FF;
    EXPECT_GT(drawn, 20) << "status icon " << i;
  }
}

TEST_F(Artwork, LobbyProgramPicturesTable) {
  const struct {
    const char* name;
    int w, h;
    int images;       // side by side, each w / images wide
    bool keyed;       // magenta in the top-left corner
  } cases[] = {
      {"toolbar.bmp", 384, 48, 8, true},
      {"roomtools.bmp", 48, 16, 3, true},
      {"start.bmp", 120, 26, 2, false},
      {"usercard.bmp", 74, 74, 1, false},
      {"rankhead.bmp", 320, 52, 1, false},
      {"rankback.bmp", 8, 8, 1, false},
  };
  for (const auto& c : cases) {
    const Picture p = Load(std::string("ui/") + c.name);
    ASSERT_EQ(p.image.width, c.w) << c.name;
    ASSERT_EQ(p.image.height, c.h) << c.name;
    EXPECT_EQ(p.image.Rgb(0, 0) == 0xFF00FF, c.keyed) << c.name;
    if (!c.keyed) continue;
    // Every image of a strip draws something, and nothing is nearly the key.
    const int w = c.w / c.images;
    for (int i = 0; i < c.images; ++i) {
      int drawn = 0, fringe = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t rgb = p.image.Rgb(i * w + x, y);
          const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
          drawn += rgb != 0xFF00FF;
          // Fringe means strongly magenta without being exactly the key, which is what blending an
          // edge towards the key would produce.
          fringe += rgb != 0xFF00FF && r > 200 && b > 200 && g < 90;
        }
      // More than a fifth of each image must be drawn; a 48 × 48 toolbar image needs more than
      // 2304 / 5 = 460 pixels.
      EXPECT_GT(drawn, w * c.h / 5) << c.name << " image " << i;
      EXPECT_EQ(fringe, 0) << c.name << " image " << i;
    }
  }
  // The Start button: both halves sit on the table view's grey, carry a white caption in
  // their middle, and differ (the pressed one is another picture, not a copy).
  const Picture start = Load("ui/start.bmp");
  int differing = 0;
  for (int half = 0; half < 2; ++half) {
    // Checks the top-left and bottom-right corners of each 60-wide half.
    EXPECT_EQ(start.image.Rgb(half * 60, 0), 0x969E96u) << half;
    EXPECT_EQ(start.image.Rgb(half * 60 + 59, 25), 0x969E96u) << half;
    int white = 0;
    // The caption box spans x 14..45 and y 6..19 inside each half.
    for (int y = 6; y < 20; ++y)
      for (int x = 14; x < 46; ++x) white += start.image.Rgb(half * 60 + x, y) == 0xFFFFFF;
    EXPECT_GT(white, 40) << "the caption of half " << half;
  }
  for (int y = 0; y < 26; ++y)
    for (int x = 0; x < 60; ++x) differing += start.image.Rgb(x, y) != start.image.Rgb(60 + x, y);
  // More than 500 of the 1560 pixels in a 60 × 26 half must differ between the two halves.
  EXPECT_GT(differing, 500);
}

// The hand cursor: a cursor file of one 32 x 32 image whose pixels are wholly opaque or
// wholly clear, with the AND mask agreeing, and its hot spot on the topmost point.
TEST_F(Artwork, HandCursorPointsWithItsHotSpot) {
  const auto cur = Slurp(dir_ / "ui/hand.cur");
  // 6 + 16 + 40 + 4096 + 128 = 4286 bytes: directory, one entry, info header, 32-bit pixels and a
  // 32-row AND mask of 4 bytes per row.
  ASSERT_EQ(cur.size(), 6u + 16u + 40u + 32u * 32u * 4u + 32u * 4u);
  // Resource type 2 at offset 2 marks a cursor; the image count at offset 4 must be 1.
  EXPECT_EQ(cur[2] | cur[3] << 8, 2) << "a cursor, not an icon";
  EXPECT_EQ(cur[4] | cur[5] << 8, 1);
  EXPECT_EQ(cur[6], 32);
  EXPECT_EQ(cur[7], 32);
  // In a cursor entry, the two fields at offsets 10 and 12 hold the hot spot's x and y.
  const int hx = cur[10] | cur[11] << 8, hy = cur[12] | cur[13] << 8;
  // The image size is 4264 bytes, and the image starts at offset 22, right after the directory and
  // its one entry.
  EXPECT_EQ(Le32(&cur[14]), 40u + 32u * 32u * 4u + 32u * 4u);
  EXPECT_EQ(Le32(&cur[18]), 22u);
  const uint8_t* header = &cur[22];
  EXPECT_EQ(Le32(header + 4), 32u);
  // The height field is doubled because the bitmap holds both the colour rows and the mask rows.
  EXPECT_EQ(Le32(header + 8), 64u) << "colour rows and mask rows";
  EXPECT_EQ(header[14], 32);
  const uint8_t* pixels = header + 40;
  const uint8_t* mask = pixels + 32 * 32 * 4;
  // Rows are bottom-up, 4 bytes per pixel, with alpha in byte 3.
  auto alpha = [&](int x, int y) { return pixels[((31 - y) * 32 + x) * 4 + 3]; };
  // Each mask row is 4 bytes for 32 pixels, also bottom-up; a set bit marks a clear pixel.
  auto clear = [&](int x, int y) { return (mask[(31 - y) * 4 + x / 8] >> (7 - x % 8)) & 1; };
  int opaque = 0, white = 0, black = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      ASSERT_TRUE(alpha(x, y) == 0 || alpha(x, y) == 255) << x << "," << y;
      EXPECT_EQ(clear(x, y), alpha(x, y) == 0) << x << "," << y;
      if (alpha(x, y) == 0) continue;
      ++opaque;
      const uint8_t* p = &pixels[((31 - y) * 32 + x) * 4];
      white += p[0] == 255 && p[1] == 255 && p[2] == 255;
      black += p[0] == 0 && p[1] == 0 && p[2] == 0;
      // Every opaque pixel must sit on or below the hot spot's row, so the hot spot is on the
      // hand's topmost row.
      EXPECT_GE(y, hy) << "a pixel above the hot spot at " << x << "," << y;
    }
  EXPECT_EQ(alpha(hx, hy), 255) << "the hot spot is on the hand";
  EXPECT_GT(white, 150) << "a white hand";
  EXPECT_GT(black, 60) << "with a black outline";
  EXPECT_GT(opaque, 250);
}

TEST_F(Artwork, KeyedPicturesHaveNoPinkFringe) {
  // Edges are blended towards white, never towards magenta: no pixel is nearly the key.
  std::vector<std::string> names = {"gamelist.bmp", "GameListState.bmp", "PlayerStatus.bmp", "ready.bmp", "lock.bmp",
                                    "btn_0.bmp", "btn_replays.bmp", "btn_match.bmp"};
  char name[16];
  for (int n = 1; n <= 19; ++n) {
    // Builds the names im01.bmp to im19.bmp, zero-padding numbers below 10; the 16-byte buffer
    // holds the longest of them.
    std::snprintf(name, sizeof name, n < 10 ? "im0%d.bmp" : "im%d.bmp", n);
    names.push_back(name);
  }
  for (const auto& n : names) {
    const Picture p = Load("commres/" + n);
    int fringe = 0, key = 0;
    for (int y = 0; y < p.image.height; ++y)
      for (int x = 0; x < p.image.width; ++x) {
        const uint32_t c = p.image.Rgb(x, y);
        if (c == 0xFF00FF) {
          ++key;
          continue;
        }
        const int r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (r > 200 && b > 200 && g < 90) ++fringe;
      }
    EXPECT_EQ(fringe, 0) << n;
    // Each keyed picture must use the key somewhere, so it really has a transparent area.
    EXPECT_GT(key, 0) << n;
  }
  for (int n = 1; n <= 19; ++n) {
    std::snprintf(name, sizeof name, n < 10 ? "im0%d.bmp" : "im%d.bmp", n);
    const Picture p = Load(std::string("commres/") + name);
    EXPECT_EQ(p.image.width, 24) << name;
    EXPECT_EQ(p.image.height, 24) << name;
  }
}

TEST_F(Artwork, SoundsAreShortCleanPcm) {
  for (const char* name : {"beep.wav", "info.wav", "ask.wav"}) {
    const auto bytes = Slurp(dir_ / "commres" / name);
    resona::WavSound sound;
    ASSERT_EQ(resona::ReadWav(bytes.data(), bytes.size(), &sound), resona::WavStatus::kOk) << name;
    EXPECT_EQ(sound.format.tag, resona::kWaveFormatPcm) << name;
    EXPECT_EQ(sound.PcmChannels(), 1) << name;
    EXPECT_EQ(sound.PcmSampleRate(), 22050u) << name;
    EXPECT_EQ(sound.PcmBitsPerSample(), 16) << name;
    // The samples are 16-bit mono, so two bytes make one sample. Each sound must be longer than
    // 2205 samples (0.1 s) and shorter than one second.
    const size_t samples = sound.dataSize / 2;
    EXPECT_GT(samples, 22050u / 10) << name;
    EXPECT_LT(samples, 22050u) << name;
    int peak = 0;
    for (size_t i = 0; i < samples; ++i) {
      // Each sample is little-endian and signed; the cast to int16_t gives the sign.
      const int v = static_cast<int16_t>(sound.data[2 * i] | (sound.data[2 * i + 1] << 8));
      peak = std::max(peak, v < 0 ? -v : v);
    }
    EXPECT_GT(peak, 8000) << name;
    EXPECT_LT(peak, 32000) << name;  // no clipping
    // Starts and ends in silence, so that it does not click.
    const int first = static_cast<int16_t>(sound.data[0] | (sound.data[1] << 8));
    // The last whole sample is at bytes 2 × samples - 2 and 2 × samples - 1.
    const int last = static_cast<int16_t>(sound.data[2 * samples - 2] | (sound.data[2 * samples - 1] << 8));
    EXPECT_LT(std::abs(first), 200) << name;
    EXPECT_LT(std::abs(last), 200) << name;
  }
}

// Checks sets 0, 1 and 12. Lines without '=' are skipped, and a key that appears again overwrites
// the earlier value.
TEST_F(Artwork, ClothingSetsFollowTheSettingsRules) {
  for (int set : {0, 1, 12}) {
    const fs::path d = dir_ / "cloths" / std::to_string(set);
    const auto text = Slurp(d / "set.ini");
    const std::string ini(text.begin(), text.end());
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at < ini.size()) {
      size_t end = ini.find("\r\n", at);
      // A final line that does not end in CR LF fails the test, because find then gives npos.
      ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
      const std::string line = ini.substr(at, end - at);
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
      at = end + 2;
    }
    EXPECT_EQ(values["id"], std::to_string(set));
    EXPECT_EQ(values["style_num"], "1");
    EXPECT_FALSE(values["name"].empty());
    EXPECT_EQ(values["sit_count"], "4");
    EXPECT_FALSE(values["tablestyle_id"].empty());
    for (int j = 0; j < 4; ++j) {
      const std::string n = std::to_string(j);
      EXPECT_GE(values["sit" + n + "_s"].size(), 5u);
      EXPECT_GE(values["sit" + n + "_p"].size(), 5u);
      EXPECT_GE(values["anchor" + n].size(), 3u);
      EXPECT_GE(values["rcname" + n].size(), 7u);
      EXPECT_GE(values["hand" + n].size(), 3u);
      for (const char* kind : {"_s", "_p"}) {
        // Seat picture paths come from the ini values and are read from the set's own folder.
        const auto png = Slurp(d / values["sit" + n + kind]);
        ASSERT_GT(png.size(), 33u) << set << " " << j << kind;
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        // The IHDR type follows the 8-byte signature and a 4-byte length. Width is at offset 16,
        // height at 20, bit depth at 24 and colour type at 25.
        EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
        EXPECT_EQ(Be32(&png[16]), 48u);
        EXPECT_EQ(Be32(&png[20]), 64u);
        EXPECT_EQ(png[24], 8);  // bits per channel
        EXPECT_EQ(png[25], 6);  // RGBA
      }
    }
    const Picture head = Load("cloths/" + std::to_string(set) + "/head.bmp");
    EXPECT_EQ(head.image.width, 74);
    EXPECT_EQ(head.image.height, 74);
  }
  // The set names are GBK text.
  const auto text = Slurp(dir_ / "cloths/1/set.ini");
  const std::string ini(text.begin(), text.end());
  EXPECT_NE(ini.find("name=\xc4\xd0\xd7\xb0\r\n"), std::string::npos);  // 男装
}

// The table libraries' scripts name every string entry of a table library and the pictures the
// seat count needs; the pictures have the sizes the drawing steps were planned for.
TEST_F(Artwork, TableLibrariesHoldEveryEntry) {
  const struct {
    const char* name;
    int seats;
    // Maps each picture id to the width and height its PNG must have.
    std::map<int, std::pair<uint32_t, uint32_t>> pictures;
  } libraries[] = {
      {"table", 4, {{10, {180, 150}}, {100, {180, 28}}, {101, {28, 36}}, {102, {52, 20}}, {103, {28, 36}}, {104, {24, 24}}}},
      {"table2", 2, {{10, {180, 150}}, {100, {180, 28}}, {101, {28, 36}}, {102, {28, 36}}}},
  };
  for (const auto& lib : libraries) {
    const auto bytes = Slurp(dir_ / "tables" / (std::string(lib.name) + ".rc"));
    const std::string rc(bytes.begin(), bytes.end());
    std::set<int> strings;
    std::set<int> pngs;
    size_t at = 0;
    // Reads the script one line at a time; a last line without '\n' is still read.
    while (at < rc.size()) {
      const size_t end = rc.find('\n', at);
      const std::string line = rc.substr(at, end - at);
      at = end == std::string::npos ? rc.size() : end + 1;
      int id = 0;
      char text[128];
      // A string entry is a number followed by quoted text. At most 127 characters go into the
      // 128-byte buffer.
      if (std::sscanf(line.c_str(), " %d \"%127[^\"]\"", &id, text) == 2) strings.insert(id);
      // A picture entry starts with its number and also contains ` PNG "`, which keeps out lines
      // that mention PNG without a quoted file.
      if (std::sscanf(line.c_str(), "%d PNG", &id) == 1 && line.find(" PNG \"") != std::string::npos) pngs.insert(id);
    }
    // Entries 1..4 and 70 are always expected. Seat i adds 30+i, 40+i, 50+i, 60+i, 20+2i and
    // 21+2i, so two seats give 17 string entries in all.
    std::set<int> expected = {1, 2, 3, 4, 70};
    for (int i = 0; i < lib.seats; ++i) {
      for (int base : {30, 40, 50, 60}) expected.insert(base + i);
      expected.insert(20 + 2 * i);
      expected.insert(21 + 2 * i);
    }
    EXPECT_EQ(strings, expected) << lib.name;
    // Entry 1 must hold the seat count as text, indented by two spaces.
    EXPECT_NE(rc.find("  1 \"" + std::to_string(lib.seats) + "\"\n"), std::string::npos) << lib.name;
    EXPECT_NE(rc.find("  2 \"1\"\n"), std::string::npos) << lib.name << ": the clothing sets' table style";
    std::set<int> expectedPngs;
    for (const auto& [id, size] : lib.pictures) {
      expectedPngs.insert(id);
      const auto png = Slurp(dir_ / "tables" / lib.name / (std::to_string(id) + ".png"));
      ASSERT_GT(png.size(), 33u) << lib.name << " " << id;
      EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
      EXPECT_EQ(Be32(&png[16]), size.first) << lib.name << " " << id;
      EXPECT_EQ(Be32(&png[20]), size.second) << lib.name << " " << id;
      EXPECT_EQ(png[25], 6) << "RGBA";
    }
    // The PNG entries in the script must be exactly the pictures listed, with none missing and
    // none extra.
    EXPECT_EQ(pngs, expectedPngs) << lib.name;
  }
}

#ifdef QORVIX_BUILT_ARTWORK
// The archive the build made holds every lobby picture and sound, byte for byte.
TEST_F(Artwork, CommResArchiveHoldsTheLobbyFiles) {
  // Only built when the build names its artwork folder in QORVIX_BUILT_ARTWORK. The archive is
  // compared with this test's own commres output.
  const auto pak = Slurp(fs::path(QORVIX_BUILT_ARTWORK) / "CommRes.pak");
  mavo::PakDirectory directory;
  ASSERT_TRUE(directory.Load(pak.data(), pak.size()));
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "commres")) {
    const std::string name = e.path().filename().string();
    mavo::PakDirectory::Entry entry;
    ASSERT_TRUE(directory.Find(name.c_str(), &entry)) << name;
    const auto want = Slurp(e.path());
    ASSERT_EQ(entry.size, want.size()) << name;
    // Each entry's offset points at a prefix of kPakPrefixSize bytes, and the file's bytes follow
    // it.
    EXPECT_EQ(std::memcmp(pak.data() + entry.offset + mavo::kPakPrefixSize, want.data(), want.size()), 0) << name;
    ++count;
  }
  // Together with Find, this shows the archive holds exactly the commres files, with none extra.
  EXPECT_EQ(directory.Count(), count);
  EXPECT_EQ(count, 48u);  // 34 lobby pictures and sounds, 14 item pictures
}
#endif

}  // namespace
