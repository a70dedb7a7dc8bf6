// Small cell and date helpers used across the workbook layer: whether two cell
// contents are equal, the entry a cell gets when its content is replaced, the
// plain Gregorian date serials (days since 1899-12-30, no 1900 leap day), and
// form-control kinds by type name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sheet/column/column.h"

namespace zorv::sheet {

// Same kind and same value; formulas compare by their cell expression and
// cached result.
bool cell_contents_equal(const CellContent& a, const CellContent& b);

// The extras of a stored cell, or empty extras for none.
const CellExtra& cell_extra_of(const CellEntry* entry);

// The entry for `existing` (null = no cell) with its content replaced by
// `content`: the style index and the note and link stay; rich runs, picture
// and array extent go when the content changes. None when nothing is left
// (no content, style 0, no extras).
std::optional<CellEntry> cell_with_content(const CellEntry* existing, CellContent content);

// Days from 1899-12-30 to the date in the proleptic Gregorian calendar. Months
// outside 1..12 roll into the year; day 0 is the last day of the previous month.
// 1900-01-01 gives 2 and 1900-03-01 gives 61 (no 1900-02-29 here; the sheet's
// own serials, with that day, come from serial_from_ymd in date_core.h).
double date_to_serial(int64_t year, int64_t month, int64_t day);

struct CalendarDate {
    int64_t year = 1899;
    uint32_t month = 12;
    uint32_t day = 30;
    bool operator==(const CalendarDate&) const = default;
};
// The date of floor(serial) days after 1899-12-30; NaN reads as 0 and values
// beyond the 64-bit range saturate.
CalendarDate serial_to_date(double serial);

enum class FormControlKind : uint8_t {
    Button = 0, CheckBox = 1, Radio = 2, DropDown = 3, ListBox = 4, Spinner = 5,
    ScrollBar = 6, GroupBox = 7, Label = 8,
};
// "button", "checkbox", "radio", "drop", "list", "spin", "scroll", "gbox",
// "label" (ASCII case ignored, whole text); none for anything else.
std::optional<FormControlKind> form_control_kind(std::string_view type);

}  // namespace zorv::sheet
