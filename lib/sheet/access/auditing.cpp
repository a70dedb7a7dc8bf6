// Auditing services. Dependents come from the workbook's dependency graph;
// tests evaluate under the usual evaluation guards, so a runaway test formula
// ends as "#NUM!" (cannot be judged) instead of hanging the window.
#include "sheet/access/auditing.h"

#include <algorithm>
#include <tuple>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"
#include "sheet/functions/evaluator.h"
#include "sheet/value/eval_state.h"
#include "sheet/workbook/eval_source_impl.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

bool position_less(const CellPos& a, const CellPos& b) {
    return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
}

// The one place this file moves references: every relative part by the
// distances, a part pushed off the grid becoming "#REF!".
void move_relative_refs(FormulaExpr& expr, std::int64_t rows, std::int64_t cols) {
    if (rows != 0 || cols != 0) ref_shift(expr, rows, cols);
}

}  // namespace

std::vector<CellPos> sorted_cell_dependents(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                            std::uint32_t col) {
    std::vector<CellPos> found;
    dependents_of(workbook.dependency_graph, CellPos{sheet, row, col}, found);
    // Short lists (the usual case) sort faster by insertion.
    if (found.size() <= 20) {
        for (std::size_t i = 1; i < found.size(); ++i)
            for (std::size_t j = i; j > 0 && position_less(found[j], found[j - 1]); --j)
                std::swap(found[j], found[j - 1]);
    } else {
        std::sort(found.begin(), found.end(), position_less);
    }
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

TestOutcome workbook_test_outcome(const Workbook& workbook, const WorkbookTest& test) {
    if (workbook.sheets.empty()) return TestOutcome::CannotJudge;
    std::uint32_t sheet = 0;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
        if (workbook.sheets[i].name == test.sheet_name) {
            sheet = static_cast<std::uint32_t>(i);
            break;
        }
    const ParseResult parsed = formula_from_text(test.formula, '.');
    if (!parse_ok(parsed)) return TestOutcome::CannotJudge;
    const WorkbookEvalSource source(workbook);
    EvalScopeGuard scope(&source, sheet, 0, 0, workbook.number_locale,
                         workbook.sheets[sheet].transition_evaluation);
    EvalContext context = make_eval_context(source, sheet, 0, 0, workbook.number_locale);
    const Value result = eval_formula_expr(context, parsed_expr(parsed));
    if (result.is_number()) return result.as_number() != 0 ? TestOutcome::Pass : TestOutcome::Fail;
    if (result.is_bool()) return result.as_bool() ? TestOutcome::Pass : TestOutcome::Fail;
    return TestOutcome::CannotJudge;
}

std::optional<std::string> formula_text_moved_to(const std::vector<Column>& columns, std::uint32_t source_row,
                                                 std::uint32_t source_col, std::uint32_t target_row,
                                                 std::uint32_t target_col) {
    if (source_col >= columns.size()) return std::nullopt;
    const CellEntry* entry = column_cell_get(columns[source_col], source_row);
    if (!entry) return std::nullopt;
    const FormulaContent* formula = content_formula(entry->content);
    if (!formula || !formula->formula || !formula->formula->expr) return std::nullopt;
    FormulaExpr expr = *formula->formula->expr;
    move_relative_refs(expr, formula->formula->row_offset, formula->formula->col_offset);
    move_relative_refs(expr, std::int64_t{target_row} - source_row, std::int64_t{target_col} - source_col);
    return expr_print(expr, "", '.', ',', false, false);
}

}  // namespace zorv::sheet
