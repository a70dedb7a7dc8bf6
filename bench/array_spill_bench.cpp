// Opening a small worksheet whose every row carries an array formula over the
// same target range: thousands of spill anchors, each spilling or blocked.
// Storing each anchor's result must not look at every other anchor, so the
// time grows with the rows, not with their square. Also the spill step alone,
// many anchors spilling side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "io/xlsx/read/read_xlsx.h"
#include "io/zip/zip_writer.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/workbook.h"

namespace {

// Rows 1..rows: A holds {1,2} as an array formula whose ref is A1:B2 in every
// row, as files made by a fuzzer or a careless generator do. Deflated, 64,000
// such rows are a few kilobytes.
zorv::io::Bytes same_range_package(std::uint32_t rows) {
    std::string sheet = "<worksheet><sheetData>";
    for (std::uint32_t row = 1; row <= rows; ++row) {
        const std::string r = std::to_string(row);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><f t=\"array\" ref=\"A1:B2\">{1,2}</f><v>1</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    zorv::io::ZipWriter writer;
    zorv::io::zip_add_entry(writer, "xl/workbook.xml",
                            "<workbook><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>", true);
    zorv::io::zip_add_entry(writer, "xl/_rels/workbook.xml.rels",
                            "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                            "</Relationships>",
                            true);
    zorv::io::zip_add_entry(writer, "xl/worksheets/sheet1.xml", sheet, true);
    return std::move(zorv::io::zip_finish(std::move(writer))).value();
}

void BM_OpenSameRangeArrayRows(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    const zorv::io::Bytes package = same_range_package(rows);
    for (auto _ : state) {
        auto workbook = zorv::io::read_xlsx(package);
        if (!workbook.ok()) {
            state.SkipWithError(workbook.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(workbook->spill_map.size());
        state.PauseTiming();
        workbook = zorv::make_error("released");
        state.ResumeTiming();
    }
    state.counters["package_bytes"] = static_cast<double>(package.size());
    state.SetComplexityN(rows);
}
BENCHMARK(BM_OpenSameRangeArrayRows)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity();

// The spill step alone: anchors down column A, each spilling a 1 x 3 row.
void BM_SpillResultSideBySide(benchmark::State& state) {
    using namespace zorv::sheet;
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    std::vector<Value> elements{Value::number(1), Value::number(2), Value::number(3)};
    const Value row_array = Value::array(Matrix::from_data(1, 3, elements));
    const Formula formula = formula_from_expr(expr_number(0));
    for (auto _ : state) {
        state.PauseTiming();
        Workbook workbook = workbook_new_default();
        for (std::uint32_t row = 0; row < rows; ++row)
            sheet_set_cell(workbook.sheets[0], row, 0, CellEntry(FormulaContent{Value{}, formula}));
        std::vector<SheetCell> changed;
        state.ResumeTiming();
        for (std::uint32_t row = 0; row < rows; ++row) spill_result(workbook, SheetCell{0, row, 0}, row_array, changed);
        benchmark::DoNotOptimize(changed.size());
        state.PauseTiming();
        workbook = Workbook{};
        state.ResumeTiming();
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_SpillResultSideBySide)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
