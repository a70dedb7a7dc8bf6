// Evaluating one formula cell for recalculation, and the exact value equality
// that recalculation uses to notice changes. The post-processing rules turn
// the evaluator's raw result into what the cell stores.
#include <cmath>
#include <string_view>

#include "sheet/format/format_render.h"
#include "sheet/format/number_format.h"
#include "sheet/formula/formula.h"
#include "sheet/functions/dispatch.h"
#include "sheet/functions/evaluator.h"
#include "sheet/recalc/eval_cell.h"
#include "sheet/recalc/eval_order.h"
#include "sheet/recalc/spill.h"
#include "sheet/value/eval_state.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/direct_formula.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/formula_calls.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

// Results this close to zero, relative to the operands of the final + or -,
// are floating-point cancellation noise (0.3-0.1-0.2).
constexpr double kCancellationLimit = 0.001;
constexpr double kCancellationRatio = 3.552713678800501e-15;  // 2^-48

bool is_external_book_text(std::string_view text) {
    return !text.empty() && text.front() == '[' && text.find(']') != std::string_view::npos;
}

// True when the formula relies on something this program cannot evaluate: a
// function it does not know (only for #NAME?), another workbook's cells or names.
bool relies_on_unavailable(const Workbook& workbook, std::uint32_t sheet, const FormulaExpr& expr, CellError error) {
    bool found = false;
    if (error == CellError::Name) {
        expr_visit_named_calls(expr, [&](std::string_view name) {
            if (!found && function_id_from_name(name) == kNoFunction && !name_lookup(workbook, sheet, name)) found = true;
        });
        if (found) return true;
    }
    expr_visit_refs_tables(expr, [&](const FormulaExpr& node) {
        const SharedText* sheet_text = nullptr;
        if (const auto* ref = node.get_if<ExprRef>()) sheet_text = &ref->sheet;
        else if (const auto* range = node.get_if<ExprRange>()) sheet_text = &range->sheet;
        else if (const auto* spill = node.get_if<ExprSpillRef>()) sheet_text = &spill->sheet;
        if (sheet_text && *sheet_text && is_external_book_text(**sheet_text)) found = true;
    });
    if (found) return true;
    expr_visit_names(expr, [&](std::string_view name) {
        if (!name.empty() && name.front() == '[') found = true;
    });
    return found;
}

std::optional<double> operand_number(const Value& value) {
    if (value.is_array() || value.is_lambda()) return std::nullopt;
    CellResult<double> number = value_to_number(value);
    if (!number.ok()) return std::nullopt;
    return number.value();
}

bool section_has_placeholder(const FormatSection& section) {
    for (const DigitToken& token : section.pattern) {
        if (std::holds_alternative<digit_token::Placeholder>(token)) return true;
    }
    return false;
}

// Rounds x to the decimals the cell's number format shows.
double round_as_displayed(const Workbook& workbook, std::uint32_t style, double x) {
    const auto& formats = workbook.styles.formats;
    if (formats.empty()) return x;
    const auto& format_ptr = style < formats.size() ? formats[style] : formats[0];
    if (!format_ptr) return x;
    const NumberFormat& format = *format_ptr;
    if (format.is_general || !std::isfinite(x) || format.sections.empty()) return x;
    const SectionChoice choice = select_section(format.sections, x);
    if (!choice.section) return x;
    const FormatSection& section = *choice.section;
    if (section.scientific || section.date || section.general || !section_has_placeholder(section)) return x;
    const long long decimals = static_cast<long long>(section.frac_digits + section.frac_optional) +
                               2 * (section.percent ? 1 : 0) - 3 * static_cast<long long>(section.scale_commas);
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    const double rounded = std::round(x * scale) / scale;
    return std::isfinite(rounded) ? rounded : x;
}

bool captures_eq(const std::vector<std::pair<SharedText, Value>>& a,
                 const std::vector<std::pair<SharedText, Value>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string_view name_a = a[i].first ? std::string_view(*a[i].first) : std::string_view();
        const std::string_view name_b = b[i].first ? std::string_view(*b[i].first) : std::string_view();
        if (name_a != name_b || !value_eq(a[i].second, b[i].second)) return false;
    }
    return true;
}

// Whether `expr` is a direct formula, remembered for the last tree this
// thread asked about within the current pass: a filled block shares one
// tree, so its cells ask the same question a million times. Trees outlive
// the pass, so an address is not reused within it.
bool direct_formula_in_pass(const FormulaExpr& expr) {
    struct Remembered {
        const FormulaExpr* expr = nullptr;
        std::uint64_t pass = 0;
        bool direct = false;
    };
    thread_local Remembered remembered;
    const std::uint64_t pass = evaluation_pass_number();
    if (remembered.expr != &expr || remembered.pass != pass) {
        remembered = Remembered{&expr, pass, is_direct_formula(expr)};
    }
    return remembered.direct;
}

}  // namespace

