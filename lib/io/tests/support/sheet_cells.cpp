// Test helpers that fill a sheet: cells go in through the engine's own
// setter, so the writers see what the running program would give them.
#include "sheet_cells.h"

#include <gtest/gtest.h>

#include <utility>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"

namespace zorv::test_support {

void put(sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col, sheet::Value value, std::uint32_t style) {
    sheet::sheet_set_cell(sheet, row, col, sheet::CellEntry(std::move(value), style));
}

void put_formula(sheet::Sheet& sheet, std::uint32_t row, std::uint32_t col, std::string_view text,
                 sheet::Value cached) {
    auto parsed = sheet::formula_from_text(text);
    ASSERT_TRUE(sheet::parse_ok(parsed)) << text;
    sheet::FormulaContent content{std::move(cached), sheet::formula_from_expr(std::move(sheet::parsed_expr(parsed)))};
    sheet::sheet_set_cell(sheet, row, col, sheet::CellEntry(std::move(content)));
}

}  // namespace zorv::test_support
