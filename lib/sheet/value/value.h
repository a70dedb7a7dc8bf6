// The spreadsheet value: what every cell result, formula operand and array
// element holds. Copies share text, array and lambda payloads (immutable,
// atomically reference-counted); coercions report failures as CellError codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zorv::sheet {

struct FormulaExpr;  // the formula tree, defined in sheet/formula/syntax_tree.h
struct Matrix;
struct Lambda;

// Error codes of values, in code order. 255 is the parsers' "no error literal"
// marker and is never stored in a Value.
enum class CellError : std::uint8_t {
    Div0 = 0,
    Na = 1,
    Name = 2,
    Null = 3,
    Num = 4,
    Ref = 5,
    Value = 6,
    Circular = 7,
    Spill = 8,
    Calc = 9,
    Connect = 10,
};
inline constexpr std::uint8_t kNoCellErrorCode = 255;
inline constexpr int kCellErrorCount = 11;

// "#DIV/0!", "#N/A", ... the display text of an error.
std::string_view cell_error_text(CellError error);
// "Div0", "Na", ... the diagnostic name of an error.
std::string_view cell_error_name(CellError error);
// Reads an error literal such as "#N/A" (ASCII case ignored); nothing otherwise.
std::optional<CellError> cell_error_from_text(std::string_view text);
// The error of a code byte 0..10; nothing for any other byte (255 included).
std::optional<CellError> cell_error_from_code(std::uint8_t code);

// A shared immutable UTF-8 text.
using SharedText = std::shared_ptr<const std::string>;
SharedText make_shared_text(std::string text);
// The one shared empty text (no allocation per use).
const SharedText& empty_shared_text();

enum class ValueTag : std::uint8_t {
    Empty = 0,
    Number = 1,
    Text = 2,
    Bool = 3,
    Error = 4,
    Array = 5,
    Lambda = 6,
};

// The value. The variant index is the tag; build values with the named
// factories (Value::number(1), Value::text("a"), ...). Value{} is Empty.
struct Value {
    using Payload = std::variant<std::monostate, double, SharedText, bool, CellError,
                                 std::shared_ptr<const Matrix>, std::shared_ptr<const Lambda>>;
    Payload payload;

    static Value empty() { return Value{}; }
    static Value number(double x) { return Value{Payload{std::in_place_index<1>, x}}; }
    static Value text(SharedText text);
    static Value text(std::string_view text);
    static Value boolean(bool b) { return Value{Payload{std::in_place_index<3>, b}}; }
    static Value error(CellError e) { return Value{Payload{std::in_place_index<4>, e}}; }
    static Value array(std::shared_ptr<const Matrix> matrix);
    static Value array(Matrix matrix);
    static Value lambda(std::shared_ptr<const Lambda> lambda);

    ValueTag tag() const { return static_cast<ValueTag>(payload.index()); }
    bool is_empty() const { return payload.index() == 0; }
    bool is_number() const { return payload.index() == 1; }
    bool is_text() const { return payload.index() == 2; }
    bool is_bool() const { return payload.index() == 3; }
    bool is_error() const { return payload.index() == 4; }
    bool is_array() const { return payload.index() == 5; }
    bool is_lambda() const { return payload.index() == 6; }

    // Accessors; each requires the matching tag.
    double as_number() const { return std::get<1>(payload); }
    const SharedText& as_shared_text() const { return std::get<2>(payload); }
    const std::string& as_text() const { return *std::get<2>(payload); }
    bool as_bool() const { return std::get<3>(payload); }
    CellError as_error() const { return std::get<4>(payload); }
    const std::shared_ptr<const Matrix>& as_array() const { return std::get<5>(payload); }
    const std::shared_ptr<const Lambda>& as_lambda() const { return std::get<6>(payload); }
};

// A rectangular row-major array: element (r, c) is data[r * cols + c], and
// data always holds exactly rows * cols elements.
struct Matrix {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<Value> data;

    // rows x cols copies of `fill`.
    static Matrix filled(std::size_t rows, std::size_t cols, const Value& fill = Value{});
    // Takes ownership of row-major data; requires data.size() == rows * cols.
    static Matrix from_data(std::size_t rows, std::size_t cols, std::vector<Value> data);

