// Custom sizes along a sheet axis.
#include "sheet/column/axis.h"

#include <algorithm>
#include <cmath>

namespace zorv::sheet {

void axis_set_size(Axis& axis, uint32_t index, float size) {
    if (!std::isfinite(size)) size = 0.0f;
    axis.sizes[index] = std::clamp(size, 0.0f, kMaxAxisSize);
}

void axis_clear_size(Axis& axis, uint32_t index) { axis.sizes.erase(index); }

float axis_size(const Axis& axis, uint32_t index) {
    auto found = axis.sizes.find(index);
    return found == axis.sizes.end() ? axis.default_size : found->second;
}

}  // namespace zorv::sheet
