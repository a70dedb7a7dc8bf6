// The formula evaluator: computes the Value of one formula tree node for one
// cell, reading the workbook only through EvalSource. Evaluation never throws;
// every failure, runaway limits included, is an error Value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/formula/syntax_tree.h"
#include "sheet/functions/eval_source.h"
#include "sheet/value/number_locale.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

// A reference resolved to cells: a sheet index and a normalised range.
using RangeRef = SheetArea;

// A LAMBDA parameter for which the call gave no argument.
struct Omitted {};

// What a LET or LAMBDA name stands for.
using Binding = std::variant<Value, RangeRef, Omitted>;

struct ScopeEntry {
    SharedText name;
    Binding binding;
};

// One top-level evaluation: built by the caller (eval_cell, views, tools)
// and passed by reference to every routine and function.
struct EvalContext {
    std::vector<ScopeEntry> scopes;  // LET and LAMBDA bindings, innermost last
    const EvalSource* source = nullptr;
    std::uint32_t sheet = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    NumberLocale input_settings{};
    std::uint32_t name_depth = 0;   // defined-name and LAMBDA bodies being evaluated
    bool array_arg_seen = false;    // a scalar helper met an array or a lambda
    bool saved_transition = false;  // the thread's flag to restore on leaving
};

// A context for a formula at (sheet, row, col) of `source`, with no bindings.
EvalContext make_eval_context(const EvalSource& source, std::uint32_t sheet, std::uint32_t row,
                              std::uint32_t col, const NumberLocale& locale);

struct NotReference {};
// The result of eval_reference: a reference, an error code, or not a reference.
using RefResult = std::variant<RangeRef, CellError, NotReference>;

struct NameNotFound {};
// The result of resolve_name.
using NameResult = std::variant<NameNotFound, Value, RangeRef, Omitted>;

// The value of a node. Never fails: failures are error values.
Value eval_formula_expr(EvalContext& ctx, const FormulaExpr& node);

// A node as a range of cells rather than a value.
RefResult eval_reference(EvalContext& ctx, const FormulaExpr& node);

// A LET/LAMBDA binding, else a defined name evaluated in place.
NameResult resolve_name(EvalContext& ctx, std::string_view name);

// The value of a Ref or Range node into another workbook ("[..]" sheet
// text); nothing for any other node or when the workbook holds no such link.
std::optional<Value> eval_external_ref(EvalContext& ctx, const FormulaExpr& node);

// A one-cell range as its value (Empty reads as 0); a larger one as an Array.
Value range_to_value(EvalContext& ctx, std::uint32_t sheet, const CellRange& range);

// The cells of a range as a matrix (Empty where nothing is stored);
// more than 4,000,000 cells gives #NUM!.
CellResult<Matrix> range_to_matrix(const EvalSource& source, std::uint32_t sheet,
                                   const CellRange& range);

// Clips a range's last row and column to the sheet's used extent.
CellRange clip_to_used_area(const EvalSource& source, std::uint32_t sheet, const CellRange& range);

// The stored value of one cell, Empty staying Empty.
Value cell_value_of(const EvalContext& ctx, std::uint32_t sheet, std::uint32_t row,
                    std::uint32_t col);

// The sheet a reference names: the context's sheet when `sheet` is null,
// #REF! for an unknown name.
CellResult<std::uint32_t> resolve_sheet(const EvalContext& ctx, const SharedText& sheet);

// Whether the node is a Ref or Range into another workbook ("[book]sheet").
bool is_external_ref(const FormulaExpr& node);

// The value a name stands for once resolved: a value itself, a reference
// through range_to_value, omitted Empty; not found: a function name gives a
// lambda calling it (TRUE, FALSE, LET, LAMBDA and unknown names #NAME?).
Value name_result_to_value(EvalContext& ctx, std::string_view name, const NameResult& result);

// The node with parentheses looked through.
const FormulaExpr& strip_parens(const FormulaExpr& node);

}  // namespace zorv::sheet
