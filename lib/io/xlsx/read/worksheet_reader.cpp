// The worksheet reader: one pass of pull events over a stretch of a worksheet
// part. Sheet-level elements are handled wherever they stand; cells go to
// worksheet_cells.cpp. Sizes are stored in sheet units (22 = a 15 pt row).
#include "io/xlsx/read/worksheet_reader.h"

#include <cmath>
#include <limits>

#include "io/text/value_parsers.h"
#include "io/xlsx/common/reader_routines.h"
#include "io/xlsx/read/protection_read.h"
#include "io/xlsx/read/sheet_settings_read.h"
#include "io/xlsx/read/worksheet_cells.h"
#include "io/xml/xml_reader.h"
#include "sheet/addr/addr.h"
#include "sheet/column/axis.h"

namespace zorv::io {

namespace {

constexpr float kRowPointsToUnits = 22.0f / 15.0f;

std::optional<float> parse_float_attr(std::string_view attrs, std::string_view name) {
    auto text = xml_attr(attrs, name);
    if (!text) return std::nullopt;
    auto value = parse_decimal(*text);
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
}

float width_units(float characters) {
    float units = std::round(characters * 7.0f + 5.0f) * 1.375f;
    if (std::isnan(units) || units < 0) units = 0;
    return units;
}

std::uint8_t outline_level_attr(std::string_view attrs) {
    auto text = xml_attr(attrs, "outlineLevel");
    if (!text) return 0;
    auto value = parse_unsigned_u64(*text);
    if (!value || *value > 255) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(*value, 7));
}

std::uint32_t split_count(std::string_view attrs, std::string_view name) {
    auto value = parse_float_attr(attrs, name);
    if (!value || std::isnan(*value) || *value < 0) return 0;
    if (*value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(*value);
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    const std::uint64_t sum = std::uint64_t{a} + b;
    return sum > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sum);
}

void read_sheet_format(std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet) {
    if (auto height = parse_float_attr(attrs, "defaultRowHeight")) {
        state.default_row_height_set = 1;
        state.default_row_height = *height;
        float units = std::round(*height * kRowPointsToUnits);
        if (std::isinf(units)) units = 22;
        else if (!(units > 8)) units = 8;
        else if (units > 4000) units = 4000;
        sheet.row_heights.default_size = units;
    }
    std::optional<float> characters = parse_float_attr(attrs, "defaultColWidth");
    if (!characters)
        if (auto base = parse_float_attr(attrs, "baseColWidth")) characters = *base + 0.71f;
    if (!characters) return;
    float units = width_units(*characters);
    if (std::isinf(units)) units = 88;
    else units = std::clamp(units, 4.0f, 4000.0f);
    sheet.col_widths.default_size = units;
}

void read_col(std::string_view attrs, sheet::Sheet& sheet, std::uint64_t& allowance) {
    std::uint32_t min = 1, max = 0;
    if (auto text = xml_attr(attrs, "min")) min = parse_unsigned_u32(*text).value_or(1);
    max = min;
    if (auto text = xml_attr(attrs, "max")) max = parse_unsigned_u32(*text).value_or(min);
    const bool hidden = xml_bool(xml_attr(attrs, "hidden"));
    std::optional<float> width;
    if (auto w = parse_float_attr(attrs, "width")) width = width_units(*w);
    const std::uint8_t level = outline_level_attr(attrs);
    if (min < 1 || min > max) return;
    const std::uint64_t span = std::uint64_t{max} - min;
    if (span >= 2000 || span >= allowance) return;
    allowance -= span + 1;
    for (std::uint64_t c = min; c <= max; ++c) {
        const auto index = static_cast<std::uint32_t>(c - 1);
        if (level != 0) sheet.col_outline[index] = level;
        if (hidden) sheet::axis_set_size(sheet.col_widths, index, 0);
        else if (width && std::fabs(*width - sheet.col_widths.default_size) > 1.0f)
            sheet::axis_set_size(sheet.col_widths, index, *width);
    }
}

void read_row(std::string_view attrs, WorksheetParseState& state, sheet::Sheet& sheet) {
    auto r = xml_attr(attrs, "r");
    auto number = r ? parse_unsigned_u32(*r) : std::nullopt;
    if (number) state.row_cursor = *number == 0 ? 0 : *number - 1;
    else if (state.piece_mode) state.position_dependent = true;
    if (const std::uint8_t level = outline_level_attr(attrs); level != 0) sheet.row_outline[state.row_cursor] = level;
    state.col_cursor = 0;
    if (xml_bool(xml_attr(attrs, "customFormat")))
        if (auto style = xml_attr(attrs, "s"); style && !style->empty() && *style != "0") state.row_formats = true;
    if (xml_bool(xml_attr(attrs, "hidden"))) {
        sheet::axis_set_size(sheet.row_heights, state.row_cursor, 0);
        return;
    }
    auto ht = xml_attr(attrs, "ht");
    if (xml_bool(xml_attr(attrs, "customHeight")) && ht) {
        if (auto h = parse_decimal(*ht)) {
            const float height = static_cast<float>(*h);
            if (!(state.default_row_height_set == 1 && height == state.default_row_height))
                sheet::axis_set_size(sheet.row_heights, state.row_cursor, std::round(height * kRowPointsToUnits));
        }
    }
}

void read_pane(std::string_view attrs, const WorksheetParseState& state, sheet::Sheet& sheet) {
    auto pane_state = xml_attr(attrs, "state");
    if (!pane_state || (*pane_state != "frozen" && *pane_state != "frozenSplit")) return;
    const std::uint32_t x = split_count(attrs, "xSplit");
    const std::uint32_t y = split_count(attrs, "ySplit");
    sheet.frozen_cols = x != 0 ? saturating_add(x, state.top_left_col) : 0;
    sheet.pane_left_col = x != 0 ? state.top_left_col : 0;
    sheet.frozen_rows = y != 0 ? saturating_add(y, state.top_left_row) : 0;
    sheet.pane_top_row = y != 0 ? state.top_left_row : 0;
}

}  // namespace

