// Rules of the main frame that need no window: panel width, which addresses may go to the
// browser, the addresses the tool bar opens, the waiting box's moving band.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// Width of the left (and right) panes for a screen this many pixels wide: 268, 300 on
// screens wider than 1279 pixels, 350 on screens wider than 1599.
int LeftPanelWidth(int screenWidth);

// Whether an address from server data or settings may be handed to the default browser:
// it starts with "http://" or "https://" (any case), names a host after the scheme, and
// holds no blank, control character or quote that could split it on a command line.
bool IsWebAddress(std::string_view address);

// The first address that is not empty, or an empty text.
std::string FirstAddress(std::string_view first, std::string_view second, std::string_view third = {});

// "%s/shop_pay.php?username=%s" of the service's base address and the account.
std::string TopUpAddress(std::string_view base, std::string_view account);
// "%s/shop.php" of the home page address.
std::string ShopAddress(std::string_view homePage);

// The moving band of the waiting box: a band half as wide as its control that moves by
// `step` pixels per tick, sweeping out of the right edge and back out of the left.
struct WaitBand {
  int left = 0;
  int step = 10;
};
// One tick for a control `width` pixels wide. Moving right, the direction turns once the
// band's left edge reaches the control's right edge; moving left, once it reaches minus
// the band's width.
void AdvanceBand(WaitBand& band, int width);
// The colour (0x00BBGGRR) of column `column` (0 = the band's left edge) of a band
// `bandWidth` wide: `lead` at the leading edge (the right one while moving right),
// `trail` at the trailing edge, each channel interpolated with rounding.
uint32_t BandColour(int column, int bandWidth, bool movingRight, uint32_t lead, uint32_t trail);

}  // namespace ui
