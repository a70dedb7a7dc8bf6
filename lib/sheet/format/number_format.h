// Number-format codes ("#,##0.00;[Red]-#,##0.00", "dd/mm/yyyy", "[h]:mm")
// compiled once into sections of parts and digit tokens. Compiling never
// fails: whatever is not understood becomes literal text or is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorv::sheet {

// Placed in a literal where a '*' fill goes; the renderer keeps it in the
// text so a painter can stretch the cell there.
inline constexpr char kFillMarker = '\x1F';

enum class DateKind : uint8_t {
    YearShort,
    YearLong,
    Month,
    Month2,
    MonthAbbr,
    MonthName,
    Day,
    Day2,
    WeekdayAbbr,
    WeekdayName,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    AmPm,
    Elapsed,
    SecondFraction,
};

struct DateField {
    DateKind kind = DateKind::Day;
    char letter = 0;     // for Elapsed the unit: 'h', 'm' or 's'
    uint64_t width = 0;  // Elapsed: characters in the bracket; SecondFraction: decimals 1..3
    bool operator==(const DateField&) const = default;
};

namespace format_part {
struct Literal {
    std::string text;
    bool operator==(const Literal&) const = default;
};
struct Number {
    bool operator==(const Number&) const = default;
};
using Date = DateField;
struct Text {
    bool operator==(const Text&) const = default;
};
}  // namespace format_part

using FormatPart =
    std::variant<format_part::Literal, format_part::Number, format_part::Date, format_part::Text>;

namespace digit_token {
struct Placeholder {
    char ch = '0';  // '0', '#' or '?'
    bool operator==(const Placeholder&) const = default;
};
struct DecimalPoint {
    bool operator==(const DecimalPoint&) const = default;
};
struct Literal {
    std::string text;
    bool operator==(const Literal&) const = default;
};
}  // namespace digit_token

using DigitToken =
    std::variant<digit_token::Placeholder, digit_token::DecimalPoint, digit_token::Literal>;

struct FormatCondition {
    std::string op;  // leading run of '<', '>' and '='; only the six usual operators ever match
    double value = 0;
    bool operator==(const FormatCondition&) const = default;
};

struct FormatSection {
    std::vector<FormatPart> parts;
    std::vector<DigitToken> pattern;
    std::optional<FormatCondition> condition;
    std::optional<uint32_t> colour;  // 0xRRGGBB
    uint64_t int_digits = 0;
    uint64_t frac_digits = 0;
    uint64_t frac_optional = 0;
    int32_t scale_commas = 0;
    bool grouping = false;
    bool percent = false;
    bool scientific = false;
    bool date = false;
    bool general = false;
    bool operator==(const FormatSection&) const = default;
};

struct NumberFormat {
    std::vector<FormatSection> sections;  // empty when is_general
    bool is_general = false;
    bool operator==(const NumberFormat&) const = default;
};

// Compiles a whole code (sections split at unquoted, unbracketed ';').
NumberFormat number_format_compile(std::string_view code);

// Compiles the text of one section.
FormatSection number_format_parse(std::string_view section_text);

// Where a section's pattern writes a fraction: a "/" literal with digit
// placeholders right before and after it. Indices into `pattern`.
struct FractionLayout {
    size_t numerator_begin = 0;  // first placeholder of the numerator run
    size_t slash = 0;            // the "/" literal
    size_t denominator_end = 0;  // one past the last placeholder of the denominator run
};
std::optional<FractionLayout> section_fraction_layout(const FormatSection& section);

// The id under which a styles part refers to a built-in code, compared byte
// for byte ("General" 0, "0.00" 2, "# ?/?" 12 ...); none for other codes.
std::optional<uint32_t> builtin_number_format(std::string_view code);

}  // namespace zorv::sheet
