// Workbook-wide conversions the file readers and writers share, whatever the
// format: date serials between the 1900 and 1904 systems, references to other
// workbooks relinked through the workbook's link list, and the names of
// conditional-format comparisons.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sheet/formula/syntax_tree.h"
#include "sheet/workbook/workbook.h"

namespace zorv::sheet {

// Days between the 1900 and the 1904 date systems.
inline constexpr double k1904ShiftDays = 1462.0;

// Moves every number shown as a date (its format's first section shows a
// year, month or day) by `days`: constants, cached formula results and
// spilled values. Times and durations are the same in both systems, and the
// formulas themselves are left alone (they compute again).
void shift_date_serials(Workbook& workbook, double days);

// Rewrites the book prefix of every reference to another workbook named by
// file ("[Book.xlsx]Sheet") to its number in `links` ("[n]Sheet"), adding
// books and their sheet names not yet listed. Numbered prefixes are kept.
// True when the tree changed.
bool external_link_transform(FormulaExpr& expr, std::vector<ExternalLink>& links);

// After a workbook is read: every cell formula and defined name referring to
// another workbook goes through external_link_transform; the changed ones are
// stored back (cells lose the sharing of their tree, keep their cached value).
void relink_external_refs(Workbook& workbook);

// The comparison of a cell-value conditional-format rule, by its file name.
enum class CfOperator : std::uint8_t {
    Between = 0,
    NotBetween = 1,
    Equal = 2,
    NotEqual = 3,
    GreaterThan = 4,
    LessThan = 5,
    GreaterThanOrEqual = 6,
    LessThanOrEqual = 7,
};
// Exact, case-sensitive match; any other text reads as Between.
CfOperator cf_operator_from_name(std::string_view name);

}  // namespace zorv::sheet
