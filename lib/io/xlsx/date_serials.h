// Date serials between the 1900 and 1904 date systems. The model always holds
// 1900-system serials; a 1904-system file moves its dates and times on the way
// in and out. One copy, so the reader and the writer cannot drift apart.
#pragma once

#include "sheet/workbook/workbook.h"

namespace zorv::io {

// Days between the 1900 and the 1904 date systems.
inline constexpr double k1904ShiftDays = 1462.0;

// Moves every number shown as a date (its format's first section shows a
// year, month or day) by `days`: constants, cached formula results and
// spilled values. Times and durations are the same in both systems.
void shift_date_serials(sheet::Workbook& workbook, double days);

}  // namespace zorv::io
