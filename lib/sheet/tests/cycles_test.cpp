// Cycles: "#CIRC!" for cells that really read their own path, proper values
// for cells that only look circular, iterative calculation to convergence,
// and the circular cell the status bar names.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "sheet/access/typed_input.h"
#include "sheet/addr/addr.h"
#include "sheet/recalc/recalc.h"
#include "sheet/workbook/workbook.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::at;
using testing::put;
using testing::value_at;

bool is_circ(const Value& value) { return value.is_error() && value.as_error() == CellError::Circular; }

TEST(Cycles, SelfReferenceIsCircular) {
    Workbook workbook = workbook_new_default();
    put(workbook, "A1", "=A1+1");
    put(workbook, "C1", "=A1+1");
    EXPECT_TRUE(is_circ(value_at(workbook, "A1")));
    EXPECT_TRUE(is_circ(value_at(workbook, "C1")));
    EXPECT_EQ(workbook.circular_cell, at("A1"));
}

TEST(Cycles, TwoCellLoopAndRecovery) {
    Workbook workbook = workbook_new_default();
    put(workbook, "B1", "=A1");
    put(workbook, "A1", "=B1");
    EXPECT_TRUE(is_circ(value_at(workbook, "A1")));
    EXPECT_TRUE(is_circ(value_at(workbook, "B1")));
    EXPECT_EQ(workbook.circular_cell, at("A1"));

    put(workbook, "A1", "4");
    EXPECT_EQ(value_at(workbook, "B1").as_number(), 4);
    workbook_recalc(workbook);
    EXPECT_FALSE(workbook.circular_cell.has_value());
}

TEST(Cycles, StaticSelfReferenceThatIsNotReadKeepsItsValue) {
    Workbook workbook = workbook_new_default();
    put(workbook, "B1", "5");
    // The range contains A1 itself, but IF never reads it.
    put(workbook, "A1", "=IF(TRUE,B1*2,SUM(A1:A3))");
    EXPECT_EQ(value_at(workbook, "A1").as_number(), 10);
    EXPECT_FALSE(workbook.circular_cell.has_value());
}

TEST(Cycles, IterationConverges) {
    struct Case {
        std::uint32_t max_iterations;
        double expected;
        double tolerance;
    };
    // A1 = A1/2 + 1 from 0: 1, 1.5, 1.75 ... towards 2.
    const Case cases[] = {{0, 1.0, 0.0}, {1, 1.0, 0.0}, {3, 1.75, 0.0}, {100, 2.0, 0.001}};
    for (const Case& c : cases) {
        Workbook workbook = workbook_new_default();
        workbook.calc_options.iterate = 1;
        workbook.calc_options.max_iterations = c.max_iterations;
        put(workbook, "A1", "=A1/2+1");
        const Value value = value_at(workbook, "A1");
        ASSERT_TRUE(value.is_number()) << c.max_iterations;
        EXPECT_NEAR(value.as_number(), c.expected, c.tolerance) << c.max_iterations;
        EXPECT_EQ(workbook.circular_cell, at("A1"));
    }
}

TEST(Cycles, IterationCarriesDependentsOfTheCycle) {
    Workbook workbook = workbook_new_default();
    workbook.calc_options.iterate = 1;
    workbook.calc_options.max_iterations = 5;
    put(workbook, "C1", "=A1+1");
    put(workbook, "A1", "=A1+1");
    // Five passes from 0: A1 = 5, and C1 is iterated with it.
    EXPECT_EQ(value_at(workbook, "A1").as_number(), 5);
    EXPECT_EQ(value_at(workbook, "C1").as_number(), 6);
}

}  // namespace
}  // namespace zorv::sheet
