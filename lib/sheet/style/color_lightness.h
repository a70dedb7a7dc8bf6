// Colour lightness changes as theme tints apply them.
#pragma once

#include <cstdint>

namespace zorv::sheet {

// The colour (0xRRGGBB) with its HSL lightness changed by `change`, -1 (to
// black) .. 1 (to white); 0 gives the colour unchanged.
std::uint32_t color_adjust_lightness(std::uint32_t rgb, double change);

}  // namespace zorv::sheet
