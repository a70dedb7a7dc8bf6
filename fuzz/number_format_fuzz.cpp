// Number-format codes on arbitrary text: compiling them, and rendering a spread
// of values (dates, fractions, huge, tiny, negative, text) in both conventions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "sheet/format/format_render.h"
#include "sheet/format/number_format.h"
#include "sheet/format/value_display.h"

using namespace zorv::sheet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    const NumberFormat format = number_format_compile(code);
    (void)builtin_number_format(code);
    static const double values[] = {0.0,     1.0,     -1.0,     0.5,     1234.5678, -0.000123, 45000.75,
                                    2958465.99999, 1e15, -1e300, 1e-300, 3.14159265358979,
                                    std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
    for (const NumberLocale& locale : {number_locale_dot(), number_locale_comma()}) {
        for (const double x : values) (void)formatted_text_string(format_number(x, format, locale));
        (void)format_value(Value::text("text"), format, locale);
        (void)format_value(Value::boolean(true), format, locale);
    }
    return 0;
}