    const Value& at(std::size_t row, std::size_t col) const { return data[row * cols + col]; }
    Value& at(std::size_t row, std::size_t col) { return data[row * cols + col]; }
};

// A function value as LAMBDA makes it.
struct Lambda {
    std::vector<SharedText> params;
    std::shared_ptr<const FormulaExpr> body;
    std::vector<std::pair<SharedText, Value>> captured;
};

// A conversion's outcome: the converted value or the CellError code.
template <typename T>
class CellResult {
public:
    CellResult(T value) : value_(std::move(value)) {}
    CellResult(CellError error) : error_(error) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return value_; }
    T&& value() && { return std::move(value_); }
    CellError error() const { return *error_; }
    T value_or(T fallback) const { return ok() ? value_ : std::move(fallback); }
    // The result as a Value: the error value on failure.
    Value to_value() const;

private:
    T value_{};
    std::optional<CellError> error_;
};

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

// The numeric reading of a value (Empty 0, Bool 1/0, texts parsed, locale
// readers and dates tried through the thread's evaluation locale).
CellResult<double> value_to_number(const Value& value);
// The text reading of a value (numbers in the General style with ".").
CellResult<SharedText> value_to_text(const Value& value);

// The order that comparisons, criteria, lookups and QUERY use. NaN compares
// Equal to every number and Empty equals 0, FALSE and "" at once, so this is
// NOT a strict weak order: never hand it to std::sort. Sort with
// value_sort_less instead.
Ordering value_cmp(const Value& a, const Value& b);
// A strict weak order for sorting values that agrees with value_cmp wherever
// value_cmp is consistent: Empty sorts as the number 0, and NaN sorts after
// every other number (all NaNs equivalent).
bool value_sort_less(const Value& a, const Value& b);
// value_sort_less as a three-way result.
Ordering value_sort_cmp(const Value& a, const Value& b);

// Case-insensitive text order (full Unicode lowercase mapping, by code point).
Ordering text_cmp_nocase(std::string_view a, std::string_view b);
// text_cmp_nocase(a, b) == Equal, faster for the common all-ASCII case.
bool text_eq_nocase(std::string_view a, std::string_view b);

// A 1x1 matrix becomes its element; any other shape becomes an Array.
Value array_to_value(Matrix matrix);

// Exact equality: same tag and equal payload (texts by content, arrays
// element by element, lambdas by identity; NaN equals NaN). This is not
// value_cmp giving Equal.
bool value_exact_eq(const Value& a, const Value& b);
inline bool operator==(const Value& a, const Value& b) { return value_exact_eq(a, b); }

// The decimal grammar of value_to_number: optional sign, digits with at most
// one ".", optional exponent; "inf", "infinity", "nan" in any case. No spaces.
std::optional<double> parse_decimal_number(std::string_view text);

// Diagnostic text: Empty, Number(1.5), Text("a"), Bool(true), Error(Na),
// Array(Matrix { rows: 1, cols: 2, data: [...] }), Lambda(Lambda { ... }).
// A lambda's body prints as the installed printer gives it.
std::string value_debug(const Value& value);
std::ostream& operator<<(std::ostream& out, const Value& value);
std::ostream& operator<<(std::ostream& out, CellError error);

// How value_debug prints a lambda's body. The formula layer, which owns the
// tree, installs its printer while the program starts; without one the body
// prints as "<no formula printer linked>".
using LambdaBodyPrinter = std::string (*)(const FormulaExpr& body);
void install_lambda_body_printer(LambdaBodyPrinter printer);

template <typename T>
Value CellResult<T>::to_value() const {
    if (!ok()) return Value::error(*error_);
    if constexpr (std::is_same_v<T, double>) return Value::number(value_);
    else if constexpr (std::is_same_v<T, SharedText>) return Value::text(value_);
    else if constexpr (std::is_same_v<T, bool>) return Value::boolean(value_);
    else return Value(value_);
}

}  // namespace zorv::sheet
