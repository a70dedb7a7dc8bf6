// Workbook statistics, undo labels, redo withdrawal and default-style text.
#include "sheet/workbook/workbook_queries.h"

#include <algorithm>
#include <bit>

#include "sheet/format/value_display.h"

namespace zorv::sheet {

namespace {

void count_sheet(const Sheet& sheet, WorkbookStats& stats) {
    ++stats.sheets;
    stats.tables += sheet.tables.size();
    sheet_for_each_cell(sheet, [&](uint32_t, uint32_t, const CellEntry& entry) {
        if (content_is_formula(entry.content)) {
            ++stats.cells;
            ++stats.formulas;
        } else if (content_kind(entry.content) != CellContentKind::None && !content_value(entry.content).is_empty()) {
            ++stats.cells;
        }
        if (entry.extra && entry.extra->note) {
            if (entry.extra->note->threaded) {
                ++stats.comments;
            } else {
                ++stats.notes;
            }
        }
    });
}

std::optional<std::pair<uint32_t, uint32_t>> last_cell(const Sheet& sheet) {
    std::optional<std::pair<uint32_t, uint32_t>> last;
    for (size_t c = 0; c < sheet.columns.size(); ++c) {
        const Column& column = sheet.columns[c];
        if (column.blocks.empty()) continue;
        const auto& [number, block] = *column.blocks.rbegin();
        if (block.bitmap == 0) continue;
        const uint32_t row = (number << 6) + static_cast<uint32_t>(63 - std::countl_zero(block.bitmap));
        last = std::make_pair(last ? std::max(last->first, row) : row, static_cast<uint32_t>(c));
    }
    return last;
}

}  // namespace

WorkbookStats workbook_statistics(const Workbook& workbook, bool current_only, uint32_t sheet) {
    WorkbookStats stats;
    if (current_only) {
        if (sheet >= workbook.sheets.size()) return stats;
        count_sheet(workbook.sheets[sheet], stats);
        stats.last_cell = last_cell(workbook.sheets[sheet]);
        return stats;
    }
    for (const Sheet& each : workbook.sheets) count_sheet(each, stats);
    return stats;
}

std::vector<std::string> workbook_undo_labels(const std::vector<UndoEntry>& steps) {
    std::vector<std::string> labels;
    labels.reserve(steps.size());
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) labels.push_back(it->label);
    return labels;
}

void workbook_drop_redo_top(Workbook& workbook) {
    if (!workbook.redo.empty()) workbook.redo.pop_back();
}

std::string format_value_default_style(const Workbook& workbook, const Value& value) {
    return formatted_text_string(format_value(value, style_table_format(workbook.styles, 0), workbook.number_locale)).text;
}

}  // namespace zorv::sheet
