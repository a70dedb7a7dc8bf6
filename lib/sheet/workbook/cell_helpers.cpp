// Cell and date helpers: comparing and replacing a cell's content (keeping its format
// and note), plain Gregorian day serials, and form-control kinds by name.
#include "sheet/workbook/cell_helpers.h"

#include <cmath>

#include "sheet/formula/formula.h"
#include "sheet/value/date_core.h"

namespace zorv::sheet {

namespace {

bool formula_cells_equal(const FormulaContent& a, const FormulaContent& b) {
    if (!a.formula || !b.formula) return a.formula == b.formula;
    if (a.formula == b.formula) return true;
    if (a.formula->expr == b.formula->expr && a.formula->row_offset == b.formula->row_offset &&
        a.formula->col_offset == b.formula->col_offset) {
        return true;
    }
    return formula_cell_expr(a.formula) == formula_cell_expr(b.formula);
}

}  // namespace

bool cell_contents_equal(const CellContent& a, const CellContent& b) {
    if (a.index() != b.index()) return false;
    switch (content_kind(a)) {
        case CellContentKind::None:
            return true;
        case CellContentKind::Value:
            return value_exact_eq(std::get<Value>(a), std::get<Value>(b));
        case CellContentKind::Formula: {
            const auto& fa = std::get<FormulaContent>(a);
            const auto& fb = std::get<FormulaContent>(b);
            return formula_cells_equal(fa, fb) && value_exact_eq(fa.cached, fb.cached);
        }
        case CellContentKind::Spilled:
            return value_exact_eq(std::get<SpilledContent>(a).value, std::get<SpilledContent>(b).value);
    }
    return false;
}

const CellExtra& cell_extra_of(const CellEntry* entry) {
    static const CellExtra kNoExtra;
    return entry && entry->extra ? *entry->extra : kNoExtra;
}

std::optional<CellEntry> cell_with_content(const CellEntry* existing, CellContent content) {
    if (!existing) {
        if (content_kind(content) == CellContentKind::None) return std::nullopt;
        return CellEntry(std::move(content), 0);
    }
    const bool changed = !cell_contents_equal(existing->content, content);
    CellEntry entry(std::move(content), existing->style);
    if (existing->extra) {
        CellExtra extra = *existing->extra;
        if (changed) {
            // Rich runs, in-cell pictures and legacy array extents describe the
            // old content only.
            extra.rich_runs = nullptr;
            extra.picture = nullptr;
            extra.array_extent.reset();
        }
        cell_entry_set_extra(entry, std::move(extra));
    }
    if (cell_entry_is_empty(entry)) return std::nullopt;
    return entry;
}

double date_to_serial(int64_t year, int64_t month, int64_t day) { return plain_serial_from_ymd(year, month, day); }

CalendarDate serial_to_date(double serial) {
    const YearMonthDay date = civil_from_days_1899(std::isnan(serial) ? 0 : date_whole(std::floor(serial)));
    return CalendarDate{date.year, static_cast<uint32_t>(date.month), static_cast<uint32_t>(date.day)};
}

std::optional<FormControlKind> form_control_kind(std::string_view type) {
    struct Known {
        std::string_view name;
        FormControlKind kind;
    };
    static constexpr Known kKnown[] = {
        {"button", FormControlKind::Button}, {"checkbox", FormControlKind::CheckBox},
        {"radio", FormControlKind::Radio},   {"drop", FormControlKind::DropDown},
        {"list", FormControlKind::ListBox},  {"spin", FormControlKind::Spinner},
        {"scroll", FormControlKind::ScrollBar}, {"gbox", FormControlKind::GroupBox},
        {"label", FormControlKind::Label},
    };
    for (const Known& known : kKnown) {
        if (known.name.size() != type.size()) continue;
        bool same = true;
        for (size_t i = 0; i < type.size() && same; ++i) {
            char c = type[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == known.name[i];
        }
        if (same) return known.kind;
    }
    return std::nullopt;
}

}  // namespace zorv::sheet
