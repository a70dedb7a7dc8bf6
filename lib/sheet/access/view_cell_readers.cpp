// The model side of the sheet view's cell routines. Nothing here draws: text
// sizes come from the measurer the window passes in.
#include "sheet/access/view_cell_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "sheet/access/cell_input.h"
#include "sheet/format/value_display.h"
#include "sheet/style/cell_style.h"
#include "sheet/value/ascii_text.h"
#include "sheet/value/date_core.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

std::string default_style_text(const Workbook& workbook, double x) {
    return formatted_text_string(
               format_value(Value::number(x), style_table_format(workbook.styles, 0), workbook.number_locale))
        .text;
}

double round_two_decimals(double x) { return std::round(x * 100) / 100; }

std::optional<double> read_number(std::string_view text) {
    text = ascii_trimmed(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double x = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

}  // namespace

std::string filter_item_text(const Workbook& workbook, std::string_view text, bool date_column) {
    const auto x = read_number(text);
    if (!x) return std::string(text);
    if (!date_column) return default_style_text(workbook, *x);
    const YearMonthDay date = serial_to_date_1900(*x);
    char day[8], month[8], year[24];
    std::snprintf(day, sizeof day, "%02d", static_cast<int>(date.day));
    std::snprintf(month, sizeof month, "%02d", static_cast<int>(date.month));
    std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(date.year));
    const NumberLocale& locale = workbook.number_locale;
    const std::string sep(1, locale.date_separator);
    if (locale.date_order == 0) return day + sep + month + sep + year;
    if (locale.date_order == 2) return year + sep + month + sep + day;
    return month + sep + day + sep + year;
}

std::vector<std::string> cf_prefill_values(const Workbook& workbook, std::uint32_t sheet, const CellRange& selection,
                                           CfPrefillRule rule) {
    std::vector<std::string> suggested;
    if (sheet >= workbook.sheets.size()) return suggested;
    const Sheet& cells = workbook.sheets[sheet];
    const auto used = sheet_used_extent(cells);
    if (!used || selection.first_row > used->first || selection.first_col > used->second) return suggested;
    const CellRange area{selection.first_row, selection.first_col, std::min(selection.last_row, used->first),
                         std::min(selection.last_col, used->second)};
    if (area.last_row < area.first_row || area.last_col < area.first_col) return suggested;
    const std::uint64_t count =
        (std::uint64_t{area.last_row} - area.first_row + 1) * (std::uint64_t{area.last_col} - area.first_col + 1);
    if (count > kCfPrefillMaxCells) return suggested;

    std::vector<double> numbers;
    for (std::uint32_t col = area.first_col; col <= area.last_col && col < cells.columns.size(); ++col) {
        ColumnRowsWalk walk = column_rows(cells.columns[col], area.first_row, area.last_row);
        while (const auto found = column_rows_next(walk)) {
            const Value& value = cell_entry_value(*found->second);
            if (value.is_number()) numbers.push_back(value.as_number());
        }
    }
    if (numbers.empty()) return suggested;
    std::sort(numbers.begin(), numbers.end());
    if (rule == CfPrefillRule::Between) {
        const double low = numbers.front(), high = numbers.back();
        suggested.push_back(default_style_text(workbook, round_two_decimals(low + 0.25 * (high - low))));
        suggested.push_back(default_style_text(workbook, round_two_decimals(low + 0.75 * (high - low))));
    } else {
        double sum = 0;
        for (const double x : numbers) sum += x;
        suggested.push_back(default_style_text(workbook, round_two_decimals(sum / static_cast<double>(numbers.size()))));
    }
    return suggested;
}

TextExtent cell_text_extent(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col,
                            std::uint32_t style, bool wrap, float wrap_width, const TextMeasure& measure) {
    const std::string text = cell_display_text(workbook, sheet, row, col).text;
    if (text.empty() || !measure) return {};
    const CellStyle& record = style_table_get(workbook.styles, style);
    TextFont font;
    if (record.font_name) font.name = *record.font_name;
    font.size_px = record.font_size != 0 ? static_cast<float>(record.font_size) / 10.0f * 1.333f : 14.663f;
    font.bold = record.bold;
    font.italic = record.italic;
    font.color = 0x202020;
    TextExtent extent = measure(text, font, wrap ? std::optional<float>(wrap_width) : std::nullopt);
    extent.width += 12.0f * record.indent;
    return extent;
}

const CellLink* link_to_follow(const Workbook& workbook, std::uint32_t sheet, std::uint32_t row, std::uint32_t col,
                               bool command_held) {
    if (!command_held || sheet >= workbook.sheets.size()) return nullptr;
    const CellEntry* entry = sheet_get_cell(workbook.sheets[sheet], row, col);
    if (!entry || !entry->extra || !entry->extra->link) return nullptr;
    return &*entry->extra->link;
}

void arrow_add(std::vector<TracerArrow>& arrows, const TracerArrow& arrow) {
    if (std::find(arrows.begin(), arrows.end(), arrow) == arrows.end()) arrows.push_back(arrow);
}

namespace {

struct BrushSlot {
    std::mutex lock;
    FormatBrush brush;
    std::uint64_t generations = 0;
};

BrushSlot& brush_slot() {
    static BrushSlot slot;
    return slot;
}

}  // namespace

std::uint64_t format_brush_set(std::shared_ptr<const void> formatting, std::uint8_t kind) {
    BrushSlot& slot = brush_slot();
    std::shared_ptr<const void> previous;
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(slot.lock);
        generation = ++slot.generations;
        previous = std::exchange(slot.brush.formatting, std::move(formatting));
        slot.brush.kind = kind;
        slot.brush.generation = generation;
    }
    // The previous formatting is released outside the lock: its destructor may be long.
    previous.reset();
    return generation;
}

FormatBrush format_brush_get() {
    BrushSlot& slot = brush_slot();
    std::lock_guard guard(slot.lock);
    return slot.brush;
}

}  // namespace zorv::sheet
