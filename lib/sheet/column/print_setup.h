// The page setup as printing uses it: paper and margins in points, the
// orientation, scaling or fit-to-pages, print titles and the manual page
// breaks, resolved from the sheet's page setup as files store it (inches,
// paper codes, optional fields) with the defaults of a new sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/sheet_settings.h"

namespace zorv::sheet {

struct PrintSetup {
    std::vector<CellRange> print_area;  // empty when none is set
    float paper_width = 595.3f;         // points; A4
    float paper_height = 841.9f;
    bool landscape = false;
    float margin_top = 54.0f;  // points
    float margin_bottom = 54.0f;
    float margin_left = 50.4f;
    float margin_right = 50.4f;
    std::optional<std::pair<uint32_t, uint32_t>> title_rows;  // first, last
    std::optional<std::pair<uint32_t, uint32_t>> title_cols;
    std::set<uint32_t> row_breaks;  // each the first row of a new page
    std::set<uint32_t> col_breaks;
    std::optional<std::pair<uint16_t, uint16_t>> fit_to;  // pages wide, tall; 0 = no limit
    uint16_t scale = 100;                                  // percent
};

// Paper (width, height) in points of a paper code as files number them;
// none for a code without a known size.
std::optional<std::pair<float, float>> paper_size_points(uint32_t code);
// A length with its unit as files write paper sizes ("210mm", "8.5in",
// "21cm", "595pt"), in points; none for anything else.
std::optional<float> length_text_points(std::string_view text);
// The printing view of a sheet's page setup. Only manual page breaks count;
// an unknown paper gives A4.
PrintSetup print_setup_of(const PageSetup& setup);

}  // namespace zorv::sheet
