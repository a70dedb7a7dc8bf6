// The order of matrix rows under a list of sort keys, as SORT and SORTN use
// it: rows are named by index and only the index list is permuted, stably, so
// rows that tie on every key keep the order they came in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sheet/value/value.h"

namespace zorv::sheet {

// Which way one key runs.
enum class SortDirection : std::uint8_t { Ascending = 0, Descending = 1 };

// One key: a column of the matrix (from 0) and its direction. In a key list
// the first key is the most significant.
struct SortKey {
    std::size_t col = 0;
    SortDirection direction = SortDirection::Ascending;
};

// Rows a and b under the keys: the first key whose values differ decides,
// reversed for a descending key; Equal when every key ties. Within a key,
// numbers (Empty as 0) come first, then texts ignoring case, then FALSE and
// TRUE, then errors, arrays and lambdas, which all tie with each other.
Ordering row_cmp(const Matrix& matrix, std::span<const SortKey> keys, std::size_t a, std::size_t b);

// Sorts `rows` (indices into the matrix) by row_cmp, stably.
void sort_rows_by_keys(const Matrix& matrix, std::span<const SortKey> keys, std::vector<std::size_t>& rows);

// Appends to `out`, in order, the indices of `candidates` whose rows tie with
// row `reference` on every key column (directions do not matter), stopping
// for good at the first one that does not.
void rows_tied_with(const Matrix& matrix, std::span<const SortKey> keys, std::size_t reference,
                    std::span<const std::size_t> candidates, std::vector<std::size_t>& out);

}  // namespace zorv::sheet
