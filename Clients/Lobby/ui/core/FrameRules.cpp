/*
 * Pure rules of the main frame, free of windows: thresholds, address checks and building, and the
 * waiting band's motion and colour.
 */
#include "FrameRules.h"

#include <cctype>
#include <cmath>

namespace ui {

// For example, a width of 1600 gives 350, 1280 gives 300, and 1279 gives 268.
int LeftPanelWidth(int screenWidth) {
  if (screenWidth > 1599) return 350;
  if (screenWidth > 1279) return 300;
  return 268;
}

namespace {

// Only the text is lowered, so `prefix` must already be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  size_t scheme = 0;
  if (StartsWithNoCase(address, "http://")) {
    scheme = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    scheme = 8;
  } else {
    return false;
  }
  // A host must follow: not empty, not starting with a separator.
  if (address.size() == scheme || address[scheme] == '/' || address[scheme] == '\\' || address[scheme] == '?' ||
      address[scheme] == '#') {
    return false;
  }
  for (char c : address) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ' ' || c == '"') return false;
  }
  return true;
}

std::string FirstAddress(std::string_view first, std::string_view second, std::string_view third) {
  if (!first.empty()) return std::string(first);
  if (!second.empty()) return std::string(second);
  return std::string(third);
}

std::string TopUpAddress(std::string_view base, std::string_view account) {
  std::string address(base);
  address += "/shop_pay.php?username=";
  address += account;
  return address;
}

std::string ShopAddress(std::string_view homePage) {
  std::string address(homePage);
  address += "/shop.php";
  return address;
}

// With width 200 (band 100) and step 10, left goes 190 to 200, which meets the edge, so step
// becomes -10. Moving left, it turns once left reaches -100. The turn always follows the move that
// reached the limit.
void AdvanceBand(WaitBand& band, int width) {
  const int bandWidth = width / 2;
  band.left += band.step;
  if (band.step > 0 && band.left >= width) {
    band.step = -band.step;
  } else if (band.step < 0 && band.left <= -bandWidth) {
    band.step = -band.step;
  }
}

// With bandWidth 5 moving right, column 4 gives t 0 (lead) and column 0 gives t 1 (trail). Only
// the low three bytes are mixed, so the top byte stays 0.
uint32_t BandColour(int column, int bandWidth, bool movingRight, uint32_t lead, uint32_t trail) {
  if (bandWidth <= 1) return lead;
  // t: 0 at the leading edge, 1 at the trailing one.
  const int fromLead = movingRight ? bandWidth - 1 - column : column;
  const double t = static_cast<double>(fromLead) / (bandWidth - 1);
  uint32_t colour = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((lead >> shift) & 0xFF);
    const int b = static_cast<int>((trail >> shift) & 0xFF);
    const int v = static_cast<int>(std::lround(a + (b - a) * t));
    colour |= static_cast<uint32_t>(v) << shift;
  }
  return colour;
}

}  // namespace ui
