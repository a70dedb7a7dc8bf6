// The pixel size of a picture read from its header bytes alone (PNG, JPEG,
// GIF, BMP, WebP), for fitting pictures into cells and boxes without
// decoding them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zorv::sheet {

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Width and height in pixels; nothing for an unknown format, a header cut
// short or a size of zero.
std::optional<PixelSize> image_pixel_size(std::span<const std::uint8_t> bytes);

}  // namespace zorv::sheet
