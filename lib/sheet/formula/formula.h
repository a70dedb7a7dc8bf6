// The Formula record a formula cell holds: a shared expression plus the row and
// column offsets by which its relative references move for that cell, so a
// filled block of like formulas shares one tree. Also the reference moves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

struct FormulaRecord {
    std::shared_ptr<const FormulaExpr> expr;
    std::int32_t row_offset = 0;
    std::int32_t col_offset = 0;
    // Read from a file as an ordinary formula: an array result shows its first
    // element (the implicit intersection such files mean) and never spills.
    bool single_value = false;
};
// The shared handle cells hold; copies share, never duplicate, the expression.
using Formula = std::shared_ptr<const FormulaRecord>;

// A new Formula with offsets (0, 0).
Formula formula_from_expr(FormulaExpr expr);
// The formula as it reads in its cell: the shared expression moved by its
// offsets (a plain copy when they are zero).
FormulaExpr formula_cell_expr(const Formula& formula);

// The tree a formula reads as in its cell, copied only when the offsets move
// it: the shared expression itself for offsets (0, 0). Valid while `formula`
// (the handle it was made from) lives.
class FormulaInstance {
public:
    explicit FormulaInstance(const Formula& formula);
    const FormulaExpr& expr() const { return owned_ ? *owned_ : *shared_; }
    bool is_shared_tree() const { return !owned_.has_value(); }

private:
    const FormulaExpr* shared_ = nullptr;
    std::optional<FormulaExpr> owned_;
};
inline FormulaInstance formula_effective_expr(const Formula& formula) { return FormulaInstance(formula); }
// A Formula sharing `formula`'s expression with offsets moved by the distances,
// when the sums fit 32 bits and that reads exactly as `moved`; else nothing.
std::optional<Formula> formula_share_offset(const Formula& formula, std::int32_t row_distance,
                                            std::int32_t col_distance, const FormulaExpr& moved);
// The formula as it reads after its cell was copied or moved by the distances:
// its cell tree moved with the bounded move, sharing `formula`'s expression
// when moving that by the summed offsets reads the same, else a Formula of its
// own. A reference pushed off the grid reads #REF! in the result.
Formula formula_rebase(const Formula& formula, std::int64_t row_distance, std::int64_t col_distance);

// Per-node moves, for use with expr_visit_refs. Relative parts move by the
// offset; Cols ranges move only columns, Rows ranges only rows.
// Bounded: a part leaving the grid turns the node into #REF!.
void move_refs_bounded(FormulaExpr& node, std::int64_t row_offset, std::int64_t col_offset);
// Wrapping: parts wrap around the grid edges; never fails.
void move_refs_wrapping(FormulaExpr& node, std::int64_t row_offset, std::int64_t col_offset);
// Sets `has_relative` when the node has a relative part (Structured ignored).
void note_relative_refs(const FormulaExpr& node, bool& has_relative);

// Whole-tree forms of the moves.
// ref_shift: moves every reference of `expr` with the bounded move.
void ref_shift(FormulaExpr& expr, std::int64_t row_offset, std::int64_t col_offset);
// A copy of `expr` with every reference moved with the wrapping move.
FormulaExpr expr_rebase_relative(FormulaExpr expr, std::int64_t row_offset,
                                 std::int64_t col_offset);
// True when some reference has a relative part.
bool expr_has_relative_ref(const FormulaExpr& expr);

}  // namespace zorv::sheet
