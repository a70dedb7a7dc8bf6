// Rewriting R1C1 formula text (2003 XML files, macros, R1C1 input) into A1 text,
// reference by reference; everything else in the text is copied as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::sheet {

// One row ('R') or column ('C') part as read.
struct R1C1Part {
    std::uint8_t state = 2;    // 0 outside the grid, 1 valid, 2 not a part
    std::int64_t index = 0;    // 0-based
    bool absolute = false;
    std::size_t consumed = 0;  // bytes taken
};

// Reads a part at the start of `text`: "R", "R[-1]", "R5" (letter in either case).
R1C1Part r1c1_part_parse(std::string_view text, char letter, std::uint32_t base,
                         std::uint32_t limit);
// A1 text of a cell, a column or a row; nothing when a present part is outside the grid.
std::optional<std::string> a1_from_r1c1_parts(const R1C1Part* row, const R1C1Part* col);
// True when the whole text is an R1C1 reference without brackets: "R", "C",
// "RC", "R2", "C3", "R2C3" (letters in either case, any digits).
bool text_reads_as_r1c1(std::string_view text);

// The formula with every R1C1 reference written in A1 form for the cell at
// (base_row, base_col); nothing when a reference lies outside the grid.
std::optional<std::string> formula_r1c1_to_a1(std::string_view text, std::uint32_t base_row,
                                              std::uint32_t base_col);

}  // namespace zorv::sheet
