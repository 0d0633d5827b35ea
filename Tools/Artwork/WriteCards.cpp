// The card library's bitmap resources, one BMP file per resource number.
#include <string>

#include "Artwork.h"
#include "Cards.h"
#include "Files.h"

namespace art {

namespace {

bool Put(const std::string& dir, int id, const std::vector<uint8_t>& bmp) {
  return WriteFile(dir + "/card" + std::to_string(id) + ".bmp", bmp);
}

}  // namespace

bool WriteCards(const std::string& out) {
  const std::string dir = out + "/cards";
  if (!MakeDirectories(dir)) return false;
  bool ok = true;
  // Faces 1..54: suit x 13 + rank + 1; the jokers are 53 and 54.
  for (int suit = 0; suit < 4; ++suit)
    for (int rank = 0; rank < 13; ++rank) ok = ok && Put(dir, suit * 13 + rank + 1, BmpOf(CardFace(suit, rank), 0xFFFFFF));
  ok = ok && Put(dir, 53, BmpOf(CardFace(4, 0), 0xFFFFFF)) && Put(dir, 54, BmpOf(CardFace(4, 1), 0xFFFFFF));
  // Backs: 60..72 upright and 80..92 sideways in the first colouring, 100..112 and
  // 120..132 in the second.
  for (int design = 0; design < 13; ++design) {
    for (int colouring = 0; colouring < 2; ++colouring) {
      const Canvas upright = CardBack(design, colouring);
      const int base = colouring ? 100 : 60;
      ok = ok && Put(dir, base + design, BmpOf(upright, 0xFFFFFF)) &&
           Put(dir, base + 20 + design, BmpOf(upright.Rotated90(), 0xFFFFFF));
    }
  }
  // Masks: 206 upright, 205 its inverse, 236 sideways, 237 its inverse.
  ok = ok && Put(dir, 206, MaskBmp(kCardWidth, kCardHeight, CardMaskBits(false, false)));
  ok = ok && Put(dir, 205, MaskBmp(kCardWidth, kCardHeight, CardMaskBits(false, true)));
  ok = ok && Put(dir, 236, MaskBmp(kCardHeight, kCardWidth, CardMaskBits(true, false)));
  ok = ok && Put(dir, 237, MaskBmp(kCardHeight, kCardWidth, CardMaskBits(true, true)));
  return ok;
}

}  // namespace art
