// Cell and range positions and their plain A1 texts (outside formulas): column
// letters, reading and writing references, range lists, sheet-name quoting and
// the editor's cycling of $ marks. Rows and columns count from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::sheet {

inline constexpr std::uint32_t kSheetRows = 1048576;
inline constexpr std::uint32_t kSheetCols = 16384;
inline constexpr std::uint32_t kLastRow = kSheetRows - 1;  // 1,048,575
inline constexpr std::uint32_t kLastCol = kSheetCols - 1;  // 16,383 (XFD)

// One cell reference as a formula holds it.
struct CellAddr {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    bool row_abs = false;
    bool col_abs = false;

    bool operator==(const CellAddr&) const = default;
};

// A rectangle of one sheet, all bounds inclusive.
struct CellRange {
    std::uint32_t first_row = 0;
    std::uint32_t first_col = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_col = 0;

    bool operator==(const CellRange&) const = default;

    static CellRange cell(std::uint32_t row, std::uint32_t col) { return {row, col, row, col}; }
    bool is_single_cell() const { return first_row == last_row && first_col == last_col; }
    bool contains(std::uint32_t row, std::uint32_t col) const {
        return row >= first_row && row <= last_row && col >= first_col && col <= last_col;
    }
    // The two rectangles share at least one cell.
    bool overlaps(const CellRange& other) const {
        return first_row <= other.last_row && other.first_row <= last_row && first_col <= other.last_col &&
               other.first_col <= last_col;
    }
};

// Column letters in upper case: 0 A, 25 Z, 26 AA, 16,383 XFD (index <= 475,253).
std::string column_letters(std::uint32_t col);
// The 0-based column of 1 to 3 ASCII letters (any case) within A..XFD.
std::optional<std::uint32_t> column_from_letters(std::string_view letters);

// Reads "A1", " $b$2 " ... into (row, col); nothing for anything else.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_ref(std::string_view text);
// "A1" form of (row, col), no $ marks.
std::string cell_ref_a1(std::uint32_t row, std::uint32_t col);
// A1 text of a CellAddr with its $ marks ($C$1).
std::string cell_addr_a1(const CellAddr& addr);
// "C5" for one cell, "A1:B10" otherwise.
std::string range_ref_a1(const CellRange& range);
// "$A$1" for one cell, "$A$1:$B$2" otherwise.
std::string range_ref_absolute(const CellRange& range);
// "A1" or "B2:A1" (normalised); nothing for whole columns/rows, sheets, a second ":".
std::optional<CellRange> parse_range_ref(std::string_view text);

// The sheet name as written before "!": bare when safe, else quoted with
// doubled apostrophes ('My sheet', 'Bob''s', '' for the empty name).
std::string quote_sheet_name(std::string_view name);

// A place typed as "[Sheet!]Ref": the sheet name with its quotes taken off
// ('Bob''s' gives Bob's) when one is given, and the reference without "$".
struct SheetQualifiedText {
    std::optional<std::string> sheet;
    std::string reference;
};
SheetQualifiedText split_sheet_qualified(std::string_view text);

// "A1:B2, C3" or "A1;Sheet2!$C$3" into ranges; nothing when any piece fails or none is left.
std::optional<std::vector<CellRange>> parse_range_list(std::string_view text);
// The ranges' A1 texts joined by ",".
std::string range_list_text(std::span<const CellRange> ranges);

// One side of a reference with its $ marks removed: 1-3 letters and digits not
// starting with 0, exactly as typed.
struct RefPart {
    std::string letters;
    std::string digits;
};
std::optional<RefPart> split_ref_part(std::string_view side);

// The editor's cycle-reference command: A1 -> $A$1 -> A$1 -> $A1 -> A1 on the
// reference under the cursor (a character index). Nothing when the cursor is
// not on a reference.
struct RefToggle {
    std::string text;
    std::size_t cursor = 0;  // character index right after the rewritten reference
};
std::optional<RefToggle> toggle_ref_mode(std::string_view text, std::size_t cursor);

// Diagnostic text: CellAddr { row: 0, col: 2, row_abs: true, col_abs: true }.
std::string cell_addr_debug(const CellAddr& addr);
std::ostream& operator<<(std::ostream& out, const CellAddr& addr);
std::ostream& operator<<(std::ostream& out, const CellRange& range);

}  // namespace zorv::sheet
