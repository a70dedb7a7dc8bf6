// Print areas and their division into pages. Lengths here are points: layout
// units times 0.75. Columns and rows are split by one walk each, so a fit
// to pages repeats only those walks while it lowers the scale.
#include "sheet/column/print_pages.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "sheet/column/object_anchor.h"
#include "sheet/column/sheet_geometry.h"

namespace zorv::sheet {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinPrintable = 36.0f;
constexpr float kMinScale = 0.1f;
constexpr int kFitRounds = 40;
constexpr uint32_t kMaxTitleSpan = 1000;

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

struct Extent {
    uint32_t row = 0;
    uint32_t col = 0;
};

void grow(std::optional<Extent>& extent, uint32_t row, uint32_t col) {
    if (!extent) {
        extent = Extent{row, col};
        return;
    }
    extent->row = std::max(extent->row, row);
    extent->col = std::max(extent->col, col);
}

// The cell under an object's bottom-right corner (x, y); half a unit back so
// a corner exactly on a boundary counts the row and column it closes.
void grow_by_corner(std::optional<Extent>& extent, const Sheet& sheet, float right, float bottom) {
    const float x = std::max(finite_or_zero(right) - 0.5f, 0.0f);
    const float y = std::max(finite_or_zero(bottom) - 0.5f, 0.0f);
    const uint32_t col = std::min(axis_index_at(sheet.col_widths, x, sheet.col_widths.default_size), kLastCol);
    const uint32_t row = std::min(axis_index_at(sheet.row_heights, y, sheet.row_heights.default_size), kLastRow);
    grow(extent, row, col);
}

// The bounding box of an object of `width` x `height` pixels at its anchor,
// turned by `rotation` degrees about its centre.
void grow_by_object(std::optional<Extent>& extent, const Sheet& sheet, const ObjectAnchor& anchor, float width,
                    float height, float rotation) {
    const auto [x, y] = anchor_point(sheet, anchor);
    const float w = finite_or_zero(width);
    const float h = finite_or_zero(height);
    const float theta = finite_or_zero(rotation) * kDegreesToRadians;
    const float half_w = std::fabs(w / 2 * std::cos(theta)) + std::fabs(h / 2 * std::sin(theta));
    const float half_h = std::fabs(w / 2 * std::sin(theta)) + std::fabs(h / 2 * std::cos(theta));
    const float centre_x = x + w / 2 * kLayoutUnitsPerPixelX;
    const float centre_y = y + h / 2 * kLayoutUnitsPerPixelY;
    grow_by_corner(extent, sheet, centre_x + half_w * kLayoutUnitsPerPixelX, centre_y + half_h * kLayoutUnitsPerPixelY);
}

CellRange normalized(const CellRange& area) {
    CellRange out{std::min(area.first_row, area.last_row), std::min(area.first_col, area.last_col),
                  std::max(area.first_row, area.last_row), std::max(area.first_col, area.last_col)};
    out.first_row = std::min(out.first_row, kLastRow);
    out.last_row = std::min(out.last_row, kLastRow);
    out.first_col = std::min(out.first_col, kLastCol);
    out.last_col = std::min(out.last_col, kLastCol);
    return out;
}

// Printed lengths of the indices of one axis, in points.
struct AxisPrint {
    const Axis* axis;
    const std::set<uint32_t>* breaks;
    float length(uint32_t index) const { return axis_size(*axis, index) * kPointsPerLayoutUnit; }
};

float title_length(const AxisPrint& axis, const std::optional<std::pair<uint32_t, uint32_t>>& titles) {
    if (!titles) return 0.0f;
    const uint64_t first = titles->first;
    const uint64_t last = std::min<uint64_t>(titles->second, first + kMaxTitleSpan);
    float sum = 0.0f;
    for (uint64_t i = first; i <= last; ++i) sum += axis.length(static_cast<uint32_t>(i));
    return sum;
}

float total_length(const AxisPrint& axis, uint32_t first, uint32_t last) {
    float sum = 0.0f;
    for (uint64_t i = first; i <= last; ++i) sum += axis.length(static_cast<uint32_t>(i));
    return sum;
}

std::vector<std::pair<uint32_t, uint32_t>> split_axis(const AxisPrint& axis, uint32_t first, uint32_t last,
                                                      float space) {
    std::vector<std::pair<uint32_t, uint32_t>> pages;
    uint32_t page_first = first;
    float running = 0.0f;
    for (uint64_t i = first; i <= last; ++i) {
        const uint32_t k = static_cast<uint32_t>(i);
        const float size = axis.length(k);
        if (k > page_first && (axis.breaks->contains(k) || running + size > space)) {
            pages.emplace_back(page_first, k - 1);
            page_first = k;
            running = size;
        } else {
            running += size;
        }
    }
    pages.emplace_back(page_first, last);
    return pages;
}

}  // namespace

