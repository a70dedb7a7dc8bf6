// Normalising form-control settings read from files.
#include "sheet/column/form_control.h"

#include <algorithm>
#include <cstdint>

namespace zorv::sheet {

namespace {
constexpr int32_t kControlLimit = 30000;
}

void form_control_clamp(FormControlProps& p) {
    p.max = std::clamp(p.max, 0, kControlLimit);
    p.inc = std::clamp(p.inc, 1, kControlLimit);
    p.min = std::clamp(p.min, 0, p.max);
    if (p.page < 2) p.page = 1;
    else if (p.page > kControlLimit) p.page = kControlLimit;
    if (p.drop_lines == 0) p.drop_lines = 1;
    else if (static_cast<uint32_t>(p.drop_lines) > 100) p.drop_lines = 100;
    if (p.kind == ControlKind::Spin || p.kind == ControlKind::Scroll) p.value = std::clamp(p.value, p.min, p.max);
    else p.value = std::clamp(p.value, 0, kControlLimit);
}

}  // namespace zorv::sheet
