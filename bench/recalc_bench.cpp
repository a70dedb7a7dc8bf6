// Recalculation speed: a 1,000,000-cell dependency chain (A2=A1+1, ...)
// recomputed after its head changes, and a SUM over a 1,000,000-cell column
// recomputed after one of its cells changes.
#include <benchmark/benchmark.h>

#include <memory>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/recalc.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {
namespace {

constexpr std::uint32_t kCells = 1000000;

Formula parse_formula(std::string_view text) {
    ParseResult parsed = formula_from_text(text);
    return formula_from_expr(parse_ok(parsed) ? parsed_expr(parsed) : expr_number(0));
}

// A1 = 1 and A(k+1) = A(k) + 1 for one million rows, as a filled block
// shares one expression.
std::unique_ptr<Workbook> chain_workbook() {
    auto workbook = std::make_unique<Workbook>(workbook_new_default());
    Sheet& sheet = workbook->sheets[0];
    sheet_set_cell(sheet, 0, 0, CellEntry(Value::number(1)));
    const Formula shared = parse_formula("=A1+1");
    for (std::uint32_t row = 1; row < kCells; ++row) {
        auto record = std::make_shared<FormulaRecord>(FormulaRecord{shared->expr, static_cast<std::int32_t>(row - 1), 0});
        sheet_set_cell(sheet, row, 0, CellEntry(FormulaContent{Value{}, record}));
    }
    workbook_recalc(*workbook);
    return workbook;
}

std::unique_ptr<Workbook> column_sum_workbook() {
    auto workbook = std::make_unique<Workbook>(workbook_new_default());
    Sheet& sheet = workbook->sheets[0];
    for (std::uint32_t row = 0; row < kCells; ++row) sheet_set_cell(sheet, row, 0, CellEntry(Value::number(row % 100)));
    sheet_set_cell(sheet, 0, 1, CellEntry(FormulaContent{Value{}, parse_formula("=SUM(A1:A1000000)")}));
    workbook_recalc(*workbook);
    return workbook;
}

// Changes one constant the way an edit does and recalculates.
void change_and_recalculate(Workbook& workbook, std::uint32_t row, double value) {
    sheet_set_cell(workbook.sheets[0], row, 0, CellEntry(Value::number(value)));
    workbook.changed_cells.push_back(SheetCell{0, row, 0});
    workbook_recalculate(workbook);
}

void BM_ChainAfterHeadChange(benchmark::State& state) {
    static std::unique_ptr<Workbook> workbook = chain_workbook();
    double head = 1;
    for (auto _ : state) {
        change_and_recalculate(*workbook, 0, ++head);
        benchmark::DoNotOptimize(sheet_value_ref(workbook->sheets[0], kCells - 1, 0));
    }
}
BENCHMARK(BM_ChainAfterHeadChange)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColumnSumAfterCellChange(benchmark::State& state) {
    static std::unique_ptr<Workbook> workbook = column_sum_workbook();
    double value = 0;
    for (auto _ : state) {
        change_and_recalculate(*workbook, 500000, ++value);
        benchmark::DoNotOptimize(sheet_value_ref(workbook->sheets[0], 0, 1));
    }
}
BENCHMARK(BM_ColumnSumAfterCellChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorv::sheet
