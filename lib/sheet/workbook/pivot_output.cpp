// Pivot output placement. Output cells of the same kind, layout flag and
// number format share one style, found through a per-call cache, so a large
// pivot interns only a handful of styles.
#include "sheet/workbook/pivot_output.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "sheet/column/table_style_look.h"

namespace zorv::sheet {

std::vector<PlacedEntry> pivot_place_output(Workbook& workbook, uint32_t sheet_index, uint32_t top_row,
                                            uint32_t left_col, const std::vector<std::vector<PivotOutCell>>& grid,
                                            const std::optional<CellRange>& previous, std::string_view style_name) {
    size_t longest = 0;
    for (const auto& row : grid) longest = std::max(longest, row.size());
    const uint64_t rows = std::max<uint64_t>(1, std::min<uint64_t>(grid.size(), uint64_t{kSheetRows} - top_row));
    const uint64_t cols = std::max<uint64_t>(1, std::min<uint64_t>(longest, uint64_t{kSheetCols} - left_col));
    const CellRange area{top_row, left_col, static_cast<uint32_t>(top_row + rows - 1),
                         static_cast<uint32_t>(left_col + cols - 1)};

    std::vector<PlacedEntry> entries;
    if (previous && sheet_index < workbook.sheets.size()) {
        const Sheet& sheet = workbook.sheets[sheet_index];
        const uint32_t last_col = std::min<uint64_t>(previous->last_col, sheet.columns.empty() ? 0 : sheet.columns.size() - 1);
        for (uint32_t col = previous->first_col; col <= last_col && col < sheet.columns.size(); ++col) {
            column_for_each_in_rows(sheet.columns[col], previous->first_row, previous->last_row,
                                    [&](uint32_t row, const CellEntry&) {
                                        if (!area.contains(row, col)) entries.push_back(PlacedEntry{row, col, true, {}, 0});
                                    });
        }
    }

    std::map<std::tuple<uint8_t, uint8_t, std::string, bool>, uint32_t> styles;
    for (uint64_t r = 0; r < rows && r < grid.size(); ++r) {
        const auto& row = grid[r];
        for (uint64_t c = 0; c < cols && c < row.size(); ++c) {
            const PivotOutCell& cell = row[c];
            const auto key = std::make_tuple(cell.kind, cell.layout,
                                             cell.number_format ? *cell.number_format : std::string(),
                                             cell.number_format != nullptr);
            auto it = styles.find(key);
            if (it == styles.end()) {
                const PivotCellLook look = pivot_cell_look(style_name, cell.kind);
                CellStyle style = cell_style_default();
                if (look.has_fill) style.fill_color = look.fill;
                if (look.has_font_color) style.font_color = look.font_color;
                style.pivot_layout = cell.layout;
                if (cell.number_format) style.number_format = cell.number_format;
                it = styles.emplace(key, style_intern(workbook.styles, std::move(style))).first;
            }
            PlacedEntry entry{top_row + static_cast<uint32_t>(r), left_col + static_cast<uint32_t>(c), false, {},
                              it->second};
            if (cell.value.is_empty()) {
                if (entry.style == 0) entry.clear = true;
                entry.content = NoContent{};
            } else {
                entry.content = cell.value;
            }
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

void pivot_copy_source_row(std::vector<Column>& target, const Sheet& source, uint32_t source_row, uint32_t first_col,
                           uint32_t last_col, uint32_t target_row) {
    for (uint64_t c = first_col; c <= last_col; ++c) {
        const uint32_t k = static_cast<uint32_t>(c - first_col);
        if (k > kLastCol) break;
        if (target.size() <= k) target.resize(k + 1);
        column_remove(target[k], target_row);
        const CellEntry* cell = sheet_get_cell(source, source_row, static_cast<uint32_t>(c));
        if (!cell) continue;
        const Value& value = cell_entry_value(*cell);
        if (value.is_empty()) {
            if (cell->style != 0) column_put_entry(target[k], target_row, CellEntry(NoContent{}, cell->style));
        } else {
            column_put_entry(target[k], target_row, CellEntry(value, cell->style));
        }
    }
}

}  // namespace zorv::sheet
