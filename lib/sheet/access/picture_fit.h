// Pictures fitted into boxes: the centred, proportion-keeping placement of a
// picture inside a box, from the pixel size and resolution of its header (96
// pixels per inch when the picture stores none).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zorv::sheet {

struct FittedBox {
    float x = 0.0f;  // offsets from the box's top-left corner
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The picture scaled to touch two opposite sides of a box_width x box_height
// box, keeping its proportions, centred; a picture of unreadable size fills
// the box.
FittedBox picture_fit_box(std::span<const uint8_t> bytes, float box_width, float box_height);

}  // namespace zorv::sheet
