// Row comparison by sort keys and the stable sort over row indices. Values
// compare by value_sort_cmp, the strict weak order that agrees with value_cmp
// except that Empty never ties with FALSE or "" and NaN sorts last among
// numbers: value_cmp's "Empty equals 0, FALSE and "" at once" is not
// transitive, and a sort over it could give an order that depends on the input.
#include "sheet/value/row_order.h"

#include <algorithm>

namespace zorv::sheet {

namespace {

// Lists up to this long are sorted by insertion.
constexpr std::size_t kInsertionSortMax = 20;

Ordering reversed(Ordering o) {
    if (o == Ordering::Less) return Ordering::Greater;
    if (o == Ordering::Greater) return Ordering::Less;
    return o;
}

const Value& element(const Matrix& matrix, std::size_t row, std::size_t col) {
    static const Value empty;
    if (row >= matrix.rows || col >= matrix.cols) return empty;
    return matrix.at(row, col);
}

bool row_less(const Matrix& matrix, std::span<const SortKey> keys, std::size_t a, std::size_t b) {
    return row_cmp(matrix, keys, a, b) == Ordering::Less;
}

void insertion_sort(const Matrix& matrix, std::span<const SortKey> keys, std::vector<std::size_t>& rows) {
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::size_t moving = rows[i];
        std::size_t j = i;
        // A row moves left only past rows it is Less than, so ties stay put.
        while (j > 0 && row_less(matrix, keys, moving, rows[j - 1])) {
            rows[j] = rows[j - 1];
            --j;
        }
        rows[j] = moving;
    }
}

// Bottom-up merge sort; on a tie the left run's row is taken first.
void merge_sort(const Matrix& matrix, std::span<const SortKey> keys, std::vector<std::size_t>& rows) {
    const std::size_t n = rows.size();
    std::vector<std::size_t> buffer(n);
    std::vector<std::size_t>* from = &rows;
    std::vector<std::size_t>* to = &buffer;
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t start = 0; start < n; start += 2 * width) {
            const std::size_t mid = std::min(start + width, n);
            const std::size_t end = std::min(start + 2 * width, n);
            std::size_t i = start, j = mid, k = start;
            while (i < mid && j < end) {
                if (row_less(matrix, keys, (*from)[j], (*from)[i])) (*to)[k++] = (*from)[j++];
                else (*to)[k++] = (*from)[i++];
            }
            while (i < mid) (*to)[k++] = (*from)[i++];
            while (j < end) (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (from != &rows) rows.swap(buffer);
}

}  // namespace

Ordering row_cmp(const Matrix& matrix, std::span<const SortKey> keys, std::size_t a, std::size_t b) {
    for (const SortKey& key : keys) {
        const Ordering o = value_sort_cmp(element(matrix, a, key.col), element(matrix, b, key.col));
        if (o == Ordering::Equal) continue;
        return key.direction == SortDirection::Descending ? reversed(o) : o;
    }
    return Ordering::Equal;
}

void sort_rows_by_keys(const Matrix& matrix, std::span<const SortKey> keys, std::vector<std::size_t>& rows) {
    if (rows.size() <= kInsertionSortMax) insertion_sort(matrix, keys, rows);
    else merge_sort(matrix, keys, rows);
}

void rows_tied_with(const Matrix& matrix, std::span<const SortKey> keys, std::size_t reference,
                    std::span<const std::size_t> candidates, std::vector<std::size_t>& out) {
    for (const std::size_t row : candidates) {
        for (const SortKey& key : keys) {
            if (value_sort_cmp(element(matrix, row, key.col), element(matrix, reference, key.col)) != Ordering::Equal)
                return;
        }
        out.push_back(row);
    }
}

}  // namespace zorv::sheet
