// Reading typed numbers: what a text typed into a cell stands for (a number,
// percent, currency, date, time, Boolean or text, with the number format the
// typing implies), and the locale's number and time notations it rests on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sheet/value/number_locale.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

// The reading of a typed text that is not a formula. `format` is the
// number-format code the typing implies ("0%", "dd/mm/yyyy" ...); none for
// Empty, Bool, Text and plain numbers.
struct TypedInput {
    Value value;
    std::optional<std::string> format;
};

// Never fails: what is no number, Boolean, date or time is text.
TypedInput parse_typed_input(std::string_view text, const NumberLocale& locale);

// Reads "1,234.5" (decimal '.', group ',') or "1.234,5" (decimal ',', group
// '.'); none when the text is not a number in that notation.
std::optional<double> parse_localized_number(std::string_view text, char decimal, char group);

// Reads "h:mm" or "h:mm:ss" as a fraction of a day, with the format code the
// input implies ("hh:mm" or "hh:mm:ss"). Stricter than the date_text.h reader
// on purpose: a typed cell entry becomes a time only in these two shapes.
std::optional<std::pair<double, std::string>> parse_time_text(std::string_view text);

}  // namespace zorv::sheet
