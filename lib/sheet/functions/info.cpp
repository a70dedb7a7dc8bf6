// ISBLANK, ISNUMBER, ISTEXT, ISERROR, ISNA and NA. ISBLANK and ISNUMBER read
// a one-cell reference as the stored value, so an empty cell stays Empty.
#include "sheet/functions/info.h"

#include "sheet/functions/args.h"

namespace zorv::sheet {
namespace {

enum Id : FunctionId { IsBlank = 77, IsNumber, IsText, IsError, IsNa, Na };

}  // namespace

FnResult info_core_function(EvalContext& ctx, FunctionId id, ArgList args) {
    if (id == Na) return CellError::Na;
    if (args.size() != 1) return CellError::Value;
    switch (id) {
    case IsBlank: return Value::boolean(eval_cell_value_arg(ctx, *args[0]).is_empty());
    case IsNumber: return Value::boolean(eval_cell_value_arg(ctx, *args[0]).is_number());
    case IsText: return Value::boolean(eval_scalar_arg(ctx, *args[0]).is_text());
    case IsError: return Value::boolean(eval_scalar_arg(ctx, *args[0]).is_error());
    case IsNa: {
        Value v = eval_scalar_arg(ctx, *args[0]);
        return Value::boolean(v.is_error() && v.as_error() == CellError::Na);
    }
    default: return CellError::Name;
    }
}

}  // namespace zorv::sheet
