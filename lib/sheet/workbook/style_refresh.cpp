// Style table refresh. A colour is re-derived only while it still equals what
// its theme slot and tint gave under the previous theme: a colour the user set
// by hand after taking it from the theme no longer matches and is kept.
#include "sheet/workbook/style_refresh.h"

#include <memory>

#include "sheet/format/number_format.h"
#include "sheet/style/color_lightness.h"

namespace zorv::sheet {

namespace {

uint32_t slot_color(const Theme& theme, const ThemeColorRef& ref) {
    const uint32_t base = ref.theme <= 11 ? theme.colors[ref.theme] : 0;
    return color_adjust_lightness(base, ref.tint / 10000.0);
}

void follow_theme(std::optional<uint32_t>& color, const std::optional<ThemeColorRef>& ref, const Theme& previous,
                  const Theme& current) {
    if (!color || !ref) return;
    if (*color == slot_color(previous, *ref)) color = slot_color(current, *ref);
}

}  // namespace

void style_table_refresh(Workbook& workbook, const Theme& previous) {
    StyleTable& table = workbook.styles;
    if (table.formats.size() < table.styles.size()) style_table_reindex(table);
    const NamedCellStyle* normal = nullptr;
    for (const NamedCellStyle& named : workbook.named_styles) {
        if (named.builtin_id && *named.builtin_id == 0) {
            normal = &named;
            break;
        }
    }
    bool changed = false;
    for (size_t i = 0; i < table.styles.size(); ++i) {
        CellStyle& style = table.styles[i];
        const CellStyle before = style;
        if (i == 0) {
            if (!normal) continue;
            style = normal->style;
            style.style_name = nullptr;
        } else {
            follow_theme(style.font_color, style.font_color_theme, previous, workbook.theme);
            follow_theme(style.fill_color, style.fill_color_theme, previous, workbook.theme);
            for (int side = 0; side < 4; ++side) {
                follow_theme(style.borders[side].color, style.border_color_themes[side], previous, workbook.theme);
            }
        }
        if (style == before) continue;
        changed = true;
        if (*style.number_format != *before.number_format) {
            table.formats[i] = std::make_shared<const NumberFormat>(number_format_compile(*style.number_format));
        }
    }
    if (!changed) return;
    table.index.clear();
    for (size_t i = 0; i < table.styles.size(); ++i) table.index.emplace(table.styles[i], static_cast<uint32_t>(i));
}

}  // namespace zorv::sheet
