// Pictures fitted into boxes: the pixel size and resolution read from a
// picture file's header, and the centred, proportion-keeping placement of a
// picture inside a box (96 pixels per inch when the picture stores none).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace zorv::sheet {

// Width and height in pixels from a PNG, JPEG, GIF or BMP header; none when
// the bytes are no such picture or the header is cut short. (The stored
// resolution is image_dpi of picture_resolution.h.)
std::optional<std::pair<uint32_t, uint32_t>> image_pixel_size(std::span<const uint8_t> bytes);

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
