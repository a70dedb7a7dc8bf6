// Date serial shifting: whether a style shows a date is decided once per
// style, not once per cell, since a large sheet has few styles and many cells.
#include "io/xlsx/date_serials.h"

#include <algorithm>
#include <vector>

#include "sheet/format/number_format.h"
#include "sheet/style/cell_style.h"

namespace zorv::io {

namespace {

// A number is a date when the first section, the one positive numbers use,
// shows a year, month or day. Other sections (a text section "@", a negative
// section) do not decide it; weekday-only and time-only formats hold times
// or durations, which are the same in both systems.
bool format_shows_date(const sheet::NumberFormat& format) {
    if (format.sections.empty()) return false;
    const auto& parts = format.sections.front().parts;
    return std::any_of(parts.begin(), parts.end(), [](const sheet::FormatPart& part) {
        const auto* date = std::get_if<sheet::format_part::Date>(&part);
        if (!date) return false;
        switch (date->kind) {
        case sheet::DateKind::YearShort:
        case sheet::DateKind::YearLong:
        case sheet::DateKind::Month:
        case sheet::DateKind::Month2:
        case sheet::DateKind::MonthAbbr:
        case sheet::DateKind::MonthName:
        case sheet::DateKind::Day:
        case sheet::DateKind::Day2: return true;
        default: return false;
        }
    });
}

}  // namespace

void shift_date_serials(sheet::Workbook& workbook, double days) {
    const sheet::StyleTable& styles = workbook.styles;
    std::vector<bool> is_date(styles.styles.size());
    for (std::size_t i = 0; i < is_date.size(); ++i)
        is_date[i] = format_shows_date(sheet::style_table_format(styles, static_cast<std::uint32_t>(i)));
    // A style number past the table reads as the table gives it (its first format).
    auto shows_date = [&](std::uint32_t style) {
        return style < is_date.size() ? is_date[style] : format_shows_date(sheet::style_table_format(styles, style));
    };
    for (auto& sheet : workbook.sheets) {
        for (auto& column : sheet.columns) {
            for (auto& [number, block] : column.blocks) {
                for (auto& entry : block.entries) {
                    if (!shows_date(entry.style)) continue;
                    sheet::Value* value = nullptr;
                    if (auto* constant = std::get_if<sheet::Value>(&entry.content)) value = constant;
                    if (auto* formula = std::get_if<sheet::FormulaContent>(&entry.content)) value = &formula->cached;
                    if (auto* spilled = std::get_if<sheet::SpilledContent>(&entry.content)) value = &spilled->value;
                    if (value && value->is_number()) *value = sheet::Value::number(value->as_number() + days);
                }
            }
        }
    }
}

}  // namespace zorv::io
