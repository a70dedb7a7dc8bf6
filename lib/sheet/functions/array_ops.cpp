// Value operators on single values and element-wise on arrays with
// broadcasting, bounded in element count and text size and charged to the
// thread's step budget; and element reads through ArrayView.
#include "sheet/functions/array_ops.h"

#include <cmath>
#include <limits>

#include "sheet/functions/eval_source.h"
#include "sheet/value/eval_state.h"
#include "sheet/value/unicode.h"

namespace zorv::sheet {

namespace {

Value arithmetic(ValueOp op, const Value& left, const Value& right) {
    CellResult<double> l = value_to_number(left);
    if (!l) return Value::error(l.error());
    CellResult<double> r = value_to_number(right);
    if (!r) return Value::error(r.error());
    double x = l.value(), y = r.value(), result = 0;
    switch (op) {
        case ValueOp::Add: result = x + y; break;
        case ValueOp::Sub: result = x - y; break;
        case ValueOp::Mul: result = x * y; break;
        case ValueOp::Div:
            if (y == 0) return Value::error(CellError::Div0);
            result = x / y;
            break;
        default: result = std::pow(x, y); break;
    }
    if (!std::isfinite(result)) return Value::error(CellError::Num);
    return Value::number(result);
}

Value concat(const Value& left, const Value& right) {
    CellResult<SharedText> l = value_to_text(left);
    if (!l) return Value::error(l.error());
    CellResult<SharedText> r = value_to_text(right);
    if (!r) return Value::error(r.error());
    const std::string& a = *l.value();
    const std::string& b = *r.value();
    if (a.size() + b.size() > kMaxTextChars && utf8_char_count(a) + utf8_char_count(b) > kMaxTextChars)
        return Value::error(CellError::Value);
    if (a.empty()) return Value::text(r.value());
    if (b.empty()) return Value::text(l.value());
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined += a;
    joined += b;
    return Value::text(make_shared_text(std::move(joined)));
}

// Element (r, c) of an operand under broadcasting.
const Value& operand_element(const Value& operand, std::size_t r, std::size_t c, const Value& na) {
    if (!operand.is_array()) return operand;
    const Matrix& m = *operand.as_array();
    std::size_t rr = m.rows == 1 ? 0 : r;
    std::size_t cc = m.cols == 1 ? 0 : c;
    if (rr >= m.rows || cc >= m.cols) return na;
    return m.data[rr * m.cols + cc];
}

void operand_shape(const Value& v, std::size_t& rows, std::size_t& cols) {
    if (v.is_array()) {
        rows = v.as_array()->rows;
        cols = v.as_array()->cols;
    } else {
        rows = cols = 1;
    }
}

}  // namespace

Value binary_op_scalar(ValueOp op, Value left, Value right) {
    if (left.is_error()) return left;
    if (right.is_error()) return right;
    switch (op) {
        case ValueOp::Add:
        case ValueOp::Sub:
        case ValueOp::Mul:
        case ValueOp::Div:
        case ValueOp::Pow: return arithmetic(op, left, right);
        case ValueOp::Concat: return concat(left, right);
        default: break;
    }
    Ordering o = value_cmp(left, right);
    switch (op) {
        case ValueOp::Eq: return Value::boolean(o == Ordering::Equal);
        case ValueOp::Ne: return Value::boolean(o != Ordering::Equal);
        case ValueOp::Lt: return Value::boolean(o == Ordering::Less);
        case ValueOp::Le: return Value::boolean(o != Ordering::Greater);
        case ValueOp::Gt: return Value::boolean(o == Ordering::Greater);
        case ValueOp::Ge: return Value::boolean(o != Ordering::Less);
        default: return Value::error(CellError::Value);
    }
}

Value array_binary_op(Value left, Value right, ValueOp op) {
    std::size_t lr, lc, rr, rc;
    operand_shape(left, lr, lc);
    operand_shape(right, rr, rc);
    std::size_t rows = std::max(lr, rr);
    std::size_t cols = std::max(lc, rc);
    if (cols != 0 && rows > std::numeric_limits<std::size_t>::max() / cols) return Value::error(CellError::Num);
    std::size_t n = rows * cols;
    if (n > kMaxArrayOpElements) return Value::error(CellError::Num);
    if (!eval_step_check_bulk(n)) return Value::error(CellError::Num);

    const Value na = Value::error(CellError::Na);
    std::vector<Value> data;
    data.reserve(n);
    std::size_t text_bytes = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            Value element = binary_op_scalar(op, operand_element(left, r, c, na), operand_element(right, r, c, na));
            if (element.is_text()) {
                text_bytes += element.as_text().size();
                if (text_bytes > kMaxArrayOpTextBytes) return Value::error(CellError::Num);
            }
            data.push_back(std::move(element));
        }
    }
    eval_step_charge_saturating(data.size());
    return Value::array(Matrix::from_data(rows, cols, std::move(data)));
}

ArrayView ArrayView::range(const EvalSource* source, std::uint32_t sheet, std::uint32_t first_row,
                           std::uint32_t first_col, std::uint32_t last_row, std::uint32_t last_col) {
    return ArrayView{RangeView{source, sheet, first_row, first_col, last_row, last_col}};
}

ArrayView ArrayView::array(std::shared_ptr<const Matrix> matrix) {
    if (!matrix) matrix = std::make_shared<const Matrix>();
    return ArrayView{std::move(matrix)};
}

std::size_t ArrayView::height() const {
    if (const auto* range = std::get_if<RangeView>(&source))
        return range->last_row >= range->first_row ? std::size_t{range->last_row} - range->first_row + 1 : 0;
    return std::get<1>(source)->rows;
}

std::size_t ArrayView::width() const {
    if (const auto* range = std::get_if<RangeView>(&source))
        return range->last_col >= range->first_col ? std::size_t{range->last_col} - range->first_col + 1 : 0;
    return std::get<1>(source)->cols;
}

Value array_view_get(const ArrayView& view, std::size_t row, std::size_t col) {
    if (const auto* range = std::get_if<RangeView>(&view.source)) {
        if (!eval_step_check()) return Value::error(CellError::Num);
        if (!range->source || row >= view.height() || col >= view.width()) return Value::error(CellError::Ref);
        return range->source->cell_value(range->sheet, range->first_row + static_cast<std::uint32_t>(row),
                                         range->first_col + static_cast<std::uint32_t>(col));
    }
    const Matrix& m = *std::get<1>(view.source);
    if (row >= m.rows || col >= m.cols) return Value::error(CellError::Ref);
    return m.data[row * m.cols + col];
}

}  // namespace zorv::sheet
