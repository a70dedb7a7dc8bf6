// Writing a number through a compiled NumberFormat: choosing the section,
// then writing digits, scientific mantissas, fractions, or dates and times.
// The text comes back with the chosen section's colour.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sheet/format/number_format.h"
#include "sheet/value/number_locale.h"

namespace zorv::sheet {

struct FormattedText {
    std::string text;               // may hold one kFillMarker from a '*' of the code
    std::optional<uint32_t> colour;  // 0xRRGGBB of the chosen section; none for General
    bool operator==(const FormattedText&) const = default;
};

struct SectionChoice {
    const FormatSection* section = nullptr;
    double value = 0;
    bool is_signed = false;  // the section itself expresses the sign: write no "-"
};

// Chooses the section for x by conditions, else by sign. `sections` must
// not be empty.
SectionChoice select_section(std::span<const FormatSection> sections, double x);

FormattedText format_number(double x, const NumberFormat& format, const NumberLocale& locale);

// The two fixed-point digit writers; r is never negative.
std::string render_plain_digits(double r, const FormatSection& section, char decimal, char thousands);
std::string render_digit_pattern(double r, const FormatSection& section, char decimal);

}  // namespace zorv::sheet
