// Multi-area arguments (3-D references such as Sheet1:Sheet3!A1 and
// parenthesised unions) turned into what the called function takes, and
// exact MATCH of a whole array of lookup values through one hash index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

// The areas of one argument, as separate nodes (owned).
using AreaList = std::vector<std::shared_ptr<const FormulaExpr>>;

enum class AreaExpansion : std::uint8_t { Expanded, NotMultiArea };
// Appends the node's areas to `areas`; an unknown sheet gives #REF!.
CellResult<AreaExpansion> expand_areas(EvalContext& ctx, const FormulaExpr& node, AreaList& areas);

// Resolves multi-area arguments of a call, when the call has any; nothing
// when the call should go on normally.
std::optional<Value> eval_multi_area_call(EvalContext& ctx, FunctionId id, ArgList args);

// The key of a value in the MATCH index: numbers by bit pattern (-0 as 0,
// NaN none), texts lower-cased, booleans; none for other kinds.
std::optional<std::string> lookup_key(const Value& value);

// MATCH(array, range, 0) through the index; nothing when the path does not
// apply and MATCH goes to the dispatch.
std::optional<Value> match_array_index(EvalContext& ctx, ArgList args);

}  // namespace zorv::sheet
