// Page spans of the page-layout view. Lengths are points (layout units times
// 0.75); a hidden row or column (size 0) adds nothing.
#include "sheet/column/page_ranges.h"

#include <algorithm>
#include <cmath>

#include "sheet/column/sheet_geometry.h"

namespace zorv::sheet {

namespace {

constexpr float kMinPrintable = 36.0f;
constexpr float kMinScale = 0.05f;
constexpr uint32_t kMaxTitleSpan = 1000;

}  // namespace

std::vector<PageSpan> sheet_page_ranges(const PrintSetup& setup, const Sheet& sheet, bool rows, float scale,
                                        uint32_t last_index) {
    const Axis& axis = rows ? sheet.row_heights : sheet.col_widths;
    const std::set<uint32_t>& breaks = rows ? setup.row_breaks : setup.col_breaks;
    const auto& titles = rows ? setup.title_rows : setup.title_cols;
    const uint32_t last = std::min(last_index, rows ? kLastRow : kLastCol);
    auto printed = [&](uint32_t index) { return axis_size(axis, index) * kPointsPerLayoutUnit; };

    const float page_length = (rows != setup.landscape) ? setup.paper_height : setup.paper_width;
    const float margins = rows ? setup.margin_top + setup.margin_bottom : setup.margin_left + setup.margin_right;
    float title = 0.0f;
    if (titles) {
        const uint64_t first = titles->first;
        const uint64_t title_last = std::min<uint64_t>(titles->second, first + kMaxTitleSpan);
        for (uint64_t i = first; i <= title_last; ++i) title += printed(static_cast<uint32_t>(i));
    }
    // max() with the minimum first also turns a not-a-number length into it.
    const float usable = std::max(kMinPrintable, page_length - margins);
    const float available = std::max(1.0f, usable / std::max(kMinScale, scale) - title);

    std::vector<PageSpan> spans;
    uint32_t page_first = 0;
    float sum = 0.0f;
    for (uint64_t i = 0; i <= last; ++i) {
        const uint32_t j = static_cast<uint32_t>(i);
        const float size = printed(j);
        if (j == page_first) {
            sum += size;
        } else if (breaks.contains(j) || sum + size > available) {
            spans.push_back({page_first, j - 1});
            page_first = j;
            sum = size;
        } else {
            sum += size;
        }
    }
    spans.push_back({page_first, last});
    return spans;
}

}  // namespace zorv::sheet
