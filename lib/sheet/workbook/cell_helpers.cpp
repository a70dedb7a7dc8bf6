// Cell and date helpers: replacing a cell's content while keeping its format
// and note, plain Gregorian day serials, and form-control kinds by name.
#include "sheet/workbook/cell_helpers.h"

#include <cmath>
#include <limits>

#include "sheet/formula/formula.h"

namespace zorv::sheet {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    CalendarDate date;
    date.year = yoe + era * 400 + (m <= 2);
    date.month = static_cast<uint32_t>(m);
    date.day = static_cast<uint32_t>(d);
    return date;
}

// 1899-12-30, day 0 of the serials, counted from 1970-01-01.
constexpr int64_t kSerialEpochDays = -25569;

int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool formula_cells_equal(const FormulaContent& a, const FormulaContent& b) {
    if (!a.formula || !b.formula) return a.formula == b.formula;
    if (a.formula == b.formula) return true;
    if (a.formula->expr == b.formula->expr && a.formula->row_offset == b.formula->row_offset &&
        a.formula->col_offset == b.formula->col_offset) {
        return true;
    }
    return formula_cell_expr(a.formula) == formula_cell_expr(b.formula);
}

bool contents_equal(const CellContent& a, const CellContent& b) {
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

}  // namespace

std::optional<CellEntry> cell_with_content(const CellEntry* existing, CellContent content) {
    if (!existing) {
        if (content_kind(content) == CellContentKind::None) return std::nullopt;
        return CellEntry(std::move(content), 0);
    }
    const bool changed = !contents_equal(existing->content, content);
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

double date_to_serial(int64_t year, int64_t month, int64_t day) {
    // Typed or computed parts can be any 64-bit number: keep the year where
    // the day arithmetic cannot overflow (far beyond any real date anyway).
    constexpr int64_t kYearLimit = 10'000'000'000'000;
    const int64_t month0 = month == std::numeric_limits<int64_t>::min() ? month : month - 1;
    __int128 y = static_cast<__int128>(year) + floor_div(month0, 12);
    const int64_t m = (month0 % 12 + 12) % 12 + 1;
    if (y > kYearLimit) y = kYearLimit;
    if (y < -kYearLimit) y = -kYearLimit;
    const int64_t first = days_from_civil(static_cast<int64_t>(y), m, 1);
    const __int128 serial = static_cast<__int128>(first) + (static_cast<__int128>(day) - 1) - kSerialEpochDays;
    return static_cast<double>(serial);
}

CalendarDate serial_to_date(double serial) {
    double whole = std::floor(serial);
    int64_t days = 0;
    if (std::isnan(whole)) {
        days = 0;
    } else if (whole >= 9.2e18) {
        days = std::numeric_limits<int64_t>::max();
    } else if (whole <= -9.2e18) {
        days = std::numeric_limits<int64_t>::min();
    } else {
        days = static_cast<int64_t>(whole);
    }
    // Keep the calendar arithmetic below from overflowing at the saturated ends.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 4;
    if (days > kLimit) days = kLimit;
    if (days < -kLimit) days = -kLimit;
    return civil_from_days(days + kSerialEpochDays);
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
