// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF and SUMPRODUCT (ids 40-45):
// criteria functions that walk sheet ranges cell by cell without copying
// them, and the element-wise product sum over equally shaped arrays.
#pragma once

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

// Ids 40-45.
FnResult conditional_aggregate_function(EvalContext& ctx, FunctionId id, ArgList args);

}  // namespace zorv::sheet
