// The information functions ISBLANK, ISNUMBER, ISTEXT, ISERROR, ISNA and NA
// (ids 77-82). The IS functions never pass an error on: they test it.
#pragma once

#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

FnResult info_core_function(EvalContext& ctx, FunctionId id, ArgList args);

}  // namespace zorv::sheet
