// The formula parser on arbitrary text, with the round trip every accepted
// formula must survive: printing it in each form that is read back and parsing
// the print again gives the same tree, with either decimal separator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "sheet/formula/round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char decimal : {'.', ','}) {
        if (const auto mismatch = zorv::sheet::formula_round_trip_check(text, decimal)) {
            std::fprintf(stderr, "round trip changes the formula (decimal '%c'): %s\n", decimal, mismatch->c_str());
            __builtin_trap();
        }
    }
    return 0;
}
