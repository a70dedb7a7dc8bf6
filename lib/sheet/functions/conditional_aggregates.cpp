// The conditional aggregates read their ranges on demand through the
// workbook's read interface: the criteria is parsed once per call, a
// one-column range whose empty cells cannot match visits only stored cells,
// and any cell read at an offset past the grid's edge counts as empty.
#include "sheet/functions/conditional_aggregates.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/functions/args.h"
#include "sheet/functions/criteria.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/eval_state.h"

namespace zorv::sheet {
namespace {

constexpr FunctionId kSumIf = 40, kSumIfs = 41, kCountIf = 42, kCountIfs = 43, kAverageIf = 44,
                     kSumProduct = 45;

// A cell at a computed position; positions beyond the grid hold nothing.
Value cell_or_empty(const EvalContext& ctx, std::uint32_t sheet, std::uint64_t row, std::uint64_t col) {
    if (row > kLastRow || col > kLastCol) return Value{};
    return ctx.source->cell_value(sheet, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
}

// SUMIF, COUNTIF and AVERAGEIF.
FnResult single_criteria(EvalContext& ctx, CriteriaMode mode, ArgList args) {
    const std::size_t most = mode == CriteriaMode::Count ? 2 : 3;
    if (args.size() < 2 || args.size() > most) return CellError::Value;
    CellResult<RangeRef> range = eval_ref_arg(ctx, *args[0]);
    if (!range) return range.error();
    const bool seen_before = ctx.array_arg_seen;
    const Value criteria_value = eval_scalar_arg(ctx, *args[1]);
    // An array criteria makes the caller compute the call once per element.
    if (ctx.array_arg_seen && !seen_before) return CellError::Value;
    const Criteria criteria = criteria_parse(criteria_value, ctx.input_settings);

    const CellRange& r = range.value().range;
    CriteriaAccumulator state;
    state.criteria = &criteria;
    state.mode = mode;
    state.first_row = r.first_row;
    state.first_col = r.first_col;
    if (args.size() == 3) {
        CellResult<RangeRef> sum_range = eval_ref_arg(ctx, *args[2]);
        if (!sum_range) return sum_range.error();
        state.sum_source = ctx.source;
        state.sum_sheet = sum_range.value().sheet;
        state.sum_first_row = sum_range.value().range.first_row;
        state.sum_first_col = sum_range.value().range.first_col;
    }

    const std::uint32_t sheet = range.value().sheet;
    if (r.first_col == r.last_col && !criteria_match(criteria, Value{})) {
        std::uint64_t visited = 0;
        ctx.source->for_each_cell(sheet, r, [&](std::uint32_t row, std::uint32_t col, const Value& v) {
            if (!r.contains(row, col)) return;
            ++visited;
            criteria_accumulate(state, row, col, v);
        });
        eval_step_charge_saturating(std::max<std::uint64_t>(visited, 1));
    } else {
        for (std::uint32_t row = r.first_row;; ++row) {
            for (std::uint32_t col = r.first_col;; ++col) {
                if (!eval_step_check()) return CellError::Num;
                criteria_accumulate(state, row, col, ctx.source->cell_value(sheet, row, col));
                if (col == r.last_col) break;
            }
            if (row == r.last_row) break;
        }
    }
    if (mode == CriteriaMode::Count) return Value::number(static_cast<double>(state.count));
    if (mode == CriteriaMode::Sum) return Value::number(state.sum);
    if (state.count == 0) return CellError::Div0;
    return Value::number(state.sum / static_cast<double>(state.count));
}

struct CriteriaPair {
    RangeRef range;
    Criteria criteria;
};

CellResult<CriteriaPair> criteria_pair_from_args(EvalContext& ctx, const FormulaExpr& range_node,
                                                 const FormulaExpr& criteria_node) {
    CellResult<RangeRef> range = eval_ref_arg(ctx, range_node);
    if (!range) return range.error();
    Value criteria = eval_formula_expr(ctx, criteria_node);
    if (criteria.is_array() || criteria.is_lambda()) {
        ctx.array_arg_seen = true;
        criteria = Value::error(CellError::Value);
    }
    return CriteriaPair{range.value(), criteria_parse(criteria, ctx.input_settings)};
}

CellResult<std::vector<CriteriaPair>> collect_criteria_pairs(EvalContext& ctx, ArgList args) {
    std::vector<CriteriaPair> pairs;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        CellResult<CriteriaPair> pair = criteria_pair_from_args(ctx, *args[i], *args[i + 1]);
        if (!pair) return pair.error();
        pairs.push_back(std::move(pair).value());
    }
    return pairs;
}

// SUMIFS and COUNTIFS: every criteria range is read at the walk's offsets
// from its own first cell, whatever its own size.
FnResult multi_criteria(EvalContext& ctx, bool sum, ArgList args) {
    if (sum ? (args.size() < 3 || args.size() % 2 == 0) : (args.empty() || args.size() % 2 != 0))
        return CellError::Value;
    std::optional<RangeRef> sum_range;
    if (sum) {
        CellResult<RangeRef> r = eval_ref_arg(ctx, *args[0]);
        if (!r) return r.error();
        sum_range = r.value();
        args = args.subspan(1);
    }
    const bool seen_before = ctx.array_arg_seen;
    CellResult<std::vector<CriteriaPair>> pairs = collect_criteria_pairs(ctx, args);
    if (!pairs) return pairs.error();
    if (ctx.array_arg_seen && !seen_before) return CellError::Value;

    const CellRange shape = sum ? sum_range->range : pairs.value().front().range.range;
    const std::uint64_t rows = std::uint64_t{shape.last_row} - shape.first_row + 1;
    const std::uint64_t cols = std::uint64_t{shape.last_col} - shape.first_col + 1;
    double total = 0.0;
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < rows; ++i) {
        for (std::uint64_t j = 0; j < cols; ++j) {
            if (!eval_step_check()) return CellError::Num;
            bool all = true;
            for (const CriteriaPair& p : pairs.value()) {
                const Value v = cell_or_empty(ctx, p.range.sheet, p.range.range.first_row + i,
                                              p.range.range.first_col + j);
                if (!criteria_match(p.criteria, v)) {
                    all = false;
                    break;
                }
            }
            if (!all) continue;
            ++count;
            if (sum) {
                const Value v = cell_or_empty(ctx, sum_range->sheet, shape.first_row + i, shape.first_col + j);
                if (v.is_number()) total += v.as_number();
            }
        }
    }
    return Value::number(sum ? total : static_cast<double>(count));
}

CellResult<std::shared_ptr<const Matrix>> operand_matrix(EvalContext& ctx, const FormulaExpr& node) {
    CellResult<RangeArg> arg = eval_range_arg(ctx, node);
    if (!arg) return arg.error();
    if (!arg.value().is_range()) return std::get<1>(arg.value().source);
    const RangeView& view = std::get<0>(arg.value().source);
    CellResult<Matrix> m = range_to_matrix(
        *ctx.source, view.sheet, CellRange{view.first_row, view.first_col, view.last_row, view.last_col});
    if (!m) return m.error();
    return std::make_shared<const Matrix>(std::move(m).value());
}

FnResult sum_product(EvalContext& ctx, ArgList args) {
    if (args.empty()) return CellError::Value;
    std::vector<std::shared_ptr<const Matrix>> matrices;
    for (const auto& node : args) {
        CellResult<std::shared_ptr<const Matrix>> m = operand_matrix(ctx, *node);
        if (!m) return m.error();
        matrices.push_back(std::move(m).value());
    }
    const Matrix& first = *matrices.front();
    for (const auto& m : matrices) {
        if (m->rows != first.rows || m->cols != first.cols) return CellError::Value;
    }
    double total = 0.0;
    for (std::size_t k = 0; k < first.data.size(); ++k) {
        double product = 1.0;
        for (const auto& m : matrices) {
            const Value& v = m->data[k];
            if (v.is_error()) return v.as_error();
            product = v.is_number() ? product * v.as_number() : 0.0;
        }
        total += product;
    }
    return Value::number(total);
}

}  // namespace

FnResult conditional_aggregate_function(EvalContext& ctx, FunctionId id, ArgList args) {
    switch (id) {
        case kSumIf: return single_criteria(ctx, CriteriaMode::Sum, args);
        case kSumIfs: return multi_criteria(ctx, true, args);
        case kCountIf: return single_criteria(ctx, CriteriaMode::Count, args);
        case kCountIfs: return multi_criteria(ctx, false, args);
        case kAverageIf: return single_criteria(ctx, CriteriaMode::Average, args);
        case kSumProduct: return sum_product(ctx, args);
        default: return NotHandled{};
    }
}

}  // namespace zorv::sheet
