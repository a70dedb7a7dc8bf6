// The flat structures recalculation leans on for large workbooks, checked
// against the standard containers: the dependents table (insert, lookup,
// removal with its backward shift), the walk's visited set, the pass's cell
// index for ordered and unordered lists, and volatile classification split
// over threads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

#include "sheet/formula/formula.h"
#include "sheet/formula/parser.h"
#include "sheet/recalc/eval_order.h"
#include "sheet/recalc/recalc.h"
#include "sheet/value/cell_pos.h"
#include "sheet/workbook/dependencies.h"
#include "sheet/workbook/names.h"
#include "sheet/workbook/workbook.h"
#include "support/test_source.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::number_at;
using testing::parse_or_fail;
using testing::put;

// Keys crowd into runs of rows of a few columns, the shape that makes runs of
// slots collide, plus rows at the page and sheet edges.
SheetCell random_cell(std::mt19937& rng) {
    const std::uint32_t rows[] = {0, 15, 16, 511, 512, 1048575};
    std::uniform_int_distribution<int> pick(0, 9);
    const std::uint32_t sheet = rng() % 2;
    const std::uint32_t col = rng() % 3;
    const std::uint32_t row = pick(rng) == 0 ? rows[rng() % 6] : rng() % 400;
    return SheetCell{sheet, row, col};
}

TEST(RecalcStructures, DependentsTableMatchesAStandardMap) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        CellDependentsMap table;
        std::unordered_map<SheetCell, std::uint32_t, CellPosHash> model;
        for (std::uint32_t step = 0; step < 20000; ++step) {
            const SheetCell key = random_cell(rng);
            if (rng() % 3 == 0) {
                EXPECT_EQ(table.erase(key), model.erase(key) == 1);
            } else {
                const auto [entry, added] = table.try_emplace(key, CellDependents{SheetCell{0, step, 0}, {}});
                const bool model_added = model.try_emplace(key, step).second;
                ASSERT_EQ(added, model_added);
                EXPECT_EQ(entry->first.row, model.at(key));
            }
            ASSERT_EQ(table.size(), model.size());
        }
        // Every key the model holds is found with its value; removed ones are gone.
        for (std::uint32_t sheet = 0; sheet < 2; ++sheet) {
            for (std::uint32_t col = 0; col < 3; ++col) {
                for (std::uint32_t row = 0; row < 600; ++row) {
                    const SheetCell key{sheet, row, col};
                    const auto found = model.find(key);
                    const CellDependents* entry = table.find(key);
                    ASSERT_EQ(entry != nullptr, found != model.end()) << seed << " " << row;
                    if (entry) {
                        EXPECT_EQ(entry->first.row, found->second);
                    }
                }
            }
        }
        for (const auto& [key, value] : model) EXPECT_EQ(table.at(key).first.row, value);
    }
    EXPECT_THROW(CellDependentsMap{}.at(SheetCell{0, 0, 0}), std::out_of_range);
}

TEST(RecalcStructures, VisitedSetMatchesAStandardSet) {
    std::mt19937 rng(7);
    FlatCellPosSet set;
    CellPosSet model;
    for (int step = 0; step < 50000; ++step) {
        const SheetCell cell = random_cell(rng);
        ASSERT_EQ(set.insert(cell), model.insert(cell).second);
    }
    EXPECT_EQ(set.size(), model.size());
    for (int step = 0; step < 5000; ++step) {
        const SheetCell cell = random_cell(rng);
        EXPECT_EQ(set.contains(cell), model.contains(cell));
    }
}

TEST(RecalcStructures, DirtyWalkFollowsALongChainOnce) {
    // A chain down one column with a back edge: each cell once, in walk order.
    const std::uint32_t rows = 3000;
    auto is_formula = [](const CellPos& pos) { return pos.row > 0; };
    auto deps = [&](const CellPos& pos, std::vector<CellPos>& out) {
        if (pos.row + 1 < rows) out.push_back(CellPos{0, pos.row + 1, 0});
        if (pos.row == rows - 1) out.push_back(CellPos{0, 1, 0});
    };
    const std::vector<CellPos> changed = {CellPos{0, 0, 0}};
    const auto dirty = dirty_formula_cells(changed, {}, is_formula, deps);
    ASSERT_EQ(dirty.size(), rows - 1);
    for (std::uint32_t k = 0; k + 1 < rows; ++k) EXPECT_EQ(dirty[k], (CellPos{0, k + 1, 0}));
}

TEST(RecalcStructures, PassOrdersListsInAnyOrderWithDuplicates) {
    struct Case {
        const char* name;
        std::vector<SheetCell> cells;
    };
    const std::vector<Case> cases = {
        {"storage order with a duplicate", {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 2, 0}, {0, 70, 0}, {0, 0, 1}}},
        {"reversed", {{0, 0, 1}, {0, 70, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"shuffled with a duplicate", {{0, 2, 0}, {0, 0, 1}, {0, 0, 0}, {0, 70, 0}, {0, 2, 0}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        Workbook workbook = workbook_new_default();
        put(workbook, "C1", "1");
        put(workbook, "A1", "=C1+1");
        put(workbook, "A2", "=A1*2");
        put(workbook, "A3", "=A2+A1");
        put(workbook, "A71", "=A3*10");
        put(workbook, "B1", "=SUM(A1:A100)");
        sheet_set_cell(workbook.sheets[0], 0, 2, CellEntry(Value::number(5)));
        recalc_order(workbook, c.cells, nullptr);
        EXPECT_EQ(number_at(workbook, "A71"), 180) << c.name;
        EXPECT_EQ(number_at(workbook, "B1"), 6 + 12 + 18 + 180) << c.name;
    }
}

TEST(RecalcStructures, ClassifiesLargeListsOnSeveralThreads) {
    // Enough cells for the threaded path; every 997th reads NOW() or a name
    // that does, every 1009th calls SUBTOTAL, the rest share one plain tree.
    Workbook workbook = workbook_new_default();
    workbook.names.push_back(defined_name_new("Stamp", std::nullopt, parse_or_fail("=NOW()")));
    const Formula plain = formula_from_expr(parse_or_fail("=B1+1"));
    const std::uint32_t rows = 3 * static_cast<std::uint32_t>(kParallelPrecedentCells);
    CellPosSet expected_volatile;
    CellPosSet expected_subtotal;
    for (std::uint32_t row = 0; row < rows; ++row) {
        Formula formula = plain;
        if (row % 997 == 0) {
            formula = formula_from_expr(parse_or_fail(row % 2 ? "=NOW()" : "=Stamp"));
            expected_volatile.insert(SheetCell{0, row, 0});
        } else if (row % 1009 == 0) {
            formula = formula_from_expr(parse_or_fail("=SUBTOTAL(9,B1:B3)"));
            expected_subtotal.insert(SheetCell{0, row, 0});
        }
        sheet_set_cell(workbook.sheets[0], row, 0, CellEntry(FormulaContent{Value{}, formula}));
    }
    classify_volatile_cells(workbook, collect_formula_cells(workbook.sheets));
    EXPECT_EQ(workbook.volatile_cells, expected_volatile);
    EXPECT_EQ(workbook.subtotal_cells, expected_subtotal);
}

}  // namespace
}  // namespace zorv::sheet
