// The workbook's number conventions: separators, date order and currency
// sign used to read typed input and show values. Two conventions exist: the
// dot one (default) and the comma one, chosen from the environment's language.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorv::sheet {

struct NumberLocale {
    std::string_view currency_symbol = "$";  // always a static text
    char decimal_separator = '.';
    char thousands_separator = ',';  // the group separator
    char list_separator = ',';
    char date_separator = '/';
    std::uint8_t date_order = 1;     // 0 day/month/year, 1 month/day/year, 2 year-month-day
    std::uint8_t currency_flag = 0;  // 0 dot convention, 1 comma convention

    bool operator==(const NumberLocale&) const = default;
};

// "$", '.', ',', ',', '/', month first.
NumberLocale number_locale_dot();
// "€", ',', '.', ';', '/', day first.
NumberLocale number_locale_comma();
// The comma convention when the text begins (ASCII case ignored) with one of
// es fr de it pt nl ca gl eu ru pl tr sv da nb fi cs; else the dot convention.
NumberLocale number_locale_for_language(std::string_view language);
// From the first set, non-empty of LC_ALL, LC_NUMERIC, LANG.
NumberLocale number_locale_from_env();

}  // namespace zorv::sheet
