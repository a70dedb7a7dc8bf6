// Date serials of the 1900 system and the number cores of the date functions.
// Day counts are computed in 128 bits so that no year, month or day argument,
// however large, can overflow; results become doubles at the end.
#include "sheet/value/date_core.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace zorv::sheet {

namespace {

using i128 = __int128;

i128 floor_div(i128 a, i128 b) {
    i128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

i128 floor_mod(i128 a, i128 b) { return a - floor_div(a, b) * b; }

// Days from 1970-01-01 to a proleptic Gregorian date (month 1..12).
i128 days_from_civil(i128 y, int m, int d) {
    y -= m <= 2;
    i128 era = floor_div(y, 400);
    i128 yoe = y - era * 400;
    int mp = (m + 9) % 12;
    i128 doy = (153 * mp + 2) / 5 + d - 1;
    i128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(i128 z, i128& y, int& m, int& d) {
    z += 719468;
    i128 era = floor_div(z, 146097);
    i128 doe = z - era * 146097;
    i128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    i128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    i128 mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y += m <= 2;
}

constexpr i128 kEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01

std::int64_t saturate64(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// Plain day count since 1899-12-30 of the first of a month; months outside
// 1..12 roll into other years. In 128 bits, so no argument can overflow.
i128 month_start_days(i128 year, i128 month) {
    i128 total = year * 12 + (month - 1);
    i128 y = floor_div(total, 12);
    int m = static_cast<int>(floor_mod(total, 12)) + 1;
    return days_from_civil(y, m, 1) + kEpochOffset;
}

// Serial of (year, month, day) with the 1900 leap-day quirk, in 128 bits.
i128 serial_days(i128 year, i128 month, i128 day) {
    i128 base = month_start_days(year, month);
    i128 serial = base + day - 1;
    if (base < 61) serial -= 1;  // months before 1900-03-01 sit one lower: serial 60 is 1900-02-29
    return serial;
}

}  // namespace

double serial_from_ymd(std::int64_t year, std::int64_t month, std::int64_t day) {
    return static_cast<double>(serial_days(year, month, day));
}

double plain_serial_from_ymd(std::int64_t year, std::int64_t month, std::int64_t day) {
    return static_cast<double>(month_start_days(year, month) + day - 1);
}

std::int64_t days_from_civil_1899(std::int64_t year, std::int32_t month, std::int32_t day) {
    return saturate64(days_from_civil(year, month, day) + kEpochOffset);
}

YearMonthDay civil_from_days_1899(std::int64_t days) {
    i128 y;
    int m, d;
    civil_from_days(static_cast<i128>(days) - kEpochOffset, y, m, d);
    return YearMonthDay{saturate64(y), m, d};
}

YearMonthDay serial_to_ymd(double serial) {
    if (std::isnan(serial)) return civil_from_days_1899(0);
    std::int64_t f = date_whole(std::floor(serial));
    if (f >= 0 && f < 61) {
        if (f == 0) return YearMonthDay{1900, 1, 0};
        if (f == 60) return YearMonthDay{1900, 2, 29};
        f += 1;
    }
    return civil_from_days_1899(f);
}

bool is_gregorian_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t days_in_month(std::int64_t year, std::int32_t month) {
    switch (month) {
        case 4: case 6: case 9: case 11: return 30;
        case 2: return is_gregorian_leap_year(year) ? 29 : 28;
        default: return 31;
    }
}

double now_serial() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;  // 100 ns
    auto ticks = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (ticks < 0) return 25569.0;
    return 25569.0 + static_cast<double>(ticks) / 1e7 / 86400.0;
}

std::int64_t date_whole(double x) {
    if (std::isnan(x)) return 0;
    double t = std::trunc(x);
    if (t >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (t <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

TimeOfDay serial_time_of_day(double serial) {
    if (!std::isfinite(serial)) return TimeOfDay{};
    double f = serial - std::floor(serial);
    std::int64_t s = static_cast<std::int64_t>(std::round(f * 86400.0));
    TimeOfDay t;
    t.hour = static_cast<std::int32_t>(s / 3600 - (s / 86400) * 24);
    t.minute = static_cast<std::int32_t>(s / 60 - (s / 3600) * 60);
    t.second = static_cast<std::int32_t>(s % 60);
    return t;
}

CellResult<double> date_from_parts(double year, double month, double day) {
    i128 y = date_whole(year);
    if (y < 1900) y += 1900;
    if (y < 0 || y > 9999) return CellError::Num;
    i128 serial = serial_days(y, date_whole(month), date_whole(day));
    if (serial < 0) return CellError::Num;
    return static_cast<double>(serial);
}

CellResult<double> year_of_serial(double serial) {
    if (serial < 0) return CellError::Num;
    return static_cast<double>(serial_to_ymd(serial).year);
}

CellResult<double> month_of_serial(double serial) {
    if (serial < 0) return CellError::Num;
    return static_cast<double>(serial_to_ymd(serial).month);
}

CellResult<double> day_of_serial(double serial) {
    if (serial < 0) return CellError::Num;
    return static_cast<double>(serial_to_ymd(serial).day);
}

double hour_of_serial(double serial) { return serial_time_of_day(serial).hour; }
double minute_of_serial(double serial) { return serial_time_of_day(serial).minute; }
double second_of_serial(double serial) { return serial_time_of_day(serial).second; }

CellResult<double> weekday_of_serial(double serial, std::optional<double> return_type) {
    i128 n = std::isnan(serial) ? 0 : date_whole(std::floor(serial));
    int d = static_cast<int>(floor_mod(n - 1, 7));  // 0 Sunday; serial 1 is a Sunday
    int m = (d + 6) % 7;                            // 0 Monday
    if (!return_type) return static_cast<double>(d + 1);
    std::int64_t type = date_whole(*return_type);
    if (type == 1) return static_cast<double>(d + 1);
    if (type == 2) return static_cast<double>(m + 1);
    if (type == 3) return static_cast<double>(m);
    if (type >= 11 && type <= 17) return static_cast<double>(floor_mod(m - (type - 11), 7) + 1);
    return CellError::Num;
}

namespace {

CellResult<double> shift_months(double start, double months, bool end_of_month) {
    if (start < 0) return CellError::Num;
    YearMonthDay ymd = serial_to_ymd(start);
    i128 total = static_cast<i128>(ymd.year) * 12 + (ymd.month - 1) + date_whole(months);
    i128 year = floor_div(total, 12);
    int month = static_cast<int>(floor_mod(total, 12)) + 1;
    std::int32_t length = days_in_month(saturate64(floor_mod(year, 400) + 2000), month);
    i128 day = end_of_month ? length : std::min<i128>(ymd.day, length);
    i128 serial = serial_days(year, month, day);
    if (serial < 0) return CellError::Num;
    return static_cast<double>(serial);
}

}  // namespace

CellResult<double> edate_serial(double start, double months) { return shift_months(start, months, false); }
CellResult<double> eomonth_serial(double start, double months) { return shift_months(start, months, true); }

double days_between(double end, double start) { return std::floor(end) - std::floor(start); }

}  // namespace zorv::sheet
