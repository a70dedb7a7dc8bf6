// Formula texts the file writers need beside the printer's forms: the wrapper
// that lets other spreadsheet programs show the last result of a formula using
// functions only this engine knows, and the edit and plain texts of a stored
// formula.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sheet/formula/formula.h"
#include "sheet/formula/function_names.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

// QUERY through TO_PURE_NUMBER: evaluated here, unknown to the common file
// consumers.
inline constexpr FunctionId kFirstForeignFunction = 474;
inline constexpr FunctionId kLastForeignFunction = 502;

// True when a call anywhere in the tree (operands, call arguments, array
// elements) is a foreign function. Calls by unknown names are not foreign.
bool uses_foreign_functions(const FormulaExpr& expr);

// IFERROR(__xludf.DUMMYFUNCTION("<text>"),<cached>): the formula text stored
// instead of `formula_text` (given without "="), its quotes doubled; the
// cached value as a literal in "." and "," form (Empty and arrays as "").
std::string dummy_function_formula(std::string_view formula_text, const Value& cached);

// "=" and the formula in the workbook's separators (";" between arguments
// when the decimal separator is ","); empty for no formula.
std::string formula_text_localized(const Formula* formula, char32_t decimal_sep, char32_t list_sep);
// The formula without "=", in "." and "," form; none for no tree.
std::optional<std::string> formula_text_plain(const FormulaExpr* expr);

}  // namespace zorv::sheet
