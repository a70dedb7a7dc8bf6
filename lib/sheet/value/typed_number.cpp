// Reading what a typed text stands for. parse_typed_input tries its rules in a
// fixed order (empty, apostrophe, number, Boolean, percent, currency, date,
// time, text) and the first that applies decides.
#include "sheet/value/typed_number.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "sheet/value/ascii_text.h"
#include "sheet/value/date_core.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

// A part too long for a signed 64-bit integer reads as 0.
int64_t read_int64(std::string_view digits) {
    int64_t value = 0;
    for (char c : digits) {
        const int64_t d = c - '0';
        if (value > (INT64_MAX - d) / 10) return 0;
        value = value * 10 + d;
    }
    return value;
}

std::optional<TypedInput> read_percent(std::string_view t, const NumberLocale& locale) {
    if (t.empty() || t.back() != '%') return std::nullopt;
    const std::string_view number = t.substr(0, t.size() - 1);
    const auto n = parse_localized_number(number, locale.decimal_separator, locale.thousands_separator);
    if (!n) return std::nullopt;
    std::string format = "0%";
    const size_t dot = number.find(locale.decimal_separator);
    if (dot != std::string_view::npos) {
        const std::string_view decimals = trim_white_space(number.substr(dot + 1));
        if (!decimals.empty()) format = "0." + std::string(decimals.size(), '0') + "%";
    }
    return TypedInput{Value::number(*n / 100.0), std::move(format)};
}

std::optional<TypedInput> read_currency(std::string_view t, const NumberLocale& locale) {
    static constexpr std::string_view kSymbols[] = {"€", "$", "£"};
    for (std::string_view symbol : kSymbols) {
        if (symbol == "€" && t.size() < 3) continue;
        if (symbol == "£" && t.size() <= 1) continue;
        std::string_view rest;
        bool suffix = false;
        if (t.size() >= symbol.size() && t.substr(t.size() - symbol.size()) == symbol) {
            rest = t.substr(0, t.size() - symbol.size());
            suffix = true;
        } else if (t.substr(0, symbol.size()) == symbol) {
            rest = t.substr(symbol.size());
        } else {
            continue;
        }
        const auto n = parse_localized_number(trim_white_space(rest), locale.decimal_separator,
                                              locale.thousands_separator);
        if (!n) continue;
        const std::string quoted = "\"" + std::string(symbol) + "\"";
        return TypedInput{Value::number(*n), suffix ? "#,##0.00 " + quoted : quoted + "#,##0.00"};
    }
    return std::nullopt;
}

std::optional<TypedInput> read_date(std::string_view t, const NumberLocale& locale) {
    char separator = 0;
    if (t.find('/') != std::string_view::npos) {
        separator = '/';
    } else if (t.find('-') != std::string_view::npos) {
        separator = '-';
    } else if (t.find('.') != std::string_view::npos && locale.decimal_separator == ',') {
        separator = '.';
    } else {
        return std::nullopt;
    }
    std::string_view date_part = t;
    std::optional<std::string_view> time_part;
    const size_t space = t.find(' ');
    if (space != std::string_view::npos) {
        date_part = t.substr(0, space);
        time_part = t.substr(space + 1);
    }
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t next = date_part.find(separator, start);
        parts.push_back(date_part.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
    if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), ascii_digits_only)) return std::nullopt;

    int64_t year = 0, month = 0, day = 0;
    std::string format;
    if (parts[0].size() == 4) {
        year = read_int64(parts[0]);
        month = read_int64(parts[1]);
        day = read_int64(parts[2]);
        format = "yyyy-mm-dd";
    } else {
        std::string_view year_part;
        switch (locale.date_order) {
            case 0:
                day = read_int64(parts[0]);
                month = read_int64(parts[1]);
                year_part = parts[2];
                format = "dd/mm/yyyy";
                break;
            case 2:
                year_part = parts[0];
                month = read_int64(parts[1]);
                day = read_int64(parts[2]);
                format = "yyyy-mm-dd";
                break;
            default:
                month = read_int64(parts[0]);
                day = read_int64(parts[1]);
                year_part = parts[2];
                format = "mm/dd/yyyy";
                break;
        }
        year = read_int64(year_part);
        if (year_part.size() <= 2) year += year < 30 ? 2000 : 1900;
    }
    if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
    // The nonexistent 1900-02-29 (serial 60) is refused too: typing never produces it.
    if (day > days_in_month(year, static_cast<int32_t>(month))) return std::nullopt;
    const double serial = serial_from_ymd(year, month, day);
    if (time_part) {
        const auto time = parse_time_text(*time_part);
        if (!time) return std::nullopt;
        return TypedInput{Value::number(serial + time->first), format + " " + time->second};
    }
    return TypedInput{Value::number(serial), std::move(format)};
}

}  // namespace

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

TypedInput parse_typed_input(std::string_view text, const NumberLocale& locale) {
    if (text.empty()) return TypedInput{Value::empty(), std::nullopt};
    if (text.front() == '\'') return TypedInput{Value::text(text.substr(1)), std::nullopt};
    const std::string_view t = trim_white_space(text);
    if (auto n = parse_localized_number(t, locale.decimal_separator, locale.thousands_separator)) {
        return TypedInput{Value::number(*n), std::nullopt};
    }
    if (ascii_eq_nocase(t, "TRUE") || ascii_eq_nocase(t, "VERDADERO")) return TypedInput{Value::boolean(true), std::nullopt};
    if (ascii_eq_nocase(t, "FALSE") || ascii_eq_nocase(t, "FALSO")) return TypedInput{Value::boolean(false), std::nullopt};
    if (auto percent = read_percent(t, locale)) return std::move(*percent);
    if (auto currency = read_currency(t, locale)) return std::move(*currency);
    if (auto date = read_date(t, locale)) return std::move(*date);
    if (auto time = parse_time_text(t)) return TypedInput{Value::number(time->first), std::move(time->second)};
    return TypedInput{Value::text(text), std::nullopt};
}

}  // namespace zorv::sheet
