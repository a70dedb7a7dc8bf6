// Small shared operations of the array and argument functions: transposing,
// gathering and walking matrices, reading view rows, and the collectors that
// read argument values as numbers, booleans or indexes. They share three
// rules: bulk copies charge the step budget without failing, positions
// outside a matrix are filled or refused, never read, and a collector stops
// at the first error it stores.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sheet/addr/addr.h"
#include "sheet/functions/array_ops.h"
#include "sheet/value/value.h"

namespace zorv::sheet {

// ---- matrices and views ----

// The cols x rows matrix whose element (c, r) is the source's (r, c).
Matrix matrix_transpose(const Matrix& source);

// An n x 1 Array of the elements (rows[i], col), in list order; every entry
// must lie inside the matrix.
Value gather_column_at_rows(const Matrix& source, std::size_t col, std::span<const std::size_t> rows);

// The elements (row, col) for each row of `rows` and, within it, each column
// of `cols`; every entry must lie inside the matrix.
std::vector<Value> gather_rows_cols(const Matrix& source, std::span<const std::size_t> rows,
                                    std::span<const std::size_t> cols);

// For each row from first_row up to (not including) end_row, the row's
// values read with array_view_get: a range charges one step per cell and a
// spent budget gives "#NUM!" as that element. Rows beyond the view are left out.
std::vector<std::vector<Value>> view_rows(const ArrayView& view, std::size_t first_row, std::size_t end_row);

// Half-open index interval [begin, end).
struct IndexSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Elements of a matrix row by row over a block of rows and columns. The
// plain walk reads only inside the matrix (the block is clipped to it); the
// padded walk covers the whole block and gives `filler` outside the matrix.
struct MatrixWalk {
    const Matrix* matrix = nullptr;
    IndexSpan rows;
    IndexSpan cols;
    const Value* filler = nullptr;  // null: clipped, not padded
    std::size_t row = 0;
    std::size_t col = 0;
};
MatrixWalk matrix_walk(const Matrix& source, IndexSpan rows, IndexSpan cols);
// `filler` must outlive the walk.
MatrixWalk matrix_walk_padded(const Matrix& source, IndexSpan rows, IndexSpan cols, const Value& filler);
// The next element, or null at the end.
const Value* matrix_walk_next(MatrixWalk& walk);

// The (row, column) pairs of a block, row by row.
struct IndexPairs {
    IndexSpan rows;
    IndexSpan cols;
    std::size_t row = 0;
    std::size_t col = 0;
};
IndexPairs index_pairs(IndexSpan rows, IndexSpan cols);
std::optional<std::pair<std::size_t, std::size_t>> index_pairs_next(IndexPairs& pairs);

// Single picks, copies sharing their payloads; "#REF!" outside the matrix.
Value pick_first_in_row(const Matrix& source, std::size_t i);                   // (i, 0)
Value pick_flat(const Matrix& source, std::size_t i);                           // i-th in row-major order
Value pick_in_column(const Matrix& source, std::size_t i, std::size_t column);  // (i, column - 1)
Value pick_in_row(const Matrix& source, std::size_t i, std::size_t row);        // (row - 1, i)

// The position of the first Text value at or after `from`, or values.size().
std::size_t next_text_position(std::span<const Value> values, std::size_t from);

// Walking column `col` down from `start_row`, each element read as text:
// errors and empty texts are passed over; the first non-empty text, or nothing.
std::optional<std::string> first_text_in_column(const Matrix& source, std::size_t col, std::size_t start_row);

// Widens `range` to cover (row, col); an absent range becomes that cell.
void extend_bounding_range(std::optional<CellRange>& range, std::uint32_t row, std::uint32_t col);

// ---- argument collectors ----
// Each takes one value and writes into the caller's list or error slot. A
// caller stops feeding a collector once its error slot is set and returns
// that error as the function's result.

// value_to_number: the number (Empty gives 0), or the failure's code.
void collect_numbers(const Value& value, std::vector<double>& out, std::optional<CellError>& error);

// Empty skipped; a Number appends whether it is non-zero; a Bool itself; an
// Error stores its code; other values are skipped unless `convert` is set,
// when they are read as a boolean literal (TRUE/VERDADERO, FALSE/FALSO) or
// store "#VALUE!".
void collect_logicals(const Value& value, std::vector<bool>& out, std::optional<CellError>& error,
                      bool convert);

// A 1-based index against a list of `length` positions, truncated toward
// zero: 1..length count from the start, -1..-length from the end (-1 is the
// last). Appends the 0-based position; 0 or anything beyond the length in
// either direction stores "#VALUE!"; a value that is no number its code.
void collect_index(const Value& value, std::size_t length, std::vector<std::size_t>& out,
                   std::optional<CellError>& error);

// Wraps a per-value operation and counts the values passed to it.
template <typename Op>
struct CountVisits {
    Op op;
    std::size_t visits = 0;

    template <typename... Rest>
    void operator()(const Value& value, Rest&&... rest) {
        ++visits;
        op(value, std::forward<Rest>(rest)...);
    }
};
template <typename Op>
CountVisits<Op> count_visits(Op op) {
    return CountVisits<Op>{std::move(op), 0};
}

}  // namespace zorv::sheet
