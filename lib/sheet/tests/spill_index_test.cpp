// The index of spill anchors by tile: after any sequence of inserts, replaces
// and removes it finds exactly the anchors a scan of the map finds, and it
// mends itself when the map was changed behind its back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sheet/recalc/recalc.h"
#include "sheet/recalc/spill.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;

std::vector<SheetCell> scan_over(const Workbook& workbook, SheetCell cell) {
    std::vector<SheetCell> found;
    for (const auto& [anchor, entry] : workbook.spill_map) {
        if (anchor.sheet == cell.sheet && entry.area.contains(cell.row, cell.col)) found.push_back(anchor);
    }
    sort_cell_positions(found);
    return found;
}

std::vector<SheetCell> index_over(Workbook& workbook, SheetCell cell) {
    std::vector<SheetCell> found;
    spill_anchors_over(workbook, cell, found);
    sort_cell_positions(found);
    return found;
}

std::optional<SheetCell> scan_live_over(const Workbook& workbook, SheetCell cell) {
    for (const auto& [anchor, entry] : workbook.spill_map) {
        if (anchor.sheet == cell.sheet && !entry.blocked && entry.area.contains(cell.row, cell.col)) return anchor;
    }
    return std::nullopt;
}

// A small deterministic generator (no global state, same sequence every run).
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint32_t next(std::uint32_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>((state >> 33) % bound);
    }
};

TEST(SpillIndex, FindsWhatAScanOfTheMapFinds) {
    Workbook workbook = workbook_new_default();
    Lcg random;
    std::vector<SheetCell> anchors;
    for (int step = 0; step < 600; ++step) {
        const std::uint32_t op = random.next(10);
        if (op < 6 || anchors.empty()) {
            // Areas from one cell to several tiles wide and high, on two sheets,
            // live and blocked, overlapping freely; the same anchor is often replaced.
            const SheetCell anchor{random.next(2), random.next(300), random.next(300)};
            // Some areas are tall enough to go by the index's large tiles.
            const std::uint32_t rows = 1 + random.next(op == 0 ? (random.next(4) == 0 ? 40000 : 200) : 8);
            const std::uint32_t cols = 1 + random.next(op == 1 ? 200 : 8);
            const CellRange area{anchor.row, anchor.col, anchor.row + rows - 1, anchor.col + cols - 1};
            spill_map_insert(workbook, anchor, SpillEntry{area, random.next(3) == 0});
            anchors.push_back(anchor);
        } else {
            const std::size_t k = random.next(static_cast<std::uint32_t>(anchors.size()));
            spill_map_remove(workbook, anchors[k]);
            anchors.erase(anchors.begin() + static_cast<std::ptrdiff_t>(k));
        }
        ASSERT_TRUE(spill_tiles_consistent(workbook)) << "step " << step;
        for (int probe = 0; probe < 20; ++probe) {
            const SheetCell cell{random.next(2), random.next(probe % 2 ? 520 : 41000), random.next(520)};
            ASSERT_EQ(index_over(workbook, cell), scan_over(workbook, cell)) << "step " << step;
            const auto live = live_spill_over(workbook, cell);
            const auto expected = scan_live_over(workbook, cell);
            ASSERT_EQ(live.has_value(), expected.has_value()) << "step " << step;
        }
    }
}

TEST(SpillIndex, MapChangedBehindItsBackIsIndexedAgain) {
    Workbook workbook = workbook_new_default();
    spill_map_insert(workbook, at("A1"), SpillEntry{CellRange{0, 0, 2, 0}, false});
    workbook.spill_map[at("C1")] = SpillEntry{CellRange{0, 2, 0, 4}, true};
    EXPECT_FALSE(spill_tiles_consistent(workbook));
    EXPECT_EQ(index_over(workbook, at("D1")), (std::vector<SheetCell>{at("C1")}));
    EXPECT_TRUE(spill_tiles_consistent(workbook));
    spill_map_clear(workbook);
    EXPECT_TRUE(index_over(workbook, at("A2")).empty());
    EXPECT_TRUE(spill_tiles_consistent(workbook));
}

TEST(SpillIndex, StaysInStepThroughEditsAndRecalculation) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "={1;2;3}");
    put(workbook, "B1", "={1,2}");   // blocked by nothing: spills into C1
    put(workbook, "C2", "x");
    put(workbook, "B2", "={1,2}");   // blocked by C2
    EXPECT_TRUE(spill_tiles_consistent(workbook));
    put(workbook, "A1", "={1;2}");
    put(workbook, "C2", "");
    EXPECT_TRUE(spill_tiles_consistent(workbook));
    EXPECT_EQ(testing::value_at(workbook, "C2").as_number(), 2);
    workbook_recalc(workbook);
    EXPECT_TRUE(spill_tiles_consistent(workbook));
    EXPECT_EQ(workbook.spill_map.size(), 3u);
}

}  // namespace
}  // namespace zorv::sheet
