// R1C1 formula text into A1 text: the row and column parts, their A1 forms, and
// whole formulas relative to cells in the middle and at the edges of the grid.
#include "sheet/formula/r1c1.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sheet/addr/addr.h"

namespace zorv::sheet {
namespace {

TEST(R1C1Text, PartParse) {
    struct Case {
        const char* text;
        char letter;
        std::uint32_t base;
        std::uint8_t state;
        std::int64_t index;
        bool absolute;
        std::size_t consumed;
    };
    const Case cases[] = {
        {"R", 'R', 4, 1, 4, false, 1},
        {"r+1", 'R', 4, 1, 4, false, 1},           // letter alone before another character
        {"R[2]C", 'R', 4, 1, 6, false, 4},
        {"R[+2]", 'R', 4, 1, 6, false, 5},
        {"r[-4]", 'R', 4, 1, 0, false, 5},
        {"R[-5]", 'R', 4, 0, -1, false, 5},        // above the first row
        {"R[1048571]", 'R', 4, 1, 1048575, false, 10},
        {"R[1048571]", 'R', 5, 0, 1048576, false, 10},  // below the last row
        {"R7", 'R', 4, 1, 6, true, 2},
        {"R1048576", 'R', 0, 1, 1048575, true, 8},
        {"R1048577", 'R', 0, 0, 1048576, true, 8},
        {"R0", 'R', 0, 0, -1, true, 2},
        {"C16384", 'C', 0, 1, 16383, true, 6},
        {"C16385", 'C', 0, 0, 16384, true, 6},
        {"c[-1]", 'C', 2, 1, 1, false, 5},
        // Not a part.
        {"", 'R', 0, 2, 0, false, 0},
        {"C1", 'R', 0, 2, 0, false, 0},
        {"R[]", 'R', 0, 2, 0, false, 0},
        {"R[-]", 'R', 0, 2, 0, false, 0},
        {"R[1", 'R', 0, 2, 0, false, 0},
        {"R[ 1]", 'R', 0, 2, 0, false, 0},
        {"R[1x]", 'R', 0, 2, 0, false, 0},
        {"R99999999999999999999999", 'R', 0, 2, 0, false, 0},  // overflow
    };
    for (const Case& c : cases) {
        R1C1Part part = r1c1_part_parse(c.text, c.letter, c.base, c.letter == 'R' ? kSheetRows : kSheetCols);
        EXPECT_EQ(part.state, c.state) << c.text;
        if (part.state == 2) continue;
        EXPECT_EQ(part.index, c.index) << c.text;
        EXPECT_EQ(part.absolute, c.absolute) << c.text;
        EXPECT_EQ(part.consumed, c.consumed) << c.text;
    }
}

TEST(R1C1Text, A1FromParts) {
    const R1C1Part abs_row{1, 4, true, 2}, rel_row{1, 4, false, 1};
    const R1C1Part abs_col{1, 27, true, 3}, rel_col{1, 0, false, 1};
    const R1C1Part outside{0, -1, false, 5};
    EXPECT_EQ(a1_from_r1c1_parts(&abs_row, &abs_col), "$AB$5");
    EXPECT_EQ(a1_from_r1c1_parts(&rel_row, &rel_col), "A5");
    EXPECT_EQ(a1_from_r1c1_parts(&rel_row, &abs_col), "$AB5");
    EXPECT_EQ(a1_from_r1c1_parts(&abs_row, nullptr), "$5");
    EXPECT_EQ(a1_from_r1c1_parts(nullptr, &abs_col), "$AB");
    EXPECT_EQ(a1_from_r1c1_parts(&outside, &abs_col), std::nullopt);
    EXPECT_EQ(a1_from_r1c1_parts(&abs_row, &outside), std::nullopt);
}

TEST(R1C1Text, FormulasAtSeveralBaseCells) {
    struct Case {
        const char* text;
        std::uint32_t row, col;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        // Relative and absolute parts, cells and ranges.
        {"=R[-1]C[-1]+RC+R[1]C[1]", 4, 2, "=B4+C5+D6"},
        {"=R1C1*R5C[0]", 4, 2, "=$A$1*C$5"},
        {"=SUM(R[-4]C[-2]:R[1048571]C[16381])", 4, 2, "=SUM(A1:XFD1048576)"},
        {"=R1:R[2]+C[-2]:C3", 4, 2, "=$1:7+A:$C"},
        {"=C", 0, 0, "=A:A"},
        {"=R", 1048575, 0, "=1048576:1048576"},
        {"=R1:C1", 0, 0, "=$1:$1:$A:$A"},            // different shapes: two references
        {"=Sheet2!RC[1]&\"RC\"", 0, 0, "=Sheet2!B1&\"RC\""},
        {"='It''s RC'!R2C2", 0, 0, "='It''s RC'!$B$2"},
        {"=IF(rc>0,r[1]c,c[1])", 9, 9, "=IF(J10>0,J11,K:K)"},
        {"=LOG10(R1C1)+R1C1.5", 0, 0, "=LOG10($A$1)+R1C1.5"},   // a longer word stays whole
        {"=RC_1+RCx+RC(1)", 0, 0, "=RC_1+RCx+RC(1)"},
        {"=é1+R1C1", 0, 0, "=é1+$A$1"},
        {"=R[1]C", 1048574, 0, "=A1048576"},
        {"=RC[1]", 0, 16382, "=XFD1"},
        // Outside the grid: no text at all.
        {"=R[1]C", 1048575, 0, std::nullopt},
        {"=RC[1]", 0, 16383, std::nullopt},
        {"=RC[-1]", 0, 0, std::nullopt},
        {"=1+R1C1:R0C1", 0, 0, std::nullopt},
        {"=SUM(C1:C16385)", 0, 0, std::nullopt},
        // Text without references is copied.
        {"=1+2", 0, 0, "=1+2"},
        {"", 0, 0, ""},
        {"=\"unclosed R1C1", 0, 0, "=\"unclosed R1C1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formula_r1c1_to_a1(c.text, c.row, c.col), c.expected) << c.text << " at " << c.row << "," << c.col;
}

}  // namespace
}  // namespace zorv::sheet
