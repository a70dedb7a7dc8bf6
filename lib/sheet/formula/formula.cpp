// Moving the relative parts of references (bounded and wrapping) and the shared
// Formula record built on them. A bounded move that leaves the grid replaces the
// whole reference by #REF!; the rest of the formula is kept.
#include "sheet/formula/formula.h"

#include <limits>

namespace zorv::sheet {
namespace {

struct Shift {
    bool row;  // this part moves by the row offset
    bool col;
};

// Bounded move of one address; false when a moved part leaves the grid
// (tested row before column).
bool move_addr_bounded(CellAddr& addr, Shift shift, std::int64_t rows, std::int64_t cols) {
    if (shift.row && !addr.row_abs) {
        std::int64_t r = static_cast<std::int64_t>(addr.row) + rows;
        if (r < 0 || r > kLastRow) return false;
        addr.row = static_cast<std::uint32_t>(r);
    }
    if (shift.col && !addr.col_abs) {
        std::int64_t c = static_cast<std::int64_t>(addr.col) + cols;
        if (c < 0 || c > kLastCol) return false;
        addr.col = static_cast<std::uint32_t>(c);
    }
    return true;
}

std::uint32_t wrap(std::int64_t value, std::int64_t modulus) {
    std::int64_t m = value % modulus;
    if (m < 0) m += modulus;
    return static_cast<std::uint32_t>(m);
}

void move_addr_wrapping(CellAddr& addr, Shift shift, std::int64_t rows, std::int64_t cols) {
    if (shift.row && !addr.row_abs)
        addr.row = wrap(static_cast<std::int64_t>(addr.row) + rows % kSheetRows, kSheetRows);
    if (shift.col && !addr.col_abs)
        addr.col = wrap(static_cast<std::int64_t>(addr.col) + cols % kSheetCols, kSheetCols);
}

Shift range_shift(RangeKind kind) {
    switch (kind) {
    case RangeKind::Cols: return {false, true};
    case RangeKind::Rows: return {true, false};
    case RangeKind::Cells: break;
    }
    return {true, true};
}

}  // namespace

void move_refs_bounded(FormulaExpr& node, std::int64_t row_offset, std::int64_t col_offset) {
    bool inside = true;
    if (auto* ref = node.get_if<ExprRef>()) {
        inside = move_addr_bounded(ref->addr, {true, true}, row_offset, col_offset);
    } else if (auto* spill = node.get_if<ExprSpillRef>()) {
        inside = move_addr_bounded(spill->addr, {true, true}, row_offset, col_offset);
    } else if (auto* range = node.get_if<ExprRange>()) {
        Shift shift = range_shift(range->kind);
        inside = move_addr_bounded(range->a, shift, row_offset, col_offset) &&
                 move_addr_bounded(range->b, shift, row_offset, col_offset);
    }
    if (!inside) node = expr_error(CellError::Ref);
}

void move_refs_wrapping(FormulaExpr& node, std::int64_t row_offset, std::int64_t col_offset) {
    if (auto* ref = node.get_if<ExprRef>()) {
        move_addr_wrapping(ref->addr, {true, true}, row_offset, col_offset);
    } else if (auto* spill = node.get_if<ExprSpillRef>()) {
        move_addr_wrapping(spill->addr, {true, true}, row_offset, col_offset);
    } else if (auto* range = node.get_if<ExprRange>()) {
        Shift shift = range_shift(range->kind);
        move_addr_wrapping(range->a, shift, row_offset, col_offset);
        move_addr_wrapping(range->b, shift, row_offset, col_offset);
    }
}

void note_relative_refs(const FormulaExpr& node, bool& has_relative) {
    bool relative = false;
    if (const auto* ref = node.get_if<ExprRef>()) {
        relative = !ref->addr.row_abs || !ref->addr.col_abs;
    } else if (const auto* spill = node.get_if<ExprSpillRef>()) {
        relative = !spill->addr.row_abs || !spill->addr.col_abs;
    } else if (const auto* range = node.get_if<ExprRange>()) {
        switch (range->kind) {
        case RangeKind::Cells:
            relative = !range->a.row_abs || !range->a.col_abs || !range->b.row_abs ||
                       !range->b.col_abs;
            break;
        case RangeKind::Cols: relative = !range->a.col_abs || !range->b.col_abs; break;
        case RangeKind::Rows: relative = !range->a.row_abs || !range->b.row_abs; break;
        }
    }
    if (relative) has_relative = true;
}

void ref_shift(FormulaExpr& expr, std::int64_t row_offset, std::int64_t col_offset) {
    if (row_offset == 0 && col_offset == 0) return;
    expr_visit_refs(expr, [&](FormulaExpr& node) { move_refs_bounded(node, row_offset, col_offset); });
}

FormulaExpr expr_rebase_relative(FormulaExpr expr, std::int64_t row_offset,
                                 std::int64_t col_offset) {
    expr_visit_refs(expr,
                    [&](FormulaExpr& node) { move_refs_wrapping(node, row_offset, col_offset); });
    return expr;
}

bool expr_has_relative_ref(const FormulaExpr& expr) {
    bool relative = false;
    expr_visit_refs_tables(expr, [&](const FormulaExpr& node) { note_relative_refs(node, relative); });
    return relative;
}

Formula formula_from_expr(FormulaExpr expr) {
    auto record = std::make_shared<FormulaRecord>();
    record->expr = std::make_shared<const FormulaExpr>(std::move(expr));
    return record;
}

FormulaExpr formula_cell_expr(const Formula& formula) {
    FormulaExpr expr = *formula->expr;
    ref_shift(expr, formula->row_offset, formula->col_offset);
    return expr;
}

FormulaInstance::FormulaInstance(const Formula& formula) {
    if (formula->row_offset == 0 && formula->col_offset == 0) shared_ = formula->expr.get();
    else owned_ = formula_cell_expr(formula);
}

std::optional<Formula> formula_share_offset(const Formula& formula, std::int32_t row_distance,
                                            std::int32_t col_distance, const FormulaExpr& moved) {
    std::int64_t rows = static_cast<std::int64_t>(formula->row_offset) + row_distance;
    std::int64_t cols = static_cast<std::int64_t>(formula->col_offset) + col_distance;
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (rows < kMin || rows > kMax || cols < kMin || cols > kMax) return std::nullopt;
    FormulaExpr shifted = *formula->expr;
    ref_shift(shifted, rows, cols);
    if (!(shifted == moved)) return std::nullopt;
    auto record = std::make_shared<FormulaRecord>();
    record->expr = formula->expr;
    record->row_offset = static_cast<std::int32_t>(rows);
    record->col_offset = static_cast<std::int32_t>(cols);
    record->single_value = formula->single_value;
    return Formula(std::move(record));
}

Formula formula_rebase(const Formula& formula, std::int64_t row_distance, std::int64_t col_distance) {
    FormulaExpr moved = formula_cell_expr(formula);
    ref_shift(moved, row_distance, col_distance);
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const bool fits = row_distance >= kMin && row_distance <= kMax && col_distance >= kMin && col_distance <= kMax;
    if (fits) {
        if (auto shared = formula_share_offset(formula, static_cast<std::int32_t>(row_distance),
                                               static_cast<std::int32_t>(col_distance), moved))
            return *shared;
    }
    auto record = std::make_shared<FormulaRecord>();
    record->expr = std::make_shared<const FormulaExpr>(std::move(moved));
    record->single_value = formula->single_value;
    return record;
}

}  // namespace zorv::sheet
