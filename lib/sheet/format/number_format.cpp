// Compiling number-format codes. A code splits into sections at ';'; each
// section is scanned once, left to right, into display parts (literals, the
// number, date fields, the text) and the digit pattern of its number.
#include "sheet/format/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "sheet/value/ascii_text.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {
namespace {

bool is_placeholder(char c) { return c == '0' || c == '#' || c == '?'; }

// Length in bytes of the UTF-8 character that starts with `lead`.
size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

size_t char_length_at(std::string_view s, size_t i) {
    return std::min(utf8_length(static_cast<unsigned char>(s[i])), s.size() - i);
}

struct ColourName {
    const char* name;
    uint32_t rgb;
};

constexpr std::array<ColourName, 15> kColourNames = {{
    {"red", 0xC00000},     {"rojo", 0xC00000},     {"blue", 0x0000FF},   {"azul", 0x0000FF},
    {"cyan", 0x00FFFF},    {"cian", 0x00FFFF},     {"green", 0x008000},  {"verde", 0x008000},
    {"black", 0x000000},   {"negro", 0x000000},    {"white", 0xFFFFFF},  {"blanco", 0xFFFFFF},
    {"yellow", 0xFFFF00},  {"amarillo", 0xFFFF00}, {"magenta", 0xFF00FF},
}};

std::optional<uint32_t> colour_by_name(std::string_view content) {
    std::string lowered = ascii_lowered(content);
    for (const ColourName& entry : kColourNames)
        if (lowered == entry.name) return entry.rgb;
    return std::nullopt;
}

bool is_date_letter(char c) {
    switch (ascii_lower(c)) {
        case 'y': case 'd': case 'h': case 's': case 'm': return true;
        default: return false;
    }
}

bool is_elapsed_content(std::string_view content) {
    if (content.empty()) return false;
    for (char c : content) {
        char l = ascii_lower(c);
        if (l != 'h' && l != 'm' && l != 's') return false;
    }
    return true;
}

bool is_am_pm_at(std::string_view s, size_t i) {
    constexpr std::string_view kAmPm = "AM/PM";
    if (i + kAmPm.size() > s.size()) return false;
    for (size_t k = 0; k < kAmPm.size(); ++k)
        if (ascii_upper(s[i + k]) != kAmPm[k]) return false;
    return true;
}

// The section holds a date letter outside quotes, escapes and brackets, or a
// bracket of elapsed-time letters.
bool is_date_section(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t close = s.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\') {
            ++i;
        } else if (c == '[') {
            size_t close = s.find(']', i + 1);
            std::string_view content =
                s.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
            if (is_elapsed_content(content)) return true;
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (is_am_pm_at(s, i)) {
            i += 4;
        } else if (is_date_letter(c)) {
            return true;
        }
    }
    return false;
}

// Reads the number of a condition bracket: optional sign, digits with '.',
// optional exponent; the whole text must be used.
std::optional<double> read_condition_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt;
    std::string_view body = text;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return negative ? -value : value;
}

class SectionScanner {
public:
    explicit SectionScanner(std::string_view text) : s_(text) {
        section_.date = is_date_section(text);
        index_look_ahead();
    }

    FormatSection run() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '%') {
                section_.percent = true;
                pending_ += '%';
                in_number_ = false;
                ++i_;
            } else if (c == '*') {
                if (!has_fill_) append_pending(std::string_view(&kFillMarker, 1));
                ++i_;
                if (i_ < s_.size()) i_ += char_length_at(s_, i_);
                in_number_ = false;
            } else if (c == '_') {
                pending_ += ' ';
                ++i_;
                if (i_ < s_.size()) i_ += char_length_at(s_, i_);
                in_number_ = false;
            } else if (c == '@') {
                flush();
                section_.parts.emplace_back(format_part::Text{});
                ++i_;
            } else if (c == '[') {
                bracket();
            } else if (section_.date) {
                date_char(c);
            } else {
                number_char(c);
            }
        }
        flush();
        blank_question_mark_numbers();
        return std::move(section_);
    }

