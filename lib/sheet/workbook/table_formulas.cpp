// Tables seen from the workbook's formulas. A rename rewrites the shared tree
// of each formula once and keeps the cells' offsets, so filled blocks of like
// formulas still share one tree afterwards.
#include "sheet/workbook/table_formulas.h"

#include <memory>
#include <utility>

#include "sheet/formula/formula.h"
#include "sheet/formula/table_refs.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"
#include "sheet/workbook/formula_rewrite.h"

namespace zorv::sheet {
namespace {

// Rewrites the defined names' formulas (a name has no cell, so it is never
// inside a table) and then every cell formula, as one undo step.
Status rename_in_all_formulas(Workbook& workbook, const TreeRewrite& rename, const CellSide& in_table) {
    Compound compound;
    std::vector<DefinedName> names = workbook.names;
    bool names_changed = false;
    for (DefinedName& name : names) {
        if (!name.formula) continue;
        FormulaExpr expr = *name.formula;
        bool changed = false;
        rename(expr, false, changed);
        if (!changed) continue;
        name.formula = std::make_shared<const FormulaExpr>(std::move(expr));
        names_changed = true;
    }
    if (names_changed) compound.steps.push_back(UndoStep(Names{std::move(names)}));
    return workbook_edit_rewriting_formulas(workbook, std::move(compound), rename, in_table, "undo.rename_table");
}

}  // namespace

std::optional<TableIndex> table_at_cell(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                        std::uint32_t col) {
    if (sheet >= workbook.sheets.size()) return std::nullopt;
    const std::vector<SheetTable>& tables = workbook.sheets[sheet].tables;
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i].range.contains(row, col)) return TableIndex{sheet, i};
    return std::nullopt;
}

std::optional<std::size_t> query_for_table_at_cell(const Workbook& workbook, std::uint32_t sheet,
                                                   std::uint32_t row, std::uint32_t col) {
    const std::optional<TableIndex> found = table_at_cell(workbook, sheet, row, col);
    if (!found) return std::nullopt;
    const SharedText& name = workbook.sheets[found->sheet].tables[found->table].name;
    if (!name) return std::nullopt;
    for (std::size_t i = 0; i < workbook.data_queries.size(); ++i) {
        const std::optional<std::string>& table_name = workbook.data_queries[i].table_name;
        if (table_name && ascii_eq_nocase(*table_name, *name)) return i;
    }
    return std::nullopt;
}

Status workbook_rename_table_refs(Workbook& workbook, std::string_view old_name, std::string_view new_name) {
    if (new_name.empty()) return make_error("a table name cannot be empty");
    const std::string old_lower = to_lower_unicode(old_name);
    return rename_in_all_formulas(
        workbook,
        [&](FormulaExpr& expr, bool, bool& changed) { struct_ref_rename_table(expr, old_lower, new_name, changed); },
        [](std::uint32_t, std::uint32_t, std::uint32_t) { return false; });
}

Status workbook_rename_table_column_refs(Workbook& workbook, TableIndex table, std::string_view old_column,
                                         std::string_view new_column) {
    if (table.sheet >= workbook.sheets.size() || table.table >= workbook.sheets[table.sheet].tables.size())
        return make_error("no such table");
    if (new_column.empty()) return make_error("a table column name cannot be empty");
    const SheetTable& record = workbook.sheets[table.sheet].tables[table.table];
    if (!record.name) return make_error("the table has no name");
    const std::string table_name = *record.name;
    const TablePlace place{table.sheet, record.range};
    return rename_in_all_formulas(
        workbook,
        [&](FormulaExpr& expr, bool inside, bool& changed) {
            // The table's first cell stands for "inside", another sheet for
            // "outside": only that side matters to the rename.
            const std::uint32_t sheet = inside ? place.sheet : place.sheet + 1;
            struct_ref_rename_column(expr, table_name, place, sheet, place.range.first_row,
                                     place.range.first_col, old_column, new_column, changed);
        },
        [&](std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
            return sheet == place.sheet && place.range.contains(row, col);
        });
}

}  // namespace zorv::sheet