std::vector<CellRange> print_areas(const Sheet& sheet, const std::vector<CellRange>& areas) {
    if (!areas.empty()) return areas;
    std::optional<Extent> extent;
    for (const SheetImage& image : sheet.images)
        grow_by_object(extent, sheet, image.anchor, image.width, image.height, image.rotation);
    for (const Chart& chart : sheet.charts) grow_by_object(extent, sheet, chart.anchor, chart.width, chart.height, 0.0f);
    for (const SheetShape& shape : sheet.shapes)
        grow_by_object(extent, sheet, shape.anchor, shape.width, shape.height, shape.rotation);
    if (const auto used = sheet_used_extent(sheet)) grow(extent, used->first, used->second);
    if (!extent) return {};
    for (const CellRange& merged : sheet.merged) {
        if (merged.first_row <= extent->row && merged.first_col <= extent->col)
            grow(extent, std::min(merged.last_row, kLastRow), std::min(merged.last_col, kLastCol));
    }
    return {CellRange{0, 0, extent->row, extent->col}};
}

PageGrid page_grid(const PrintSetup& setup, const Sheet& sheet, const CellRange& area_in) {
    const CellRange area = normalized(area_in);
    const AxisPrint cols{&sheet.col_widths, &setup.col_breaks};
    const AxisPrint rows{&sheet.row_heights, &setup.row_breaks};
    const float title_width = title_length(cols, setup.title_cols);
    const float title_height = title_length(rows, setup.title_rows);
    const float paper_w = setup.landscape ? setup.paper_height : setup.paper_width;
    const float paper_h = setup.landscape ? setup.paper_width : setup.paper_height;
    // max() with the minimum first also turns a not-a-number length into it.
    const float printable_w = std::max(kMinPrintable, paper_w - setup.margin_left - setup.margin_right);
    const float printable_h = std::max(kMinPrintable, paper_h - setup.margin_top - setup.margin_bottom);

    PageGrid grid;
    grid.area = area;
    auto split = [&](float scale) {
        grid.col_pages = split_axis(cols, area.first_col, area.last_col,
                                    std::max(1.0f, printable_w / scale - title_width));
        grid.row_pages = split_axis(rows, area.first_row, area.last_row,
                                    std::max(1.0f, printable_h / scale - title_height));
    };

    float scale = 1.0f;
    if (!setup.fit_to) {
        scale = static_cast<float>(std::clamp<uint16_t>(setup.scale, 10, 400)) / 100.0f;
    } else {
        const uint32_t wide = setup.fit_to->first;
        const uint32_t tall = setup.fit_to->second;
        const float area_width = total_length(cols, area.first_col, area.last_col);
        const float area_height = total_length(rows, area.first_row, area.last_row);
        for (int round = 0; round < kFitRounds; ++round) {
            split(scale);
            const bool fits_across = wide == 0 || grid.col_pages.size() <= wide;
            const bool fits_down = tall == 0 || grid.row_pages.size() <= tall;
            if ((fits_across && fits_down) || scale <= kMinScale) break;
            std::optional<float> fitting;
            if (wide > 0) fitting = printable_w * wide / (area_width + wide * title_width);
            if (tall > 0) {
                const float down = printable_h * tall / (area_height + tall * title_height);
                fitting = fitting ? std::min(*fitting, down) : down;
            }
            const float fit = fitting.value_or(kMinScale);
            float next = std::isfinite(fit) ? std::max(fit, kMinScale) : kMinScale;
            next = std::min(next, scale * 0.97f);
            scale = std::max(next, kMinScale);
        }
    }
    split(scale);
    grid.scale = scale;
    return grid;
}

std::vector<PageGrid> print_pages(const Sheet& sheet, const PrintSetup& setup) {
    std::vector<PageGrid> grids;
    for (const CellRange& area : print_areas(sheet, setup.print_area)) grids.push_back(page_grid(setup, sheet, area));
    return grids;
}

}  // namespace zorv::sheet
