// The cell readers over the column storage: value texts, CSV fields, range
// and row tests, places typed as Sheet!A1, axis edges, and cells as values of
// a data-import table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet/access/cell_readers.h"
#include "sheet/access/cell_input.h"
#include "support/workbook_cells.h"

namespace zorv::sheet {
namespace {

using testing::dot_workbook;
using testing::put;

TEST(CellReaders, ValueTextsFollowTheirRules) {
    Matrix first_true = Matrix::filled(1, 2, Value::number(3));
    first_true.data[0] = Value::boolean(true);
    struct Case {
        Value value;
        std::string raw;
        std::string json;
    };
    const Case cases[] = {
        {Value{}, "", "null"},
        {Value::number(1e20), "1E+20", "1e+20"},
        {Value::number(-2.5), "-2.5", "-2.5"},
        {Value::text("a\tb"), "a\tb", "\"a\\tb\""},
        {Value::boolean(false), "FALSE", "false"},
        {Value::error(CellError::Na), "#N/A", "\"#N/A\""},
        {Value::array(first_true), "TRUE", "\"TRUE\""},
        {Value::number(std::numeric_limits<double>::infinity()), "#NUM!", "\"#NUM!\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_raw_text(c.value), c.raw) << c.raw;
        EXPECT_EQ(value_json(c.value), c.json) << c.raw;
    }
    EXPECT_EQ(json_quote(std::string("x\x01y", 3)), "\"x\\u0001y\"");
    EXPECT_EQ(json_quote("q\"\\\r\n"), "\"q\\\"\\\\\\r\\n\"");
    EXPECT_EQ(json_quote("\xc3\xa9"), "\"\xc3\xa9\"");
}

TEST(CellReaders, CsvFieldsQuoteOnlyWhatNeedsIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"\nthere", "\"say \"\"hi\"\"\nthere\""},
        {"cr\r", "\"cr\r\""},
        {"semi;colon", "semi;colon"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
    EXPECT_EQ(delimited_field("semi;colon", ';'), "\"semi;colon\"");
    EXPECT_EQ(delimited_field("a,b", '\t'), "a,b");
}

TEST(CellReaders, RowTextsInTheThreeModes) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "50%");
    put(workbook, "B1", "=A1*2");
    put(workbook, "C1", "'123");
    EXPECT_EQ(row_texts(workbook, 0, 0, 0, 3, CellTextMode::Formatted),
              (std::vector<std::string>{"50%", "1", "123", ""}));
    EXPECT_EQ(row_texts(workbook, 0, 0, 0, 3, CellTextMode::Raw), (std::vector<std::string>{"0.5", "1", "123", ""}));
    EXPECT_EQ(row_texts(workbook, 0, 0, 0, 3, CellTextMode::Formulas),
              (std::vector<std::string>{"50%", "=A1*2", "'123", ""}));
    EXPECT_TRUE(row_texts(workbook, 0, 0, 3, 2, CellTextMode::Raw).empty());
    // The last column of the grid ends the span instead of wrapping around.
    EXPECT_EQ(row_texts(workbook, 0, 0, kLastCol - 1, kLastCol, CellTextMode::Raw).size(), 2u);
    EXPECT_EQ(cell_json_value(workbook.sheets[0], 0, 1), "1");
    EXPECT_EQ(cell_json_formula(workbook, 0, 0, 1), "\"=A1*2\"");
    EXPECT_EQ(cell_json_formula(workbook, 5, 0, 1), "null");
}

TEST(CellReaders, RangeAndRowTests) {
    Workbook workbook = dot_workbook();
    put(workbook, "B3", "x");
    put(workbook, "D2", "7");
    put(workbook, "F2", "=\"\"");
    const Sheet& sheet = workbook.sheets[0];
    struct RangeCase {
        const char* range;
        bool has_value;
    };
    const RangeCase ranges[] = {{"A1:C2", false}, {"A1:C3", true}, {"D2", true}, {"E1:Z100", true},
                                {"G1:XFD1048576", false}, {"A4:C9", false}};
    for (const RangeCase& c : ranges)
        EXPECT_EQ(range_has_value(sheet, *parse_range_ref(c.range)), c.has_value) << c.range;

    struct RowCase {
        std::uint32_t row, first, last;
        bool has_number;
    };
    const RowCase rows[] = {{1, 0, 3, true}, {1, 4, 9, false}, {1, 0, 2, false}, {2, 0, 5, false},
                            {1, 3, 2, false}, {1, 3, kLastCol, true}};
    for (const RowCase& c : rows)
        EXPECT_EQ(row_has_number(sheet, c.row, c.first, c.last), c.has_number) << c.row << " " << c.first;
}

TEST(CellReaders, PlacesTypedWithSheetNames) {
    Workbook workbook = dot_workbook();
    workbook.sheets.push_back(sheet_new("Sheet2"));
    workbook.sheets.push_back(sheet_new("It's"));
    workbook.sheets.push_back(sheet_new("'"));
    struct Case {
        const char* text;
        std::optional<SheetPlace> place;
    };
    const Case cases[] = {
        {"'It''s'!B2", SheetPlace{2, CellAddr{1, 1}}},
        {"sheet2!$A$1", SheetPlace{1, CellAddr{0, 0}}},
        {"A1", SheetPlace{1, CellAddr{0, 0}}},  // current sheet 1
        {"Nowhere!A1", std::nullopt},
        {"Sheet2!nonsense", std::nullopt},
        {"''!C3", std::nullopt},
        {"'!C3", SheetPlace{3, CellAddr{2, 2}}},  // a lone apostrophe stays a name
        {"a!b!C3", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_sheet_place(workbook, c.text, 1), c.place) << c.text;
}

TEST(CellReaders, AxisEdgesAddCustomSizes) {
    Axis axis{{}, 20.0f};
    axis_set_size(axis, 1, 50.0f);
    axis_set_size(axis, 3, 0.0f);
    axis_set_size(axis, 10, 5.0f);
    EXPECT_EQ(axis_edges(axis, 0, 4), (std::vector<double>{0, 20, 70, 90, 90}));
    EXPECT_EQ(axis_edges(axis, 4, 5), (std::vector<double>{90, 110}));
    EXPECT_EQ(axis_edges(axis, 11, 11), (std::vector<double>{20.0 * 11 + 30 - 20 - 15}));
    EXPECT_TRUE(axis_edges(axis, 5, 4).empty());
}

TEST(CellReaders, CellsAsDataImportValues) {
    Workbook workbook = dot_workbook();
    put(workbook, "A1", "12.5");
    put(workbook, "A2", "2024-05-31");
    put(workbook, "A3", "13:30");
    put(workbook, "A4", "hello");
    put(workbook, "A5", "TRUE");
    put(workbook, "A6", "=1/0");
    put(workbook, "A7", "=SEQUENCE(0)");
    const Sheet& sheet = workbook.sheets[0];
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 0, 0), QueryValue(12.5));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 1, 0), QueryValue(QueryDateTime{45443}));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 2, 0), QueryValue(QueryDateTime{13.5 / 24}));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 3, 0), QueryValue(std::string("hello")));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 4, 0), QueryValue(true));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 5, 0), QueryValue(std::string("#DIV/0!")));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 9, 0), QueryValue(QueryNull{}));
    EXPECT_EQ(query_cell_value(sheet, workbook.styles, 0, 900), QueryValue(QueryNull{}));
}

}  // namespace
}  // namespace zorv::sheet
