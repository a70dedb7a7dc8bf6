// The looks of the built-in table and pivot styles ("TableStyleMedium2",
// "PivotStyleLight16"): no style sheet is stored for them, so the colours,
// lines and boldness of each cell are computed from the style's name, the
// cell's place in the table and the table's display options.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sheet/addr/addr.h"
#include "sheet/column/sheet_table.h"
#include "sheet/style/cell_style.h"

namespace zorv::sheet {

enum class TableStyleFamily : uint8_t { Light = 0, Medium = 1, Dark = 2 };

struct TableStyleRef {
    TableStyleFamily family = TableStyleFamily::Light;
    uint32_t number = 1;  // from 1
    bool operator==(const TableStyleRef&) const = default;
};

struct TableBorderLook {
    uint32_t presence = 2;  // 1 = a line, 2 = no line
    uint32_t color = 0;
    BorderLine line = BorderLine::None;
    bool operator==(const TableBorderLook&) const = default;
};

struct TableCellLook {
    bool has_fill = false;
    uint32_t fill = 0;
    bool has_font_color = false;
    uint32_t font_color = 0;
    TableBorderLook borders[4];  // top, bottom, left, right
    bool bold = false;
    bool operator==(const TableCellLook&) const = default;
};

struct PivotCellLook {
    bool has_fill = false;
    uint32_t fill = 0;
    bool has_font_color = false;
    uint32_t font_color = 0;
    bool line1 = false;
    uint32_t line1_color = 0;
    bool line2 = false;
    uint32_t line2_color = 0;
    bool bold = false;
    bool operator==(const PivotCellLook&) const = default;
};

// "TableStyleLight1".."21", "TableStyleMedium1".."28", "TableStyleDark1".."11"
// (case-sensitive; the number may carry "+" and leading zeros); else none.
std::optional<TableStyleRef> table_style_parse(std::string_view name);

// Each channel moved towards white (amount > 0) or black (amount < 0), -1..1.
uint32_t color_tint(uint32_t color, float amount);

// The look of the cell at (row, col) of the table; none outside the table or
// for a style name that is not a built-in one.
std::optional<TableCellLook> table_cell_format(const SheetTable& table, uint32_t row, uint32_t col);

// The look of a pivot cell of `kind` under a pivot style name; a name that is
// not a built-in pivot style looks like "PivotStyleLight16".
PivotCellLook pivot_cell_look(std::string_view style_name, uint8_t kind);

}  // namespace zorv::sheet
