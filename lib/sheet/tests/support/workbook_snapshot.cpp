// Text pictures of a workbook for undo tests.
#include "workbook_snapshot.h"

#include <sstream>

#include "sheet/formula/printer.h"
#include "workbook_cells.h"

namespace zorv::sheet::testing {

namespace {

void write_range(std::ostringstream& out, const CellRange& range) {
    out << range.first_row << ',' << range.first_col << ':' << range.last_row << ',' << range.last_col << ' ';
}

}  // namespace

std::string workbook_snapshot(const Workbook& workbook) {
    std::ostringstream out;
    for (const Sheet& sheet : workbook.sheets) {
        out << "sheet " << sheet.name << '\n';
        sheet_for_each_cell(sheet, [&](uint32_t row, uint32_t col, const CellEntry& entry) {
            out << cell_ref_a1(row, col) << " s" << entry.style << ' ';
            if (const FormulaContent* formula = content_formula(entry.content)) {
                out << formula_display_text(formula_cell_expr(formula->formula));
            } else {
                out << content_value(entry.content);
            }
            out << (entry.extra ? " +extra" : "") << '\n';
        });
        for (const auto& [index, size] : sheet.row_heights.sizes) out << "h" << index << '=' << size << ' ';
        for (const auto& [index, size] : sheet.col_widths.sizes) out << "w" << index << '=' << size << ' ';
        for (const auto& [index, level] : sheet.row_outline) out << "o" << index << '=' << int(level) << ' ';
        for (const CellRange& range : sheet.merged) write_range(out, range);
        if (sheet.auto_filter) write_range(out, sheet.auto_filter->range);
        out << '\n';
    }
    for (const DefinedName& name : workbook.names) {
        out << "name " << name.name << ' ' << formula_display_text(*name.formula) << '\n';
    }
    return out.str();
}

std::string formula_at(const Workbook& workbook, std::string_view a1, std::uint32_t sheet) {
    const SheetCell cell = at(a1, sheet);
    const CellEntry* entry = sheet_get_cell(workbook.sheets[sheet], cell.row, cell.col);
    if (!entry) return "";
    const FormulaContent* formula = content_formula(entry->content);
    if (!formula) return "";
    return formula_display_text(formula_cell_expr(formula->formula));
}

}  // namespace zorv::sheet::testing
