// Reading dates and times that users write as text: numeric dates in the
// locale's day/month/year order, four-digit-year-first dates, English and
// Spanish month names ("15 de enero del 2024"), two-digit years and 12-hour
// times with am/pm markers. The reader behind DATEVALUE, TIMEVALUE and every
// date argument that arrives as text.
#pragma once

#include <optional>
#include <string_view>

#include "sheet/value/number_locale.h"

namespace zorv::sheet {

enum class AmPmMarker : unsigned char { None = 0, Am = 1, Pm = 2 };

struct DateTextValue {
    bool has_date = false;  // false: `value` is a time-of-day fraction alone
    double value = 0;       // date serial plus the time fraction
};

// Nothing when the text is no date or time.
std::optional<DateTextValue> parse_date_text(std::string_view text, const NumberLocale& locale);
// The serial alone (date plus time, or the time fraction), as value_to_number needs it.
std::optional<double> parse_date_time_text(std::string_view text, const NumberLocale& locale);
// "h", "h:mm", "h:mm:ss[.fff]" as a fraction of a day in [0, 1); with a marker
// the hours must be 1..12. Nothing when refused. Wider than the typed-input
// reader in value_display.h on purpose: TIMEVALUE accepts these forms too.
std::optional<double> parse_time_text(std::string_view text, AmPmMarker marker);

}  // namespace zorv::sheet
