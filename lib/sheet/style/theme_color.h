// The colour of a theme slot under a tint, the one combination every reader,
// writer and the style refresh use, so a colour taken from a theme can be
// recognised again.
#pragma once

#include <cstdint>

namespace zorv::sheet {

// `rgb` (0xRRGGBB) lightened (tint > 0) or darkened (tint < 0) by a tint from
// -1 (black) to 1 (white); tint 0 gives the colour unchanged.
std::uint32_t theme_color_tint(std::uint32_t rgb, double tint);

}  // namespace zorv::sheet
