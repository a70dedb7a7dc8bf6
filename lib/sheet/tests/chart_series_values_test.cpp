// Chart series values read from ranges, from formulas or from the file's
// cache: used-extent clipping, hidden rows, sheet names without case, the
// numbers a series plots and the 100,000-value limit.
#include <gtest/gtest.h>

#include "sheet/access/chart_series_values.h"
#include "sheet/formula/parser.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

SeriesSource source(const char* formula, std::vector<Value> cache = {}) {
    ParseResult parsed = formula_from_text(formula);
    EXPECT_TRUE(parse_ok(parsed)) << formula;
    SeriesSource out;
    if (parse_ok(parsed)) out.formula = std::make_shared<const FormulaExpr>(std::move(parsed_expr(parsed)));
    out.cache = std::move(cache);
    return out;
}

Workbook sales_book() {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Sales"));
    put(workbook, "B2", "50%", 1);
    put(workbook, "B3", "2", 1);
    put(workbook, "B5", "TRUE", 1);
    put(workbook, "B6", "'5", 1);
    return workbook;
}

TEST(ChartSeriesValues, RangeWithAnEmptyCell) {
    const Workbook workbook = sales_book();
    const SeriesValues values = series_source_values(workbook, 0, source("=sales!$B$2:$B$6"), false);
    ASSERT_EQ(values.values.size(), 5u);
    EXPECT_TRUE(values.values[2].is_empty());
    EXPECT_EQ(values.texts, (std::vector<std::string>{"50%", "2", "", "TRUE", "5"}));
    EXPECT_EQ(values.format, "0%");  // the first non-empty cell's
    EXPECT_EQ(series_numeric_values(workbook, 0, source("=Sales!B2:B6"), false),
              (std::vector<std::optional<double>>{0.5, 2, std::nullopt, 1, std::nullopt}));
}

TEST(ChartSeriesValues, WholeColumnsReadOnlyTheUsedRows) {
    Workbook workbook = dot_workbook();
    for (int row = 1; row <= 20; ++row) put(workbook, "A" + std::to_string(row), std::to_string(row));
    const SeriesValues values = series_source_values(workbook, 0, source("=A:A"), false);
    EXPECT_EQ(values.values.size(), 20u);
    EXPECT_EQ(values.format, "General");
    // Beyond the used extent only the first row is read.
    EXPECT_EQ(series_source_values(workbook, 0, source("=C30:C90"), false).values.size(), 1u);
    Workbook empty = dot_workbook();
    EXPECT_EQ(series_source_values(empty, 0, source("=B:B"), false).values.size(), 1u);
}

TEST(ChartSeriesValues, VisibleCellsOnlyWhenAsked) {
    Workbook workbook = sales_book();
    axis_set_size(workbook.sheets[1].row_heights, 3, 0.0f);
    const SeriesSource series = source("=Sales!$B$2:$B$6");
    EXPECT_EQ(series_source_values(workbook, 0, series, false).values.size(), 5u);
    EXPECT_EQ(series_source_values(workbook, 0, series, true).values.size(), 4u);
    axis_set_size(workbook.sheets[1].row_heights, 3, 0.5f);
    EXPECT_EQ(series_source_values(workbook, 0, series, true).values.size(), 5u);
    axis_set_size(workbook.sheets[1].col_widths, 1, 0.0f);
    EXPECT_TRUE(series_source_values(workbook, 0, series, true).values.empty());
}

TEST(ChartSeriesValues, MissingSheetsAndFailedFormulasUseTheCache) {
    const Workbook workbook = sales_book();
    const std::vector<Value> cache = {Value::number(7), Value::text("x")};
    const SeriesValues deleted = series_source_values(workbook, 0, source("=Gone!A1:A2", cache), false);
    EXPECT_EQ(deleted.values, cache);
    EXPECT_EQ(deleted.texts, (std::vector<std::string>{"7", "x"}));
    EXPECT_FALSE(deleted.format);

    const SeriesValues failed = series_source_values(workbook, 0, source("=1/0", cache), false);
    EXPECT_EQ(failed.values, cache);
    const SeriesValues no_cache = series_source_values(workbook, 0, source("=1/0"), false);
    ASSERT_EQ(no_cache.values.size(), 1u);
    EXPECT_EQ(no_cache.values[0], Value::error(CellError::Div0));
    EXPECT_EQ(no_cache.texts[0], "#DIV/0!");

    SeriesSource cache_only;
    cache_only.cache = cache;
    EXPECT_EQ(series_source_values(workbook, 0, cache_only, false).values, cache);
    EXPECT_TRUE(series_numeric_values(workbook, 0, SeriesSource{}, false).empty());
    EXPECT_EQ(series_numeric_values(workbook, 0, cache_only, false),
              (std::vector<std::optional<double>>{7, std::nullopt}));
}

TEST(ChartSeriesValues, FormulaResults) {
    const Workbook workbook = sales_book();
    const SeriesValues array = series_source_values(workbook, 0, source("={1,2;3,4}*2"), false);
    EXPECT_EQ(array.values, (std::vector<Value>{Value::number(2), Value::number(4), Value::number(6),
                                                Value::number(8)}));
    EXPECT_FALSE(array.format);
    const SeriesValues one = series_source_values(workbook, 0, source("=\"Label\""), false);
    EXPECT_EQ(one.texts, (std::vector<std::string>{"Label"}));
    const SeriesValues many = series_source_values(workbook, 0, source("=Sales!A1:A150000+1"), false);
    EXPECT_EQ(many.values.size(), kMaxSeriesValues);
    // A chart whose sheet index is stale reads nothing it cannot name.
    const std::vector<Value> cache = {Value::number(3)};
    EXPECT_EQ(series_source_values(workbook, 9, source("=B2:B3", cache), false).values, cache);
    EXPECT_EQ(series_source_values(workbook, 9, source("=Sales!B3"), false).values,
              (std::vector<Value>{Value::number(2)}));
    EXPECT_EQ(series_source_values(workbook, 9, source("=2+2"), false).values, (std::vector<Value>{Value::number(4)}));
}

TEST(ChartSeriesValues, CellReadsStopAtTheLimit) {
    Workbook workbook = dot_workbook();
    put(workbook, "CV2000", "1");  // used extent: 100 columns by 2,000 rows
    EXPECT_EQ(series_source_values(workbook, 0, source("=A1:CV2000"), false).values.size(), kMaxSeriesValues);
}

}  // namespace
}  // namespace zorv::sheet
