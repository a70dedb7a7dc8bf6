// One worksheet part, built as one text in schema order: sheet properties,
// used range, the one view, default sizes, columns, the rows with their cells,
// merged ranges and the fragments the package writer prepared.
#include "io/xlsx/write/worksheet_write.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "io/text/value_parsers.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xlsx/write/cell_values_write.h"
#include "io/xlsx/write/kept_write.h"
#include "io/xlsx/write/protection_write.h"
#include "io/xlsx/write/sheet_settings_write.h"
#include "io/xml/xml_escape.h"
#include "sheet/column/cell_rich_runs.h"
#include "sheet/formula/exchange_text.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"
#include "sheet/functions/dispatch.h"
#include "sheet/functions/implicit_intersection.h"
#include "sheet/style/rich_text.h"

namespace zorv::io {

using sheet::CellEntry;
using sheet::Value;

namespace {

constexpr float kRowUnitsPerPoint = 22.0f / 15.0f;

// Opaque ARGB, as SpreadsheetML writes explicit colours.
std::string color_text(std::uint32_t rgb) { return "FF" + hex_color_text(rgb); }

float column_chars(float units) { return std::min(round2(((units / 1.375f) - 5.0f) / 7.0f), 255.0f); }

void write_sheet_pr(std::string& out, const sheet::Sheet& sheet) {
    const std::string settings = sheet_pr_settings_xml(sheet);
    if (!sheet.code_name && !sheet.transition_evaluation && !sheet.tab_color && settings.empty()) return;
    out += "<sheetPr";
    if (sheet.code_name) {
        out += " codeName=\"";
        out += xml_escape(*sheet.code_name).str();
        out += "\"";
    }
    if (sheet.transition_evaluation) out += " transitionEvaluation=\"1\"";
    out += ">";
    if (sheet.tab_color) out += "<tabColor rgb=\"" + color_text(*sheet.tab_color) + "\"/>";
    out += settings;
    out += "</sheetPr>";
}

void write_dimension(std::string& out, const sheet::Sheet& sheet) {
    const auto extent = sheet::sheet_used_extent(sheet);
    if (!extent) return;
    out += "<dimension ref=\"A1:" + sheet::cell_ref_a1(extent->first, extent->second) + "\"/>";
}

void write_sheet_view(std::string& out, const sheet::Workbook& workbook, std::uint32_t sheet_index,
                      const sheet::Sheet& sheet) {
    std::size_t selected = 0;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        if (workbook.sheets[i].visibility == sheet::SheetVisibility::Visible) {
            selected = i;
            break;
        }
    }
    out += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (selected == sheet_index) out += " tabSelected=\"1\"";
    out += sheet_view_attrs(sheet.view_settings);
    const std::uint32_t fr = sheet.frozen_rows;
    const std::uint32_t fc = sheet.frozen_cols;
    if (fr == 0 && fc == 0) {
        const auto& split = sheet.view_settings.split;
        const std::string children =
            split_pane_xml(sheet.view_settings) +
            sheet_view_children(sheet.view_settings, split && split->y_split > 0, split && split->x_split > 0);
        out += children.empty() ? "/></sheetViews>" : ">" + children + "</sheetView></sheetViews>";
        return;
    }
    const std::uint32_t top = fr > 0 ? std::min(fr - 1, sheet.pane_top_row) : 0;
    const std::uint32_t left = fc > 0 ? std::min(fc - 1, sheet.pane_left_col) : 0;
    if (top != 0 || left != 0) out += " topLeftCell=\"" + sheet::cell_ref_a1(top, left) + "\"";
    out += "><pane";
    if (fc > 0) out += " xSplit=\"" + std::to_string(fc - left) + "\"";
    if (fr > 0) out += " ySplit=\"" + std::to_string(fr - top) + "\"";
    const char* pane = fr > 0 && fc > 0 ? "bottomRight" : fr > 0 ? "bottomLeft" : "topRight";
    out += " topLeftCell=\"" + sheet::cell_ref_a1(fr, fc) + "\" activePane=\"" + pane +
           "\" state=\"frozen\"/>" + sheet_view_children(sheet.view_settings, fr > 0, fc > 0) + "</sheetView></sheetViews>";
}

std::uint8_t max_level(const std::map<std::uint32_t, std::uint8_t>& levels) {
    std::uint8_t level = 0;
    for (const auto& [index, value] : levels) level = std::max(level, value);
    return level;
}

void write_sheet_format(std::string& out, const sheet::Sheet& sheet) {
    out += "<sheetFormatPr defaultRowHeight=\"";
    out += float32_text(round2(sheet.row_heights.default_size / kRowUnitsPerPoint));
    out += "\"";
    if (std::fabs(sheet.col_widths.default_size - sheet::kDefaultColumnWidth) > 0.5f) {
        out += " defaultColWidth=\"" + float32_text(column_chars(sheet.col_widths.default_size)) + "\"";
    }
    if (!sheet.row_outline.empty()) out += " outlineLevelRow=\"" + std::to_string(max_level(sheet.row_outline)) + "\"";
    if (!sheet.col_outline.empty()) out += " outlineLevelCol=\"" + std::to_string(max_level(sheet.col_outline)) + "\"";
    out += sheet_format_flags(sheet.outline_format);
    out += "/>";
}

void write_cols(std::string& out, const sheet::Sheet& sheet) {
    std::vector<std::uint32_t> columns;
    for (const auto& [index, width] : sheet.col_widths.sizes) columns.push_back(index);
    for (const auto& [index, level] : sheet.col_outline) columns.push_back(index);
    if (columns.empty()) return;
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    out += "<cols>";
    for (const std::uint32_t c : columns) {
        const std::string number = std::to_string(c + 1);
        out += "<col min=\"" + number + "\" max=\"" + number + "\"";
        if (const auto width = sheet.col_widths.sizes.find(c); width != sheet.col_widths.sizes.end()) {
            if (width->second <= 0.0f) {
                out += " width=\"0\" hidden=\"1\" customWidth=\"1\"";
            } else {
                out += " width=\"" + float32_text(column_chars(width->second)) + "\" customWidth=\"1\"";
            }
        } else {
            out += " width=\"" + float32_text(column_chars(sheet.col_widths.default_size)) + "\"";
        }
        if (const auto level = sheet.col_outline.find(c); level != sheet.col_outline.end()) {
            out += " outlineLevel=\"" + std::to_string(level->second) + "\"";
        }
        out += "/>";
    }
    out += "</cols>";
}

// ---- cells ----

struct CellContext {
    const sheet::Workbook& workbook;
    std::uint32_t sheet_index;
    SharedStringsTable& strings;
    std::vector<sheet::CellRange> foreign_spills;
    bool wrote_dynamic_array = false;
};

// The file has no form for an infinite or NaN number; such a value goes out
// as the error a calculation would have given, not as a made-up number.
const Value& file_value(const Value& value) {
    static const Value num_error = Value::error(sheet::CellError::Num);
    if (value.is_number() && !std::isfinite(value.as_number())) return num_error;
    return value;
}

void open_cell(std::string& out, std::uint32_t row, std::uint32_t col, std::uint32_t style) {
    out += "<c r=\"";
    out += sheet::cell_ref_a1(row, col);
    out += "\"";
    if (style != 0) out += " s=\"" + std::to_string(style) + "\"";
}

void write_shared_string(std::string& out, CellContext& context, const sheet::SharedText& text) {
    out += " t=\"s\"><v>";
    out += std::to_string(shared_string_register(context.strings, text));
    out += "</v></c>";
}

void write_inline_rich_text(std::string& out, const sheet::Workbook& workbook, const CellEntry& entry,
                            const std::string& text, const sheet::RichRuns& runs) {
    // A style index beyond the table reads as the first style.
    const sheet::CellStyle& base = sheet::style_table_get(workbook.styles, entry.style);
    const float base_size = base.font_size != 0 ? static_cast<float>(base.font_size) / 10.0f : 11.0f;
    out += " t=\"inlineStr\"><is>";
    std::size_t offset = 0;
    for (const auto& run : runs) {
        const std::string_view run_text = std::string_view(text).substr(offset, run.len);
        offset += run.len;
        out += "<r>";
        if (!sheet::rich_run_is_plain(run)) {
            out += "<rPr>";
            if (run.bold.value_or(base.bold)) out += "<b/>";
            if (run.italic.value_or(base.italic)) out += "<i/>";
            if (run.strike.value_or(base.strike)) out += "<strike/>";
            if (run.color || base.font_color) out += "<color rgb=\"" + color_text(run.color ? *run.color : *base.font_color) + "\"/>";
            out += "<sz val=\"" + float32_text(run.size ? *run.size : base_size) + "\"/>";
            if (run.underline.value_or(base.underline)) out += "<u/>";
            if (run.vert_align == 1) out += "<vertAlign val=\"superscript\"/>";
            if (run.vert_align == 2) out += "<vertAlign val=\"subscript\"/>";
            const std::string_view font = run.font ? std::string_view(*run.font)
                                          : base.font_name ? std::string_view(*base.font_name)
                                                           : std::string_view("Calibri");
            out += "<rFont val=\"";
            out += xml_escape(font).str();
            out += "\"/></rPr>";
        }
        out += text_needs_space_preserve(run_text) ? "<t xml:space=\"preserve\">" : "<t>";
        out += xml_escape(encode_x_escapes(run_text)).str();
        out += "</t></r>";
    }
    out += "</is></c>";
}

// A constant (or a spilled value written as one).
void write_value_cell(std::string& out, CellContext& context, const CellEntry& entry, const Value& value,
                      bool allow_rich) {
    switch (value.tag()) {
    case sheet::ValueTag::Number:
        out += "><v>" + cell_number_text(value.as_number()) + "</v></c>";
        return;
    case sheet::ValueTag::Bool:
        out += value.as_bool() ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
        return;
    case sheet::ValueTag::Error:
        out += " t=\"e\"><v>";
        out += cell_error_file_text(value.as_error());
        out += "</v></c>";
        return;
    case sheet::ValueTag::Text:
        if (allow_rich) {
            if (const sheet::RichRuns* runs = sheet::cell_rich_runs(entry)) {
                write_inline_rich_text(out, context.workbook, entry, value.as_text(), *runs);
                return;
            }
        }
        write_shared_string(out, context, value.as_shared_text());
        return;
    default:
        out += "/>";
        return;
    }
}

const char* formula_type_attr(const Value& cached) {
    switch (cached.tag()) {
    case sheet::ValueTag::Text: return " t=\"str\"";
    case sheet::ValueTag::Bool: return " t=\"b\"";
    case sheet::ValueTag::Error: return " t=\"e\"";
    default: return "";
    }
}

// Other programs read the cached result of a formula that uses functions the
// format does not define through a wrapping; an error the format cannot hold
// goes into it as the <v> would write it.
std::string wrapped_formula_text(std::string_view formula_text, const Value& cached) {
    if (cached.is_error() && cell_error_file_text(cached.as_error()) != sheet::cell_error_text(cached.as_error()))
        return sheet::dummy_function_formula(formula_text, Value::error(sheet::CellError::Value));
    return sheet::dummy_function_formula(formula_text, cached);
}

// The #CALC! of a formula that needs a function not built yet (one typed
// here, with no result loaded from a file) is no result of the formula: no
// cached value is written, and other programs compute it themselves.
const Value& formula_file_value(const sheet::FormulaContent& content) {
    const Value& cached = file_value(content.cached);
    if (cached.is_error() && cached.as_error() == sheet::kFunctionNotBuilt && content.formula &&
        content.formula->expr && sheet::expr_calls_function_not_built(*content.formula->expr))
        return sheet::shared_empty_value();
    return cached;
}

void write_formula_cell(std::string& out, CellContext& context, std::uint32_t row, std::uint32_t col,
                        const CellEntry& entry, const sheet::FormulaContent& content) {
    const Value& cached = formula_file_value(content);
    out += formula_type_attr(cached);
    if (!content.formula || !content.formula->expr) {
        out += ">";
        write_cached_value(out, cached);
        out += "</c>";
        return;
    }
    const sheet::FormulaExpr expr = sheet::formula_cell_expr(content.formula);
    const std::string text = sheet::formula_file_text(expr);
    const auto spill = context.workbook.spill_map.find(sheet::CellPos{context.sheet_index, row, col});
    if (formula_calls_foreign_function(expr)) {
        out += "><f>";
        out += xml_escape(wrapped_formula_text(text, cached)).str();
        out += "</f>";
    } else if (entry.extra && entry.extra->array_extent) {
        const auto& extent = *entry.extra->array_extent;
        const std::uint32_t last_row = std::min<std::uint64_t>(row + std::max(extent.rows, 1u) - 1, sheet::kLastRow);
        const std::uint32_t last_col = std::min<std::uint64_t>(col + std::max(extent.cols, 1u) - 1, sheet::kLastCol);
        out += "><f t=\"array\" ref=\"" + sheet::range_ref_a1({row, col, last_row, last_col}) + "\">";
        out += xml_escape(text).str();
        out += "</f>";
    } else if (spill != context.workbook.spill_map.end()) {
        const sheet::CellRange area = spill->second.blocked ? sheet::CellRange::cell(row, col) : spill->second.area;
        out += " cm=\"1\"><f t=\"array\" ref=\"" + sheet::range_ref_a1(area) + "\">";
        out += xml_escape(text).str();
        out += "</f>";
        context.wrote_dynamic_array = true;
    } else if (sheet::expr_needs_array_eval(expr, sheet::ArgMode::SingleValue)) {
        // Other programs would intersect a range here; as an array formula over
        // its own cell they evaluate it the way we do.
        out += "><f t=\"array\" ref=\"" + sheet::range_ref_a1(sheet::CellRange::cell(row, col)) + "\">";
        out += xml_escape(text).str();
        out += "</f>";
    } else {
        out += "><f>";
        out += xml_escape(text).str();
        out += "</f>";
    }
    write_cached_value(out, cached);
    out += "</c>";
}

void write_cell(std::string& out, CellContext& context, std::uint32_t row, std::uint32_t col, const CellEntry& entry) {
    open_cell(out, row, col, entry.style);
    switch (sheet::content_kind(entry.content)) {
    case sheet::CellContentKind::None:
        out += "/>";
        return;
    case sheet::CellContentKind::Value:
        write_value_cell(out, context, entry, file_value(std::get<Value>(entry.content)), true);
        return;
    case sheet::CellContentKind::Formula:
        write_formula_cell(out, context, row, col, entry, std::get<sheet::FormulaContent>(entry.content));
        return;
    case sheet::CellContentKind::Spilled: {
        const Value& value = file_value(std::get<sheet::SpilledContent>(entry.content).value);
        const bool in_foreign = std::any_of(context.foreign_spills.begin(), context.foreign_spills.end(),
                                            [&](const sheet::CellRange& r) { return r.contains(row, col); });
        if (in_foreign) {
            out += formula_type_attr(value);
            out += "><f>";
            out += xml_escape(wrapped_formula_text("\"COMPUTED_VALUE\"", value)).str();
            out += "</f>";
            write_cached_value(out, value);
            out += "</c>";
            return;
        }
        write_value_cell(out, context, entry, value, false);
        return;
    }
    }
}

void write_sheet_data(std::string& out, CellContext& context, const sheet::Sheet& sheet) {
    // Cells are stored by column; the part wants them by row.
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, const CellEntry*>>> rows;
    sheet::sheet_for_each_cell(sheet, [&](std::uint32_t row, std::uint32_t col, const CellEntry& entry) {
        rows[row].emplace_back(col, &entry);
    });
    for (const auto& [row, height] : sheet.row_heights.sizes) rows[row];
    for (const auto& [row, level] : sheet.row_outline) rows[row];
    out += "<sheetData>";
    for (auto& [row, cells] : rows) {
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out += "<row r=\"" + std::to_string(std::uint64_t{row} + 1) + "\"";
        if (const auto height = sheet.row_heights.sizes.find(row); height != sheet.row_heights.sizes.end()) {
            if (height->second <= 0.0f) {
                out += " hidden=\"1\"";
            } else {
                out += " ht=\"" + float32_text(round2(height->second / kRowUnitsPerPoint)) + "\" customHeight=\"1\"";
            }
        }
        if (const auto level = sheet.row_outline.find(row); level != sheet.row_outline.end()) {
            out += " outlineLevel=\"" + std::to_string(level->second) + "\"";
        }
        out += ">";
        for (const auto& [col, entry] : cells) write_cell(out, context, row, col, *entry);
        out += "</row>";
    }
    out += "</sheetData>";
}

void write_merge_cells(std::string& out, const sheet::Sheet& sheet) {
    if (sheet.merged.empty()) return;
    out += "<mergeCells count=\"" + std::to_string(sheet.merged.size()) + "\">";
    for (const auto& range : sheet.merged) out += "<mergeCell ref=\"" + sheet::range_ref_a1(range) + "\"/>";
    out += "</mergeCells>";
}

}  // namespace

