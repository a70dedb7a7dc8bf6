// The date serial convention of the whole engine (1900 system): serial 1 is
// 1900-01-01, serial 60 the nonexistent 1900-02-29 kept for compatibility, and
// from 61 (1900-03-01) on a plain day count from 1899-12-30. The fraction of a
// serial is the time of day. Also the number cores of the date functions.
#pragma once

#include <cstdint>
#include <optional>

#include "sheet/value/value.h"

namespace zorv::sheet {

struct YearMonthDay {
    std::int64_t year = 1900;
    std::int32_t month = 1;
    std::int32_t day = 0;

    bool operator==(const YearMonthDay&) const = default;
};

// Serial of a date; months outside 1..12 roll into other years, the day is
// not checked (day 0 is the last day of the previous month).
double serial_from_ymd(std::int64_t year, std::int64_t month, std::int64_t day);
// The date of a serial (floored; 0 is 1900-01-00, 60 is 1900-02-29; NaN counts
// as 1899-12-30; values beyond the 64-bit range saturate).
YearMonthDay serial_to_ymd(double serial);
// Same conversion, under the name other parts of the engine use.
inline YearMonthDay serial_to_date_1900(double serial) { return serial_to_ymd(serial); }

// Plain proleptic Gregorian day count since 1899-12-30 (no 1900 leap-day quirk).
// The day-count form rolls months outside 1..12 into other years like
// serial_from_ymd.
double plain_serial_from_ymd(std::int64_t year, std::int64_t month, std::int64_t day);
std::int64_t days_from_civil_1899(std::int64_t year, std::int32_t month, std::int32_t day);
// Inverse of days_from_civil_1899.
YearMonthDay civil_from_days_1899(std::int64_t days);

bool is_gregorian_leap_year(std::int64_t year);
// 28..31 days of a month in the Gregorian calendar (February 1900 has 28).
std::int32_t days_in_month(std::int64_t year, std::int32_t month);

// The current UTC time as a serial: 25569 + seconds since 1970 / 86400
// (exactly 25569 for a clock before 1970).
double now_serial();

// Whole number as the date functions read arguments: truncated toward zero,
// saturated to 64 bits, NaN giving 0.
std::int64_t date_whole(double x);

// Time of day of a serial, counted forward from midnight for negative serials;
// seconds rounded to the nearest whole, so 23:59:59.6 reads as 0:00:00.
struct TimeOfDay {
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
};
TimeOfDay serial_time_of_day(double serial);

// The number cores of DATE, YEAR, MONTH, DAY, WEEKDAY, EDATE, EOMONTH and
// DAYS: arguments already evaluated to numbers; "#NUM!" where the date
// functions give it.
CellResult<double> date_from_parts(double year, double month, double day);
CellResult<double> year_of_serial(double serial);
CellResult<double> month_of_serial(double serial);
CellResult<double> day_of_serial(double serial);
double hour_of_serial(double serial);
double minute_of_serial(double serial);
double second_of_serial(double serial);
// return_type absent means 1 (Sunday 1 .. Saturday 7).
CellResult<double> weekday_of_serial(double serial, std::optional<double> return_type);
CellResult<double> edate_serial(double start, double months);
CellResult<double> eomonth_serial(double start, double months);
double days_between(double end, double start);

}  // namespace zorv::sheet
