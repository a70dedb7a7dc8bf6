// Parsing 100,000 distinct formulas of the kinds workbooks hold (references,
// ranges, calls, literals, sheet names), and printing them back.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sheet/formula/parser.h"
#include "sheet/formula/printer.h"

namespace {

using namespace zorv::sheet;

std::vector<std::string> make_formulas(int count) {
    std::vector<std::string> formulas;
    formulas.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string row = std::to_string(i % 1000 + 1);
        std::string next = std::to_string(i % 1000 + 2);
        switch (i % 5) {
        case 0: formulas.push_back("=A" + row + "+B" + row + "*2-" + std::to_string(i)); break;
        case 1: formulas.push_back("=SUM($A$1:A" + row + ")/COUNT(B1:B" + next + ")"); break;
        case 2:
            formulas.push_back("=IF(C" + row + ">" + std::to_string(i) + ",\"high\",VLOOKUP(D" +
                               row + ",Data!$A$1:$C$500,3,FALSE))");
            break;
        case 3: formulas.push_back("='Sales 2024'!B" + row + "*(1+Rate)^" + std::to_string(i % 7)); break;
        default:
            formulas.push_back("=ROUND(AVERAGE(E" + row + ":H" + row + "),2)&\" units " +
                               std::to_string(i) + "\"");
            break;
        }
    }
    return formulas;
}

void BM_ParseDistinctFormulas(benchmark::State& state) {
    const std::vector<std::string> formulas = make_formulas(100000);
    for (auto _ : state) {
        std::size_t parsed = 0;
        for (const std::string& text : formulas) {
            auto result = formula_from_text(text, '.');
            parsed += parse_ok(result);
            benchmark::DoNotOptimize(result);
        }
        if (parsed != formulas.size()) state.SkipWithError("a formula did not parse");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(formulas.size()));
}
BENCHMARK(BM_ParseDistinctFormulas)->Unit(benchmark::kMillisecond);

void BM_PrintFormulas(benchmark::State& state) {
    std::vector<FormulaExpr> trees;
    for (const std::string& text : make_formulas(100000))
        trees.push_back(parsed_expr(formula_from_text(text, '.')));
    for (auto _ : state) {
        for (const FormulaExpr& tree : trees) {
            std::string text = formula_display_text(tree);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(trees.size()));
}
BENCHMARK(BM_PrintFormulas)->Unit(benchmark::kMillisecond);

}  // namespace
