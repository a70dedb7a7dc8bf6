// Small questions and chores on a whole workbook that many front ends share:
// the counts of the statistics dialog, the undo labels, withdrawing a trial
// step from the redo list and showing a value in the default style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

struct WorkbookStats {
    uint64_t sheets = 0;
    uint64_t cells = 0;     // formulas, and stored values that are not Empty
    uint64_t formulas = 0;
    uint64_t tables = 0;
    uint64_t pivots = 0;
    uint64_t charts = 0;
    uint64_t images = 0;
    uint64_t shapes = 0;
    uint64_t comments = 0;  // threaded comments
    uint64_t notes = 0;     // plain notes
    std::optional<std::pair<uint32_t, uint32_t>> last_cell;  // (row, column), current sheet only
    bool operator==(const WorkbookStats&) const = default;
};

// The label keys the statistics dialog shows the fields under, in field order.
inline constexpr const char* kWorkbookStatsLabels[] = {
    "stats.sheets", "stats.cells",  "stats.formulas", "stats.tables",   "stats.pivots",   "stats.charts",
    "stats.images", "stats.shapes", "stats.comments", "stats.notes",    "stats.last_cell",
};

// Counts every sheet, or with `current_only` the sheet at `sheet` alone (and
// then also its last cell). A sheet index outside the workbook counts nothing.
// The workbook holds no pivot tables, charts, pictures or shapes yet, so those
// counts stay 0.
WorkbookStats workbook_statistics(const Workbook& workbook, bool current_only, uint32_t sheet);

// The label keys of the steps, newest first.
std::vector<std::string> workbook_undo_labels(const std::vector<UndoEntry>& steps);

// Drops the newest redo entry, if any (goal seek and solver withdraw a trial
// with workbook_undo followed by this).
void workbook_drop_redo_top(Workbook& workbook);

// The display text of the value in the workbook's default style and locale.
std::string format_value_default_style(const Workbook& workbook, const Value& value);

}  // namespace zorv::sheet
