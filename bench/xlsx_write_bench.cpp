// Writing a 100,000-row x 10-column workbook (numbers, texts shared by many
// cells, simple formulas) with write_xlsx: the whole package, ZIP included.
#include <benchmark/benchmark.h>

#include <string>

#include "io/xlsx/write/xlsx_save.h"
#include "sheet/column/sheet.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"

namespace {

constexpr std::uint32_t kRows = 100'000;
constexpr std::uint32_t kCols = 10;

// Columns A-D numbers, E-G texts from 1,000 distinct strings, H-J formulas over A-C.
zorv::sheet::Workbook make_workbook() {
    using namespace zorv::sheet;
    Workbook workbook = workbook_new_default();
    Sheet& sheet = workbook.sheets.front();
    std::vector<SharedText> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back(make_shared_text("text " + std::to_string(i)));
    auto parsed = formula_from_text("A1+B1*C1");
    const Formula formula = formula_from_expr(std::move(parsed_expr(parsed)));
    for (std::uint32_t row = 0; row < kRows; ++row) {
        for (std::uint32_t col = 0; col < 4; ++col) {
            sheet_set_cell(sheet, row, col, CellEntry(Value::number(row * 0.5 + col)));
        }
        for (std::uint32_t col = 4; col < 7; ++col) {
            sheet_set_cell(sheet, row, col, CellEntry(Value::text(texts[(row + col) % texts.size()])));
        }
        for (std::uint32_t col = 7; col < kCols; ++col) {
            auto shared = std::make_shared<FormulaRecord>(*formula);
            shared->row_offset = static_cast<std::int32_t>(row);
            sheet_set_cell(sheet, row, col, CellEntry(FormulaContent{Value::number(row), shared}));
        }
    }
    return workbook;
}

void BM_WriteXlsx100kRows(benchmark::State& state) {
    const zorv::sheet::Workbook workbook = make_workbook();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto package = zorv::io::write_xlsx(workbook, false, false);
        if (!package) {
            state.SkipWithError(package.error().message.c_str());
            return;
        }
        bytes = package->size();
        benchmark::DoNotOptimize(package->data());
    }
    state.counters["package_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_WriteXlsx100kRows)->Unit(benchmark::kMillisecond);

}  // namespace
