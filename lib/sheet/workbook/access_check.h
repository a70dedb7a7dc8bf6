// The workbook accessibility check: one read-only pass that lists what makes
// a workbook hard to use with a screen reader or with low vision (objects
// without alternative text, tables without header rows, default sheet names,
// low text contrast, merged cells, hidden rows or columns holding data).
// Hidden sheets are skipped; each kind of finding stops at 500 per check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

enum class AccessCategory : uint8_t {
    AltText = 0,
    HeaderRow = 1,
    SheetName = 2,
    Contrast = 3,
    Merged = 4,
    Hidden = 5,
};

// What a finding concerns; every target names its sheet by position.
struct AccessPicture {
    uint32_t sheet = 0;
    uint32_t id = 0;
    bool operator==(const AccessPicture&) const = default;
};
struct AccessChart {
    uint32_t sheet = 0;
    uint32_t id = 0;
    bool operator==(const AccessChart&) const = default;
};
struct AccessShape {
    uint32_t sheet = 0;
    uint32_t id = 0;
    bool operator==(const AccessShape&) const = default;
};
struct AccessTable {
    uint32_t sheet = 0;
    uint32_t position = 0;  // in the sheet's table list
    bool operator==(const AccessTable&) const = default;
};
struct AccessSheet {
    uint32_t sheet = 0;
    bool operator==(const AccessSheet&) const = default;
};
struct AccessCellArea {
    uint32_t sheet = 0;
    CellRange area;
    bool operator==(const AccessCellArea&) const = default;
};
struct AccessHiddenLines {
    uint32_t sheet = 0;
    bool rows = true;  // false: columns
    uint32_t first = 0;
    uint32_t last = 0;
    bool operator==(const AccessHiddenLines&) const = default;
};
using AccessTarget = std::variant<AccessPicture, AccessChart, AccessShape, AccessTable, AccessSheet, AccessCellArea,
                                  AccessHiddenLines>;

struct AccessIssue {
    std::optional<double> ratio;  // contrast findings only
    std::string label;
    AccessTarget target;
    AccessCategory category = AccessCategory::AltText;
};

// The translation keys of a category's title, explanation and fix button
// ("access.cat_alt", "access.why_alt", "access.fix_alt", ...) and its
// English title.
std::string_view access_category_title_key(AccessCategory category);
std::string_view access_category_why_key(AccessCategory category);
std::string_view access_category_fix_key(AccessCategory category);
std::string_view access_category_title(AccessCategory category);

// The WCAG 2.0 contrast ratio of two 0xRRGGBB colours (1 to 21).
double contrast_ratio(uint32_t color_a, uint32_t color_b);
// True for a sheet name that is a default name in one of the program's
// languages: "Sheet", "Hoja", "Feuil", ... in any case, then digits only.
bool is_default_sheet_name(std::string_view name);

// The findings, sheet by sheet in order; changes nothing and never fails.
std::vector<AccessIssue> access_check(const Workbook& workbook);

}  // namespace zorv::sheet
