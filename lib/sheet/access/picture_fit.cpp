// Fitting a picture into a box from its header alone: its pixel size and
// stored resolution give its natural size.
#include "sheet/access/picture_fit.h"

#include <algorithm>
#include <cmath>

#include "sheet/access/picture_resolution.h"
#include "sheet/column/picture_size.h"

namespace zorv::sheet {

FittedBox picture_fit_box(std::span<const uint8_t> bytes, float box_width, float box_height) {
    float natural_w = box_width;
    float natural_h = box_height;
    if (const auto pixels = image_pixel_size(bytes)) {
        const PictureDpi dpi = image_dpi(bytes).value_or(PictureDpi{96.0f, 96.0f});
        natural_w = static_cast<float>(pixels->width) * 96.0f / dpi.horizontal;
        natural_h = static_cast<float>(pixels->height) * 96.0f / dpi.vertical;
    }
    const float across = box_width / natural_w;
    const float down = box_height / natural_h;
    float scale = std::isnan(down) ? across : std::min(across, down);
    if (!std::isfinite(scale) || !(scale > 0.0f)) scale = 1.0f;
    FittedBox box;
    box.width = natural_w * scale;
    box.height = natural_h * scale;
    box.x = (box_width - box.width) * 0.5f;
    box.y = (box_height - box.height) * 0.5f;
    return box;
}

}  // namespace zorv::sheet
