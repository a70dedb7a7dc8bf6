// The page-layout view's division of a whole sheet along one axis: from the
// first row (or column) to a last one, pages end where the next row would not
// fit or at a manual break, with the print titles' length taken from every
// page, at a scale the caller gives.
#pragma once

#include <cstdint>
#include <vector>

#include "sheet/column/print_setup.h"
#include "sheet/column/sheet.h"

namespace zorv::sheet {

// One page along an axis: inclusive first and last index.
struct PageSpan {
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const PageSpan&) const = default;
};

// The page spans over indices 0..last_index (clamped to the grid) along the
// rows (`rows` true) or the columns, at `scale` (1.0 = 100 %; below 0.05
// counts as 0.05). Always at least one span.
std::vector<PageSpan> sheet_page_ranges(const PrintSetup& setup, const Sheet& sheet, bool rows, float scale,
                                        uint32_t last_index);

}  // namespace zorv::sheet