bool value_eq(const Value& a, const Value& b) {
    if (a.tag() != b.tag()) return false;
    switch (a.tag()) {
        case ValueTag::Empty:
            return true;
        case ValueTag::Number:
            return a.as_number() == b.as_number();
        case ValueTag::Text:
            return a.as_text() == b.as_text();
        case ValueTag::Bool:
            return a.as_bool() == b.as_bool();
        case ValueTag::Error:
            return a.as_error() == b.as_error();
        case ValueTag::Array: {
            const Matrix& ma = *a.as_array();
            const Matrix& mb = *b.as_array();
            if (ma.rows != mb.rows || ma.cols != mb.cols || ma.data.size() != mb.data.size()) return false;
            for (std::size_t i = 0; i < ma.data.size(); ++i) {
                if (!value_eq(ma.data[i], mb.data[i])) return false;
            }
            return true;
        }
        case ValueTag::Lambda: {
            const Lambda& la = *a.as_lambda();
            const Lambda& lb = *b.as_lambda();
            if (la.params.size() != lb.params.size()) return false;
            for (std::size_t i = 0; i < la.params.size(); ++i) {
                const std::string_view pa = la.params[i] ? std::string_view(*la.params[i]) : std::string_view();
                const std::string_view pb = lb.params[i] ? std::string_view(*lb.params[i]) : std::string_view();
                if (pa != pb) return false;
            }
            const bool bodies_equal = la.body == lb.body || (la.body && lb.body && *la.body == *lb.body);
            return bodies_equal && captures_eq(la.captured, lb.captured);
        }
    }
    return false;
}

namespace {

Value eval_entry(const Workbook& workbook, SheetCell cell, const CellEntry* entry, bool in_pass) {
    if (cell.sheet >= workbook.sheets.size()) return Value{};
    const Sheet& sheet = workbook.sheets[cell.sheet];
    if (!entry) return Value{};
    const FormulaContent* content = content_formula(entry->content);
    if (!content || !content->formula || !content->formula->expr) return Value{};
    const FormulaRecord& record = *content->formula;

    if (in_pass ? direct_formula_in_pass(*record.expr) : is_direct_formula(*record.expr)) {
        // Read in place at the cell's offsets. A result the rules below could
        // still change (cancellation noise) or anything but a number goes
        // the full way.
        const WorkbookEvalSource source(workbook);
        const std::optional<double> number =
            direct_formula_number(source, cell.sheet, *record.expr, record.row_offset, record.col_offset);
        if (number && (*number == 0 || std::fabs(*number) >= kCancellationLimit)) {
            // An evaluation leaves its locale with the thread for later
            // readings of typed text; this one does the same.
            EvalThreadState& state = eval_thread_state();
            if (state.locale != workbook.number_locale) state.locale = workbook.number_locale;
            if (workbook.calc_options.precision_as_displayed == 1)
                return Value::number(round_as_displayed(workbook, entry->style, *number));
            return Value::number(*number);
        }
    }

    std::optional<FormulaExpr> moved;
    if (record.row_offset != 0 || record.col_offset != 0) {
        moved = *record.expr;
        ref_shift(*moved, record.row_offset, record.col_offset);
    }
    const FormulaExpr& expr = moved ? *moved : *record.expr;

    const WorkbookEvalSource source(workbook);
    EvalScopeGuard scope(&source, cell.sheet, cell.row, cell.col, workbook.number_locale,
                         sheet.transition_evaluation);
    EvalContext ctx = make_eval_context(source, cell.sheet, cell.row, cell.col, workbook.number_locale);
    const std::uint64_t not_built_before = function_not_built_count();
    Value result = eval_formula_expr(ctx, expr);
    if (function_not_built_count() != not_built_before) {
        // The formula needs a function not built yet: whatever came out is
        // not its value. A result loaded with the file stays (spill included).
        if (std::optional<Value> previous = previous_formula_result(workbook, cell)) return std::move(*previous);
        return Value::error(kFunctionNotBuilt);
    }
    if (record.single_value && result.is_array()) {
        const Matrix& matrix = *result.as_array();
        result = matrix.data.empty() ? Value::error(CellError::Value) : Value(matrix.data.front());
    }

    if (result.is_empty()) return Value::number(0);
    if (result.is_number()) {
        double x = result.as_number();
        const auto* binary = expr.get_if<ExprBinary>();
        if (binary && (binary->op == BinaryOp::Add || binary->op == BinaryOp::Sub) && x != 0 &&
            std::fabs(x) < kCancellationLimit) {
            auto left = operand_number(eval_formula_expr(ctx, *binary->left));
            auto right = operand_number(eval_formula_expr(ctx, *binary->right));
            if (left && right && std::fabs(x) < std::max(std::fabs(*left), std::fabs(*right)) * kCancellationRatio) {
                x = 0;
            }
        }
        if (workbook.calc_options.precision_as_displayed == 1) x = round_as_displayed(workbook, entry->style, x);
        return Value::number(x);
    }
    if (result.is_error()) {
        const Value& previous = content->cached;
        if (previous.is_empty() || value_eq(previous, result)) return result;
        if (relies_on_unavailable(workbook, cell.sheet, expr, result.as_error())) return previous;
        return result;
    }
    return result;
}

}  // namespace

Value eval_cell(const Workbook& workbook, SheetCell cell) {
    if (cell.sheet >= workbook.sheets.size()) return Value{};
    return eval_entry(workbook, cell, sheet_get_cell(workbook.sheets[cell.sheet], cell.row, cell.col), false);
}

Value eval_cell_in_pass(const Workbook& workbook, SheetCell cell, const CellEntry* entry) {
    return eval_entry(workbook, cell, entry, true);
}

}  // namespace zorv::sheet
