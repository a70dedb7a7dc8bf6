// The logical functions IF, IFERROR, IFNA, IFS, AND, OR, NOT, XOR, TRUE and
// FALSE (ids 11-20). Branches are evaluated lazily: only the chosen one.
#pragma once

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

FnResult logical_function(EvalContext& ctx, FunctionId id, ArgList args);

}  // namespace zorv::sheet
