// The database functions (DSUM, DCOUNT, DGET and their family): a database
// range with headers, a field naming one of its columns and a criteria
// range. Records are selected through the criteria rows, then the field is
// aggregated over them; every cell read costs one evaluation step.
#include <cmath>
#include <optional>
#include <vector>

#include "sheet/functions/args.h"
#include "sheet/functions/database_criteria.h"
#include "sheet/functions/dispatch.h"

namespace zorv::sheet {

namespace {

constexpr FunctionId kDAverage = 336, kDCount = 337, kDCountA = 338, kDGet = 339, kDMax = 340, kDMin = 341,
                     kDProduct = 342, kDStdev = 343, kDStdevP = 344, kDSum = 345, kDVar = 346, kDVarP = 347;

// The database column the field argument names (0-based).
CellResult<std::size_t> field_column(EvalContext& ctx, const FormulaExpr& node, const ArrayView& database) {
    const Value field = eval_formula_expr(ctx, node);
    if (field.is_error()) return field.as_error();
    if (field.is_array() || field.is_lambda()) {
        ctx.array_arg_seen = true;
        return CellError::Value;
    }
    if (field.is_number()) {
        const double x = field.as_number();
        if (!(x >= 1) || std::trunc(x) > static_cast<double>(database.width())) return CellError::Value;
        return static_cast<std::size_t>(std::trunc(x)) - 1;
    }
    if (field.is_text()) {
        const std::optional<std::size_t> column = find_db_column(database, field);
        if (!column) return CellError::Value;
        return *column;
    }
    return CellError::Value;
}

FnResult numeric_aggregate(FunctionId id, const ArrayView& database, std::size_t column,
                           const std::vector<std::size_t>& rows) {
    std::vector<double> xs;
    for (const std::size_t row : rows) {
        const Value v = array_view_get(database, row, column);
        if (v.is_error()) return v.as_error();
        if (v.is_number()) xs.push_back(v.as_number());
    }
    const double n = static_cast<double>(xs.size());
    double sum = -0.0;
    for (const double x : xs) sum += x;
    auto squared_deviations = [&] {
        const double mean = sum / n;
        double ss = 0;
        for (const double x : xs) ss += (x - mean) * (x - mean);
        return ss;
    };
    double result = 0;
    switch (id) {
        case kDAverage:
            if (xs.empty()) return CellError::Div0;
            result = sum / n;
            break;
        case kDMax:
        case kDMin:
            if (xs.empty()) return Value::number(0);
            result = xs.front();
            for (const double x : xs) result = id == kDMax ? std::max(result, x) : std::min(result, x);
            break;
        case kDProduct:
            if (xs.empty()) return Value::number(0);
            result = 1;
            for (const double x : xs) result *= x;
            break;
        case kDSum: result = sum; break;
        case kDStdev:
        case kDVar:
            if (xs.size() < 2) return CellError::Div0;
            result = squared_deviations() / (n - 1);
            if (id == kDStdev) result = std::sqrt(result);
            break;
        default:  // DSTDEVP, DVARP
            if (xs.empty()) return CellError::Div0;
            result = squared_deviations() / n;
            if (id == kDStdevP) result = std::sqrt(result);
            break;
    }
    if (!std::isfinite(result)) return CellError::Num;
    return Value::number(result);
}

FnResult database_function(EvalContext& ctx, FunctionId id, ArgList args) {
    if (args.size() != 3) return CellError::Value;
    const CellResult<RangeArg> database = eval_range_arg(ctx, *args[0]);
    if (!database.ok()) return database.error();
    std::optional<std::size_t> column;
    const bool field_omitted = (id == kDCount || id == kDCountA) && args[1]->is<ExprMissing>();
    if (!field_omitted) {
        const CellResult<std::size_t> found = field_column(ctx, *args[1], database.value());
        if (!found.ok()) return found.error();
        column = found.value();
    }
    const CellResult<RangeArg> criteria = eval_range_arg(ctx, *args[2]);
    if (!criteria.ok()) return criteria.error();
    const std::vector<CriteriaRow> criteria_rows = database_criteria_rows(ctx, database.value(), criteria.value());
    const std::vector<std::size_t> rows = database_selected_rows(ctx, criteria_rows, database.value());

    if (!column) return Value::number(static_cast<double>(rows.size()));
    switch (id) {
        case kDCount: return Value::number(static_cast<double>(count_numbers_at(database.value(), *column, rows)));
        case kDCountA: return Value::number(static_cast<double>(count_nonempty_at(database.value(), *column, rows)));
        case kDGet: {
            if (rows.empty()) return CellError::Value;
            if (rows.size() > 1) return CellError::Num;
            Value v = array_view_get(database.value(), rows.front(), *column);
            return v.is_empty() ? Value::number(0) : v;
        }
        default: return numeric_aggregate(id, database.value(), *column, rows);
    }
}

}  // namespace

FnResult dispatch_database(FnResult previous, EvalContext& ctx, FunctionId id, ArgList args) {
    if (!std::holds_alternative<NotHandled>(previous)) return previous;
    if (id < kDAverage || id > kDVarP) return NotHandled{};
    return database_function(ctx, id, args);
}

}  // namespace zorv::sheet
