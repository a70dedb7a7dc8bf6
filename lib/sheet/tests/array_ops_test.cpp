// Value operators on scalars and arrays: errors, arithmetic limits, text
// joining limits, comparisons, broadcasting and the size guards.
#include "sheet/functions/array_ops.h"

#include <gtest/gtest.h>

#include "sheet/value/eval_state.h"

namespace zorv::sheet {
namespace {

Value num(double x) { return Value::number(x); }
Value txt(std::string_view s) { return Value::text(s); }
Value row(std::vector<Value> v) {
    std::size_t n = v.size();
    return Value::array(Matrix::from_data(1, n, std::move(v)));
}
Value col(std::vector<Value> v) {
    std::size_t n = v.size();
    return Value::array(Matrix::from_data(n, 1, std::move(v)));
}

TEST(BinaryOpScalar, ArithmeticAndErrors) {
    struct Case {
        ValueOp op;
        Value l, r, expected;
    };
    const Case cases[] = {
        {ValueOp::Add, num(1), num(2), num(3)},
        {ValueOp::Sub, txt(" 5 "), Value::boolean(true), num(4)},
        {ValueOp::Mul, Value{}, num(7), num(0)},
        {ValueOp::Div, num(1), num(0), Value::error(CellError::Div0)},
        {ValueOp::Div, num(1), Value{}, Value::error(CellError::Div0)},
        {ValueOp::Pow, num(10), num(400), Value::error(CellError::Num)},
        {ValueOp::Pow, num(-8), num(1.0 / 3), Value::error(CellError::Num)},
        {ValueOp::Pow, num(0), num(0), num(1)},
        {ValueOp::Add, num(1e308), num(1e308), Value::error(CellError::Num)},
        {ValueOp::Add, txt("x"), Value::error(CellError::Na), Value::error(CellError::Na)},
        {ValueOp::Add, txt("x"), txt("y"), Value::error(CellError::Value)},
        {ValueOp::Add, Value::error(CellError::Ref), Value::error(CellError::Na), Value::error(CellError::Ref)},
        {ValueOp::Eq, Value::error(CellError::Na), Value::error(CellError::Na), Value::error(CellError::Na)},
        {ValueOp::Eq, Value{}, txt(""), Value::boolean(true)},
        {ValueOp::Eq, Value{}, num(0), Value::boolean(true)},
        {ValueOp::Lt, txt("a"), txt("B"), Value::boolean(true)},
        {ValueOp::Ne, txt("A"), txt("a"), Value::boolean(false)},
        {ValueOp::Ge, num(2), num(2), Value::boolean(true)},
        {ValueOp::Gt, txt("1"), num(5), Value::boolean(true)},
        {ValueOp::Le, Value::boolean(true), num(1), Value::boolean(false)},
        {ValueOp::Concat, num(1.5), Value::boolean(true), txt("1.5TRUE")},
        {ValueOp::Concat, Value{}, txt("a"), txt("a")},
        {ValueOp::Concat, row({num(1)}), txt("a"), Value::error(CellError::Value)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(binary_op_scalar(c.op, c.l, c.r), c.expected)
            << static_cast<int>(c.op) << " " << c.l << " " << c.r;
}

TEST(BinaryOpScalar, ConcatenationLimitCountsCharacters) {
    std::string a16(16000, 'a'), a20(20000, 'a');
    EXPECT_EQ(binary_op_scalar(ValueOp::Concat, txt(a16), txt(a16)).as_text().size(), 32000u);
    EXPECT_EQ(binary_op_scalar(ValueOp::Concat, txt(a20), txt(a20)), Value::error(CellError::Value));
    // 12,000 two-byte characters on each side: 48,000 bytes but 24,000 characters.
    std::string wide;
    for (int i = 0; i < 12000; ++i) wide += "\u00E9";
    EXPECT_TRUE(binary_op_scalar(ValueOp::Concat, txt(wide), txt(wide)).is_text());
}

TEST(ArrayBinaryOp, Broadcasting) {
    EXPECT_EQ(array_binary_op(row({num(1), num(2), num(3)}), num(10), ValueOp::Add),
              row({num(11), num(12), num(13)}));
    Value grid = array_binary_op(col({num(1), num(2)}), row({num(10), num(20), num(30)}), ValueOp::Add);
    EXPECT_EQ(grid, Value::array(Matrix::from_data(2, 3, {num(11), num(21), num(31), num(12), num(22), num(32)})));
    EXPECT_EQ(array_binary_op(row({num(1), num(2), num(3)}), row({num(10), num(20)}), ValueOp::Add),
              row({num(11), num(22), Value::error(CellError::Na)}));
    // A 1x1 result is still an array.
    EXPECT_EQ(array_binary_op(row({num(2)}), num(3), ValueOp::Mul), row({num(6)}));
    // Errors stay per element.
    EXPECT_EQ(array_binary_op(num(1), row({num(0), num(2)}), ValueOp::Div),
              row({Value::error(CellError::Div0), num(0.5)}));
    // An empty array operand gives #N/A at every position of the other's shape.
    Value none = Value::array(Matrix{});
    EXPECT_EQ(array_binary_op(none, num(1), ValueOp::Add), row({Value::error(CellError::Na)}));
}

TEST(ArrayBinaryOp, ElementCountLimit) {
    Value tall = Value::array(Matrix::filled(2000, 1, num(1)));
    Value wide = Value::array(Matrix::filled(1, 2000, num(1)));
    Value ok = array_binary_op(tall, wide, ValueOp::Add);
    ASSERT_TRUE(ok.is_array());
    EXPECT_EQ(ok.as_array()->data.size(), 4000000u);
    Value taller = Value::array(Matrix::filled(2001, 1, num(1)));
    EXPECT_EQ(array_binary_op(taller, wide, ValueOp::Add), Value::error(CellError::Num));
}

TEST(ArrayBinaryOp, TextSizeLimit) {
    // 20,000 elements of 16,000 characters each: 320,000,000 bytes > 256 MiB.
    // Joining with an empty element shares the text, so the test stays light.
    Value big = txt(std::string(16000, 'x'));
    Value many = Value::array(Matrix::filled(20000, 1, Value{}));
    EXPECT_EQ(array_binary_op(many, big, ValueOp::Concat), Value::error(CellError::Num));
}

TEST(ArrayView, ShapesAndElements) {
    auto m = std::make_shared<const Matrix>(Matrix::from_data(2, 3, {num(1), num(2), num(3), num(4), num(5), num(6)}));
    ArrayView v = ArrayView::array(m);
    EXPECT_EQ(v.height(), 2u);
    EXPECT_EQ(v.width(), 3u);
    EXPECT_EQ(array_view_get(v, 1, 2), num(6));
    EXPECT_EQ(array_view_get(v, 2, 0), Value::error(CellError::Ref));  // never reads outside
    ArrayView r = ArrayView::range(nullptr, 0, 4, 2, 13, 3);
    EXPECT_TRUE(r.is_range());
    EXPECT_EQ(r.height(), 10u);
    EXPECT_EQ(r.width(), 2u);
}

}  // namespace
}  // namespace zorv::sheet
