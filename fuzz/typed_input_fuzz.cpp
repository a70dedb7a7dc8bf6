// Typed cell input on arbitrary text in both number conventions: whatever is
// typed reads as a number, date, time, Boolean or text, never a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sheet/value/typed_number.h"

using namespace zorv::sheet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_typed_input(text, number_locale_dot());
    (void)parse_typed_input(text, number_locale_comma());
    return 0;
}
