// The display text of any cell value under a number format, and the reading
// of numbers and times typed in the locale's notation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sheet/format/format_render.h"
#include "sheet/format/number_format.h"
#include "sheet/value/number_locale.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

FormattedText format_value(const Value& value, const NumberFormat& format, const NumberLocale& locale);

// The same text with every fill marker removed, the colour unchanged.
FormattedText formatted_text_string(const FormattedText& formatted);

// Reads "1,234.5" (decimal '.', group ',') or "1.234,5" (decimal ',', group
// '.'); none when the text is not a number in that notation.
std::optional<double> parse_localized_number(std::string_view text, char decimal, char group);

// Reads "h:mm" or "h:mm:ss" as a fraction of a day, with the format code the
// input implies ("hh:mm" or "hh:mm:ss"). Stricter than the date_text.h reader
// on purpose: a typed cell entry becomes a time only in these two shapes.
std::optional<std::pair<double, std::string>> parse_time_text(std::string_view text);

// Builds the accounting code for a currency symbol written before or after
// the number with the given number of decimals.
std::string accounting_format_code(std::string_view symbol, bool symbol_after, unsigned decimals);

}  // namespace zorv::sheet
