// Reference nodes as plain rectangles: whole columns cover every row, whole
// rows every column, and reversed corners are put in order.
#include "sheet/formula/ref_expr_range.h"

#include <algorithm>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

std::optional<SheetRangeRef> ref_expr_range(const FormulaExpr* node) {
    if (!node) return std::nullopt;
    auto sheet_of = [](const SharedText& sheet) -> std::optional<std::string> {
        if (!sheet) return std::nullopt;
        return *sheet;
    };
    if (const auto* ref = node->get_if<ExprRef>())
        return SheetRangeRef{sheet_of(ref->sheet), CellRange::cell(ref->addr.row, ref->addr.col)};
    const auto* range = node->get_if<ExprRange>();
    if (!range) return std::nullopt;
    CellRange r{std::min(range->a.row, range->b.row), std::min(range->a.col, range->b.col),
                std::max(range->a.row, range->b.row), std::max(range->a.col, range->b.col)};
    if (range->kind == RangeKind::Cols) {
        r.first_row = 0;
        r.last_row = kLastRow;
    } else if (range->kind == RangeKind::Rows) {
        r.first_col = 0;
        r.last_col = kLastCol;
    }
    return SheetRangeRef{sheet_of(range->sheet), r};
}

}  // namespace zorv::sheet