float round2(float value) { return std::round(value * 100.0f) / 100.0f; }

std::string float32_text(float value) {
    if (!std::isfinite(value)) return "0";
    if (value == 0.0f) return "0";
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string write_xlsx_worksheet(const sheet::Workbook& workbook, std::uint32_t sheet_index,
                                 const sheet::Sheet& sheet, const WorksheetFragments& fragments,
                                 SharedStringsTable& strings) {
    return write_xlsx_worksheet_part(workbook, sheet_index, sheet, fragments, strings).text;
}

WorksheetPart write_xlsx_worksheet_part(const sheet::Workbook& workbook, std::uint32_t sheet_index,
                                        const sheet::Sheet& sheet, const WorksheetFragments& fragments,
                                        SharedStringsTable& strings) {
    std::uint64_t cells = 0;
    for (const auto& column : sheet.columns) cells += column.cell_count;
    std::string out;
    out.reserve(1024 + 40 * cells);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out +=
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    write_sheet_pr(out, sheet);
    write_dimension(out, sheet);
    write_sheet_view(out, workbook, sheet_index, sheet);
    write_sheet_format(out, sheet);
    write_cols(out, sheet);
    CellContext context{workbook, sheet_index, strings, foreign_array_spills(workbook, sheet_index, sheet)};
    write_sheet_data(out, context, sheet);
    write_sheet_protection(out, sheet);
    write_protected_ranges(out, sheet);
    if (sheet.auto_filter) out += "<autoFilter ref=\"" + sheet::range_ref_a1(sheet.auto_filter->range) + "\"/>";
    write_merge_cells(out, sheet);
    out += fragments.hyperlinks_xml;
    std::optional<std::string> printer_settings_id;
    if (sheet.page_setup.page && !sheet.page_setup.page->printer_settings_id.empty())
        printer_settings_id = kept_sheet_relationship_new_id(sheet, sheet.page_setup.page->printer_settings_id);
    write_page_setup_group(out, sheet.page_setup, printer_settings_id);
    out += fragments.drawing_xml;
    out += fragments.legacy_drawing_xml;
    out += fragments.ole_objects_xml;
    out += "</worksheet>";
    return WorksheetPart{std::move(out), context.wrote_dynamic_array};
}

}  // namespace zorv::io