bool read_xlsx_worksheet(std::string_view text, WorksheetParseState& state, sheet::Sheet& sheet,
                         const WorksheetContext& context) {
    text = xml_without_bom(text);
    XmlReader reader{text};
    std::uint64_t col_allowance = 65'536;
    CellScratch scratch;
    SheetSettingsCursor settings;
    while (true) {
        XmlEvent event = xml_next_event(reader);
        if (event.index() == 4) break;
        if (auto* end = std::get_if<XmlEnd>(&event)) {
            if (xml_local_name(end->name) == "row") ++state.row_cursor;
            continue;
        }
        const std::optional<XmlStart> opening = xml_element_opening(event);
        if (!opening) continue;
        const std::string_view name = opening->name, attrs = opening->attrs;
        const bool is_start = std::holds_alternative<XmlStart>(event);
        const std::string_view local = xml_local_name(name);
        if (local == "c") {
            if (is_start) read_cell(reader, attrs, state, sheet, context, scratch);
            else read_empty_cell(attrs, state, sheet, context);
        } else if (local == "row") {
            read_row(attrs, state, sheet);
        } else if (read_sheet_setting(reader, local, attrs, is_start, settings, sheet)) {
            continue;
        } else if (local == "sheetPr") {
            auto code = xml_attr(attrs, "codeName");
            sheet.code_name = code && !code->empty() ? code : std::nullopt;
            sheet.transition_evaluation = xml_bool(xml_attr(attrs, "transitionEvaluation"));
        } else if (local == "tabColor") {
            auto rgb = xml_attr(attrs, "rgb");
            sheet.tab_color = rgb ? parse_hex_color(*rgb) : std::nullopt;
        } else if (local == "outlinePr") {
            auto below = xml_attr(attrs, "summaryBelow");
            auto right = xml_attr(attrs, "summaryRight");
            state.summary_below = !(below && (*below == "false" || *below == "0"));
            state.summary_right = !(right && (*right == "false" || *right == "0"));
        } else if (local == "sheetFormatPr") {
            read_sheet_format(attrs, state, sheet);
        } else if (local == "col") {
            read_col(attrs, sheet, col_allowance);
        } else if (local == "sheetView") {
            auto view = xml_attr(attrs, "view");
            state.view_mode = view && *view == "pageLayout" ? 2 : view && *view == "pageBreakPreview" ? 1 : 0;
            auto top_left = xml_attr(attrs, "topLeftCell");
            auto pos = top_left ? sheet::parse_cell_ref(*top_left) : std::nullopt;
            state.top_left_row = pos ? pos->first : 0;
            state.top_left_col = pos ? pos->second : 0;
        } else if (local == "pane") {
            read_pane(attrs, state, sheet);
        } else if (local == "sheetProtection") {
            read_sheet_protection(attrs, sheet);
        } else if (local == "protectedRange") {
            read_protected_range(reader, attrs, is_start, sheet);
        } else if (local == "mergeCell") {
            if (auto ref = xml_attr(attrs, "ref"))
                if (auto range = sheet::parse_range_ref(*ref)) sheet.merged.push_back(*range);
        }
    }
    return state.position_dependent;
}

}  // namespace zorv::io
