// Chart series values. A whole-column reference is clipped to the sheet's used
// extent before reading and every path stops at 100,000 values, so a series
// on A:A never walks a million empty cells.
#include "sheet/access/chart_series_values.h"

#include <algorithm>
#include <cmath>

#include "sheet/access/cell_input.h"
#include "sheet/access/sheet_data_services.h"
#include "sheet/addr/addr.h"
#include "sheet/format/value_display.h"
#include "sheet/functions/evaluator.h"
#include "sheet/style/cell_style.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

std::string first_style_text(const Workbook& workbook, const Value& value) {
    return formatted_text_string(format_value(value, style_table_format(workbook.styles, 0), workbook.number_locale))
        .text;
}

// The sheet a reference names, ASCII case ignored first, then full Unicode
// lower case; the chart's own sheet when it names none.
std::optional<std::uint32_t> series_sheet(const Workbook& workbook, const SharedText& name, std::uint32_t chart_sheet) {
    if (!name) {
        if (chart_sheet < workbook.sheets.size()) return chart_sheet;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
        if (ascii_eq_nocase(workbook.sheets[i].name, *name)) return static_cast<std::uint32_t>(i);
    const std::string lowered = to_lower_unicode(*name);
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
        if (to_lower_unicode(workbook.sheets[i].name) == lowered) return static_cast<std::uint32_t>(i);
    return std::nullopt;
}


SeriesValues values_from_cells(const Workbook& workbook, std::uint32_t sheet_index, CellRange rect, bool visible_only) {
    const Sheet& sheet = workbook.sheets[sheet_index];
    const auto used = sheet_used_extent(sheet);
    const std::uint32_t used_row = used ? used->first : 0;
    const std::uint32_t used_col = used ? used->second : 0;
    rect.last_row = std::min(rect.last_row, std::max(used_row, rect.first_row));
    rect.last_col = std::min(rect.last_col, std::max(used_col, rect.first_col));

    SeriesValues out;
    for (std::uint64_t row = rect.first_row; row <= rect.last_row; ++row) {
        const auto r = static_cast<std::uint32_t>(row);
        if (visible_only && axis_size(sheet.row_heights, r) == 0.0f) continue;
        for (std::uint64_t col = rect.first_col; col <= rect.last_col; ++col) {
            const auto c = static_cast<std::uint32_t>(col);
            if (visible_only && axis_size(sheet.col_widths, c) == 0.0f) continue;
            if (out.values.size() >= kMaxSeriesValues) return out;
            const CellEntry* entry = sheet_get_cell(sheet, r, c);
            const Value& value = entry ? cell_entry_value(*entry) : shared_empty_value();
            out.values.push_back(value);
            out.texts.push_back(cell_display_text(workbook, sheet_index, r, c).text);
            if (!out.format && !value.is_empty()) {
                const CellStyle& style = style_table_get(workbook.styles, entry->style);
                out.format = style.number_format ? *style.number_format : std::string("General");
            }
        }
    }
    return out;
}

}  // namespace

SeriesValues series_cached_values(const Workbook& workbook, const std::vector<Value>& cache) {
    SeriesValues out;
    out.values = cache;
    out.texts.reserve(cache.size());
    for (const Value& value : cache) out.texts.push_back(first_style_text(workbook, value));
    return out;
}

SeriesValues series_source_values(const Workbook& workbook, std::uint32_t chart_sheet, const SeriesSource& source,
                                  bool visible_only) {
    if (!source.formula) return series_cached_values(workbook, source.cache);
    const FormulaExpr& formula = *source.formula;
    if (const auto rect = formula_as_range(formula)) {
        const auto sheet = series_sheet(workbook, rect->sheet, chart_sheet);
        if (!sheet) return series_cached_values(workbook, source.cache);
        return values_from_cells(workbook, *sheet, rect->range, visible_only);
    }

    const WorkbookEvalSource eval_source(workbook);
    const bool transition = chart_sheet < workbook.sheets.size() && workbook.sheets[chart_sheet].transition_evaluation;
    Value result;
    {
        EvalScopeGuard scope(&eval_source, chart_sheet, 0, 0, workbook.number_locale, transition);
        EvalContext context = make_eval_context(eval_source, chart_sheet, 0, 0, workbook.number_locale);
        result = eval_formula_expr(context, formula);
    }
    if (result.is_error() && !source.cache.empty()) return series_cached_values(workbook, source.cache);
    SeriesValues out;
    if (result.is_array()) {
        const auto& matrix = result.as_array();
        if (matrix) {
            const std::size_t count = std::min(matrix->data.size(), kMaxSeriesValues);
            out.values.assign(matrix->data.begin(), matrix->data.begin() + static_cast<std::ptrdiff_t>(count));
        }
    } else {
        out.values.push_back(std::move(result));
    }
    out.texts.reserve(out.values.size());
    for (const Value& value : out.values) out.texts.push_back(first_style_text(workbook, value));
    return out;
}

std::vector<std::optional<double>> series_numeric_values(const Workbook& workbook, std::uint32_t chart_sheet,
                                                         const SeriesSource& source, bool visible_only) {
    std::vector<std::optional<double>> numbers;
    if (!source.formula && source.cache.empty()) return numbers;
    const SeriesValues values = series_source_values(workbook, chart_sheet, source, visible_only);
    numbers.reserve(values.values.size());
    for (const Value& value : values.values) {
        if (value.is_bool())
            numbers.push_back(value.as_bool() ? 1.0 : 0.0);
        else if (value.is_number() && std::isfinite(value.as_number()))
            numbers.push_back(value.as_number());
        else
            numbers.push_back(std::nullopt);
    }
    return numbers;
}

}  // namespace zorv::sheet
