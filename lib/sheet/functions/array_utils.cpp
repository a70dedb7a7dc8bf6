// Matrix walks, picks and gathers, and the argument collectors. Copies of
// elements share their payloads; the bulk copies charge the budget afterwards
// by the saturating rule, so a spent budget shows at the next check.
#include "sheet/functions/array_utils.h"

#include <algorithm>
#include <cmath>

#include "sheet/functions/args.h"
#include "sheet/value/eval_state.h"

namespace zorv::sheet {

namespace {

Value element_or_ref_error(const Matrix& source, std::size_t row, std::size_t col) {
    if (row >= source.rows || col >= source.cols) return Value::error(CellError::Ref);
    return source.at(row, col);
}

IndexSpan clip(IndexSpan span, std::size_t limit) {
    span.end = std::min(span.end, limit);
    span.begin = std::min(span.begin, span.end);
    return span;
}

}  // namespace

Matrix matrix_transpose(const Matrix& source) {
    std::vector<Value> data;
    data.reserve(source.data.size());
    for (std::size_t c = 0; c < source.cols; ++c)
        for (std::size_t r = 0; r < source.rows; ++r) data.push_back(source.at(r, c));
    Matrix result = Matrix::from_data(source.cols, source.rows, std::move(data));
    eval_step_charge_saturating(result.data.size());
    return result;
}

Value gather_column_at_rows(const Matrix& source, std::size_t col, std::span<const std::size_t> rows) {
    std::vector<Value> data;
    data.reserve(rows.size());
    for (std::size_t row : rows) data.push_back(element_or_ref_error(source, row, col));
    const std::size_t n = data.size();
    eval_step_charge_saturating(n);
    return Value::array(Matrix::from_data(n, 1, std::move(data)));
}

std::vector<Value> gather_rows_cols(const Matrix& source, std::span<const std::size_t> rows,
                                    std::span<const std::size_t> cols) {
    std::vector<Value> out;
    out.reserve(rows.size() * cols.size());
    for (std::size_t row : rows)
        for (std::size_t col : cols) out.push_back(element_or_ref_error(source, row, col));
    return out;
}

std::vector<std::vector<Value>> view_rows(const ArrayView& view, std::size_t first_row, std::size_t end_row) {
    end_row = std::min(end_row, view.height());
    std::vector<std::vector<Value>> rows;
    if (first_row >= end_row) return rows;
    const std::size_t width = view.width();
    rows.reserve(end_row - first_row);
    for (std::size_t r = first_row; r < end_row; ++r) {
        std::vector<Value> row;
        row.reserve(width);
        for (std::size_t c = 0; c < width; ++c) row.push_back(array_view_get(view, r, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

MatrixWalk matrix_walk(const Matrix& source, IndexSpan rows, IndexSpan cols) {
    rows = clip(rows, source.rows);
    cols = clip(cols, source.cols);
    return MatrixWalk{&source, rows, cols, nullptr, rows.begin, cols.begin};
}

MatrixWalk matrix_walk_padded(const Matrix& source, IndexSpan rows, IndexSpan cols, const Value& filler) {
    rows.begin = std::min(rows.begin, rows.end);
    cols.begin = std::min(cols.begin, cols.end);
    return MatrixWalk{&source, rows, cols, &filler, rows.begin, cols.begin};
}

const Value* matrix_walk_next(MatrixWalk& walk) {
    if (walk.cols.begin >= walk.cols.end) return nullptr;
    if (walk.row >= walk.rows.end) return nullptr;
    const std::size_t r = walk.row, c = walk.col;
    if (++walk.col >= walk.cols.end) {
        walk.col = walk.cols.begin;
        ++walk.row;
    }
    const Matrix& m = *walk.matrix;
    if (r < m.rows && c < m.cols) return &m.at(r, c);
    return walk.filler;  // only the padded walk reaches outside the matrix
}

IndexPairs index_pairs(IndexSpan rows, IndexSpan cols) {
    rows.begin = std::min(rows.begin, rows.end);
    cols.begin = std::min(cols.begin, cols.end);
    return IndexPairs{rows, cols, rows.begin, cols.begin};
}

std::optional<std::pair<std::size_t, std::size_t>> index_pairs_next(IndexPairs& pairs) {
    if (pairs.cols.begin >= pairs.cols.end || pairs.row >= pairs.rows.end) return std::nullopt;
    std::pair<std::size_t, std::size_t> pair{pairs.row, pairs.col};
    if (++pairs.col >= pairs.cols.end) {
        pairs.col = pairs.cols.begin;
        ++pairs.row;
    }
    return pair;
}

Value pick_first_in_row(const Matrix& source, std::size_t i) { return element_or_ref_error(source, i, 0); }

Value pick_flat(const Matrix& source, std::size_t i) {
    if (i >= source.data.size()) return Value::error(CellError::Ref);
    return source.data[i];
}

Value pick_in_column(const Matrix& source, std::size_t i, std::size_t column) {
    if (column == 0) return Value::error(CellError::Ref);
    return element_or_ref_error(source, i, column - 1);
}

Value pick_in_row(const Matrix& source, std::size_t i, std::size_t row) {
    if (row == 0) return Value::error(CellError::Ref);
    return element_or_ref_error(source, row - 1, i);
}

std::size_t next_text_position(std::span<const Value> values, std::size_t from) {
    for (std::size_t i = from; i < values.size(); ++i)
        if (values[i].is_text()) return i;
    return values.size();
}

std::optional<std::string> first_text_in_column(const Matrix& source, std::size_t col, std::size_t start_row) {
    if (col >= source.cols) return std::nullopt;
    for (std::size_t r = start_row; r < source.rows; ++r) {
        CellResult<SharedText> text = value_to_text(source.at(r, col));
        if (text && !text.value()->empty()) return *text.value();
    }
    return std::nullopt;
}

void extend_bounding_range(std::optional<CellRange>& range, std::uint32_t row, std::uint32_t col) {
    if (!range) {
        range = CellRange::cell(row, col);
        return;
    }
    range->first_row = std::min(range->first_row, row);
    range->last_row = std::max(range->last_row, row);
    range->first_col = std::min(range->first_col, col);
    range->last_col = std::max(range->last_col, col);
}

void collect_numbers(const Value& value, std::vector<double>& out, std::optional<CellError>& error) {
    CellResult<double> number = value_to_number(value);
    if (!number) error = number.error();
    else out.push_back(number.value());
}

void collect_logicals(const Value& value, std::vector<bool>& out, std::optional<CellError>& error,
                      bool convert) {
    switch (value.tag()) {
        case ValueTag::Empty: return;
        case ValueTag::Number: out.push_back(value.as_number() != 0); return;
        case ValueTag::Bool: out.push_back(value.as_bool()); return;
        case ValueTag::Error: error = value.as_error(); return;
        default: break;
    }
    if (!convert) return;
    CellResult<bool> flag = value_to_bool(value);
    if (!flag) error = flag.error();
    else out.push_back(flag.value());
}

void collect_index(const Value& value, std::size_t length, std::vector<std::size_t>& out,
                   std::optional<CellError>& error) {
    CellResult<double> number = value_to_number(value);
    if (!number) {
        error = number.error();
        return;
    }
    const double whole = std::trunc(number.value());
    const double n = static_cast<double>(length);
    // NaN fails every comparison and lands here too.
    if (!(whole != 0 && std::fabs(whole) <= n)) {
        error = CellError::Value;
        return;
    }
    const std::size_t magnitude = static_cast<std::size_t>(std::fabs(whole));
    out.push_back(whole > 0 ? magnitude - 1 : length - magnitude);
}

}  // namespace zorv::sheet
