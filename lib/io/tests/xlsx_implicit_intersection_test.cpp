// Implicit intersection across XLSX files: formulas that need array evaluation
// are written as one-cell array formulas, so other programs do not intersect
// them, and come back unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "io/tests/support/sheet_cells.h"
#include "io/xlsx/read/read_xlsx.h"
#include "io/xlsx/write/xlsx_save.h"
#include "io/zip/zip_reader.h"
#include "sheet/formula/formula.h"
#include "sheet/formula/printer.h"

namespace zorv::io {
namespace {

using sheet::Value;
using test_support::put;
using test_support::put_formula;

const sheet::CellEntry* cell_at(const sheet::Sheet& sheet, const char* ref) {
    const auto pos = sheet::parse_cell_ref(ref);
    return pos ? sheet::sheet_get_cell(sheet, pos->first, pos->second) : nullptr;
}

std::string formula_at(const sheet::Sheet& sheet, const char* ref) {
    const sheet::CellEntry* entry = cell_at(sheet, ref);
    const auto* formula = entry ? sheet::content_formula(entry->content) : nullptr;
    return formula ? sheet::formula_display_text(sheet::formula_cell_expr(formula->formula)) : "";
}

TEST(XlsxImplicitIntersection, ArrayNeedingFormulasAreWrittenAsOneCellArrays) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    sheet::Sheet& data = workbook.sheets[0];
    for (std::uint32_t row = 0; row < 3; ++row) put(data, row, 0, Value::number(row + 1));
    put_formula(data, 1, 1, "A1:A3*2", Value::number(4));
    put_formula(data, 2, 1, "SUM(A1:A3)", Value::number(6));
    put_formula(data, 3, 1, "@A1:A3*2", Value::number(4));
    put_formula(data, 4, 1, "SUMPRODUCT(A1:A3*2)", Value::number(12));
    put_formula(data, 5, 1, "SUM(IF(A1:A3>1,A1:A3))", Value::number(5));

    auto bytes = write_xlsx(workbook, false, false);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    auto archive = zip_read_archive(*bytes);
    ASSERT_TRUE(archive.ok());
    auto xml = zip_read_text(*archive, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(xml.ok());
    const std::string expected[] = {
        "<f t=\"array\" ref=\"B2\">A1:A3*2</f>",
        "<f>SUM(A1:A3)</f>",
        "<f>_xlfn.SINGLE(A1:A3)*2</f>",
        "<f>SUMPRODUCT(A1:A3*2)</f>",
        "<f t=\"array\" ref=\"B6\">SUM(IF(A1:A3&gt;1,A1:A3))</f>",
    };
    for (const std::string& f : expected) EXPECT_NE(xml->find(f), std::string::npos) << f << "\n" << *xml;

    auto back = read_xlsx(*bytes);
    ASSERT_TRUE(back.ok()) << back.error().message;
    const sheet::Sheet& got = back->sheets[0];
    struct Case {
        const char* ref;
        const char* formula;
        bool array;
    };
    const Case cases[] = {
        {"B2", "=A1:A3*2", true},        {"B3", "=SUM(A1:A3)", false},
        {"B4", "=@A1:A3*2", false},      {"B5", "=SUMPRODUCT(A1:A3*2)", false},
        {"B6", "=SUM(IF(A1:A3>1,A1:A3))", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(formula_at(got, c.ref), c.formula);
        const sheet::CellEntry* entry = cell_at(got, c.ref);
        ASSERT_NE(entry, nullptr);
        const bool array = entry->extra && entry->extra->array_extent;
        EXPECT_EQ(array, c.array);
        if (array) {
            EXPECT_EQ(*entry->extra->array_extent, (sheet::ArrayExtent{1, 1}));
        }
    }
    // The one-cell array formula keeps its value in its own cell: nothing spills.
    EXPECT_EQ(sheet::sheet_value_ref(got, 1, 1), Value::number(2));
    EXPECT_EQ(sheet::sheet_value_ref(got, 2, 1), Value::number(6));
    EXPECT_EQ(sheet::sheet_value_ref(got, 5, 1), Value::number(5));
}

TEST(XlsxImplicitIntersection, PlainFormulasFromOtherProgramsIntersect) {
    // openpyxl writes =A1:A3*2 in B2 as a plain formula, as older programs did.
    std::ifstream in(std::string(ZORV_FIXTURES) + "/xlsx/implicit_intersection.xlsx", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    auto read = read_xlsx(bytes);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const sheet::Sheet& data = read->sheets[0];
    EXPECT_EQ(formula_at(data, "B2"), "=@A1:A3*2");
    EXPECT_EQ(formula_at(data, "B3"), "=SUM(A1:A3)");
    EXPECT_EQ(sheet::sheet_value_ref(data, 1, 1), Value::number(4));  // A2*2
    EXPECT_EQ(sheet::sheet_value_ref(data, 2, 1), Value::number(6));
    // Nothing spills out of B2 into B3 or below.
    EXPECT_TRUE(read->spill_map.empty());
    EXPECT_EQ(cell_at(data, "B4"), nullptr);

    // Written again, the formula stays plain and keeps its meaning elsewhere.
    auto again = write_xlsx(*read, false, false);
    ASSERT_TRUE(again.ok());
    auto archive = zip_read_archive(*again);
    ASSERT_TRUE(archive.ok());
    auto xml = zip_read_text(*archive, "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(xml.ok());
    EXPECT_NE(xml->find("<f>_xlfn.SINGLE(A1:A3)*2</f>"), std::string::npos) << *xml;
}

}  // namespace
}  // namespace zorv::io
