// Built-in table and pivot style looks. A style number n picks its accent
// colour from (n - 1) mod 7 and its rule group from (n - 1) div 7; every
// group tints or shades the accent in its own way.
#include "sheet/column/table_style_look.h"

#include <algorithm>
#include <cmath>

namespace zorv::sheet {

namespace {

constexpr uint32_t kAccents[7] = {0x000000, 0x4472C4, 0xED7D31, 0xA5A5A5, 0xFFC000, 0x5B9BD5, 0x70AD47};
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

uint32_t map_channels(uint32_t color, double (*fn)(double, double), double arg) {
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double v = fn(static_cast<double>((color >> shift) & 0xFF), arg);
        out |= static_cast<uint32_t>(std::clamp(std::round(v), 0.0, 255.0)) << shift;
    }
    return out;
}

uint32_t shade75(uint32_t color) {
    return map_channels(color, [](double v, double) { return v * 0.75; }, 0);
}
uint32_t halved(uint32_t color) {
    return map_channels(color, [](double v, double) { return v / 2; }, 0);
}

std::optional<uint32_t> parse_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<TableStyleRef> parse_styled(std::string_view name, std::string_view light, std::string_view medium,
                                          std::string_view dark, uint32_t light_max, uint32_t medium_max,
                                          uint32_t dark_max) {
    struct Prefix {
        std::string_view text;
        TableStyleFamily family;
        uint32_t max;
    };
    const Prefix prefixes[] = {{light, TableStyleFamily::Light, light_max},
                               {medium, TableStyleFamily::Medium, medium_max},
                               {dark, TableStyleFamily::Dark, dark_max}};
    for (const Prefix& prefix : prefixes) {
        if (!name.starts_with(prefix.text)) continue;
        const auto number = parse_number(name.substr(prefix.text.size()));
        if (!number || *number < 1 || *number > prefix.max) return std::nullopt;
        return TableStyleRef{prefix.family, *number};
    }
    return std::nullopt;
}

void line(TableCellLook& look, int side, uint32_t color, BorderLine style = BorderLine::Thin) {
    look.borders[side] = TableBorderLook{1, color, style};
}

void fill(TableCellLook& look, uint32_t color) {
    look.has_fill = true;
    look.fill = color;
}

void font(TableCellLook& look, uint32_t color) {
    look.has_font_color = true;
    look.font_color = color;
}

}  // namespace

std::optional<TableStyleRef> table_style_parse(std::string_view name) {
    return parse_styled(name, "TableStyleLight", "TableStyleMedium", "TableStyleDark", 21, 28, 11);
}

uint32_t color_tint(uint32_t color, float amount) {
    const double t = amount;
    if (t >= 0) return map_channels(color, [](double v, double a) { return v + (255 - v) * a; }, t);
    return map_channels(color, [](double v, double a) { return v * (1 + a); }, t);
}

std::optional<TableCellLook> table_cell_format(const SheetTable& table, uint32_t row, uint32_t col) {
    const CellRange& range = table.range;
    if (row < range.first_row || row > range.last_row || col < range.first_col || col > range.last_col) {
        return std::nullopt;
    }
    const auto style = table_style_parse(table.style_name ? std::string_view(*table.style_name) : std::string_view());
    if (!style) return std::nullopt;

    const bool header = row == range.first_row && table.header_row_shown;
    const bool total = row == range.last_row && table.totals_row_shown;
    const bool emphasised = (col == range.first_col && table.first_column) || (col == range.last_col && table.last_column);
    const uint32_t first_data = range.first_row + (table.header_row_shown ? 1 : 0);
    const bool row_stripe = table.banded_rows && !header && !total && row >= first_data && (row - first_data) % 2 == 0;
    const bool col_stripe = table.banded_columns && !header && !total && (col - range.first_col) % 2 == 0;
    const bool stripe = row_stripe || col_stripe;

    const uint32_t n = style->number;
    const uint32_t a = (n - 1) % 7;
    const uint32_t group = (n - 1) / 7;
    const uint32_t acc = kAccents[a];
    const uint32_t light_stripe = a == 0 ? 0xD9D9D9 : color_tint(acc, 0.8f);

    TableCellLook look;
    look.bold = header || total || emphasised;
    BorderLine total_top = BorderLine::Double;
    switch (style->family) {
        case TableStyleFamily::Light:
            if (group == 0) {
                if (stripe) fill(look, light_stripe);
                if (a != 0 && !total) font(look, shade75(acc));
                if (row == range.first_row || total) line(look, BorderTop, acc);
                if (row == range.last_row || header) line(look, BorderBottom, acc);
            } else if (group == 1) {
                if (header) {
                    fill(look, acc);
                    font(look, kWhite);
                }
                line(look, BorderTop, acc);
                line(look, BorderBottom, acc);
                if (col == range.first_col || col_stripe) line(look, BorderLeft, acc);
                if (col == range.last_col || col_stripe) line(look, BorderRight, acc);
            } else {
                if (stripe) fill(look, light_stripe);
                for (int side = 0; side < 4; ++side) line(look, side, acc);
                if (header) line(look, BorderBottom, acc, BorderLine::Medium);
            }
            break;
        case TableStyleFamily::Medium:
            if (group == 0) {
                const uint32_t border = a == 0 ? 0x808080 : color_tint(acc, 0.4f);
                if (header) {
                    fill(look, acc);
                    font(look, kWhite);
                } else {
                    if (stripe) fill(look, light_stripe);
                    line(look, BorderTop, total ? acc : border);
                    line(look, BorderBottom, border);
                }
                if (col == range.first_col) line(look, BorderLeft, border);
                if (col == range.last_col) line(look, BorderRight, border);
            } else if (group == 1) {
                const uint32_t base = a == 0 ? 0x7F7F7F : acc;
                if (header || total || emphasised) {
                    fill(look, acc);
                    font(look, kWhite);
                } else {
                    fill(look, color_tint(base, stripe ? 0.6f : 0.8f));
                }
                for (int side = 0; side < 4; ++side) line(look, side, kWhite);
                total_top = BorderLine::Thin;
            } else if (group == 2) {
                if (header) {
                    fill(look, kBlack);
                    font(look, kWhite);
                } else if (stripe) {
                    fill(look, light_stripe);
                }
                line(look, BorderTop, total ? kBlack : acc);
                line(look, BorderBottom, acc);
            } else {
                if (a == 0) {
                    fill(look, header ? 0xD9D9D9 : stripe ? 0xBFBFBF : 0xD9D9D9);
                } else {
                    fill(look, color_tint(acc, header || total ? 0.8f : stripe ? 0.6f : 0.8f));
                }
                const uint32_t border = a == 0 ? 0x808080 : color_tint(acc, 0.4f);
                for (int side = 0; side < 4; ++side) line(look, side, border);
                if (total) line(look, BorderTop, a == 0 ? kBlack : acc);
            }
            break;
        case TableStyleFamily::Dark:
            if (group == 0) {
                const uint32_t base = a == 0 ? 0x404040 : shade75(acc);
                fill(look, header ? kBlack
                           : total || emphasised ? color_tint(base, -0.4f)
                           : stripe ? color_tint(base, -0.2f)
                                    : base);
                font(look, kWhite);
                if (header) line(look, BorderBottom, kWhite, BorderLine::Medium);
                if (total) line(look, BorderTop, kWhite);
            } else {
                constexpr uint32_t kBases[4] = {0x000000, 0x4472C4, 0xA5A5A5, 0x5B9BD5};
                const uint32_t base = kBases[n - 8];
                if (header) {
                    fill(look, base);
                    font(look, kWhite);
                } else if (n == 8) {
                    fill(look, stripe ? 0xA6A6A6 : 0xD9D9D9);
                } else {
                    fill(look, color_tint(base, stripe ? 0.6f : 0.8f));
                }
                if (total) line(look, BorderTop, kBlack);
            }
            break;
    }
    if (total && look.borders[BorderTop].presence == 1) look.borders[BorderTop].line = total_top;
    return look;
}

