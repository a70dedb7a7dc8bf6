// References that leave the workbook: a sheet name written with the other
// workbook's name in square brackets before it ("[Book2.xlsx]Data"). The link
// tools list them; the test looks at the sheet text only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

// One cell or range reference into another workbook.
struct ExternalRef {
    std::string sheet;  // the sheet text as written, "[Book2.xlsx]Data"
    CellRange range;    // corners in order

    bool operator==(const ExternalRef&) const = default;
};

// True when the sheet text starts with "[" and has a "]" later on.
bool sheet_name_is_external(std::string_view sheet);

// True when some cell or range reference of the formula names another workbook.
bool formula_has_external_ref(const FormulaExpr& expr);

// Appends every cell or range reference into another workbook, depth-first
// and left to right, array constants included.
void external_refs_in_formula(const FormulaExpr& expr, std::vector<ExternalRef>& out);

}  // namespace zorv::sheet
