// The values a chart series plots: read from the live cells of its reference
// when it can, from the formula's result otherwise, and from the values the
// file cached when the source cannot be read; at most 100,000 values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sheet/formula/syntax_tree.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

inline constexpr std::size_t kMaxSeriesValues = 100'000;

// A chart series' data source: its reference formula and the values cached
// with it in the file.
struct SeriesSource {
    std::shared_ptr<const FormulaExpr> formula;  // null: cache only
    std::vector<Value> cache;
};

// Values with their display texts (same order) and, when read from cells,
// the number-format code of the first non-empty cell.
struct SeriesValues {
    std::vector<Value> values;
    std::vector<std::string> texts;
    std::optional<std::string> format;
};

// The source's values for a chart on `chart_sheet`; with visible_only, rows
// and columns of size exactly 0 are skipped.
SeriesValues series_source_values(const Workbook& workbook, std::uint32_t chart_sheet, const SeriesSource& source,
                                  bool visible_only);
// One number per value: TRUE 1, FALSE 0, a finite number itself, anything
// else none; empty for a source without formula and cache.
std::vector<std::optional<double>> series_numeric_values(const Workbook& workbook, std::uint32_t chart_sheet,
                                                         const SeriesSource& source, bool visible_only);
// The cached values, each shown with the workbook's first style.
SeriesValues series_cached_values(const Workbook& workbook, const std::vector<Value>& cache);

}  // namespace zorv::sheet
