// Formula text to tree: formula_from_text is the one entry through which
// typed input, file readers, names and macros turn formula text into a tree.
// Failures carry a fixed English message and a byte position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

// Longest formula body accepted, in bytes (after an optional leading "=").
inline constexpr std::size_t kMaxFormulaBytes = 32768;

// The tree of a formula, or why it does not parse. `decimal_sep` ',' makes
// "1,5" a number; any other char stands for '.'.
using ParseResult = std::variant<FormulaExpr, ParseError>;
ParseResult formula_from_text(std::string_view text, char decimal_sep = '.');

// Convenience readers of a ParseResult.
inline bool parse_ok(const ParseResult& r) { return r.index() == 0; }
inline const FormulaExpr& parsed_expr(const ParseResult& r) { return std::get<0>(r); }
inline FormulaExpr& parsed_expr(ParseResult& r) { return std::get<0>(r); }
inline const ParseError& parse_error(const ParseResult& r) { return std::get<1>(r); }

// Address words as formulas write them (no spaces, letters in either case).
std::optional<CellAddr> ref_cell_from_text(std::string_view text);
// (column, absolute) of «$C» / «AB»; (row, absolute) of «$3» / «12».
std::optional<std::pair<std::uint32_t, bool>> ref_column_from_text(std::string_view text);
std::optional<std::pair<std::uint32_t, bool>> ref_row_from_text(std::string_view text);

// Structured-reference readers: the item bit of "#Data", "#Totales", ...
std::optional<std::uint8_t> struct_item_from_text(std::string_view text);
// Drops the apostrophe escapes of a column name.
std::string struct_name_unescape(std::string_view text);

// Texts of at most 64 bytes are shared per thread (literals, sheet and
// function names repeat across the formulas of a workbook).
SharedText intern_str(std::string_view text);

// True for nodes that may stand in a union or an intersection.
bool expr_is_reference_like(const FormulaExpr& expr);

}  // namespace zorv::sheet
