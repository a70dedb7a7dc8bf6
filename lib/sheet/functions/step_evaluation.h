// The tree operations behind evaluating a formula one piece at a time: which
// node is evaluated next (IF, IFERROR and IFNA step only into the branch
// their condition selects), how a computed value goes back into the tree as a
// literal node, and which formula cell "step in" opens. Evaluating a node and
// showing the steps belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/eval_source.h"
#include "sheet/value/cell_pos.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

// Child indices leading from a node down to one of its descendants; empty
// names the node itself. Children: Binary left, right; Unary, Percent, Paren
// the operand; Call the arguments; other kinds (Array included) none.
using EvalPath = std::vector<std::size_t>;

// The node needs no more evaluation: Number, Text, Bool, Error, Missing, Lit,
// or an Array whose elements are all literal (an empty Array too).
bool expr_is_literal(const FormulaExpr& node);

enum class LiteralTruth : std::uint8_t { False = 0, True = 1, NotATruthValue = 2 };
// Number: non-zero; Bool: itself; Missing: false; Lit: Empty false, a number
// non-zero, a boolean itself; everything else is not a truth value.
LiteralTruth literal_truth(const FormulaExpr& node);

// The path to the next node to evaluate; none when the node is literal.
// References given to a function are passed over (the function takes them
// as references); a reference elsewhere is a step of its own.
std::optional<EvalPath> eval_step_path(const FormulaExpr& node);

// The node a path leads to; null when the path leads nowhere.
const FormulaExpr* expr_at_path(const FormulaExpr& root, const EvalPath& path);
FormulaExpr* expr_at_path(FormulaExpr& root, const EvalPath& path);

// The node that stands for a computed value: an array of at most 1,000
// elements becomes an Array node of such nodes; any other value (larger
// arrays included) a Lit node.
FormulaExpr value_to_literal_node(const Value& value);

// The cell "step in" opens from the next step of `root` evaluated on sheet
// `current_sheet`: the next node must be a one-cell reference whose sheet
// (named, found ignoring case; else the current sheet) exists and whose cell
// holds a formula. None otherwise.
std::optional<CellPos> eval_step_in_target(const EvalSource& source, std::uint32_t current_sheet,
                                           const FormulaExpr& root);

// The formula text without its leading "=": the given decimal separator and,
// between arguments, ";" when the decimal separator is ",", else `list_sep`.
std::string formula_text_without_equals(const FormulaExpr& root, char decimal_sep, char list_sep);

}  // namespace zorv::sheet
