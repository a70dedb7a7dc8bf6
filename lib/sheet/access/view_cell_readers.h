// The parts of the sheet view's cell routines that read the model: the text
// a filter's value list shows, the values the conditional-format dialog
// suggests from a selection, the space a cell's text needs (laid out by the
// window's text measurer), whether a click follows a cell's link, the list of
// tracer arrows, and the format painter's process-wide slot.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/column/column.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

struct Workbook;

// The text a filter's value list shows for an item: a number in a date column
// as a two-digit day and month and four-digit year in the locale's order and
// separator; another number with the default style's format; a text that does
// not read as a number unchanged.
std::string filter_item_text(const Workbook& workbook, std::string_view text, bool date_column);

// The conditional-format rule the dialog is opened for.
enum class CfPrefillRule : std::uint8_t { Greater, Less, Between, Equal, TopBottom, AboveBelowAverage };

inline constexpr std::uint64_t kCfPrefillMaxCells = 999'999;

// The values suggested for the rule from the numbers of the selection clipped
// to the sheet's used area: low and high quartile points for Between, the
// average for the others, rounded to two decimals and written with the
// default style's format. Empty: nothing to suggest (outside the used area,
// more than 999,999 cells, or no numbers).
std::vector<std::string> cf_prefill_values(const Workbook& workbook, std::uint32_t sheet, const CellRange& selection,
                                           CfPrefillRule rule);

// The window's text layout: the size of `text` in the font at `size_px`,
// wrapped at `wrap_width` when given.
struct TextFont {
    std::string name;  // empty: the default font
    float size_px = 0;
    bool bold = false;
    bool italic = false;
    std::uint32_t color = 0x202020;
};
struct TextExtent {
    float width = 0;
    float height = 0;
    bool operator==(const TextExtent&) const = default;
};
using TextMeasure = std::function<TextExtent(std::string_view text, const TextFont& font,
                                             std::optional<float> wrap_width)>;

// The size the cell's display text needs with the style's font (its size in
// tenths of a point / 10 x 1.333, 14.663 without one), wrapped at wrap_width
// when `wrap`, widened by 12 units per indent level; 0 x 0 for an empty text.
TextExtent cell_text_extent(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col,
                            std::uint32_t style, bool wrap, float wrap_width, const TextMeasure& measure);

// The link a click follows: only with the command modifier held and only
// when the cell has a hyperlink.
const CellLink* link_to_follow(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col,
                               bool command_held);

// A tracer arrow of the auditing commands.
enum class ArrowKind : std::uint8_t { Precedent, Dependent, Error };
struct TracerArrow {
    std::uint32_t sheet = 0;
    std::optional<CellRange> source;
    std::optional<CellRange> target;
    ArrowKind kind = ArrowKind::Precedent;
    bool operator==(const TracerArrow&) const = default;
};
// Appends the arrow unless an equal one is already listed.
void arrow_add(std::vector<TracerArrow>& arrows, const TracerArrow& arrow);

// The format painter's copied formatting, shared by the sheet, document and
// presentation views: the kind says which view's record it is.
struct FormatBrush {
    std::shared_ptr<const void> formatting;
    std::uint8_t kind = 0;
    std::uint64_t generation = 0;
};
// Stores a new copied formatting, releasing the previous one; gives its
// generation, one above the last one given in this process.
std::uint64_t format_brush_set(std::shared_ptr<const void> formatting, std::uint8_t kind);
// The formatting stored last (empty before any).
FormatBrush format_brush_get();

}  // namespace zorv::sheet
