// The basic aggregates SUM ... VAR (ids 0-10) and the number collection
// under the SUM rules that other function families share: numbers, texts and
// booleans given directly are converted; texts and booleans of ranges and
// arrays are skipped; the first error met wins.
#pragma once

#include <vector>

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

CellResult<double> sum_args(EvalContext& ctx, ArgList args);
CellResult<double> product_args(EvalContext& ctx, ArgList args);
// Appends every number taken under the SUM rules, in visiting order.
CellResult<std::vector<double>> collect_numbers(EvalContext& ctx, ArgList args, std::vector<double> into = {});

// Ids 0-10.
FnResult aggregate_function(EvalContext& ctx, FunctionId id, ArgList args);

// Sorts numbers ascending with NaN placed after every other number, a
// strict weak order even when texts such as "nan" brought NaN in.
void sort_numbers(std::vector<double>& numbers);

}  // namespace zorv::sheet
