// Cell output formats. The table measures texts in terminal columns (East
// Asian wide characters take two) so that columns line up in a terminal; the
// delimited formats guard texts a spreadsheet would take for formulas.
#include "app/cli/show.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "sheet/access/cell_input.h"
#include "sheet/value/unicode_classes.h"

namespace zorv::app {

namespace {

using sheet::CellRange;

constexpr std::size_t kMaxTableColumnWidth = 60;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::uint64_t kMaxExportCells = 10'000'000;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Columns of one character that is not a control character.
std::size_t char_width(char32_t c) {
    if (c == 0x200B) return 0;  // zero width space (category Cf would say so too)
    const int category = u_charType(static_cast<UChar32>(c));
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
    const int east_asian = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    if (east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH) return 2;
    return 1;
}

std::string repeat(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

std::string replace_all(std::string_view text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == from)
            out += to;
        else
            out += ch;
    }
    return out;
}

// The text cut to `width` columns with "…" when it is wider.
std::string fit_to_width(const std::string& text, std::size_t width) {
    if (text_display_width(text) <= width) return text;
    std::size_t taken_width = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = 1;
        const char32_t c = sheet::utf8_decode_at(text, pos, len);
        const std::size_t w = is_control(c) ? 0 : char_width(c);
        if (taken_width + w + 1 > width) break;
        taken_width += w;
        pos += len;
    }
    return text.substr(0, pos) + std::string(kEllipsis);
}

std::size_t decimal_digits(std::uint64_t n) {
    std::size_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

bool is_known_grid_format(std::string_view format) {
    return format == "table" || format == "csv" || format == "tsv" || format == "md" || format == "markdown";
}

}  // namespace

std::size_t text_display_width(std::string_view text) {
    std::size_t width = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = 1;
        const char32_t c = sheet::utf8_decode_at(text, pos, len);
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            // CR LF counts as the line feed alone.
        } else if (is_control(c)) {
            width += 1;
        } else {
            width += char_width(c);
        }
        pos += len;
    }
    return width;
}

std::string value_plain_text(const sheet::Value& value) { return value_raw_text(value); }

std::string csv_safe_text(std::string_view text) {
    const std::size_t first = text.find_first_not_of("\t\r");
    if (first == std::string_view::npos) return std::string(text);
    const char lead = text[first];
    bool guard = lead == '=' || lead == '@';
    if (lead == '+' || lead == '-') guard = text.find_first_of("!(|", first) != std::string_view::npos;
    return guard ? "'" + std::string(text) : std::string(text);
}

CellGrid cell_texts(const sheet::Workbook& workbook, std::uint32_t sheet, const CellRange& range, CellTextMode mode) {
    CellGrid grid;
    grid.reserve(range.last_row - range.first_row + 1);
    for (std::uint64_t row = range.first_row; row <= range.last_row; ++row)
        grid.push_back(
            row_texts(workbook, sheet, static_cast<std::uint32_t>(row), range.first_col, range.last_col, mode));
    return grid;
}

std::string cells_as_table(const CellGrid& grid, const sheet::Workbook& workbook, std::uint32_t sheet,
                           const CellRange& range) {
    const std::size_t number_width = decimal_digits(std::uint64_t{range.last_row} + 1);
    const std::size_t columns = std::size_t{range.last_col} - range.first_col + 1;
    std::vector<std::size_t> widths(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t width = sheet::column_letters(range.first_col + static_cast<std::uint32_t>(c)).size();
        for (const auto& row : grid)
            if (c < row.size()) width = std::max(width, text_display_width(row[c]));
        widths[c] = std::min(width, kMaxTableColumnWidth);
    }

    std::string out = std::string(number_width, ' ');
    for (std::size_t c = 0; c < columns; ++c) {
        const std::string letters = sheet::column_letters(range.first_col + static_cast<std::uint32_t>(c));
        out += " | " + letters + std::string(widths[c] - std::min(widths[c], letters.size()), ' ');
    }
    out += '\n';
    out += std::string(number_width, '-');
    for (std::size_t c = 0; c < columns; ++c) out += "-+-" + std::string(widths[c], '-');
    out += '\n';

    const sheet::Sheet* sheet_ptr = sheet < workbook.sheets.size() ? &workbook.sheets[sheet] : nullptr;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        const std::uint32_t row = range.first_row + static_cast<std::uint32_t>(r);
        const std::string number = std::to_string(std::uint64_t{row} + 1);
        std::string line = std::string(number_width - std::min(number_width, number.size()), ' ') + number;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string text =
                c < grid[r].size() ? fit_to_width(replace_all(grid[r][c], '\n', " "), widths[c]) : std::string();
            const std::size_t text_width = text_display_width(text);
            const std::string padding(widths[c] > text_width ? widths[c] - text_width : 0, ' ');
            const bool is_number =
                sheet_ptr &&
                sheet::sheet_value_ref(*sheet_ptr, row, range.first_col + static_cast<std::uint32_t>(c)).is_number();
            line += " | ";
            line += is_number ? padding + text : text + padding;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

std::string cells_as_delimited(const CellGrid& grid, char separator) {
    std::string out;
    for (const auto& row : grid) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += separator;
            out += delimited_field(csv_safe_text(row[c]), separator);
        }
        out += '\n';
    }
    return out;
}

