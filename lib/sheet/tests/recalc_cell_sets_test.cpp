// The formula cells an edit makes stale, gathered from a real workbook's
// dependency graph: dependents direct and indirect, volatile formulas and
// theirs, cycles visited once, positions that no longer exist, and the
// storage order they are evaluated in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheet/recalc/recalc.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;

std::vector<SheetCell> sorted(std::vector<SheetCell> cells) {
    sort_cell_positions(cells);
    return cells;
}

std::vector<SheetCell> cells(std::initializer_list<const char*> a1s, std::uint32_t sheet = 0) {
    std::vector<SheetCell> out;
    for (const char* a1 : a1s) out.push_back(at(a1, sheet));
    return sorted(std::move(out));
}

TEST(RecalcCellSets, StaleFormulaCellsOfAnEdit) {
    Workbook workbook = testing::dot_workbook();
    workbook.sheets.push_back(sheet_new("Second"));
    put(workbook, "A1", "1");
    put(workbook, "B1", "=A1+1");
    put(workbook, "C1", "=B1*2+A1");  // reaches A1 directly and through B1
    put(workbook, "D1", "5");         // read by nobody
    put(workbook, "E1", "=RAND()");   // volatile
    put(workbook, "F1", "=E1");
    put(workbook, "G1", "=H1");       // G1 and H1 read each other
    put(workbook, "H1", "=G1+A2");
    put(workbook, "A5", "=SUM(A1:A3)");  // through a range
    put(workbook, "B1", "=Sheet1!A1+1", 1);
    struct Case {
        std::vector<SheetCell> changed;
        std::vector<SheetCell> expected;
    };
    const std::vector<SheetCell> volatile_ones = cells({"E1", "F1"});
    auto with_volatile = [&](std::vector<SheetCell> more) {
        more.insert(more.end(), volatile_ones.begin(), volatile_ones.end());
        return sorted(std::move(more));
    };
    std::vector<SheetCell> from_a1 = cells({"B1", "C1", "A5"});
    from_a1.push_back(at("B1", 1));
    const Case cases[] = {
        {cells({"D1"}), volatile_ones},
        {cells({"A1"}), with_volatile(from_a1)},
        {cells({"B1"}), with_volatile(cells({"B1", "C1"}))},
        {cells({"A2"}), with_volatile(cells({"G1", "H1", "A5"}))},
        {cells({"G1"}), with_volatile(cells({"G1", "H1"}))},
        // A position on a sheet or column that does not exist only starts the walk.
        {{SheetCell{7, 0, 0}, SheetCell{0, 0, 9000}}, volatile_ones},
        {{}, volatile_ones},
    };
    for (const Case& c : cases) {
        const std::vector<SheetCell> dirty = workbook_dirty_formula_cells(workbook, c.changed);
        // Each cell once.
        std::vector<SheetCell> unique = sorted(dirty);
        EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end());
        EXPECT_EQ(unique, c.expected) << (c.changed.empty() ? -1 : static_cast<int>(c.changed[0].col));
    }
}

TEST(RecalcCellSets, StorageOrderAndFullWalk) {
    std::vector<SheetCell> positions = {{0, 5, 2}, {0, 1, 3}, {0, 9, 1}, {1, 0, 0}, {0, 0, 3}};
    sort_cell_positions(positions);
    EXPECT_EQ(positions, (std::vector<SheetCell>{{0, 9, 1}, {0, 5, 2}, {0, 0, 3}, {0, 1, 3}, {1, 0, 0}}));

    Workbook workbook = testing::dot_workbook();
    workbook.sheets.push_back(sheet_new("Second"));
    put(workbook, "B2", "=1");
    put(workbook, "A9", "=2");
    put(workbook, "B1", "=3");
    put(workbook, "C1", "4");  // a constant is not collected
    put(workbook, "A1", "=5", 1);
    EXPECT_EQ(collect_formula_cells(workbook.sheets),
              (std::vector<SheetCell>{at("A9"), at("B1"), at("B2"), at("A1", 1)}));
}

}  // namespace
}  // namespace zorv::sheet
