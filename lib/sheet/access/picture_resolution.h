// The resolution a picture file stores (JPEG's JFIF header, PNG's pHYs
// chunk), which decides a placed picture's natural size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zorv::sheet {

struct PictureDpi {
    float horizontal = 0;
    float vertical = 0;
};

// Dots per inch recognised by content; none for other formats, units that
// are no length, or a value below 1.
std::optional<PictureDpi> image_dpi(std::span<const std::uint8_t> bytes);

}  // namespace zorv::sheet
