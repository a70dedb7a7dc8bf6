// The two number conventions and the choice between them from the
// environment's language: only the first two letters of the locale name count.
#include "sheet/value/number_locale.h"

#include <array>
#include <cstdlib>

#include "sheet/value/ascii_text.h"

namespace zorv::sheet {

NumberLocale number_locale_dot() { return NumberLocale{}; }

NumberLocale number_locale_comma() {
    NumberLocale locale;
    locale.currency_symbol = "\u20AC";
    locale.decimal_separator = ',';
    locale.thousands_separator = '.';
    locale.list_separator = ';';
    locale.date_separator = '/';
    locale.date_order = 0;
    locale.currency_flag = 1;
    return locale;
}

NumberLocale number_locale_for_language(std::string_view language) {
    static constexpr std::array<std::string_view, 17> kCommaLanguages = {
        "es", "fr", "de", "it", "pt", "nl", "ca", "gl", "eu", "ru", "pl", "tr", "sv", "da", "nb", "fi", "cs"};
    if (language.size() < 2) return number_locale_dot();
    char prefix[2];
    for (int i = 0; i < 2; ++i) prefix[i] = ascii_lower(language[i]);
    for (std::string_view code : kCommaLanguages)
        if (code[0] == prefix[0] && code[1] == prefix[1]) return number_locale_comma();
    return number_locale_dot();
}

NumberLocale number_locale_from_env() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return number_locale_for_language(value);
    }
    return number_locale_for_language("");
}

}  // namespace zorv::sheet
