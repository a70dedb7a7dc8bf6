// Values: factories, coercions to number and text, the comparison order, the
// sorting order, exact equality and the diagnostic text. Coercion of text reads
// the thread's evaluation locale and transition flag (eval_state.h).
#include "sheet/value/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "sheet/value/ascii_text.h"
#include "sheet/value/date_text.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/general_text.h"
#include "sheet/value/typed_number.h"
#include "sheet/value/unicode.h"


namespace zorv::sheet {

namespace {

struct ErrorInfo {
    std::string_view text;
    std::string_view name;
};

constexpr ErrorInfo kErrors[kCellErrorCount] = {
    {"#DIV/0!", "Div0"}, {"#N/A", "Na"},        {"#NAME?", "Name"},   {"#NULL!", "Null"},
    {"#NUM!", "Num"},    {"#REF!", "Ref"},      {"#VALUE!", "Value"}, {"#CIRC!", "Circular"},
    {"#SPILL!", "Spill"}, {"#CALC!", "Calc"},   {"#CONNECT!", "Connect"},
};

// Rank of a value in the comparison order.
int cmp_rank(const Value& v) {
    switch (v.tag()) {
        case ValueTag::Empty:
        case ValueTag::Number: return 0;
        case ValueTag::Text: return 1;
        case ValueTag::Bool: return 2;
        default: return 3;
    }
}

Ordering flip(Ordering o) { return static_cast<Ordering>(-static_cast<int>(o)); }

template <typename T>
Ordering three_way(const T& a, const T& b) {
    if (a < b) return Ordering::Less;
    if (b < a) return Ordering::Greater;
    return Ordering::Equal;
}

// Steps 1-3 of the comparison: Empty against Empty, Bool and Text. Nothing
// when neither side is Empty facing one of those.
std::optional<Ordering> cmp_empty_special(const Value& a, const Value& b) {
    if (a.is_empty()) {
        if (b.is_empty()) return Ordering::Equal;
        if (b.is_bool()) return b.as_bool() ? Ordering::Less : Ordering::Equal;
        if (b.is_text()) return b.as_text().empty() ? Ordering::Equal : Ordering::Less;
        return std::nullopt;
    }
    if (b.is_empty()) {
        if (auto o = cmp_empty_special(b, a)) return flip(*o);
    }
    return std::nullopt;
}

double rank0_number(const Value& v) { return v.is_number() ? v.as_number() : 0.0; }

// Order of the magnitude of a decimal text that from_chars found out of range:
// positive means overflow (infinity), otherwise underflow (zero).
long decimal_magnitude(std::string_view digits) {
    std::size_t e_pos = digits.find_first_of("eE");
    std::string_view mant = digits.substr(0, e_pos);
    long exponent = 0;
    if (e_pos != std::string_view::npos) {
        std::string_view e = digits.substr(e_pos + 1);
        bool neg = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
        for (char c : e) exponent = std::min<long>(exponent * 10 + (c - '0'), 100000000L);
        if (neg) exponent = -exponent;
    }
    std::size_t point = mant.find('.');
    std::string_view int_part = mant.substr(0, point);
    std::size_t first_nz = int_part.find_first_not_of('0');
    if (first_nz != std::string_view::npos) return exponent + static_cast<long>(int_part.size() - first_nz);
    std::string_view frac = point == std::string_view::npos ? std::string_view() : mant.substr(point + 1);
    std::size_t frac_nz = frac.find_first_not_of('0');
    if (frac_nz == std::string_view::npos) return -1;  // zero
    return exponent - static_cast<long>(frac_nz);
}

}  // namespace

std::string_view cell_error_text(CellError error) {
    auto code = static_cast<std::size_t>(error);
    return code < kCellErrorCount ? kErrors[code].text : std::string_view("#VALUE!");
}

std::string_view cell_error_name(CellError error) {
    auto code = static_cast<std::size_t>(error);
    return code < kCellErrorCount ? kErrors[code].name : std::string_view("Value");
}

std::optional<CellError> cell_error_from_text(std::string_view text) {
    for (int i = 0; i < kCellErrorCount; ++i)
        if (ascii_eq_nocase(text, kErrors[i].text)) return static_cast<CellError>(i);
    return std::nullopt;
}

std::optional<CellError> cell_error_from_code(std::uint8_t code) {
    if (code < kCellErrorCount) return static_cast<CellError>(code);
    return std::nullopt;
}

SharedText make_shared_text(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

const SharedText& empty_shared_text() {
    static const SharedText empty = std::make_shared<const std::string>();
    return empty;
}

Value Value::text(SharedText text) {
    if (!text) text = empty_shared_text();
    return Value{Payload{std::in_place_index<2>, std::move(text)}};
}

Value Value::text(std::string_view text) {
    if (text.empty()) return Value::text(empty_shared_text());
    return Value::text(make_shared_text(std::string(text)));
}

Value Value::array(std::shared_ptr<const Matrix> matrix) {
    if (!matrix) matrix = std::make_shared<const Matrix>();
    return Value{Payload{std::in_place_index<5>, std::move(matrix)}};
}

Value Value::array(Matrix matrix) { return Value::array(std::make_shared<const Matrix>(std::move(matrix))); }

Value Value::lambda(std::shared_ptr<const Lambda> lambda) {
    if (!lambda) lambda = std::make_shared<const Lambda>();
    return Value{Payload{std::in_place_index<6>, std::move(lambda)}};
}

Matrix Matrix::filled(std::size_t rows, std::size_t cols, const Value& fill) {
    Matrix m;
    m.rows = rows;
    m.cols = cols;
    m.data.assign(rows * cols, fill);
    return m;
}

Matrix Matrix::from_data(std::size_t rows, std::size_t cols, std::vector<Value> data) {
    Matrix m;
    m.rows = rows;
    m.cols = cols;
    m.data = std::move(data);
    // A caller that miscounts must not leave the shape and the data disagreeing.
    m.data.resize(rows * cols);
    return m;
}

std::optional<double> parse_decimal_number(std::string_view text) {
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (ascii_eq_nocase(body, "inf") || ascii_eq_nocase(body, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (ascii_eq_nocase(body, "nan")) return negative ? -std::nan("") : std::nan("");

    std::size_t i = 0;
    int digits = 0;
    bool point = false;
    for (; i < body.size(); ++i) {
        char c = body[i];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !point) point = true;
        else break;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size()) {
        if (body[i] != 'e' && body[i] != 'E') return std::nullopt;
        std::size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        std::size_t exp_digits_start = j;
        while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j;
        if (j == exp_digits_start || j != body.size()) return std::nullopt;
    }
    double x = 0;
    auto res = std::from_chars(body.data(), body.data() + body.size(), x, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        x = decimal_magnitude(body) > 0 ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -x : x;
}

CellResult<double> value_to_number(const Value& value) {
    switch (value.tag()) {
        case ValueTag::Empty: return 0.0;
        case ValueTag::Number: return value.as_number();
        case ValueTag::Bool: return value.as_bool() ? 1.0 : 0.0;
        case ValueTag::Error: return value.as_error();
        case ValueTag::Array:
        case ValueTag::Lambda: return CellError::Value;
        case ValueTag::Text: break;
    }
    const EvalThreadState& state = eval_thread_state();
    auto failure = [&]() -> CellResult<double> {
        if (state.transition) return 0.0;
        return CellError::Value;
    };
    std::string_view text = trim_white_space(value.as_text());
    if (text.empty()) return failure();
    if (text.back() == '%') {
        // A percent text never reaches the locale readers.
        if (auto x = parse_decimal_number(trim_white_space(text.substr(0, text.size() - 1)))) return *x / 100.0;
        return failure();
    }
    if (auto x = parse_decimal_number(text)) return *x;
    if (state.locale) {
        auto typed = parse_typed_input(text, *state.locale);
        if (typed.value.is_number()) return typed.value.as_number();
        if (auto serial = parse_date_time_text(text, *state.locale)) return *serial;
    }
    return failure();
}

CellResult<SharedText> value_to_text(const Value& value) {
    switch (value.tag()) {
        case ValueTag::Empty: return empty_shared_text();
        case ValueTag::Number: return make_shared_text(number_to_general_text(value.as_number(), '.'));
        case ValueTag::Text: return value.as_shared_text();
        case ValueTag::Bool: {
            static const SharedText t = make_shared_text("TRUE");
            static const SharedText f = make_shared_text("FALSE");
            return value.as_bool() ? t : f;
        }
        case ValueTag::Error: return value.as_error();
        case ValueTag::Array:
        case ValueTag::Lambda: break;
    }
    return CellError::Value;
}

Ordering text_cmp_nocase(std::string_view a, std::string_view b) {
    if (is_ascii(a) && is_ascii(b)) {
        std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            char x = ascii_lower(a[i]), y = ascii_lower(b[i]);
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? Ordering::Less
                                                                                           : Ordering::Greater;
        }
        return three_way(a.size(), b.size());
    }
    std::string lower_a = to_lower_unicode(a);
    std::string lower_b = to_lower_unicode(b);
    // UTF-8 byte order equals code point order, so the lowered texts compare bytewise.
    int c = std::string_view(lower_a).compare(lower_b);
    return c < 0 ? Ordering::Less : (c > 0 ? Ordering::Greater : Ordering::Equal);
}

bool text_eq_nocase(std::string_view a, std::string_view b) {
    if (is_ascii(a) && is_ascii(b)) return ascii_eq_nocase(a, b);
    return text_cmp_nocase(a, b) == Ordering::Equal;
}

Ordering value_cmp(const Value& a, const Value& b) {
    if (auto o = cmp_empty_special(a, b)) return *o;
    int ra = cmp_rank(a), rb = cmp_rank(b);
    if (ra != rb) return ra < rb ? Ordering::Less : Ordering::Greater;
    switch (ra) {
        case 0: {
            double x = rank0_number(a), y = rank0_number(b);
            if (x < y) return Ordering::Less;
            if (x > y) return Ordering::Greater;
            return Ordering::Equal;  // equal, -0 against +0, or NaN on a side
        }
        case 1: return text_cmp_nocase(a.as_text(), b.as_text());
        case 2: return three_way(a.as_bool(), b.as_bool());
        default: return Ordering::Equal;
    }
}

Ordering value_sort_cmp(const Value& a, const Value& b) {
    // Empty is a number 0 here (never equal to FALSE or ""), which keeps the
    // ranks disjoint; NaN is the largest number.
    int ra = cmp_rank(a), rb = cmp_rank(b);
    if (ra != rb) return ra < rb ? Ordering::Less : Ordering::Greater;
    if (ra == 0) {
        double x = rank0_number(a), y = rank0_number(b);
        bool nx = std::isnan(x), ny = std::isnan(y);
        if (nx || ny) return nx == ny ? Ordering::Equal : (nx ? Ordering::Greater : Ordering::Less);
        return x < y ? Ordering::Less : (x > y ? Ordering::Greater : Ordering::Equal);
    }
    return value_cmp(a, b);
}

bool value_sort_less(const Value& a, const Value& b) { return value_sort_cmp(a, b) == Ordering::Less; }

Value array_to_value(Matrix matrix) {
    if (matrix.rows == 1 && matrix.cols == 1 && matrix.data.size() == 1) return std::move(matrix.data[0]);
    return Value::array(std::move(matrix));
}

bool value_exact_eq(const Value& a, const Value& b) {
    if (a.tag() != b.tag()) return false;
    switch (a.tag()) {
        case ValueTag::Empty: return true;
        case ValueTag::Number: {
            double x = a.as_number(), y = b.as_number();
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case ValueTag::Text:
            return a.as_shared_text() == b.as_shared_text() || a.as_text() == b.as_text();
        case ValueTag::Bool: return a.as_bool() == b.as_bool();
        case ValueTag::Error: return a.as_error() == b.as_error();
        case ValueTag::Array: {
            const Matrix& x = *a.as_array();
            const Matrix& y = *b.as_array();
            if (&x == &y) return true;
            if (x.rows != y.rows || x.cols != y.cols || x.data.size() != y.data.size()) return false;
            for (std::size_t i = 0; i < x.data.size(); ++i)
                if (!value_exact_eq(x.data[i], y.data[i])) return false;
            return true;
        }
        case ValueTag::Lambda: return a.as_lambda() == b.as_lambda();
    }
    return false;
}

std::ostream& operator<<(std::ostream& out, CellError error) { return out << cell_error_name(error); }

}  // namespace zorv::sheet
