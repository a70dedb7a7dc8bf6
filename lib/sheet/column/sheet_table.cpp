// Derived rows of a table and the lookup of its columns by name.
#include "sheet/column/sheet_table.h"

#include <algorithm>

#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

std::string_view trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::uint32_t table_first_data_row(const SheetTable& table) {
    return table.range.first_row + (table.header_row_shown ? 1 : 0);
}

std::uint32_t table_last_data_row(const SheetTable& table) {
    const std::uint32_t last = table.range.last_row;
    const std::uint32_t totals = table.totals_row_shown ? 1 : 0;
    const std::uint32_t above_totals = last >= totals ? last - totals : 0;
    return std::max(above_totals, table_first_data_row(table));
}

std::optional<std::size_t> table_column_index(const SheetTable& table, std::string_view name) {
    const std::string wanted = to_lower_unicode(name);
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (to_lower_unicode(table.columns[i].name) == wanted) return i;
    const std::string_view wanted_trimmed = trim_spaces(wanted);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const std::string lower = to_lower_unicode(table.columns[i].name);
        if (trim_spaces(lower) == wanted_trimmed) return i;
    }
    return std::nullopt;
}

}  // namespace zorv::sheet
