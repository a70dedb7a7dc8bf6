// Classifiers of a formula's calls, walking operators and call arguments only
// (names, references and array literals end a branch): does it call a volatile
// function, a given function, and which functions does it call by name.
#pragma once

#include <functional>
#include <string_view>

#include "sheet/formula/function_names.h"
#include "sheet/formula/syntax_tree.h"

namespace zorv::sheet {

// RAND, RANDBETWEEN, TODAY, NOW, RANDARRAY, INFO, OFFSET, INDIRECT, GETPIVOTDATA, CELL.
bool expr_has_volatile_call(const FormulaExpr& expr);
bool expr_calls_function(const FormulaExpr& expr, FunctionId function);
// Calls `visit` with the name of every call of a function that is not built in.
void expr_visit_named_calls(const FormulaExpr& expr, const std::function<void(std::string_view)>& visit);

}  // namespace zorv::sheet
