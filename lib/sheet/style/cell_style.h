// The complete formatting of one cell (number format, font, fill, borders,
// alignment, protection) as a plain value record, and the workbook's table
// that keeps every distinct record once. Cells refer to records by position.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sheet/value/value.h"

namespace zorv::sheet {

struct NumberFormat;

// Where a colour came from in the workbook theme; the RGB field beside it
// always holds the resolved colour.
struct ThemeColorRef {
    int16_t tint = 0;   // 1/10,000, -10,000..10,000
    uint8_t theme = 0;  // 0 dk1, 1 lt1, 2 dk2, 3 lt2, 4..9 accent1..6, 10 hlink, 11 folHlink
    bool operator==(const ThemeColorRef&) const = default;
};

enum class BorderLine : uint8_t {
    None = 0, Thin = 1, Medium = 2, Thick = 3, Dashed = 4, Dotted = 5, Double = 6, Hair = 7,
};

// The name a line style carries in the file formats ("thin", ...); empty for None.
const char* border_line_name(BorderLine line);

struct CellBorder {
    std::optional<uint32_t> color;  // 0xRRGGBB; none = automatic
    BorderLine line = BorderLine::None;
    bool operator==(const CellBorder&) const = default;
};

// Horizontal and vertical placement of a cell's content.
enum class HAlign : uint8_t { General = 0, Left = 1, Center = 2, Right = 3, Justify = 4 };
enum class VAlign : uint8_t { Top = 0, Middle = 1, Bottom = 2 };

enum BorderSide : uint8_t { BorderTop = 0, BorderBottom = 1, BorderLeft = 2, BorderRight = 3 };

struct CellStyle {
    SharedText number_format;  // never null; "General" by default
    SharedText font_name;      // null = the theme's body font
    uint8_t font_scheme = 0;  // 0 none, 1 major (heading), 2 minor (body)
    uint16_t font_size = 0;   // tenths of a point; 0 = 11 pt
    std::optional<uint32_t> font_color;
    std::optional<ThemeColorRef> font_color_theme;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<uint32_t> fill_color;
    std::optional<ThemeColorRef> fill_color_theme;
    CellBorder borders[4];  // top, bottom, left, right
    std::optional<ThemeColorRef> border_color_themes[4];
    HAlign h_align = HAlign::General;
    VAlign v_align = VAlign::Bottom;
    bool wrap = false;
    uint8_t indent = 0;
    int16_t rotation = 0;  // degrees, -90..90; 255 = vertical stacked text
    bool unlocked = false;
    bool formula_hidden = false;
    bool checkbox = false;
    uint8_t pivot_layout = 0;  // the layout flag of a pivot output cell, kept as given
    SharedText style_name;  // null = not derived from a named style

    CellStyle();
};

// Whole-record equality; texts compare by content.
bool operator==(const CellStyle& a, const CellStyle& b);
inline bool operator!=(const CellStyle& a, const CellStyle& b) { return !(a == b); }

struct CellStyleHash {
    size_t operator()(const CellStyle& style) const;
};

// The default record: "General", bottom-aligned, locked, everything else empty.
CellStyle cell_style_default();

// The six parts a named cell style may include.
enum StylePart : uint8_t {
    StylePartNumber = 1,
    StylePartAlignment = 2,
    StylePartFont = 4,
    StylePartBorder = 8,
    StylePartFill = 16,
    StylePartProtection = 32,
    StylePartsAll = 63,
};

// Copies the groups of fields chosen by `parts_mask` from `source` to
// `target`; `checkbox` and `style_name` belong to no part.
void style_apply_parts(CellStyle& target, const CellStyle& source, uint8_t parts_mask);

// Text rotation in the XLSX textRotation form (0 means: not written) and in
// the ODS form (degrees 0..359; 255 stays 255 for top-to-bottom text).
int style_rotation_xlsx(int16_t rotation);
int style_rotation_ods(int16_t rotation);

// The distinct styles of a workbook, each with its compiled number format at
// the same position. Position 0 always exists and is the default style;
// positions never change (styles are never removed).
struct StyleTable {
    std::vector<CellStyle> styles;
    std::vector<std::shared_ptr<const NumberFormat>> formats;
    std::unordered_map<CellStyle, uint32_t, CellStyleHash> index;
};

// A table holding only the default style at position 0.
StyleTable style_table_new();

// The position of an equal record, or the record appended with its compiled
// format. Never fails.
uint32_t style_intern(StyleTable& table, CellStyle style);

// The style at a position; a position beyond the table reads as style 0.
const CellStyle& style_table_get(const StyleTable& table, uint32_t position);
const NumberFormat& style_table_format(const StyleTable& table, uint32_t position);

// Rebuilds the compiled format of every style and the lookup (after styles
// were changed in place by a refresh).
void style_table_reindex(StyleTable& table);

}  // namespace zorv::sheet
