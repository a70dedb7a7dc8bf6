// Number locales of the formatting tests: the default dot locale, and a
// comma-decimal one that differs from it only in the two separators.
#pragma once

#include "sheet/value/number_locale.h"

namespace zorv::sheet::testing {

inline NumberLocale dot() { return NumberLocale{}; }
inline NumberLocale comma() {
    NumberLocale locale;
    locale.decimal_separator = ',';
    locale.thousands_separator = '.';
    return locale;
}

}  // namespace zorv::sheet::testing
