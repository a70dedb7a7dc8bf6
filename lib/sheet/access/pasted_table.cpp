// Cells from a pasted table. The typed reading of a cell's text keeps its
// format hint (a percent, a date) only while it agrees with the exact number
// the source gave; otherwise the source's number wins, since the shown text
// may be rounded (3.33 shown for 3.3333333).
#include "sheet/access/pasted_table.h"

#include <algorithm>
#include <cmath>

#include "sheet/access/cell_input.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

ClipCells clip_cells_from_table(Workbook& workbook, std::uint32_t rows, std::uint32_t cols,
                                const std::vector<TableCellIn>& cells, std::vector<std::uint32_t> col_sizes) {
    ClipCells clip;
    std::vector<std::uint32_t> used_styles;
    const CellStyle plain = cell_style_default();
    for (const TableCellIn& cell : cells) {
        ParsedInput parsed;
        if (!cell.text.empty() && cell.text.front() == '=')
            parsed.content = Value::text(cell.text);
        else
            parsed = parse_cell_input(workbook, cell.text);

        if (cell.number && std::isfinite(*cell.number)) {
            const double exact = *cell.number;
            const Value* typed = std::get_if<Value>(&parsed.content);
            const bool agrees = typed && typed->is_number() &&
                                std::fabs(typed->as_number() - exact) <= 1e-9 * std::max(std::fabs(exact), 1.0);
            if (!agrees) {
                parsed.content = Value::number(exact);
                parsed.format_hint.reset();
            }
        }

        std::uint32_t style = cell.style == plain ? 0 : style_intern(workbook.styles, cell.style);
        style = input_format_style(workbook, style, std::move(parsed.format_hint));

        const bool no_content = std::holds_alternative<NoContent>(parsed.content);
        if (no_content && style == 0) continue;
        if (style != 0) used_styles.push_back(style);
        clip.entries.emplace_back(cell.pos, CellEntry(std::move(parsed.content), style));
    }
    std::sort(used_styles.begin(), used_styles.end());
    used_styles.erase(std::unique(used_styles.begin(), used_styles.end()), used_styles.end());
    for (const std::uint32_t index : used_styles)
        clip.styles.emplace_back(index, style_table_get(workbook.styles, index));
    clip.col_sizes = std::move(col_sizes);
    clip.rows = std::max<std::uint32_t>(rows, 1);
    clip.cols = std::max<std::uint32_t>(cols, 1);
    return clip;
}

}  // namespace zorv::sheet