std::string cells_as_markdown(const CellGrid& grid) {
    if (grid.empty()) return {};
    auto write_row = [](const std::vector<std::string>& row) {
        std::string line = "| ";
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += " | ";
            line += replace_all(replace_all(row[c], '|', "\\|"), '\n', "<br>");
        }
        return line + " |\n";
    };
    std::string out = write_row(grid.front());
    out += "|" + repeat("---|", grid.front().size()) + "\n";
    for (std::size_t r = 1; r < grid.size(); ++r) out += write_row(grid[r]);
    return out;
}

std::string cells_as_json(const sheet::Workbook& workbook, std::uint32_t sheet, const CellRange& range,
                          CellTextMode mode) {
    std::string out = "[\n";
    for (std::uint64_t row = range.first_row; row <= range.last_row; ++row) {
        if (row > range.first_row) out += ",\n";
        out += "  [";
        for (std::uint64_t col = range.first_col; col <= range.last_col; ++col) {
            if (col > range.first_col) out += ", ";
            const auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
            if (mode == CellTextMode::Formulas) out += cell_json_formula(workbook, sheet, r, c);
            else out += sheet < workbook.sheets.size() ? cell_json_value(workbook.sheets[sheet], r, c) : std::string("null");
        }
        out += "]";
    }
    out += "\n]\n";
    return out;
}

Result<std::string> print_cells(const sheet::Workbook& workbook, std::uint32_t sheet, const CellRange& range,
                                std::string_view format, CellTextMode mode) {
    if (format == "json") return cells_as_json(workbook, sheet, range, mode);
    if (!is_known_grid_format(format))
        return make_error("unknown format '" + std::string(format) + "' (table, csv, tsv, json, md)");
    const CellGrid grid = cell_texts(workbook, sheet, range, mode);
    if (format == "md" || format == "markdown") return cells_as_markdown(grid);
    if (format == "csv") return cells_as_delimited(grid, ',');
    if (format == "tsv") return cells_as_delimited(grid, '\t');
    return cells_as_table(grid, workbook, sheet, range);
}

std::string sheet_to_text(const sheet::Workbook& workbook, std::uint32_t sheet, std::string_view format) {
    if (sheet >= workbook.sheets.size()) return {};
    const auto extent = sheet::sheet_used_extent(workbook.sheets[sheet]);
    if (!extent) return {};
    const auto [last_row, last_col] = *extent;
    // No more than ten million cells are exported.
    const std::uint64_t row_cap = kMaxExportCells / (std::uint64_t{last_col} + 1) - 1;
    const CellRange range{0, 0, static_cast<std::uint32_t>(std::min<std::uint64_t>(last_row, row_cap)), last_col};
    const CellGrid grid = cell_texts(workbook, sheet, range, CellTextMode::Formatted);
    if (format == "csv") return cells_as_delimited(grid, workbook.number_locale.decimal_separator == ',' ? ';' : ',');
    if (format == "tsv") return cells_as_delimited(grid, '\t');
    if (format == "md") return cells_as_markdown(grid);
    return cells_as_table(grid, workbook, sheet, range);
}

}  // namespace zorv::app
