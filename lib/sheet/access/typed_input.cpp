// Entering typed cell input. enter_cell_inputs builds every change from the
// cells as they were before the call and writes them as one undo step.
#include "sheet/access/typed_input.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sheet/access/cell_input.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/r1c1.h"
#include "sheet/value/ascii_text.h"
#include "sheet/workbook/cell_helpers.h"
#include "sheet/workbook/edit.h"
#include "sheet/workbook/file_exchange.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

// The formula with its references to other workbooks rewritten as [n]Sheet,
// the books and sheet names added to `links`; none when nothing was rewritten.
std::optional<Formula> register_external_refs(const Formula& formula, std::vector<ExternalLink>& links) {
    FormulaExpr expr = formula_cell_expr(formula);
    if (!external_link_transform(expr, links)) return std::nullopt;
    return formula_from_expr(std::move(expr));
}

}  // namespace

Status enter_cell_inputs(Workbook& workbook, uint32_t sheet, std::span<const CellInput> inputs) {
    if (sheet >= workbook.sheets.size()) {
        return make_error("no sheet at position " + std::to_string(sheet + 1) + " (the workbook has " +
                          std::to_string(workbook.sheets.size()) + ")");
    }
    for (const CellInput& input : inputs) {
        if (input.row > kLastRow || input.col > kLastCol) {
            return make_error("the cell at row " + std::to_string(input.row + 1) + ", column " +
                              std::to_string(input.col + 1) + " lies beyond the grid");
        }
    }
    // Links that the typed formulas need are collected here and written in
    // the same undo step as the cells, so a refused step adds none and undo
    // removes them again.
    std::vector<ExternalLink> links = workbook.links;
    Edit edit{sheet, {}};
    edit.changes.reserve(inputs.size());
    for (const CellInput& input : inputs) {
        std::string text = input.text;
        if (workbook.calc_options.r1c1 && !text.empty() && text.front() == '=') {
            // A reference that has no A1 form leaves the text as typed.
            if (auto a1 = formula_r1c1_to_a1(text, input.row, input.col)) text = std::move(*a1);
        }
        ParsedInput parsed = parse_cell_input(workbook, text);
        if (auto* formula = std::get_if<FormulaContent>(&parsed.content)) {
            if (formula->formula) {
                if (auto rewritten = register_external_refs(formula->formula, links)) {
                    formula->formula = std::move(*rewritten);
                }
                // Typed down or across a filled block, it shares the block's tree.
                auto shared = formula_share_with_neighbour(workbook.sheets[sheet], input.row, input.col,
                                                           *formula->formula->expr);
                if (shared && (*shared)->single_value == formula->formula->single_value)
                    formula->formula = std::move(*shared);
            }
        }
        const CellEntry* existing = sheet_get_cell(workbook.sheets[sheet], input.row, input.col);
        const uint32_t style =
            style_with_input_format(workbook, existing ? existing->style : 0, std::move(parsed.format_hint));
        std::optional<CellEntry> entry = cell_with_content(existing, std::move(parsed.content));
        if (entry) entry->style = style;
        edit.changes.push_back(CellChange{input.row, input.col, std::move(entry)});
    }
    const char* label = undo_step_label(UndoStep(Edit{}));
    if (links == workbook.links) return workbook_edit(workbook, UndoStep(std::move(edit)), label);
    Compound compound;
    compound.steps.push_back(UndoStep(Links{std::move(links)}));
    compound.steps.push_back(UndoStep(std::move(edit)));
    return workbook_edit(workbook, UndoStep(std::move(compound)), label);
}

Status enter_cell_input(Workbook& workbook, uint32_t sheet, uint32_t row, uint32_t col, std::string_view text) {
    const CellInput input{row, col, std::string(text)};
    return enter_cell_inputs(workbook, sheet, std::span<const CellInput>(&input, 1));
}

}  // namespace zorv::sheet