private:
    std::string_view s_;
    size_t i_ = 0;
    FormatSection section_;
    std::string pending_;
    bool in_number_ = false;
    bool after_point_ = false;
    uint64_t question_marks_ = 0;
    bool saw_zero_or_hash_ = false;
    bool has_fill_ = false;
    std::optional<DateField> last_date_;
    // Look-ahead answers for every position, computed once so that long
    // hostile codes compile in linear time.
    std::vector<bool> placeholder_after_;  // a placeholder at or after k, scanning outside quotes
    std::vector<char> next_letter_;        // first ASCII letter at or after k (0 for none)

    void index_look_ahead() {
        const size_t n = s_.size();
        placeholder_after_.assign(n + 2, false);
        next_letter_.assign(n + 1, 0);
        size_t next_quote = std::string_view::npos;
        for (size_t k = n; k-- > 0;) {
            char c = s_[k];
            next_letter_[k] = ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? c : next_letter_[k + 1];
            if (c == '"') {
                placeholder_after_[k] = next_quote != std::string_view::npos && placeholder_after_[next_quote + 1];
                next_quote = k;
            } else if (c == '\\') {
                placeholder_after_[k] = placeholder_after_[std::min(k + 2, n)];
            } else {
                placeholder_after_[k] = is_placeholder(c) || placeholder_after_[k + 1];
            }
        }
    }

    void flush() {
        if (pending_.empty()) return;
        section_.parts.emplace_back(format_part::Literal{std::move(pending_)});
        pending_.clear();
    }

    void append_pending(std::string_view text) {
        if (text.find(kFillMarker) != std::string_view::npos) has_fill_ = true;
        pending_ += text;
    }

    void literal(std::string_view text) {
        append_pending(text);
        in_number_ = false;
    }

    bool next_is_placeholder() const { return i_ + 1 < s_.size() && is_placeholder(s_[i_ + 1]); }

    // A digit placeholder occurs at or after `from`, outside quotes; a
    // character after a backslash is skipped. A scan that starts inside
    // quotes goes on after their closing quote.
    bool placeholder_follows(size_t from, bool start_in_quotes = false) const {
        if (from >= s_.size()) return false;
        if (!start_in_quotes) return placeholder_after_[from];
        size_t close = s_.find('"', from);
        return close != std::string_view::npos && placeholder_after_[close + 1];
    }

    void start_number() {
        flush();
        section_.parts.emplace_back(format_part::Number{});
        after_point_ = false;
        in_number_ = true;
    }

    void pattern_literal(std::string text) {
        section_.pattern.emplace_back(digit_token::Literal{std::move(text)});
        in_number_ = true;
    }

    void number_char(char c) {
        if (is_placeholder(c)) {
            if (!in_number_) start_number();
            section_.pattern.emplace_back(digit_token::Placeholder{c});
            if (c == '0' || c == '?') {
                (after_point_ ? section_.frac_digits : section_.int_digits) += 1;
            } else if (after_point_) {
                section_.frac_optional += 1;
            }
            if (c == '?') ++question_marks_;
            else saw_zero_or_hash_ = true;
            ++i_;
            return;
        }
        switch (c) {
            case '.':
                if (!in_number_ && !next_is_placeholder()) return literal_char();
                if (!in_number_) start_number();
                section_.pattern.emplace_back(digit_token::DecimalPoint{});
                after_point_ = true;
                ++i_;
                return;
            case ',':
                if (!in_number_ && !next_is_placeholder()) return literal_char();
                if (!in_number_) start_number();
                if (next_is_placeholder()) {
                    if (!after_point_) section_.grouping = true;
                } else {
                    section_.scale_commas += 1;
                }
                ++i_;
                return;
            case 'E':
            case 'e':
                if (in_number_ && i_ + 1 < s_.size() && (s_[i_ + 1] == '+' || s_[i_ + 1] == '-')) {
                    section_.scientific = true;
                    i_ += 2;
                    while (i_ < s_.size() && (s_[i_] == '0' || s_[i_] == '#')) ++i_;
                    return;
                }
                return literal_char();
            case ' ': case '(': case ')': case '+': case '-': case '/': case ':':
                if (in_number_ && i_ + 1 < s_.size() && placeholder_follows(i_ + 1)) {
                    pattern_literal(std::string(1, c));
                    ++i_;
                    return;
                }
                return literal_char();
            case '"': {
                size_t close = s_.find('"', i_ + 1);
                std::string_view text = s_.substr(
                    i_ + 1, close == std::string_view::npos ? std::string_view::npos : close - i_ - 1);
                // The look-ahead begins inside the quotes, so the closing
                // quote ends them and the placeholder must come after it.
                bool pattern = in_number_ && close != std::string_view::npos &&
                               placeholder_follows(i_ + 1, true);
                i_ = close == std::string_view::npos ? s_.size() : close + 1;
                if (pattern) pattern_literal(std::string(text));
                else literal(text);
                return;
            }
            case '\\': {
                if (i_ + 1 >= s_.size()) {
                    ++i_;
                    return;
                }
                size_t len = char_length_at(s_, i_ + 1);
                std::string_view escaped = s_.substr(i_ + 1, len);
                bool pattern = in_number_ && placeholder_follows(i_ + 1);
                i_ += 1 + len;
                if (pattern) pattern_literal(std::string(escaped));
                else literal(escaped);
                return;
            }
            default:
                return literal_char();
        }
    }

    void literal_char() {
        size_t len = char_length_at(s_, i_);
        literal(s_.substr(i_, len));
        i_ += len;
    }

    void push_date(DateKind kind, char letter, uint64_t width = 0) {
        flush();
        last_date_ = DateField{kind, letter, width};
        section_.parts.emplace_back(*last_date_);
    }

    void date_char(char c) {
        char lower = ascii_lower(c);
        if (is_date_letter(c)) {
            size_t run = 0;
            while (i_ + run < s_.size() && ascii_lower(s_[i_ + run]) == lower) ++run;
            size_t after = i_ + run;
            i_ = after;
            switch (lower) {
                case 'd':
                    push_date(run == 1   ? DateKind::Day
                              : run == 2 ? DateKind::Day2
                              : run == 3 ? DateKind::WeekdayAbbr
                                         : DateKind::WeekdayName,
                              c);
                    return;
                case 'y': push_date(run <= 2 ? DateKind::YearShort : DateKind::YearLong, c); return;
                case 'h': push_date(run == 1 ? DateKind::Hour : DateKind::Hour2, c); return;
                case 's': push_date(run == 1 ? DateKind::Second : DateKind::Second2, c); return;
                default: break;  // 'm'
            }
            if (run < 3 && month_run_is_minutes(after)) {
                push_date(run == 1 ? DateKind::Minute : DateKind::Minute2, c);
                return;
            }
            push_date(run == 1   ? DateKind::Month
                      : run == 2 ? DateKind::Month2
                      : run == 3 ? DateKind::MonthAbbr
                                 : DateKind::MonthName,
                      c);
            return;
        }
        if (lower == 'a') {
            if (is_am_pm_at(s_, i_)) {
                push_date(DateKind::AmPm, c);
                i_ += 5;
                return;
            }
            return literal_char();
        }
        if (c == '"') {
            size_t close = s_.find('"', i_ + 1);
            std::string_view text = s_.substr(
                i_ + 1, close == std::string_view::npos ? std::string_view::npos : close - i_ - 1);
            i_ = close == std::string_view::npos ? s_.size() : close + 1;
            return literal(text);
        }
        if (c == '\\') {
            if (i_ + 1 >= s_.size()) {
                ++i_;
                return;
            }
            size_t len = char_length_at(s_, i_ + 1);
            literal(s_.substr(i_ + 1, len));
            i_ += 1 + len;
            return;
        }
        if (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1] == '0' && pending_.empty() &&
            follows_seconds()) {
            size_t zeros = 0;
            while (i_ + 1 + zeros < s_.size() && s_[i_ + 1 + zeros] == '0') ++zeros;
            i_ += 1 + zeros;
            push_date(DateKind::SecondFraction, 's', std::min<uint64_t>(zeros, 3));
            return;
        }
        literal_char();
    }

    bool follows_seconds() const {
        if (section_.parts.empty()) return false;
        auto* field = std::get_if<format_part::Date>(&section_.parts.back());
        if (!field) return false;
        return field->kind == DateKind::Second || field->kind == DateKind::Second2 ||
               (field->kind == DateKind::Elapsed && field->letter == 's');
    }

    // An 'm' run is minutes after an hour, or when the next letter is an s.
    bool month_run_is_minutes(size_t after) const {
        if (last_date_ && (last_date_->kind == DateKind::Hour || last_date_->kind == DateKind::Hour2 ||
                           (last_date_->kind == DateKind::Elapsed && last_date_->letter == 'h')))
            return true;
        return ascii_lower(next_letter_[after]) == 's';
    }

    void bracket() {
        size_t close = s_.find(']', i_ + 1);
        std::string_view content =
            s_.substr(i_ + 1, close == std::string_view::npos ? std::string_view::npos : close - i_ - 1);
        i_ = close == std::string_view::npos ? s_.size() : close + 1;

        if (auto colour = colour_by_name(content)) {
            section_.colour = colour;
            return;
        }
        if (!content.empty() && content[0] == '$') {
            std::string_view symbol = content.substr(1);
            append_pending(symbol.substr(0, symbol.find('-')));
            return;
        }
        if (!content.empty() && (content[0] == '<' || content[0] == '>' || content[0] == '=')) {
            size_t op_len = content.find_first_not_of("<>=");
            if (op_len == std::string_view::npos) op_len = content.size();
            std::string_view rest = trim_white_space(content.substr(op_len));
            if (auto value = read_condition_number(rest))
                section_.condition = FormatCondition{std::string(content.substr(0, op_len)), *value};
            return;
        }
        if (section_.date && is_elapsed_content(content)) {
            push_date(DateKind::Elapsed, ascii_lower(content[0]), content.size());
        }
    }

    // A number of '?' placeholders alone is the aligned blank of an
    // accounting zero section; a fraction of '?' placeholders still writes.
    void blank_question_mark_numbers() {
        if (question_marks_ == 0 || saw_zero_or_hash_) return;
        if (section_fraction_layout(section_)) return;
        for (FormatPart& part : section_.parts)
            if (std::holds_alternative<format_part::Number>(part))
                part = format_part::Literal{std::string(question_marks_, ' ')};
    }
};

