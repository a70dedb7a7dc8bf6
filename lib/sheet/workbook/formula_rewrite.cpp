// Rewriting the trees of every cell formula of a workbook as one undo step,
// each shared tree once, keeping the cells' offsets and single-value flags.
#include "sheet/workbook/formula_rewrite.h"

#include <map>
#include <memory>
#include <utility>

#include "sheet/formula/formula.h"
#include "sheet/workbook/edit.h"

namespace zorv::sheet {

Status workbook_edit_rewriting_formulas(Workbook& workbook, Compound steps, const TreeRewrite& rewrite,
                                        const CellSide& side, std::string_view label) {
    // The workbook is not changed during the walk, so its trees and records
    // stay alive and their addresses are fit keys.
    using Tree = std::shared_ptr<const FormulaExpr>;
    std::map<std::pair<const FormulaExpr*, bool>, Tree> trees;  // null: unchanged
    for (std::size_t s = 0; s < workbook.sheets.size(); ++s) {
        const auto sheet = static_cast<std::uint32_t>(s);
        // One rewritten record per shared record (and side).
        std::map<std::pair<const FormulaRecord*, bool>, Formula> records;
        Edit edit{sheet, {}};
        sheet_for_each_cell(workbook.sheets[s], [&](std::uint32_t row, std::uint32_t col, const CellEntry& entry) {
            const FormulaContent* content = content_formula(entry.content);
            if (!content || !content->formula || !content->formula->expr) return;
            const FormulaRecord& record = *content->formula;
            const bool on_side = side(sheet, row, col);
            auto [found, fresh] = records.try_emplace({&record, on_side});
            if (fresh) {
                auto [tree, new_tree] = trees.try_emplace({record.expr.get(), on_side});
                if (new_tree) {
                    FormulaExpr expr = *record.expr;
                    bool changed = false;
                    rewrite(expr, on_side, changed);
                    if (changed) tree->second = std::make_shared<const FormulaExpr>(std::move(expr));
                }
                if (tree->second) {
                    FormulaRecord rewritten = record;  // offsets and single-value flag kept
                    rewritten.expr = tree->second;
                    found->second = std::make_shared<const FormulaRecord>(std::move(rewritten));
                }
            }
            if (!found->second) return;
            CellEntry rewritten = entry;
            rewritten.content = FormulaContent{content->cached, found->second};
            edit.changes.push_back(CellChange{row, col, std::move(rewritten)});
        });
        if (!edit.changes.empty()) steps.steps.push_back(UndoStep(std::move(edit)));
    }
    if (steps.steps.empty()) return {};
    return workbook_edit(workbook, UndoStep(std::move(steps)), label);
}

}  // namespace zorv::sheet
