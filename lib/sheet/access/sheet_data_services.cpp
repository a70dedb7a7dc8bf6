// Sheet data services. Each routine stands alone; they share only the cell
// lookup of the column storage.
#include "sheet/access/sheet_data_services.h"

#include <algorithm>
#include <cmath>

#include "sheet/access/cell_input.h"
#include "sheet/style/color_lightness.h"
#include "sheet/workbook/undo_step.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

namespace {

constexpr std::uint64_t kSeriesClipCells = 1'000'000;

// The colour a theme reference stands for in a theme: a slot above 11 is black.
std::uint32_t theme_color(const Theme& theme, const ThemeColorRef& ref) {
    const std::uint32_t base = ref.theme <= 11 ? theme.colors[ref.theme] : 0;
    return color_adjust_lightness(base, ref.tint / 10000.0);
}

void retheme_color(std::optional<std::uint32_t>& color, const std::optional<ThemeColorRef>& ref,
                   const Theme& old_theme, const Theme& new_theme) {
    if (!ref || !color) return;
    if (*color != theme_color(old_theme, *ref)) return;  // changed by hand since
    color = theme_color(new_theme, *ref);
}

void widen(ChangedArea& area, std::uint32_t sheet, std::uint32_t row, std::uint32_t col) {
    if (!area.sheet) {
        area.sheet = sheet;
        area.range = CellRange::cell(row, col);
        return;
    }
    if (*area.sheet != sheet) return;
    area.range.first_row = std::min(area.range.first_row, row);
    area.range.first_col = std::min(area.range.first_col, col);
    area.range.last_row = std::max(area.range.last_row, row);
    area.range.last_col = std::max(area.range.last_col, col);
}

}  // namespace

std::vector<AnalysisSeries> series_from_range(const Workbook& workbook, std::uint32_t sheet, const CellRange& range,
                                              bool by_rows, std::uint8_t labels) {
    std::vector<AnalysisSeries> series;
    if (sheet >= workbook.sheets.size() || range.last_row < range.first_row || range.last_col < range.first_col)
        return series;
    const Sheet& cells = workbook.sheets[sheet];
    CellRange area = range;
    const std::uint64_t count =
        (std::uint64_t{area.last_row} - area.first_row + 1) * (std::uint64_t{area.last_col} - area.first_col + 1);
    if (count > kSeriesClipCells) {
        const auto used = sheet_used_extent(cells);
        if (!used) return series;
        area.last_row = std::min(area.last_row, used->first);
        area.last_col = std::min(area.last_col, used->second);
        if (area.last_row < area.first_row || area.last_col < area.first_col) return series;
    }
    const std::uint32_t series_count = by_rows ? area.last_row - area.first_row + 1 : area.last_col - area.first_col + 1;
    const std::uint32_t items = by_rows ? area.last_col - area.first_col + 1 : area.last_row - area.first_row + 1;
    series.reserve(series_count);
    for (std::uint32_t s = 0; s < series_count; ++s) {
        AnalysisSeries one;
        const auto cell_at = [&](std::uint32_t item) {
            return by_rows ? std::pair{area.first_row + s, area.first_col + item}
                           : std::pair{area.first_row + item, area.first_col + s};
        };
        if (labels != 0) {
            const auto [row, col] = cell_at(0);
            std::string text = cell_display_text(workbook, sheet, row, col).text;
            if (!text.empty()) one.label = std::move(text);
        }
        if (labels < items) {
            one.values.reserve(items - labels);
            for (std::uint32_t item = labels; item < items; ++item) {
                const auto [row, col] = cell_at(item);
                const Value& value = sheet_value_ref(cells, row, col);
                if (value.is_number() && std::isfinite(value.as_number()))
                    one.values.push_back({true, value.as_number()});
                else
                    one.values.push_back({false, 0});
            }
        }
        series.push_back(std::move(one));
    }
    return series;
}

bool column_has_number(const Sheet& sheet, std::uint32_t col, std::uint32_t first_row, std::uint32_t last_row) {
    if (last_row < first_row || col >= sheet.columns.size()) return false;
    ColumnRowsWalk walk = column_rows(sheet.columns[col], first_row, last_row);
    while (const auto found = column_rows_next(walk))
        if (cell_entry_value(*found->second).is_number()) return true;
    return false;
}

bool is_constant_of_kinds(ConstantKinds kinds, const CellContent& content) {
    const Value* value = std::get_if<Value>(&content);
    if (!value) return false;
    switch (value->tag()) {
        case ValueTag::Number: return (kinds & ConstantNumbers) != 0;
        case ValueTag::Text: return (kinds & ConstantTexts) != 0;
        case ValueTag::Bool: return (kinds & ConstantLogicals) != 0;
        case ValueTag::Error: return (kinds & ConstantErrors) != 0;
        default: return false;
    }
}

void style_retheme(CellStyle& style, const Theme& old_theme, const Theme& new_theme) {
    retheme_color(style.font_color, style.font_color_theme, old_theme, new_theme);
    retheme_color(style.fill_color, style.fill_color_theme, old_theme, new_theme);
    for (int side = 0; side < 4; ++side)
        if (style.borders[side].line != BorderLine::None)
            retheme_color(style.borders[side].color, style.border_color_themes[side], old_theme, new_theme);
    if (style.font_name && (style.font_scheme == 1 || style.font_scheme == 2)) {
        const std::string& old_font = style.font_scheme == 1 ? old_theme.major_font : old_theme.minor_font;
        const std::string& new_font = style.font_scheme == 1 ? new_theme.major_font : new_theme.minor_font;
        if (*style.font_name == old_font) style.font_name = make_shared_text(new_font);
    }
}

std::optional<FormulaRange> formula_as_range(const FormulaExpr& expr) {
    if (const auto* ref = expr.get_if<ExprRef>())
        return FormulaRange{ref->sheet, CellRange::cell(ref->addr.row, ref->addr.col)};
    const auto* range = expr.get_if<ExprRange>();
    if (!range) return std::nullopt;
    CellRange rect{std::min(range->a.row, range->b.row), std::min(range->a.col, range->b.col),
                   std::max(range->a.row, range->b.row), std::max(range->a.col, range->b.col)};
    // Whole columns and whole rows keep only their own axis.
    if (range->kind == RangeKind::Cols) {
        rect.first_row = 0;
        rect.last_row = kLastRow;
    } else if (range->kind == RangeKind::Rows) {
        rect.first_col = 0;
        rect.last_col = kLastCol;
    }
    return FormulaRange{range->sheet, rect};
}

void undo_step_changed_area(const UndoStep& step, ChangedArea& area) {
    if (const auto* edit = step.get_if<Edit>()) {
        for (const CellChange& change : edit->changes) widen(area, edit->sheet, change.row, change.col);
    } else if (const auto* compound = step.get_if<Compound>()) {
        for (const UndoStep& member : compound->steps) undo_step_changed_area(member, area);
    }
}

void selection_tracker_update(SelectionTracker& tracker, std::string_view sheet_name, const CellRange& selection,
                              std::uint32_t row, std::uint32_t col) {
    tracker.latest = SelectionState{std::string(sheet_name), selection, row, col};
    if (!tracker.first) tracker.first = tracker.latest;
}

}  // namespace zorv::sheet