// Splits at ';' outside quotes, brackets and escapes; every other character
// stays in its section.
std::vector<std::string_view> split_sections(std::string_view code) {
    std::vector<std::string_view> sections;
    bool in_quotes = false;
    bool in_bracket = false;
    size_t start = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            in_quotes = !in_quotes;
        } else if (in_quotes) {
            continue;
        } else if (c == '\\') {
            ++i;
        } else if (c == '[') {
            in_bracket = true;
        } else if (c == ']') {
            in_bracket = false;
        } else if (c == ';' && !in_bracket) {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(code.substr(std::min(start, code.size())));
    return sections;
}

bool is_general_word(std::string_view text) {
    std::string lowered = ascii_lowered(text);
    return lowered == "general" || lowered == "est\xC3\xA1ndar";
}

}  // namespace

FormatSection number_format_parse(std::string_view section_text) {
    if (ascii_lowered(trim_white_space(section_text)) == "general") {
        FormatSection section;
        section.general = true;
        section.parts.emplace_back(format_part::Number{});
        return section;
    }
    return SectionScanner(section_text).run();
}

NumberFormat number_format_compile(std::string_view code) {
    NumberFormat format;
    std::string_view trimmed = trim_white_space(code);
    if (trimmed.empty() || is_general_word(trimmed)) {
        format.is_general = true;
        return format;
    }
    for (std::string_view text : split_sections(trimmed))
        format.sections.push_back(number_format_parse(text));
    return format;
}

