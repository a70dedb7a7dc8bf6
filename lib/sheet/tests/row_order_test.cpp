// Ordering matrix rows by sort keys: the order of values within a key, the
// direction of each key, stability of ties (for insertion-sorted short lists
// and merge-sorted long ones alike) and the rows tied with a reference row.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "sheet/value/row_order.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::show;

// A matrix from rows of values.
Matrix rows_of(std::vector<std::vector<Value>> rows) {
    const std::size_t cols = rows.empty() ? 0 : rows[0].size();
    std::vector<Value> data;
    for (auto& row : rows)
        for (auto& v : row) data.push_back(std::move(v));
    return Matrix::from_data(rows.size(), cols, std::move(data));
}

std::vector<std::size_t> identity(std::size_t n) {
    std::vector<std::size_t> rows(n);
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    return rows;
}

// The shown values of column `col` in the order of `rows`.
std::vector<std::string> column_in_order(const Matrix& m, const std::vector<std::size_t>& rows, std::size_t col) {
    std::vector<std::string> out;
    for (std::size_t r : rows) out.push_back(show(m.at(r, col)));
    return out;
}

TEST(RowOrder, ValueKindsInBothDirections) {
    const Matrix m = rows_of({{Value::number(3)}, {Value::text("b")}, {Value::number(1)},
                              {Value::boolean(true)}, {Value::text("A")}, {Value{}},
                              {Value::boolean(false)}, {Value::error(CellError::Na)}});
    struct Case {
        SortDirection direction;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {SortDirection::Ascending, {"<empty>", "1", "3", "\"A\"", "\"b\"", "FALSE", "TRUE", "#N/A"}},
        {SortDirection::Descending, {"#N/A", "TRUE", "FALSE", "\"b\"", "\"A\"", "3", "1", "<empty>"}},
    };
    for (const Case& c : cases) {
        const SortKey keys[] = {{0, c.direction}};
        std::vector<std::size_t> rows = identity(m.rows);
        sort_rows_by_keys(m, keys, rows);
        EXPECT_EQ(column_in_order(m, rows, 0), c.expected) << static_cast<int>(c.direction);
    }
}

TEST(RowOrder, TiesKeepInputOrderShortAndLong) {
    // Column 0 is the key, column 1 the input position. Lengths on both sides
    // of the insertion-sort limit, both directions: ties never reverse.
    for (std::size_t n : {5u, 20u, 21u, 257u}) {
        for (SortDirection direction : {SortDirection::Ascending, SortDirection::Descending}) {
            std::vector<std::vector<Value>> rows;
            for (std::size_t i = 0; i < n; ++i) {
                // Keys cycle through 3 numbers, one text and two errors that tie.
                static const Value keys[] = {Value::number(2), Value::number(1), Value::text("x"),
                                             Value::error(CellError::Na), Value::number(2),
                                             Value::error(CellError::Div0)};
                rows.push_back({keys[(i * 7) % 6], Value::number(static_cast<double>(i))});
            }
            const Matrix m = rows_of(rows);
            const SortKey key[] = {{0, direction}};
            std::vector<std::size_t> order = identity(n);
            sort_rows_by_keys(m, key, order);
            for (std::size_t i = 1; i < n; ++i) {
                const Ordering o = row_cmp(m, key, order[i - 1], order[i]);
                ASSERT_NE(o, Ordering::Greater) << "n=" << n << " at " << i;
                if (o == Ordering::Equal) {
                    ASSERT_LT(order[i - 1], order[i]) << "n=" << n << " at " << i;
                }
            }
        }
    }
}

TEST(RowOrder, ErrorsTieAfterBooleansAndSecondKeyDecides) {
    const Matrix m = rows_of({
        {Value::error(CellError::Div0), Value::number(1)},
        {Value::text("apple"), Value::number(2)},
        {Value::error(CellError::Na), Value::number(0)},
        {Value::boolean(true), Value::number(9)},
        {Value::text("Apple"), Value::number(1)},
    });
    struct Case {
        std::vector<SortKey> keys;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        // Errors tie, so they keep their input order, after TRUE.
        {{{0, SortDirection::Ascending}}, {1, 4, 3, 0, 2}},
        // apple and Apple tie on the first key; the second (descending) decides.
        {{{0, SortDirection::Ascending}, {1, SortDirection::Descending}}, {1, 4, 3, 0, 2}},
        {{{0, SortDirection::Ascending}, {1, SortDirection::Ascending}}, {4, 1, 3, 2, 0}},
        {{{0, SortDirection::Descending}}, {0, 2, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> rows = identity(m.rows);
        sort_rows_by_keys(m, c.keys, rows);
        EXPECT_EQ(rows, c.expected);
    }
    const SortKey first[] = {{0, SortDirection::Ascending}};
    EXPECT_EQ(row_cmp(m, first, 1, 4), Ordering::Equal);
    EXPECT_EQ(row_cmp(m, first, 0, 2), Ordering::Equal);
}

TEST(RowOrder, RowsTiedWithStopAtTheFirstDifference) {
    const Matrix m = rows_of({{Value::number(5), Value::text("a")},
                              {Value::number(5), Value::text("A")},
                              {Value::number(6), Value::text("a")},
                              {Value::number(5), Value::text("a")},
                              {Value::number(5), Value::text("b")}});
    struct Case {
        std::vector<SortKey> keys;
        std::vector<std::size_t> candidates;
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        // 5, 5, 6, 5 against 5: the walk ends at the 6 for good.
        {{{0, SortDirection::Ascending}}, {0, 1, 2, 3}, {0, 1}},
        // Directions are ignored; case is ignored.
        {{{0, SortDirection::Descending}, {1, SortDirection::Ascending}}, {1, 3, 4, 0}, {1, 3}},
        {{{0, SortDirection::Ascending}}, {2, 0}, {}},
        {{{0, SortDirection::Ascending}}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> out = {99};  // appended to, not replaced
        rows_tied_with(m, c.keys, 0, c.candidates, out);
        std::vector<std::size_t> expected = {99};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected);
    }
}

TEST(RowOrder, EmptyTiesWithZeroNotWithFalseOrEmptyText) {
    // Empty sorts as the number 0: it ties with 0 and stays among the numbers,
    // so a sort is the same whatever order the rows come in.
    const Matrix m = rows_of({{Value::boolean(false)}, {Value{}}, {Value::text("")}, {Value::number(0)},
                              {Value::number(-1)}});
    const SortKey key[] = {{0, SortDirection::Ascending}};
    std::vector<std::size_t> forward = identity(m.rows);
    sort_rows_by_keys(m, key, forward);
    EXPECT_EQ(forward, (std::vector<std::size_t>{4, 1, 3, 2, 0}));
    std::vector<std::size_t> backward = {4, 3, 2, 1, 0};
    sort_rows_by_keys(m, key, backward);
    EXPECT_EQ(backward, (std::vector<std::size_t>{4, 3, 1, 2, 0}));
    std::vector<std::size_t> tied;
    const std::size_t candidates[] = {3, 0};
    rows_tied_with(m, key, 1, candidates, tied);
    EXPECT_EQ(tied, (std::vector<std::size_t>{3}));
}

}  // namespace
}  // namespace zorv::sheet
