// The workbook's answers to the evaluator's EvalSource operations. They only
// read the workbook; each cell read is also reported to the read probe so the
// recalculation can tell when a formula read a cell not yet computed.
#include "sheet/workbook/eval_source_impl.h"

#include <algorithm>

#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/structured_ref.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

Value WorkbookEvalSource::cell_value(uint32_t sheet, uint32_t row, uint32_t col) const {
    note_cell_read(workbook_.read_probe, sheet, row, col);
    if (sheet >= workbook_.sheets.size()) return Value::error(CellError::Ref);
    return sheet_value_ref(workbook_.sheets[sheet], row, col);
}

std::optional<uint32_t> WorkbookEvalSource::sheet_index(std::string_view name) const {
    return find_name_ci(workbook_.sheets, name);
}

void WorkbookEvalSource::for_each_cell(uint32_t sheet, const CellRange& range, CellVisitor visit) const {
    if (sheet >= workbook_.sheets.size()) return;
    const Sheet& data = workbook_.sheets[sheet];
    if (data.columns.empty() || range.first_col >= data.columns.size()) return;
    const uint32_t last_col = std::min<uint32_t>(range.last_col, static_cast<uint32_t>(data.columns.size() - 1));
    ReadProbe& probe = workbook_.read_probe;
    const bool watched = probe.enabled.load(std::memory_order_acquire);
    for (uint32_t col = range.first_col; col <= last_col; ++col) {
        column_for_each_in_rows(data.columns[col], range.first_row, range.last_row,
                                [&](uint32_t row, const CellEntry& entry) {
                                    if (watched) note_cell_read(probe, sheet, row, col);
                                    const Value& value = cell_entry_value(entry);
                                    if (!value.is_empty()) visit(row, col, value);
                                });
    }
}

std::optional<UsedExtent> WorkbookEvalSource::used_extent(uint32_t sheet) const {
    if (sheet >= workbook_.sheets.size()) return std::nullopt;
    const auto extent = sheet_used_extent(workbook_.sheets[sheet]);
    if (!extent) return std::nullopt;
    return UsedExtent{extent->first, extent->second};
}

RowState WorkbookEvalSource::row_state(uint32_t sheet, uint32_t row) const {
    if (sheet >= workbook_.sheets.size()) return RowState::Shown;
    const Sheet& data = workbook_.sheets[sheet];
    const auto size = data.row_heights.sizes.find(row);
    if (size == data.row_heights.sizes.end() || size->second != 0.0f) return RowState::Shown;
    if (data.auto_filter && row > data.auto_filter->range.first_row && row <= data.auto_filter->range.last_row) {
        return RowState::FilteredOut;
    }
    return RowState::Hidden;
}

bool WorkbookEvalSource::is_subtotal_cell(uint32_t sheet, uint32_t row, uint32_t col) const {
    if (workbook_.subtotal_cells.empty()) return false;
    return workbook_.subtotal_cells.count(CellPos{sheet, row, col}) != 0;
}

std::optional<CellRange> WorkbookEvalSource::spill_range(uint32_t sheet, uint32_t row, uint32_t col) const {
    const auto it = workbook_.spill_map.find(CellPos{sheet, row, col});
    if (it == workbook_.spill_map.end() || it->second.blocked) return std::nullopt;
    return it->second.area;
}

bool WorkbookEvalSource::has_macro_function(std::string_view name) const {
    return workbook_.macro_functions && workbook_.macro_functions->has_function(name);
}

std::optional<Value> WorkbookEvalSource::call_macro_function(std::string_view name, std::span<const Value> args,
                                                             std::optional<CellPos> caller) const {
    if (!has_macro_function(name)) return std::nullopt;
    return workbook_.macro_functions->call(workbook_, name, args, caller);
}

std::optional<std::string> WorkbookEvalSource::cell_formula_text(uint32_t sheet, uint32_t row, uint32_t col) const {
    if (sheet >= workbook_.sheets.size()) return std::nullopt;
    const CellEntry* entry = sheet_get_cell(workbook_.sheets[sheet], row, col);
    const FormulaContent* content = entry ? content_formula(entry->content) : nullptr;
    if (!content || !content->formula) return std::nullopt;
    const NumberLocale& locale = workbook_.number_locale;
    const char32_t arg_sep = locale.decimal_separator == ',' ? U';' : static_cast<char32_t>(locale.list_separator);
    return expr_print(formula_cell_expr(content->formula), "=", static_cast<char32_t>(locale.decimal_separator),
                      arg_sep, false, false);
}

bool WorkbookEvalSource::sheet_transition_eval(uint32_t sheet) const {
    return sheet < workbook_.sheets.size() && workbook_.sheets[sheet].transition_evaluation;
}

uint32_t WorkbookEvalSource::sheet_count() const { return static_cast<uint32_t>(workbook_.sheets.size()); }

std::optional<std::string> WorkbookEvalSource::sheet_name(uint32_t sheet) const {
    if (sheet >= workbook_.sheets.size()) return std::nullopt;
    return workbook_.sheets[sheet].name;
}

std::optional<SheetArea> WorkbookEvalSource::structured_ref_range(uint32_t sheet, uint32_t row, uint32_t col,
                                                                  const FormulaExpr& node) const {
    const auto* structured = node.get_if<ExprStructured>();
    if (!structured || !structured->ref.get()) return std::nullopt;
    return zorv::sheet::structured_ref_range(workbook_, sheet, row, col, *structured->ref);
}

CellFormatInfo WorkbookEvalSource::cell_format_info(uint32_t sheet, uint32_t row, uint32_t col) const {
    if (sheet >= workbook_.sheets.size()) return CellFormatInfo{"General", 8.43};
    const Sheet& data = workbook_.sheets[sheet];
    const CellEntry* entry = sheet_get_cell(data, row, col);
    const CellStyle& style = style_table_get(workbook_.styles, entry ? entry->style : 0);
    CellFormatInfo info;
    info.format_code = style.number_format ? *style.number_format : "General";
    info.width_chars = axis_size(data.col_widths, col) / 7.0;
    return info;
}

std::optional<Value> WorkbookEvalSource::external_range_values(std::string_view, std::string_view,
                                                               const CellRange&) const {
    // Linked workbooks keep no cached values here yet; the reference cannot be read.
    return std::nullopt;
}

std::shared_ptr<const FormulaExpr> WorkbookEvalSource::defined_name_formula(uint32_t sheet,
                                                                            std::string_view name) const {
    const DefinedName* found = name_lookup(workbook_, sheet, name);
    return found ? found->formula : nullptr;
}

bool WorkbookEvalSource::manual_calc() const { return (workbook_.calc_options.manual & 1) != 0; }

std::optional<Value> WorkbookEvalSource::data_table_value(uint32_t, uint32_t, uint32_t) const {
    return std::nullopt;
}

}  // namespace zorv::sheet
