// The shared array and argument utilities: transposing and gathering with
// their budget charges, walks and picks, view rows through the step budget,
// and the number, boolean and index collectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet/functions/array_utils.h"
#include "sheet/value/eval_state.h"
#include "support/locales.h"
#include "support/test_source.h"

namespace zorv::sheet {
namespace {

using testing::show;
using testing::TestSource;

Matrix numbers(std::size_t rows, std::size_t cols) {
    std::vector<Value> data;
    for (std::size_t i = 0; i < rows * cols; ++i) data.push_back(Value::number(static_cast<double>(i + 1)));
    return Matrix::from_data(rows, cols, std::move(data));
}

std::string show_matrix(const Matrix& m) { return show(Value::array(m)); }

TEST(ArrayUtils, TransposeAndGatherChargeTheBudget) {
    EXPECT_EQ(show_matrix(matrix_transpose(numbers(1, 3))), "{1;2;3}");
    EXPECT_EQ(show_matrix(matrix_transpose(numbers(2, 3))), "{1,4;2,5;3,6}");
    EXPECT_EQ(show_matrix(matrix_transpose(Matrix{})), "{}");

    const Matrix m = numbers(3, 2);  // {1,2;3,4;5,6}
    const std::size_t rows[] = {2, 0, 2};
    EXPECT_EQ(show(gather_column_at_rows(m, 1, rows)), "{6;2;6}");
    const std::size_t cols[] = {1, 0};
    const std::size_t two_rows[] = {1, 2};
    std::vector<std::string> picked;
    for (const Value& v : gather_rows_cols(m, two_rows, cols)) picked.push_back(show(v));
    EXPECT_EQ(picked, (std::vector<std::string>{"4", "3", "6", "5"}));

    // Inside an evaluation the copies are charged without failing: a budget
    // that does not cover them becomes 0.
    struct Case {
        std::uint64_t budget;
        std::uint64_t left;
    };
    for (const Case c : {Case{100, 94}, Case{5, 0}}) {
        PresetEvalLimits preset(c.budget, std::chrono::seconds(0));
        EvalScopeGuard scope(nullptr, 0, 0, 0, testing::dot(), false);
        EXPECT_EQ(matrix_transpose(m).rows, 2u);
        EXPECT_EQ(eval_thread_state().budget, c.left);
    }
    {
        PresetEvalLimits preset(10, std::chrono::seconds(0));
        EvalScopeGuard scope(nullptr, 0, 0, 0, testing::dot(), false);
        gather_column_at_rows(m, 0, rows);
        EXPECT_EQ(eval_thread_state().budget, 7u);
    }
}

TEST(ArrayUtils, ViewRowsReadThroughTheBudget) {
    TestSource src;
    src.set_number("B2", 5);
    src.set_text("C3", "x");
    const ArrayView view = ArrayView::range(&src, 0, 1, 1, 2, 2);  // B2:C3
    auto shown = [](const std::vector<std::vector<Value>>& rows) {
        std::string out;
        for (const auto& row : rows) {
            for (const Value& v : row) out += show(v) + " ";
            out += "|";
        }
        return out;
    };
    EXPECT_EQ(shown(view_rows(view, 0, 2)), "5 <empty> |<empty> \"x\" |");
    EXPECT_EQ(shown(view_rows(view, 1, 9)), "<empty> \"x\" |");  // clipped to the view
    EXPECT_EQ(shown(view_rows(view, 2, 2)), "");
    EXPECT_EQ(shown(view_rows(ArrayView::array(std::make_shared<const Matrix>(numbers(2, 2))), 0, 2)),
              "1 2 |3 4 |");
    {
        // A spent budget reads as "#NUM!" cell by cell.
        PresetEvalLimits preset(0, std::chrono::seconds(0));
        EvalScopeGuard scope(&src, 0, 0, 0, testing::dot(), false);
        EXPECT_EQ(shown(view_rows(view, 0, 1)), "#NUM! #NUM! |");
    }
}

TEST(ArrayUtils, WalksAndPicks) {
    const Matrix m = numbers(2, 3);  // {1,2,3;4,5,6}
    auto walked = [](MatrixWalk walk) {
        std::string out;
        while (const Value* v = matrix_walk_next(walk)) out += show(*v) + " ";
        return out;
    };
    struct Case {
        IndexSpan rows, cols;
        const char* plain;
        const char* padded;
    };
    const Case cases[] = {
        {{0, 2}, {0, 3}, "1 2 3 4 5 6 ", "1 2 3 4 5 6 "},
        {{1, 2}, {1, 3}, "5 6 ", "5 6 "},
        {{1, 3}, {2, 4}, "6 ", "6 0 0 0 "},  // the plain walk stays inside
        {{0, 1}, {2, 2}, "", ""},
        {{5, 6}, {0, 1}, "", "0 "},
    };
    const Value filler = Value::number(0);
    for (const Case& c : cases) {
        EXPECT_EQ(walked(matrix_walk(m, c.rows, c.cols)), c.plain);
        EXPECT_EQ(walked(matrix_walk_padded(m, c.rows, c.cols, filler)), c.padded);
    }

    IndexPairs pairs = index_pairs({1, 3}, {0, 2});
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    while (auto pair = index_pairs_next(pairs)) seen.push_back(*pair);
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    IndexPairs none = index_pairs({0, 2}, {1, 1});
    EXPECT_FALSE(index_pairs_next(none));

    EXPECT_EQ(show(pick_first_in_row(m, 1)), "4");
    EXPECT_EQ(show(pick_flat(m, 4)), "5");
    EXPECT_EQ(show(pick_in_column(m, 1, 3)), "6");  // (1, 2)
    EXPECT_EQ(show(pick_in_row(m, 2, 1)), "3");     // (0, 2)
    EXPECT_EQ(show(pick_flat(m, 6)), "#REF!");
    EXPECT_EQ(show(pick_in_column(m, 0, 0)), "#REF!");
    EXPECT_EQ(show(pick_in_row(m, 0, 3)), "#REF!");
}

TEST(ArrayUtils, TextPositionsAndBoundingRange) {
    const std::vector<Value> values = {Value::number(1), Value::text("a"), Value{}, Value::text("b")};
    EXPECT_EQ(next_text_position(values, 0), 1u);
    EXPECT_EQ(next_text_position(values, 2), 3u);
    EXPECT_EQ(next_text_position(values, 4), 4u);

    const Matrix column = Matrix::from_data(
        5, 1, {Value::text("skip"), Value::error(CellError::Na), Value::text(""), Value::text("x"), Value::text("y")});
    EXPECT_EQ(first_text_in_column(column, 0, 1), "x");
    EXPECT_EQ(first_text_in_column(column, 0, 0), "skip");
    const Matrix nothing = Matrix::from_data(2, 1, {Value::error(CellError::Na), Value::text("")});
    EXPECT_EQ(first_text_in_column(nothing, 0, 0), std::nullopt);
    const Matrix number = Matrix::from_data(1, 1, {Value::number(2.5)});
    EXPECT_EQ(first_text_in_column(number, 0, 0), "2.5");  // read as text

    std::optional<CellRange> range;
    extend_bounding_range(range, 5, 2);
    EXPECT_EQ(range, CellRange::cell(5, 2));
    extend_bounding_range(range, 1, 7);
    EXPECT_EQ(range, (CellRange{1, 2, 5, 7}));
}

TEST(ArgCollectors, Numbers) {
    std::vector<double> out;
    std::optional<CellError> error;
    for (const Value& v : {Value::number(2), Value{}, Value::boolean(true), Value::text("3")})
        collect_numbers(v, out, error);
    EXPECT_EQ(out, (std::vector<double>{2, 0, 1, 3}));
    EXPECT_FALSE(error);
    collect_numbers(Value::text("abc"), out, error);
    EXPECT_EQ(error, CellError::Value);
    std::optional<CellError> na;
    collect_numbers(Value::error(CellError::Na), out, na);
    EXPECT_EQ(na, CellError::Na);
    EXPECT_EQ(out.size(), 4u);
}

TEST(ArgCollectors, Logicals) {
    struct Case {
        Value value;
        bool convert;
        std::vector<bool> appended;
        std::optional<CellError> error;
    };
    const Case cases[] = {
        {Value::number(0), false, {false}, {}},
        {Value::number(2), false, {true}, {}},
        {Value::boolean(true), false, {true}, {}},
        {Value{}, false, {}, {}},
        {Value::text("yes"), false, {}, {}},
        {Value::text("yes"), true, {}, CellError::Value},
        {Value::text("true"), true, {true}, {}},
        {Value::text("Falso"), true, {false}, {}},
        {Value::error(CellError::Div0), false, {}, CellError::Div0},
        {Value::array(numbers(1, 1)), false, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<bool> out;
        std::optional<CellError> error;
        collect_logicals(c.value, out, error, c.convert);
        EXPECT_EQ(out, c.appended) << show(c.value);
        EXPECT_EQ(error, c.error) << show(c.value);
    }
}

TEST(ArgCollectors, IndexesFromEitherEnd) {
    struct Case {
        Value value;
        std::optional<std::size_t> position;
        std::optional<CellError> error;
    };
    const Case cases[] = {
        {Value::number(1), 0, {}},    {Value::number(5), 4, {}},   {Value::number(-1), 4, {}},
        {Value::number(-5), 0, {}},   {Value::number(2.9), 1, {}}, {Value::number(-2.9), 3, {}},
        {Value::number(0), {}, CellError::Value},  {Value::number(6), {}, CellError::Value},
        {Value::number(-6), {}, CellError::Value}, {Value::number(0.5), {}, CellError::Value},
        {Value::text("2"), 1, {}},    {Value::text("x"), {}, CellError::Value},
        {Value::error(CellError::Na), {}, CellError::Na},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> out;
        std::optional<CellError> error;
        collect_index(c.value, 5, out, error);
        if (c.position) EXPECT_EQ(out, std::vector<std::size_t>{*c.position}) << show(c.value);
        else EXPECT_TRUE(out.empty()) << show(c.value);
        EXPECT_EQ(error, c.error) << show(c.value);
    }
}

TEST(ArgCollectors, CountVisits) {
    std::vector<double> out;
    std::optional<CellError> error;
    auto counted = count_visits([&](const Value& v) { collect_numbers(v, out, error); });
    for (const Value& v : {Value::number(1), Value{}, Value::text("2")}) counted(v);
    EXPECT_EQ(counted.visits, 3u);
    EXPECT_EQ(out, (std::vector<double>{1, 0, 2}));
}

}  // namespace
}  // namespace zorv::sheet