std::optional<FractionLayout> section_fraction_layout(const FormatSection& section) {
    if (section.date || section.scientific || section.general) return std::nullopt;
    const std::vector<DigitToken>& pattern = section.pattern;
    auto is_placeholder_token = [&](size_t k) {
        return std::holds_alternative<digit_token::Placeholder>(pattern[k]);
    };
    for (const DigitToken& token : pattern)
        if (std::holds_alternative<digit_token::DecimalPoint>(token)) return std::nullopt;
    for (size_t k = 1; k + 1 < pattern.size(); ++k) {
        auto* lit = std::get_if<digit_token::Literal>(&pattern[k]);
        if (!lit || lit->text != "/") continue;
        if (!is_placeholder_token(k - 1) || !is_placeholder_token(k + 1)) continue;
        FractionLayout layout;
        layout.slash = k;
        layout.numerator_begin = k - 1;
        while (layout.numerator_begin > 0 && is_placeholder_token(layout.numerator_begin - 1))
            --layout.numerator_begin;
        layout.denominator_end = k + 1;
        while (layout.denominator_end < pattern.size() && is_placeholder_token(layout.denominator_end))
            ++layout.denominator_end;
        return layout;
    }
    return std::nullopt;
}

std::optional<uint32_t> builtin_number_format(std::string_view code) {
    struct Builtin {
        const char* code;
        uint32_t id;
    };
    static constexpr Builtin kBuiltins[] = {
        {"General", 0},        {"0", 1},          {"0.00", 2},          {"#,##0", 3},
        {"#,##0.00", 4},       {"0%", 9},         {"0.00%", 10},        {"0.00E+00", 11},
        {"# ?/?", 12},         {"# ?\?/?\?", 13},   {"h:mm AM/PM", 18},   {"h:mm:ss AM/PM", 19},
        {"h:mm", 20},          {"h:mm:ss", 21},   {"mm:ss", 45},        {"[h]:mm:ss", 46},
        {"mm:ss.0", 47},       {"##0.0E+0", 48},  {"@", 49},
    };
    for (const Builtin& entry : kBuiltins)
        if (code == entry.code) return entry.id;
    return std::nullopt;
}

}  // namespace zorv::sheet
