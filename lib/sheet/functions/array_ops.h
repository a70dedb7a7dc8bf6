// The value operators (+ - * / ^ & = <> < <= > >=) on single values and,
// element by element with broadcasting, on arrays; and ArrayView, the operand
// form through which functions read a sheet range or an array element-wise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>

#include "sheet/value/value.h"

namespace zorv::sheet {

class EvalSource;  // the evaluator's data source, sheet/functions/eval_source.h

// The value operators, in the order (and with the codes) of the first twelve
// binary operators of the formula tree; reference operators are not here.
enum class ValueOp : std::uint8_t {
    Add = 0,
    Sub = 1,
    Mul = 2,
    Div = 3,
    Pow = 4,
    Concat = 5,
    Eq = 6,
    Ne = 7,
    Lt = 8,
    Le = 9,
    Gt = 10,
    Ge = 11,
};
inline constexpr int kValueOpCount = 12;

// Longest text a concatenation may build, in characters.
inline constexpr std::size_t kMaxTextChars = 32767;
// Largest element count of an array operation's result.
inline constexpr std::size_t kMaxArrayOpElements = 4000000;
// Largest total byte size of the texts in an array operation's result.
inline constexpr std::size_t kMaxArrayOpTextBytes = 268435456;

// One operator on two single values (Errors propagate, left first).
Value binary_op_scalar(ValueOp op, Value left, Value right);
// One operator element by element; a non-array operand counts as 1x1, a
// one-row/one-column operand repeats, positions outside a smaller operand are
// "#N/A". Gives an Array (even 1x1) or "#NUM!" for the whole operation.
Value array_binary_op(Value left, Value right, ValueOp op);

// A rectangle of one sheet read through the data source (bounds inclusive).
struct RangeView {
    const EvalSource* source = nullptr;
    std::uint32_t sheet = 0;
    std::uint32_t first_row = 0;
    std::uint32_t first_col = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_col = 0;
};

// A function operand that is either a sheet range or a computed array.
struct ArrayView {
    std::variant<RangeView, std::shared_ptr<const Matrix>> source;

    static ArrayView range(const EvalSource* source, std::uint32_t sheet, std::uint32_t first_row,
                           std::uint32_t first_col, std::uint32_t last_row, std::uint32_t last_col);
    static ArrayView array(std::shared_ptr<const Matrix> matrix);

    bool is_range() const { return source.index() == 0; }
    std::size_t height() const;
    std::size_t width() const;
};

// Element (row, col) of the view, counted from 0 inside it; requires row <
// height() and col < width(). A range read charges one evaluation step and
// gives "#NUM!" when the budget is spent.
Value array_view_get(const ArrayView& view, std::size_t row, std::size_t col);

}  // namespace zorv::sheet
