// Reading written dates and times. The text is lower-cased, an am/pm marker is
// cut from its end, words with ":" are times and the rest is cut into numbers
// and at most one month name, which the locale's date order then arranges.
#include "sheet/value/date_text.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sheet/value/ascii_text.h"
#include "sheet/value/date_core.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/unicode.h"
#include "sheet/value/unicode_classes.h"
#include "sheet/value/value.h"


namespace zorv::sheet {

namespace {

struct MonthNames {
    std::string_view english;
    std::string_view spanish;
};

constexpr std::array<MonthNames, 12> kMonths = {{
    {"january", "enero"},     {"february", "febrero"}, {"march", "marzo"},       {"april", "abril"},
    {"may", "mayo"},          {"june", "junio"},       {"july", "julio"},        {"august", "agosto"},
    {"september", "septiembre"}, {"october", "octubre"}, {"november", "noviembre"}, {"december", "diciembre"},
}};

struct DateNumber {
    std::int64_t value = 0;
    std::size_t digits = 0;
};

std::optional<int> month_from_name(std::string_view part) {
    if (utf8_char_count(part) < 3) return std::nullopt;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (kMonths[i].english.starts_with(part) || kMonths[i].spanish.starts_with(part))
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string_view trim_end_white_space(std::string_view s) {
    std::string_view trimmed = trim_white_space(s);
    // Keep leading characters: only the end is trimmed here.
    std::size_t lead = trimmed.empty() ? s.size() : static_cast<std::size_t>(trimmed.data() - s.data());
    return s.substr(0, lead + trimmed.size());
}

std::int64_t two_digit_year(const DateNumber& n) {
    if (n.digits > 2) return n.value;
    return n.value > 29 ? 1900 + n.value : 2000 + n.value;
}

std::int64_t current_utc_year() { return serial_to_ymd(std::floor(now_serial())).year; }

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0, word_start = 0;
    while (pos < text.size()) {
        std::size_t len = 1;
        char32_t c = utf8_decode_at(text, pos, len);
        len = std::max<std::size_t>(len, 1);
        if ((c >= 9 && c <= 13) || c == 32 || is_unicode_whitespace(c)) {
            if (pos > word_start) words.push_back(text.substr(word_start, pos - word_start));
            word_start = pos + len;
        }
        pos += len;
    }
    if (text.size() > word_start) words.push_back(text.substr(word_start));
    return words;
}

}  // namespace

std::optional<double> parse_time_text(std::string_view text, AmPmMarker marker) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (;;) {
        std::size_t colon = text.find(':', from);
        pieces.push_back(text.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
        if (pieces.size() >= 3) return std::nullopt;  // a fourth piece follows
    }
    auto small_number = [](std::string_view s) -> std::optional<int> {
        if (s.empty() || s.size() > 2 || !ascii_digits_only(s)) return std::nullopt;
        return std::stoi(std::string(s));
    };
    auto hours = small_number(pieces[0]);
    if (!hours) return std::nullopt;
    int minutes = 0;
    double seconds = 0;
    if (pieces.size() >= 2) {
        auto m = small_number(pieces[1]);
        if (!m) return std::nullopt;
        minutes = *m;
    }
    if (pieces.size() == 3) {
        std::string s(pieces[2]);
        if (s.empty()) return std::nullopt;
        for (char& c : s) {
            if (c == ',') c = '.';
            else if ((c < '0' || c > '9') && c != '.') return std::nullopt;
        }
        auto sec = parse_decimal_number(s);
        if (!sec) return std::nullopt;
        seconds = *sec;
    }
    int h = *hours;
    if (marker != AmPmMarker::None) {
        if (h < 1 || h > 12) return std::nullopt;
        h = h % 12 + (marker == AmPmMarker::Pm ? 12 : 0);
    }
    if (seconds >= 60 || minutes >= 60 || h >= 24) return std::nullopt;
    return (h * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
}

std::optional<DateTextValue> parse_date_text(std::string_view input, const NumberLocale& locale) {
    {
        auto typed = parse_typed_input(input, locale);
        if (typed.value.is_number() && typed.format) {
            std::string_view code = *typed.format;
            if (code.find("yy") != std::string_view::npos) return DateTextValue{true, typed.value.as_number()};
            if (code.size() >= 2 && code.starts_with("hh")) return DateTextValue{false, typed.value.as_number()};
        }
    }
    std::string lowered = to_lower_unicode(trim_white_space(input));
    std::string_view text = lowered;

    AmPmMarker marker = AmPmMarker::None;
    struct MarkerForm {
        std::string_view form;
        AmPmMarker marker;
    };
    static constexpr MarkerForm kForms[] = {{"a. m.", AmPmMarker::Am}, {"p. m.", AmPmMarker::Pm},
                                            {"a.m.", AmPmMarker::Am},  {"p.m.", AmPmMarker::Pm},
                                            {"am", AmPmMarker::Am},    {"pm", AmPmMarker::Pm}};
    for (const MarkerForm& f : kForms) {
        if (ends_with(text, f.form)) {
            marker = f.marker;
            text = trim_end_white_space(text.substr(0, text.size() - f.form.size()));
            break;
        }
    }

    std::optional<double> time;
    std::vector<std::string_view> parts;
    for (std::string_view word : split_words(text)) {
        if (word.find(':') != std::string_view::npos) {
            if (time) return std::nullopt;
            time = parse_time_text(word, marker);
            if (!time) return std::nullopt;
            continue;
        }
        std::size_t start = 0;
        while (start <= word.size()) {
            std::size_t end = word.find_first_of(",-./", start);
            if (end == std::string_view::npos) end = word.size();
            std::string_view piece = word.substr(start, end - start);
            start = end + 1;
            if (piece.empty() || piece == "de" || piece == "del") continue;
            parts.push_back(piece);
        }
    }

    if (marker != AmPmMarker::None && !time) {
        if (parts.size() != 1) return std::nullopt;
        auto fraction = parse_time_text(parts[0], marker);
        if (!fraction) return std::nullopt;
        return DateTextValue{false, *fraction};
    }
    if (parts.empty()) {
        if (time) return DateTextValue{false, *time};
        return std::nullopt;
    }

    std::optional<int> month_name;
    std::vector<DateNumber> numbers;
    for (std::string_view part : parts) {
        if (ascii_digits_only(part)) {
            if (part.size() > 4) return std::nullopt;
            numbers.push_back(DateNumber{std::stoll(std::string(part)), part.size()});
            continue;
        }
        auto month = month_from_name(part);
        if (!month || month_name) return std::nullopt;
        month_name = month;
    }

    std::int64_t year = 0, month = 0, day = 0;
    if (month_name) {
        month = *month_name;
        if (numbers.size() == 1) {
            const DateNumber& n = numbers[0];
            if (n.digits == 4) {
                year = n.value;
                day = 1;
            } else if (n.value < 32) {
                day = n.value;
                year = current_utc_year();
            } else {
                year = n.digits <= 2 ? n.value + 1900 : n.value;
                day = 1;
            }
        } else if (numbers.size() == 2) {
            if (numbers[0].digits == 4) {
                year = numbers[0].value;
                day = numbers[1].value;
            } else {
                day = numbers[0].value;
                year = two_digit_year(numbers[1]);
            }
        } else {
            return std::nullopt;
        }
    } else if (numbers.size() == 3) {
        const DateNumber *y, *m, *d;
        if (numbers[0].digits == 4 || (locale.date_order != 0 && locale.date_order != 1)) {
            y = &numbers[0], m = &numbers[1], d = &numbers[2];
        } else if (locale.date_order == 0) {
            d = &numbers[0], m = &numbers[1], y = &numbers[2];
        } else {
            m = &numbers[0], d = &numbers[1], y = &numbers[2];
        }
        year = two_digit_year(*y);
        month = m->value;
        day = d->value;
    } else if (numbers.size() == 2) {
        const DateNumber& second = numbers[1];
        if (second.digits == 4) {
            month = numbers[0].value;
            year = second.value;
            day = 1;
        } else if (second.value < 32) {
            if (locale.date_order == 0) {
                day = numbers[0].value;
                month = second.value;
            } else {
                month = numbers[0].value;
                day = second.value;
            }
            year = current_utc_year();
        } else {
            month = numbers[0].value;
            year = second.digits <= 2 ? second.value + 1900 : second.value;
            day = 1;
        }
    } else {
        return std::nullopt;
    }

    if (year < 1900 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > days_in_month(year, static_cast<std::int32_t>(month))) return std::nullopt;
    // The engine's own serial convention, so a written date and DATE() agree.
    double serial = serial_from_ymd(year, month, day);
    return DateTextValue{true, serial + time.value_or(0.0)};
}

std::optional<double> parse_date_time_text(std::string_view text, const NumberLocale& locale) {
    auto parsed = parse_date_text(text, locale);
    if (!parsed) return std::nullopt;
    return parsed->value;
}

}  // namespace zorv::sheet
