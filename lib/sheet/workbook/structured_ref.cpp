// Resolution of structured references through the sheets' table lists. The
// rows come from the item bits: "#This Row" wins over everything, then
// "#All"; otherwise headers, data and totals rows are gathered and spanned.
#include "sheet/workbook/structured_ref.h"

#include <algorithm>

#include "sheet/value/unicode.h"
#include "sheet/workbook/table_formulas.h"

namespace zorv::sheet {

std::optional<std::pair<std::uint32_t, std::size_t>> find_table_by_name(const Workbook& workbook,
                                                                        std::string_view name) {
    const std::string wanted = to_lower_unicode(name);
    for (std::uint32_t s = 0; s < workbook.sheets.size(); ++s) {
        const auto& tables = workbook.sheets[s].tables;
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (tables[t].name && to_lower_unicode(*tables[t].name) == wanted) return std::pair{s, t};
    }
    return std::nullopt;
}

std::optional<SheetArea> structured_ref_range(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row,
                                              std::uint32_t col, const StructRef& ref) {
    std::uint8_t items = ref.items;
    if (items == 0) items = struct_item::Data;
    const bool this_row = (items & struct_item::ThisRow) != 0;

    // 1. The table.
    std::uint32_t table_sheet = sheet;
    const SheetTable* table = nullptr;
    if (ref.table) {
        const auto found = find_table_by_name(workbook, *ref.table);
        if (!found) return std::nullopt;
        if (found->first != sheet && this_row) return std::nullopt;
        table_sheet = found->first;
        table = &workbook.sheets[found->first].tables[found->second];
    } else {
        const std::optional<TableIndex> index = table_at_cell(workbook, sheet, row, col);
        if (!index) return std::nullopt;
        table = &workbook.sheets[index->sheet].tables[index->table];
    }

    // 2. The columns, as indexes into the table's columns.
    std::size_t first_index = 0;
    std::size_t last_index = table->columns.empty() ? 0 : table->columns.size() - 1;
    if (ref.cols) {
        if (!ref.cols->first) return std::nullopt;
        const auto first = table_column_index(*table, *ref.cols->first);
        if (!first) return std::nullopt;
        std::size_t last = *first;
        if (ref.cols->second) {
            const auto second = table_column_index(*table, *ref.cols->second);
            if (!second) return std::nullopt;
            last = *second;
        }
        first_index = std::min(*first, last);
        last_index = std::max(*first, last);
    }

    // 3. The rows.
    const std::uint32_t data_first = table_first_data_row(*table);
    const std::uint32_t data_last = table_last_data_row(*table);
    std::uint32_t top = 0, bottom = 0;
    if (this_row) {
        if (row < data_first || row > data_last) return std::nullopt;
        top = bottom = row;
    } else if (items & struct_item::All) {
        top = table->range.first_row;
        bottom = table->range.last_row;
    } else {
        std::optional<std::uint32_t> low, high;
        auto gather = [&](std::uint32_t r) {
            low = low ? std::min(*low, r) : r;
            high = high ? std::max(*high, r) : r;
        };
        if ((items & struct_item::Headers) && table->header_row_shown) gather(table->range.first_row);
        if (items & struct_item::Data) {
            gather(data_first);
            gather(data_last);
        }
        if ((items & struct_item::Totals) && table->totals_row_shown) gather(table->range.last_row);
        if (!low) return std::nullopt;
        top = *low;
        bottom = *high;
    }

    // 4. The area. Column indexes beyond the grid cannot be named.
    const std::uint64_t left = std::uint64_t{table->range.first_col} + first_index;
    const std::uint64_t right = std::uint64_t{table->range.first_col} + last_index;
    if (right > kLastCol) return std::nullopt;
    return SheetArea{table_sheet, CellRange{top, static_cast<std::uint32_t>(left), bottom,
                                            static_cast<std::uint32_t>(right)}};
}

}  // namespace zorv::sheet
