// What a sheet prints and how it falls onto pages: the print areas (the set
// ones, or a default area over everything on the sheet) and, for each area,
// the columns and rows of each page and the print scale. Page order,
// headers, footers and drawing belong to the painters.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/print_setup.h"
#include "sheet/column/sheet.h"

namespace zorv::sheet {

// The division of one print area into pages.
struct PageGrid {
    std::vector<std::pair<uint32_t, uint32_t>> col_pages;  // first, last column of each page across
    std::vector<std::pair<uint32_t, uint32_t>> row_pages;  // first, last row of each page down
    CellRange area;
    float scale = 1.0f;  // 1.0 = 100 %
};

// The set areas unchanged, or the default area: A1 to the bottom-right of
// everything on the sheet (cells, objects, merged areas starting inside);
// empty for a sheet with nothing on it.
std::vector<CellRange> print_areas(const Sheet& sheet, const std::vector<CellRange>& areas);
// The page division of one area.
PageGrid page_grid(const PrintSetup& setup, const Sheet& sheet, const CellRange& area);
// One PageGrid per print area, in the order of the areas.
std::vector<PageGrid> print_pages(const Sheet& sheet, const PrintSetup& setup);

}  // namespace zorv::sheet
