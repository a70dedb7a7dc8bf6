// The display text of any cell value under a number format (the readers of
// typed numbers and times live in value/typed_number.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sheet/format/format_render.h"
#include "sheet/format/number_format.h"
#include "sheet/value/number_locale.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

FormattedText format_value(const Value& value, const NumberFormat& format, const NumberLocale& locale);

// The same text with every fill marker removed, the colour unchanged.
FormattedText formatted_text_string(const FormattedText& formatted);

// Builds the accounting code for a currency symbol written before or after
// the number with the given number of decimals.
std::string accounting_format_code(std::string_view symbol, bool symbol_after, unsigned decimals);

}  // namespace zorv::sheet