PivotCellLook pivot_cell_look(std::string_view style_name, uint8_t kind) {
    const TableStyleRef style =
        parse_styled(style_name, "PivotStyleLight", "PivotStyleMedium", "PivotStyleDark", 28, 28, 28)
            .value_or(TableStyleRef{TableStyleFamily::Light, 16});
    const uint32_t acc = kAccents[(style.number - 1) % 7];
    const uint32_t g = (style.number - 1) / 7;
    PivotCellLook look;
    if (kind == 1) look.bold = true;
    if (kind < 3) return look;
    const int column = kind == 3 ? 0 : kind == 4 ? 1 : kind <= 6 ? 2 : kind <= 8 ? 3 : 4;
    auto set_fill = [&](uint32_t color) {
        look.has_fill = true;
        look.fill = color;
    };
    auto white_text = [&] {
        look.has_font_color = true;
        look.font_color = kWhite;
    };
    auto line1 = [&](uint32_t color) {
        look.line1 = true;
        look.line1_color = color;
    };
    auto line2 = [&](uint32_t color) {
        look.line2 = true;
        look.line2_color = color;
    };
    switch (style.family) {
        case TableStyleFamily::Light: {
            if (g == 0) {
                if (column == 0) line2(acc), look.bold = true;
                if (column == 1) line2(acc);
                if (column == 3) look.bold = true;
                if (column == 4) line1(acc), look.bold = true;
            } else if (g == 1 || g == 2) {
                const uint32_t tinted = color_tint(acc, g == 1 ? 0.6f : 0.8f);
                if (column == 0) set_fill(tinted), look.bold = true;
                if (column == 1) set_fill(tinted);
                if (column == 3) look.bold = true;
                if (column == 4) set_fill(tinted), line1(acc), look.bold = true;
            } else {
                if (column == 0 || column == 1 || column == 4) set_fill(color_tint(acc, 0.6f)), look.bold = true;
                if (column == 3) set_fill(color_tint(acc, 0.8f)), look.bold = true;
            }
            break;
        }
        case TableStyleFamily::Medium: {
            const uint32_t b = g == 1 ? shade75(acc) : acc;
            if (column == 0) set_fill(b), white_text(), look.bold = true;
            if (column == 1) {
                if (g == 0) {
                    set_fill(color_tint(acc, 0.6f));
                } else {
                    set_fill(b), white_text(), look.bold = true;
                }
            }
            if (column == 2 && g >= 2) set_fill(color_tint(acc, 0.8f));
            if (column == 3) set_fill(color_tint(acc, g == 1 ? 0.6f : 0.8f)), look.bold = true;
            if (column == 4) {
                if (g == 3) {
                    set_fill(acc), white_text(), look.bold = true;
                } else {
                    set_fill(color_tint(acc, 0.6f)), line1(b), look.bold = true;
                }
            }
            break;
        }
        case TableStyleFamily::Dark:
            if (column == 0 || column == 4) set_fill(halved(acc)), white_text(), look.bold = true;
            if (column == 1) set_fill(shade75(acc)), white_text();
            if (column == 2) set_fill(color_tint(acc, g % 2 == 0 ? 0.6f : 0.8f));
            if (column == 3) set_fill(color_tint(acc, 0.4f)), look.bold = true;
            break;
    }
    return look;
}

}  // namespace zorv::sheet
