// Rendering a number through a compiled format: the section is chosen by its
// condition or by the sign, then the value is written as a date and time, in
// scientific notation, as a fraction, or as fixed-point digits.
#include "sheet/format/format_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "sheet/value/date_core.h"
#include "sheet/value/general_text.h"

namespace zorv::sheet {
namespace {

// Decimals beyond this are not written; a longer code is cut to it.
constexpr uint64_t kMaxDecimals = 65535;

constexpr std::array<std::string_view, 12> kMonthsEnglish = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kMonthsSpanish = {
    "enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
    "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
constexpr std::array<std::string_view, 7> kWeekdaysEnglish = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 7> kWeekdaysSpanish = {
    "lunes", "martes", "mi\xC3\xA9rcoles", "jueves", "viernes", "s\xC3\xA1" "bado", "domingo"};

// The first n characters (not bytes) of a UTF-8 text.
std::string_view first_chars(std::string_view text, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < n; ++count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

std::string zero_padded(int64_t value, uint64_t width) {
    std::string digits = std::to_string(value < 0 ? -static_cast<uint64_t>(value) : uint64_t(value));
    if (digits.size() < width) digits.insert(0, std::min<uint64_t>(width, kMaxDecimals) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// Fixed-point text of r with exactly `decimals` decimals, correctly rounded
// (glibc's printf rounds exact ties to even).
std::string fixed_text(double r, uint64_t decimals) {
    int precision = static_cast<int>(std::min(decimals, kMaxDecimals));
    int length = std::snprintf(nullptr, 0, "%.*f", precision, r);
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", precision, r);
    out.resize(static_cast<size_t>(length));
    return out;
}

double pow10(uint64_t exponent) { return std::pow(10.0, static_cast<double>(exponent)); }

double round_half_away(double x) { return std::round(x); }

bool condition_holds(const FormatCondition& condition, double x) {
    const std::string& op = condition.op;
    double v = condition.value;
    if (op == ">") return x > v;
    if (op == "=") return x == v;
    if (op == "<") return x < v;
    if (op == "<=") return x <= v;
    if (op == ">=") return x >= v;
    if (op == "<>") return std::isnan(x) || x != v;
    return false;
}

// ---- dates and times ----

std::string render_date(double a, const FormatSection& section, const NumberLocale& locale) {
    uint64_t n = 0;
    bool twelve_hour = false;
    for (const FormatPart& part : section.parts) {
        if (auto* field = std::get_if<format_part::Date>(&part)) {
            if (field->kind == DateKind::SecondFraction && n == 0) n = field->width;
            if (field->kind == DateKind::AmPm) twelve_hour = true;
        }
    }
    const int64_t scale = static_cast<int64_t>(pow10(n));
    double scaled = round_half_away(a * 86400.0 * static_cast<double>(scale));
    int64_t t = 0;
    if (std::isnan(scaled)) t = 0;
    else if (scaled >= 9.2233720368547758e18) t = std::numeric_limits<int64_t>::max();
    else if (scaled <= -9.2233720368547758e18) t = std::numeric_limits<int64_t>::min();
    else t = static_cast<int64_t>(scaled);
    const int64_t secs = t / scale;
    const int64_t frac = t % scale;

    const int64_t day = secs / 86400;
    const YearMonthDay date = serial_to_date_1900(static_cast<double>(day));
    const int64_t sod = secs % 86400;
    const int64_t hour = sod / 3600;
    const int64_t minute = (sod / 60) % 60;
    const int64_t second = sod % 60;
    const int64_t shown_hour = twelve_hour ? ((hour + 11) % 12) + 1 : hour;
    const int64_t weekday = (((day - 2) % 7) + 7) % 7;
    const bool spanish = locale.decimal_separator == ',';
    const int month_index = std::clamp(date.month, 1, 12) - 1;
    std::string_view month_name = spanish ? kMonthsSpanish[month_index] : kMonthsEnglish[month_index];
    std::string_view weekday_name = spanish ? kWeekdaysSpanish[weekday] : kWeekdaysEnglish[weekday];

    std::string out;
    for (const FormatPart& part : section.parts) {
        if (auto* lit = std::get_if<format_part::Literal>(&part)) {
            out += lit->text;
            continue;
        }
        auto* field = std::get_if<format_part::Date>(&part);
        if (!field) continue;
        switch (field->kind) {
            case DateKind::YearShort: out += zero_padded(((date.year % 100) + 100) % 100, 2); break;
            case DateKind::YearLong: out += std::to_string(date.year); break;
            case DateKind::Month: out += std::to_string(date.month); break;
            case DateKind::Month2: out += zero_padded(date.month, 2); break;
            case DateKind::MonthAbbr: out += first_chars(month_name, 3); break;
            case DateKind::MonthName: out += month_name; break;
            case DateKind::Day: out += std::to_string(date.day); break;
            case DateKind::Day2: out += zero_padded(date.day, 2); break;
            case DateKind::WeekdayAbbr: out += first_chars(weekday_name, 3); break;
            case DateKind::WeekdayName: out += weekday_name; break;
            case DateKind::Hour: out += std::to_string(shown_hour); break;
            case DateKind::Hour2: out += zero_padded(shown_hour, 2); break;
            case DateKind::Minute: out += std::to_string(minute); break;
            case DateKind::Minute2: out += zero_padded(minute, 2); break;
            case DateKind::Second: out += std::to_string(second); break;
            case DateKind::Second2: out += zero_padded(second, 2); break;
            case DateKind::AmPm: out += sod < 43200 ? "AM" : "PM"; break;
            case DateKind::Elapsed: {
                int64_t total = field->letter == 'h' ? secs / 3600 : field->letter == 'm' ? secs / 60 : secs;
                out += zero_padded(total, field->width);
                break;
            }
            case DateKind::SecondFraction:
                out += locale.decimal_separator;
                out += zero_padded(frac, n);
                break;
        }
    }
    return out;
}

// ---- digits ----

void strip_leading_zeros(std::string& digits) {
    size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
}

// 1234567 -> 1,234,567.
std::string grouped(const std::string& digits, char thousands) {
    if (digits.size() <= 3) return digits;
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t k = 0; k < digits.size(); ++k) {
        out += digits[k];
        size_t right = digits.size() - k - 1;
        if (right > 0 && right % 3 == 0) out += thousands;
    }
    return out;
}

std::string plain_digits(double r, const FormatSection& section, char decimal, char thousands, bool grouping) {
    uint64_t d = std::min(section.frac_digits + section.frac_optional, kMaxDecimals);
    std::string text = fixed_text(r, d);
    size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);

    strip_leading_zeros(integer);
    if (integer.size() < section.int_digits) integer.insert(0, section.int_digits - integer.size(), '0');
    if (grouping) integer = grouped(integer, thousands);
    while (fraction.size() > section.frac_digits && fraction.back() == '0') fraction.pop_back();
    if (fraction.empty()) return integer;
    return integer + decimal + fraction;
}

// Writes integer digits through the placeholders and literals of
// pattern[begin, end), right to left; the leftmost placeholder takes every
// digit still left so none is lost.
std::string render_integer_tokens(const std::vector<DigitToken>& pattern, size_t begin, size_t end,
                                  std::string_view digits) {
    size_t leftmost = end;
    for (size_t k = begin; k < end; ++k)
        if (std::holds_alternative<digit_token::Placeholder>(pattern[k])) {
            leftmost = k;
            break;
        }
    std::vector<std::string> pieces;
    size_t remaining = digits.size();
    for (size_t k = end; k-- > begin;) {
        if (auto* lit = std::get_if<digit_token::Literal>(&pattern[k])) {
            pieces.push_back(lit->text);
            continue;
        }
        auto* holder = std::get_if<digit_token::Placeholder>(&pattern[k]);
        if (!holder) continue;
        if (remaining > 0) {
            size_t take = k == leftmost ? remaining : 1;
            pieces.emplace_back(digits.substr(remaining - take, take));
            remaining -= take;
        } else {
            pieces.emplace_back(holder->ch == '0' ? "0" : holder->ch == '?' ? " " : "");
        }
    }
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += *it;
    return out;
}

struct Rational {
    uint64_t numerator = 0;
    uint64_t denominator = 1;
};

// The fraction nearest to x (0 <= x < 1) whose denominator is at most
// max_denominator: continued-fraction convergents, then the best
// semiconvergent.
Rational nearest_fraction(double x, uint64_t max_denominator) {
    uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double y = x;
    for (int step = 0; step < 64; ++step) {
        double whole = std::floor(y);
        if (whole > 1e18) break;
        uint64_t a = static_cast<uint64_t>(whole);
        // Tested by division so that a large term cannot overflow q2.
        if (q1 != 0 && a > (max_denominator - q0) / q1) {
            uint64_t k = (max_denominator - q0) / q1;
            Rational semi{k * p1 + p0, k * q1 + q0};
            double semi_error = std::fabs(x - double(semi.numerator) / double(semi.denominator));
            double conv_error = std::fabs(x - double(p1) / double(q1));
            return semi_error < conv_error ? semi : Rational{p1, q1};
        }
        uint64_t p2 = a * p1 + p0;
        uint64_t q2 = a * q1 + q0;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        double rest = y - whole;
        if (rest <= 0 || double(p1) / double(q1) == x) break;
        y = 1.0 / rest;
    }
    return Rational{p1, q1};
}

std::string digits_of(double whole) { return whole < 1 ? std::string() : fixed_text(whole, 0); }

// Denominator digits stand left-aligned: missing '0' placeholders give
// leading zeros, missing '?' placeholders trailing spaces.
std::string render_denominator(const std::vector<DigitToken>& pattern, size_t begin, size_t end,
                               const std::string& digits) {
    size_t count = end - begin;
    if (digits.size() >= count) return digits;
    std::string zeros, spaces;
    for (size_t k = begin + digits.size(); k < end; ++k) {
        char ch = std::get<digit_token::Placeholder>(pattern[k]).ch;
        if (ch == '0') zeros += '0';
        else if (ch == '?') spaces += ' ';
    }
    return zeros + digits + spaces;
}

// A fraction such as "# ?/?" or "# ??/??": the whole number through the
// placeholders before the numerator (when there are any), then the nearest
// fraction whose denominator fits the denominator's placeholders.
std::string render_fraction(double e, const FormatSection& section, const FractionLayout& layout,
                            char thousands) {
    const std::vector<DigitToken>& pattern = section.pattern;
    bool has_whole = false;
    for (size_t k = 0; k < layout.numerator_begin; ++k)
        if (std::holds_alternative<digit_token::Placeholder>(pattern[k])) has_whole = true;

    const uint64_t denominator_digits = std::min<uint64_t>(layout.denominator_end - layout.slash - 1, 9);
    const uint64_t max_denominator = static_cast<uint64_t>(pow10(denominator_digits)) - 1;
    double whole = std::floor(e);
    Rational fraction = nearest_fraction(e - whole, max_denominator);
    if (fraction.numerator == fraction.denominator) {
        whole += 1;
        fraction = Rational{0, 1};
    }

    std::string whole_digits = digits_of(whole);
    if (section.grouping) whole_digits = grouped(whole_digits, thousands);
    std::string out;
    if (has_whole) {
        if (fraction.numerator == 0) {
            // A whole number: the fraction's place stays blank to keep alignment.
            if (whole_digits.empty()) whole_digits = "0";
            out = render_integer_tokens(pattern, 0, layout.numerator_begin, whole_digits);
            out.append(layout.denominator_end - layout.numerator_begin, ' ');
        } else {
            out = render_integer_tokens(pattern, 0, layout.numerator_begin, whole_digits);
            out += render_integer_tokens(pattern, layout.numerator_begin, layout.slash,
                                         std::to_string(fraction.numerator));
            out += '/';
            out += render_denominator(pattern, layout.slash + 1, layout.denominator_end,
                                      std::to_string(fraction.denominator));
        }
    } else {
        // No whole-number place: an improper fraction such as 3/2.
        std::string numerator = fixed_text(whole * double(fraction.denominator) + double(fraction.numerator), 0);
        out = render_integer_tokens(pattern, 0, layout.slash, numerator);
        out += '/';
        out += render_denominator(pattern, layout.slash + 1, layout.denominator_end,
                                  std::to_string(fraction.denominator));
    }
    for (size_t k = layout.denominator_end; k < pattern.size(); ++k)
        if (auto* lit = std::get_if<digit_token::Literal>(&pattern[k])) out += lit->text;
    return out;
}

std::string render_scientific(double e, const FormatSection& section, char decimal) {
    uint64_t decimals = std::min(section.frac_digits + section.frac_optional, kMaxDecimals);
    int precision = static_cast<int>(decimals);
    int length = std::snprintf(nullptr, 0, "%.*e", precision, e);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*e", precision, e);
    text.resize(static_cast<size_t>(length));
    size_t e_pos = text.find('e');
    std::string mantissa = text.substr(0, e_pos);
    if (decimal != '.')
        for (char& c : mantissa)
            if (c == '.') c = decimal;
    char sign = text[e_pos + 1];
    std::string exponent = text.substr(e_pos + 2);
    strip_leading_zeros(exponent);
    while (exponent.size() < 2) exponent.insert(0, 1, '0');
    return mantissa + "E" + sign + exponent;
}

std::string render_number_text(double a, const FormatSection& section, const NumberLocale& locale) {
    if (section.percent) a *= 100;
    double e = a / std::pow(1000.0, section.scale_commas);
    if (section.general) return number_to_general_text(e, locale.decimal_separator);
    if (!std::isfinite(e)) return number_to_general_text(e, locale.decimal_separator);
    if (section.scientific) return render_scientific(e, section, locale.decimal_separator);
    if (auto layout = section_fraction_layout(section))
        return render_fraction(e, section, *layout, locale.thousands_separator);

    uint64_t d = std::min(section.frac_digits + section.frac_optional, kMaxDecimals);
    double scale = pow10(d);
    // From 2^53 up a double has no fraction left to round, and the scaled
    // round trip would only add error (1e20 would come back as ...983616).
    double scaled = e * scale;
    double r = std::fabs(scaled) >= 9007199254740992.0 ? e : round_half_away(scaled) / scale;
    if (!std::isfinite(r)) r = e;
    for (const DigitToken& token : section.pattern)
        if (std::holds_alternative<digit_token::Literal>(token))
            return render_digit_pattern(r, section, locale.decimal_separator);
    return render_plain_digits(r, section, locale.decimal_separator, locale.thousands_separator);
}

// A format of one section that takes text ("@") and has no place for a
// number: numbers keep their General text rather than showing blank.
bool is_text_only(const NumberFormat& format) {
    if (format.sections.size() != 1 || format.sections[0].date) return false;
    bool text = false;
    for (const FormatPart& part : format.sections[0].parts) {
        if (std::holds_alternative<format_part::Number>(part)) return false;
        if (std::holds_alternative<format_part::Text>(part)) text = true;
    }
    return text;
}

}  // namespace

SectionChoice select_section(std::span<const FormatSection> sections, double x) {
    bool any_condition = false;
    for (const FormatSection& section : sections) {
        if (!section.condition) continue;
        any_condition = true;
        if (condition_holds(*section.condition, x)) return {&section, x, true};
    }
    if (any_condition) {
        for (size_t k = sections.size(); k-- > 0;)
            if (!sections[k].condition) return {&sections[k], x, false};
        return {&sections[0], x, false};
    }
    if (sections.size() == 1 || x > 0) return {&sections[0], x, false};
    if (x < 0) return {&sections[1], -x, true};
    if (sections.size() == 2) return {&sections[0], x, false};
    return {&sections[2], x, true};
}

std::string render_plain_digits(double r, const FormatSection& section, char decimal, char thousands) {
    return plain_digits(r, section, decimal, thousands, section.grouping);
}

std::string render_digit_pattern(double r, const FormatSection& section, char decimal) {
    std::string text = plain_digits(r, section, '.', ',', false);
    size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    strip_leading_zeros(integer);

    const std::vector<DigitToken>& pattern = section.pattern;
    size_t first_point = pattern.size();
    for (size_t k = 0; k < pattern.size(); ++k)
        if (std::holds_alternative<digit_token::DecimalPoint>(pattern[k])) {
            first_point = k;
            break;
        }
    std::string out = render_integer_tokens(pattern, 0, first_point, first_point == 0 ? "" : integer);
    if (first_point == pattern.size()) return out;

    std::string fraction_text;
    size_t next_digit = 0;
    for (size_t k = first_point + 1; k < pattern.size(); ++k) {
        if (auto* lit = std::get_if<digit_token::Literal>(&pattern[k])) {
            fraction_text += lit->text;
        } else if (auto* holder = std::get_if<digit_token::Placeholder>(&pattern[k])) {
            if (next_digit < fraction.size()) fraction_text += fraction[next_digit++];
            else if (holder->ch == '0') fraction_text += '0';
            else if (holder->ch == '?') fraction_text += ' ';
        }
    }
    if (!fraction_text.empty() || section.frac_digits > 0) out += decimal + fraction_text;
    return out;
}

FormattedText format_number(double x, const NumberFormat& format, const NumberLocale& locale) {
    if (format.is_general || format.sections.empty() || is_text_only(format))
        return FormattedText{number_to_general_text(x, locale.decimal_separator), std::nullopt};

    SectionChoice choice = select_section(format.sections, x);
    const FormatSection& section = *choice.section;
    FormattedText result;
    result.colour = section.colour;
    if (choice.value < 0 && !choice.is_signed) result.text = "-";
    double a = std::fabs(choice.value);

    if (section.date) {
        result.text += render_date(a, section, locale);
        return result;
    }
    std::string number;
    bool number_written = false;
    for (const FormatPart& part : section.parts) {
        if (auto* lit = std::get_if<format_part::Literal>(&part)) {
            result.text += lit->text;
        } else if (std::holds_alternative<format_part::Number>(part)) {
            if (!number_written) {
                number = render_number_text(a, section, locale);
                number_written = true;
            }
            result.text += number;
        }
    }
    return result;
}

}  // namespace zorv::sheet
