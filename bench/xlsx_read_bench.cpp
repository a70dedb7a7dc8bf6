// Reading a 100,000-row x 10-column workbook (numbers, shared strings, simple
// formulas) with read_xlsx, and its stages alone: the worksheet part, the
// reading thread's inflating and cutting, the recalculation on load. The
// package is made once, by our XLSX writer when it can, else by a small
// generator here. With ZORV_XLSX_BENCH_OUT set, the package is also written to
// that path (bench/xlsx_vs_libreoffice.sh uses it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/read/worksheet_split.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/zip/zip_writer.h"
#include "sheet/column/sheet.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/lookup_recalc.h"
#include "sheet/recalc/recalc.h"

namespace {

constexpr std::uint32_t kRows = 100'000;
constexpr std::uint32_t kCols = 10;

// Columns A-D numbers, E-G texts from 1,000 distinct strings, H-J formulas over A-C.
zorv::Result<zorv::io::Bytes> package_from_writer() {
    using namespace zorv::sheet;
    Workbook workbook = workbook_new_default();
    Sheet& sheet = workbook.sheets.front();
    std::vector<SharedText> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back(make_shared_text("text " + std::to_string(i)));
    for (std::uint32_t row = 0; row < kRows; ++row) {
        for (std::uint32_t col = 0; col < 4; ++col)
            sheet_set_cell(sheet, row, col, CellEntry(Value::number(row * 10.0 + col)));
        for (std::uint32_t col = 4; col < 7; ++col)
            sheet_set_cell(sheet, row, col, CellEntry(Value::text(texts[(row + col) % texts.size()])));
        for (std::uint32_t col = 7; col < kCols; ++col) {
            const std::string r = std::to_string(row + 1);
            auto parsed = formula_from_text("A" + r + "*2+B" + r);
            if (!parse_ok(parsed)) return zorv::make_error("formula did not parse");
            sheet_set_cell(sheet, row, col,
                           CellEntry(FormulaContent{Value::number(row * 30.0 + 1), formula_from_expr(parsed_expr(parsed))}));
        }
    }
    return zorv::io::write_xlsx(workbook, false, false);
}

zorv::io::Bytes package_from_generator() {
    std::string strings = "<sst>";
    for (int i = 0; i < 1000; ++i) strings += "<si><t>text " + std::to_string(i) + "</t></si>";
    strings += "</sst>";
    std::string rows = "<worksheet><sheetData>";
    for (std::uint32_t row = 0; row < kRows; ++row) {
        const std::string r = std::to_string(row + 1);
        rows += "<row r=\"" + r + "\">";
        for (std::uint32_t col = 0; col < 4; ++col)
            rows += "<c r=\"" + std::string(1, char('A' + col)) + r + "\"><v>" + std::to_string(row * 10 + col) + "</v></c>";
        for (std::uint32_t col = 4; col < 7; ++col)
            rows += "<c r=\"" + std::string(1, char('A' + col)) + r + "\" t=\"s\"><v>" + std::to_string((row + col) % 1000) +
                    "</v></c>";
        for (std::uint32_t col = 7; col < kCols; ++col)
            rows += "<c r=\"" + std::string(1, char('A' + col)) + r + "\"><f>A" + r + "*2+B" + r + "</f><v>" +
                    std::to_string(row * 30 + 1) + "</v></c>";
        rows += "</row>";
    }
    rows += "</sheetData></worksheet>";
    zorv::io::ZipWriter writer;
    zorv::io::zip_add_entry(writer, "xl/workbook.xml",
                            "<workbook><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>", true);
    zorv::io::zip_add_entry(writer, "xl/_rels/workbook.xml.rels",
                            "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                            "</Relationships>",
                            true);
    zorv::io::zip_add_entry(writer, "xl/sharedStrings.xml", strings, true);
    zorv::io::zip_add_entry(writer, "xl/worksheets/sheet1.xml", rows, true);
    return std::move(zorv::io::zip_finish(std::move(writer))).value();
}

const zorv::io::Bytes& bench_package() {
    static const zorv::io::Bytes bytes = [] {
        auto written = package_from_writer();
        zorv::io::Bytes package = written.ok() ? std::move(written).value() : package_from_generator();
        if (const char* out = std::getenv("ZORV_XLSX_BENCH_OUT")) {
            std::ofstream file(out, std::ios::binary);
            file.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
        }
        return package;
    }();
    return bytes;
}

void BM_ReadXlsx100kRows(benchmark::State& state) {
    const zorv::io::Bytes& package = bench_package();
    for (auto _ : state) {
        auto workbook = zorv::io::read_xlsx(package);
        if (!workbook.ok()) {
            state.SkipWithError(workbook.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(workbook->sheets.size());
        // The workbook is released outside the timing: an open workbook lives on.
        state.PauseTiming();
        workbook = zorv::make_error("released");
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(kRows) * kCols;
}
BENCHMARK(BM_ReadXlsx100kRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `zorvalen get` of one cell does: the load for a lookup (no recalculation,
// no dependency graph) and the computation of what the cell reads.
void BM_LookupOneCell100kRows(benchmark::State& state) {
    const zorv::io::Bytes& package = bench_package();
    for (auto _ : state) {
        auto workbook = zorv::io::read_xlsx(package, zorv::io::LoadPurpose::Lookup);
        if (!workbook.ok()) {
            state.SkipWithError(workbook.message().c_str());
            break;
        }
        zorv::sheet::recalc_for_lookup(*workbook, 0, zorv::sheet::CellRange::cell(kRows / 2, kCols - 1));
        benchmark::DoNotOptimize(workbook->sheets.size());
        state.PauseTiming();
        workbook = zorv::make_error("released");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LookupOneCell100kRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worksheet part alone (inflating, splitting, parsing on 8 piece threads,
// merging), without the workbook-level parts and the recalculation on load.
void BM_ReadWorksheetPart(benchmark::State& state) {
    const zorv::io::Bytes& package = bench_package();
    auto archive = zorv::io::zip_read_archive(package);
    if (!archive.ok()) {
        state.SkipWithError(archive.message().c_str());
        return;
    }
    const auto strings_text = zorv::io::zip_read_text(*archive, "xl/sharedStrings.xml");
    const zorv::io::SharedStringTable strings =
        strings_text.ok() ? zorv::io::parse_shared_strings(*strings_text, zorv::sheet::theme_preset(0))
                          : zorv::io::SharedStringTable{};
    const zorv::io::XlsxStyleMap styles;
    zorv::io::WorksheetContext context;
    context.style_map = &styles;
    context.shared_strings = &strings;
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        zorv::sheet::Sheet sheet = zorv::sheet::sheet_new("Data");
        auto result = zorv::io::read_worksheet_part(*archive, "xl/worksheets/sheet1.xml", sheet, threads, context);
        if (result.is_error) {
            state.SkipWithError(result.text.c_str());
            break;
        }
        benchmark::DoNotOptimize(sheet.columns.size());
        // Releasing a million cells is not part of reading them.
        state.PauseTiming();
        sheet = zorv::sheet::sheet_new("");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadWorksheetPart)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reading thread's own share of a worksheet part: inflating it (Arg 0) and
// inflating plus cutting it into pieces (Arg 1), with the pieces dropped.
void BM_StreamWorksheetPart(benchmark::State& state) {
    auto archive = zorv::io::zip_read_archive(bench_package());
    if (!archive.ok()) {
        state.SkipWithError(archive.message().c_str());
        return;
    }
    const bool split = state.range(0) != 0;
    for (auto _ : state) {
        std::size_t bytes = 0;
        zorv::io::WorksheetSplitter splitter([&](zorv::io::WorksheetPieceOut&& piece) { bytes += piece.text.size(); });
        auto streamed = zorv::io::zip_stream_entry(*archive, "xl/worksheets/sheet1.xml", [&](std::span<const std::uint8_t> chunk) {
            if (split) splitter.feed(chunk);
            else bytes += chunk.size();
        });
        if (split) splitter.finish();
        if (!streamed) {
            state.SkipWithError(streamed.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_StreamWorksheetPart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full recalculation read_xlsx ends with, alone: the loaded workbook is
// recalculated again (dependency graph rebuilt, every formula evaluated).
void BM_RecalcOnLoad(benchmark::State& state) {
    auto workbook = zorv::io::read_xlsx(bench_package());
    if (!workbook.ok()) {
        state.SkipWithError(workbook.message().c_str());
        return;
    }
    for (auto _ : state) {
        zorv::sheet::workbook_recalc(*workbook);
        benchmark::DoNotOptimize(workbook->sheets.size());
    }
}
BENCHMARK(BM_RecalcOnLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
