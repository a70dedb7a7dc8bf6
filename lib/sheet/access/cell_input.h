// The border between text and cells: typed text becomes cell content (a
// formula when it starts with "=", else a typed value with the number format
// it implies), and stored cells become the text the grid shows or the editor
// offers, in the workbook's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/column.h"
#include "base/result.h"
#include "sheet/format/format_render.h"

namespace zorv::sheet {

struct Workbook;
struct Criteria;
struct UndoStep;

struct ParsedInput {
    CellContent content;                     // NoContent means: empty the cell
    std::optional<std::string> format_hint;  // only for typed values
};

// Never fails: text that is not a valid formula becomes text.
ParsedInput parse_cell_input(const Workbook& workbook, std::string_view text);

// The style a cell gets after typed input: the hint's format when the
// current style's code is exactly "General", else the style unchanged.
uint32_t input_format_style(Workbook& workbook, uint32_t style, std::optional<std::string> hint);
inline uint32_t style_with_input_format(Workbook& workbook, uint32_t style,
                                        std::optional<std::string> hint) {
    return input_format_style(workbook, style, std::move(hint));
}
// The style with its number format replaced, whatever it was.
uint32_t style_with_number_format(Workbook& workbook, uint32_t style, std::string_view code);

// The text the grid shows for a cell, with the colour of the chosen format
// section; empty with no colour for a position without a cell.
FormattedText cell_display_text(const Workbook& workbook, size_t sheet, uint32_t row, uint32_t col);

// A number as offered for editing: whole numbers below 1e15 as integers,
// others as the shortest round-tripping decimal, never with an exponent.
std::string number_to_edit_text(double x, char32_t decimal_separator);

// A stored formula (decimal point, "," between arguments) as shown in the
// workbook's locale; the text unchanged when it does not parse.
std::string formula_display_text(const Workbook& workbook, std::string_view stored_text);

// The criteria typed into the data form's criteria page, one per non-blank
// field, paired with its sheet column: a text that reads as text matches
// cells beginning with it; texts starting with "=", "<" or ">" and other
// values stand as typed.
std::vector<std::pair<uint32_t, Criteria>> data_form_criteria(const Workbook& workbook,
                                                              const std::vector<std::string>& fields,
                                                              const CellRange& list_range);

// Runs one edit step through workbook_edit under the step's own undo label.
Status workbook_apply_step(Workbook& workbook, UndoStep step);

}  // namespace zorv::sheet
