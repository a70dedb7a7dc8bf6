// The reference pass of row, column and cell shifts. Expressions shared
// between cells are never changed in place: each rewrite works on the cell's
// own copy and a changed cell gets a new Formula, shared again with its
// rewritten neighbour above or to the left when the trees agree, so a filled
// block stays one tree.
#include "sheet/workbook/shift_refs.h"

#include <map>
#include <memory>
#include <utility>

namespace zorv::sheet {

namespace {

const Formula* formula_of(const CellEntry* entry) {
    if (!entry) return nullptr;
    const FormulaContent* content = content_formula(entry->content);
    return content && content->formula ? &content->formula : nullptr;
}

// The neighbour's formula as the shift leaves it: the rewrite when there is
// one, else the formula it holds.
const Formula* neighbour_formula(const Sheet& sheet, const std::map<std::pair<uint32_t, uint32_t>, Formula>& rewritten,
                                 uint32_t row, uint32_t col) {
    auto it = rewritten.find({col, row});
    if (it != rewritten.end()) return &it->second;
    return formula_of(sheet_get_cell(sheet, row, col));
}

Formula new_formula(const Sheet& sheet, const std::map<std::pair<uint32_t, uint32_t>, Formula>& rewritten,
                    uint32_t row, uint32_t col, FormulaExpr expr, bool single_value) {
    auto try_share = [&](uint32_t r, uint32_t c, int32_t dr, int32_t dc) -> std::optional<Formula> {
        const Formula* neighbour = neighbour_formula(sheet, rewritten, r, c);
        if (!neighbour || (*neighbour)->single_value != single_value) return std::nullopt;
        return formula_share_offset(*neighbour, dr, dc, expr);
    };
    if (row > 0) {
        if (auto shared = try_share(row - 1, col, 1, 0)) return *shared;
    }
    if (col > 0) {
        if (auto shared = try_share(row, col - 1, 0, 1)) return *shared;
    }
    auto record = std::make_shared<FormulaRecord>();
    record->expr = std::make_shared<const FormulaExpr>(std::move(expr));
    record->single_value = single_value;
    return Formula(std::move(record));
}

}  // namespace

RefPassResult shift_refs_pass(const Workbook& workbook, uint32_t sheet_index, const BandShift& shift,
                              const std::optional<CellRange>& skip) {
    RefPassResult result;
    const std::string& target = workbook.sheets[sheet_index].name;
    for (uint32_t s = 0; s < workbook.sheets.size(); ++s) {
        const Sheet& sheet = workbook.sheets[s];
        // Keyed (column, row) so the map's order is the walk order.
        std::map<std::pair<uint32_t, uint32_t>, Formula> rewritten;
        sheet_for_each_cell(sheet, [&](uint32_t row, uint32_t col, const CellEntry& entry) {
            const Formula* formula = formula_of(&entry);
            if (!formula) return;
            if (s == sheet_index && skip && skip->contains(row, col)) return;
            FormulaExpr expr = formula_cell_expr(*formula);
            if (!expr_adjust_band(expr, target, sheet.name, shift)) return;
            Formula changed = new_formula(sheet, rewritten, row, col, std::move(expr), (*formula)->single_value);
            rewritten.emplace(std::make_pair(col, row), changed);
            RewrittenCell cell{s, row, col, entry, entry};
            std::get<FormulaContent>(cell.after.content).formula = std::move(changed);
            result.cells.push_back(std::move(cell));
        });
    }
    if (!workbook.names.empty()) {
        std::vector<DefinedName> names = workbook.names;
        bool any = false;
        const std::string first_sheet = workbook.sheets.empty() ? std::string() : workbook.sheets[0].name;
        for (DefinedName& name : names) {
            if (!name.formula) continue;
            FormulaExpr expr = *name.formula;
            const std::string& default_sheet = name.scope ? *name.scope : first_sheet;
            if (!expr_adjust_band(expr, target, default_sheet, shift)) continue;
            name.formula = std::make_shared<const FormulaExpr>(std::move(expr));
            any = true;
        }
        if (any) result.names = std::move(names);
    }
    return result;
}

}  // namespace zorv::sheet
