// Implicit intersection of formulas kept in files. Older programs read a range
// where one value is wanted as the one cell in the formula's row or column;
// we evaluate with dynamic arrays, so readers add "@" to such operands and
// writers store formulas that still need arrays as one-cell array formulas.
#pragma once

#include <cstdint>

#include "sheet/formula/function_names.h"
#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

// How a position in a formula is evaluated.
enum class ArgMode : std::uint8_t {
    SingleValue = 0,  // one value is wanted (top of a formula, operands, most arguments)
    AsReference = 1,  // a reference is taken as it is (SUM's ranges, reference operators)
    AsArray = 2,      // evaluated element by element (SUMPRODUCT's arguments and the like)
};

// The mode of argument `index` of a call of `func` made in mode `mode`.
ArgMode arg_eval_mode(ArgMode mode, FunctionId func, std::uint64_t index);

// The tree with "@" added wherever an operand would give several values where
// `mode` wants one. Readers call it with SingleValue on plain formulas.
FormulaExpr expr_implicit_intersect(FormulaExpr expr, ArgMode mode);

// True when the formula has an operand without "@" that gives several values
// where one is wanted, so other programs must evaluate it as an array formula.
bool expr_needs_array_eval(const FormulaExpr& expr, ArgMode mode);

// True when `expr` is a Range node whose two ends differ in row, column or one
// of the absolute flags; false for other nodes and for null.
bool range_is_multi_cell(const FormulaExpr* expr);

}  // namespace zorv::sheet
