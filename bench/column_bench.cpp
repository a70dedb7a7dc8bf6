// Column storage speed: filling a column in row order (the loaders' path),
// scattered writes, point lookups and whole-sheet walks.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sheet/column/sheet.h"

namespace zorv::sheet {
namespace {

void BM_FillColumnInRowOrder(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        Sheet sheet = sheet_new("S");
        for (uint32_t row = 0; row < rows; ++row)
            sheet_set_cell(sheet, row, 0, CellEntry(Value::number(row)));
        benchmark::DoNotOptimize(sheet.columns[0].cell_count);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_FillColumnInRowOrder)->Arg(1 << 16)->Arg(1 << 20);

void BM_ScatteredWrites(benchmark::State& state) {
    for (auto _ : state) {
        Sheet sheet = sheet_new("S");
        uint32_t x = 12345;
        for (int i = 0; i < 100'000; ++i) {
            x = x * 1664525u + 1013904223u;
            sheet_set_cell(sheet, x % (kLastRow + 1), (x >> 20) % 64, CellEntry(Value::number(i)));
        }
        benchmark::DoNotOptimize(sheet.columns.size());
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_ScatteredWrites);

Sheet filled_sheet(uint32_t cols, uint32_t rows) {
    Sheet sheet = sheet_new("S");
    for (uint32_t col = 0; col < cols; ++col)
        for (uint32_t row = 0; row < rows; ++row)
            sheet_set_cell(sheet, row, col, CellEntry(Value::number(row)));
    return sheet;
}

void BM_PointLookup(benchmark::State& state) {
    const Sheet sheet = filled_sheet(8, 100'000);
    uint32_t x = 7;
    double sum = 0;
    for (auto _ : state) {
        x = x * 1664525u + 1013904223u;
        sum += sheet_value_ref(sheet, x % 100'000, (x >> 24) & 7).as_number();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PointLookup);

void BM_WalkSheet(benchmark::State& state) {
    const Sheet sheet = filled_sheet(8, 100'000);
    for (auto _ : state) {
        double sum = 0;
        auto walk = sheet_cells(sheet);
        while (auto cell = column_cells_next(walk)) sum += cell_entry_value(*cell->entry).as_number();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 800'000);
}
BENCHMARK(BM_WalkSheet);

}  // namespace
}  // namespace zorv::sheet
