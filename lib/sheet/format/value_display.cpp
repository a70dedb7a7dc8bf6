// Display text of any value under a number format, and the readers of
// numbers and times typed in the locale's notation. Texts use the format's
// text section; booleans and errors ignore the format.
#include "sheet/format/value_display.h"

#include <charconv>
#include <cstddef>
#include <vector>

#include "sheet/value/unicode.h"

namespace zorv::sheet {
namespace {

// A text value stops growing once it passes this many bytes.
constexpr size_t kMaxTextBytes = 1'048'576;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const FormatSection* text_section(const NumberFormat& format) {
    if (format.is_general) return nullptr;
    if (format.sections.size() >= 4) return &format.sections[3];
    for (const FormatSection& section : format.sections)
        for (const FormatPart& part : section.parts)
            if (std::holds_alternative<format_part::Text>(part)) return &section;
    return nullptr;
}

// Strict decimal reading: optional sign, digits with at most one '.', at
// least one digit, optional exponent. No spaces, no "inf" or "nan".
std::optional<double> read_decimal(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) ++digits;
        else if (text[i] == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    std::string_view body = text;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Out-of-range readings come back as errors; a number that large or small
    // in a typed cell is no number of this notation.
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return negative ? -value : value;
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

bool grouping_is_valid(const std::vector<std::string_view>& pieces) {
    if (pieces.size() == 1) return true;
    if (pieces[0].empty() || pieces[0].size() > 3) return false;
    for (size_t k = 1; k < pieces.size(); ++k)
        if (pieces[k].size() != 3) return false;
    return true;
}

// The exponent form "1.5e3": none when the body is not of that shape; a
// body of that shape that does not read gives a present but empty answer.
std::optional<std::optional<double>> read_exponent_form(std::string_view sign, std::string_view body,
                                                        char decimal) {
    size_t letter = body.size() > 1 ? body.find_first_of("Ee", 1) : std::string_view::npos;
    if (letter == std::string_view::npos || letter + 1 >= body.size()) return std::nullopt;
    std::string_view after = body.substr(letter + 1);
    size_t signs = after.find_first_not_of("+-");
    if (signs == std::string_view::npos) signs = after.size();
    for (size_t k = signs; k < after.size(); ++k)
        if (!is_digit(after[k])) return std::nullopt;
    std::string text(sign);
    for (char c : body.substr(0, letter)) text += c == decimal ? '.' : c;
    text += 'e';
    text += after;
    return std::optional<std::optional<double>>(read_decimal(text));
}

}  // namespace

FormattedText format_value(const Value& value, const NumberFormat& format, const NumberLocale& locale) {
    switch (value.tag()) {
        case ValueTag::Empty: return FormattedText{};
        case ValueTag::Number: return format_number(value.as_number(), format, locale);
        case ValueTag::Text: {
            const FormatSection* section = text_section(format);
            if (!section) return FormattedText{value.as_text(), std::nullopt};
            FormattedText result;
            result.colour = section->colour;
            for (const FormatPart& part : section->parts) {
                if (result.text.size() > kMaxTextBytes) break;
                if (std::holds_alternative<format_part::Text>(part)) result.text += value.as_text();
                else if (auto* lit = std::get_if<format_part::Literal>(&part)) result.text += lit->text;
            }
            return result;
        }
        case ValueTag::Bool: {
            bool comma = locale.decimal_separator == ',';
            const char* word = value.as_bool() ? (comma ? "VERDADERO" : "TRUE") : (comma ? "FALSO" : "FALSE");
            return FormattedText{word, std::nullopt};
        }
        case ValueTag::Error: return FormattedText{std::string(cell_error_text(value.as_error())), std::nullopt};
        case ValueTag::Array:
        case ValueTag::Lambda: break;
    }
    return FormattedText{std::string(cell_error_text(CellError::Value)), std::nullopt};
}

FormattedText formatted_text_string(const FormattedText& formatted) {
    FormattedText result;
    result.colour = formatted.colour;
    result.text.reserve(formatted.text.size());
    for (char c : formatted.text)
        if (c != kFillMarker) result.text += c;
    return result;
}

std::optional<double> parse_localized_number(std::string_view text, char decimal, char group) {
    std::string_view body = trim_white_space(text);
    if (body.empty()) return std::nullopt;
    std::string_view sign;
    if (body[0] == '+' || body[0] == '-') {
        sign = body.substr(0, 1);
        body.remove_prefix(1);
    }
    if (auto exponent = read_exponent_form(sign, body, decimal)) return *exponent;

    size_t point = body.find(decimal);
    std::string_view integer = body.substr(0, point);
    std::optional<std::string_view> fraction;
    if (point != std::string_view::npos) fraction = body.substr(point + 1);

    if (grouping_is_valid(split_at(integer, group))) {
        std::string digits(sign);
        size_t digit_count = 0;
        for (char c : integer) {
            if (c == group) continue;
            if (!is_digit(c)) return std::nullopt;
            digits += c;
            ++digit_count;
        }
        if (fraction) {
            digits += '.';
            for (char c : *fraction) {
                if (!is_digit(c)) return std::nullopt;
                digits += c;
                ++digit_count;
            }
        }
        if (digit_count == 0) return std::nullopt;
        return read_decimal(digits);
    }
    if (decimal == '.' || fraction) return std::nullopt;
    // A comma locale also reads "1.5" as a plain decimal with a point.
    size_t points = 0;
    for (char c : body) points += c == '.';
    if (points != 1) return std::nullopt;
    std::optional<double> value = read_decimal(body);
    if (!value) return std::nullopt;
    return sign == "-" ? -*value : *value;
}

std::optional<std::pair<double, std::string>> parse_time_text(std::string_view text) {
    std::vector<std::string_view> pieces = split_at(trim_white_space(text), ':');
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    int numbers[3] = {0, 0, 0};
    for (size_t k = 0; k < pieces.size(); ++k) {
        std::string_view piece = pieces[k];
        if (piece.empty() || piece.size() > 2) return std::nullopt;
        for (char c : piece)
            if (!is_digit(c)) return std::nullopt;
        numbers[k] = piece.size() == 1 ? piece[0] - '0' : (piece[0] - '0') * 10 + (piece[1] - '0');
    }
    if (numbers[0] >= 24 || numbers[1] >= 60 || numbers[2] >= 60) return std::nullopt;
    double fraction = (numbers[0] * 3600.0 + numbers[1] * 60.0 + numbers[2]) / 86400.0;
    return std::pair<double, std::string>(fraction, pieces.size() == 3 ? "hh:mm:ss" : "hh:mm");
}

std::string accounting_format_code(std::string_view symbol, bool symbol_after, unsigned decimals) {
    std::string dec = decimals == 0 ? std::string() : "." + std::string(decimals, '0');
    std::string q(decimals, '?');
    std::string sym(symbol);
    if (symbol.empty())
        return "_-* #,##0" + dec + "_-;-* #,##0" + dec + "_-;_-* \"-\"" + q + "_-;_-@_-";
    if (symbol_after)
        return "_-* #,##0" + dec + " \"" + sym + "\"_-;-* #,##0" + dec + " \"" + sym + "\"_-;_-* \"-\"" + q +
               " \"" + sym + "\"_-;_-@_-";
    return "_(\"" + sym + "\"* #,##0" + dec + "_);_(\"" + sym + "\"* (#,##0" + dec + ");_(\"" + sym +
           "\"* \"-\"" + q + "_);_(@_)";
}

}  // namespace zorv::sheet
