// Cell output formats and the cell readers behind them, on workbooks built in
// memory through typed input.
#include "app/cli/show.h"

#include <gtest/gtest.h>

#include "app/cli/cell_readers.h"
#include "sheet/access/typed_input.h"
#include "sheet/workbook/workbook.h"

namespace zorv::app {
namespace {

using sheet::CellRange;
using sheet::Value;

sheet::Workbook book_with(const std::vector<sheet::CellInput>& inputs) {
    sheet::Workbook workbook = sheet::workbook_new_default();
    workbook.number_locale = sheet::number_locale_dot();
    EXPECT_TRUE(sheet::enter_cell_inputs(workbook, 0, inputs).ok());
    return workbook;
}

std::string print(const sheet::Workbook& workbook, const CellRange& range, std::string_view format,
                  CellTextMode mode = CellTextMode::Formatted) {
    Result<std::string> text = print_cells(workbook, 0, range, format, mode);
    EXPECT_TRUE(text.ok()) << format;
    return text.ok() ? *text : std::string();
}

TEST(CellFormats, TableAlignsColumnsAndRightAlignsNumbers) {
    const sheet::Workbook workbook =
        book_with({{0, 0, "Name"}, {0, 1, "Qty"}, {1, 0, "Pear"}, {1, 1, "2"}, {2, 0, "Fig"}, {2, 1, "10"}});
    EXPECT_EQ(print(workbook, {0, 0, 2, 1}, "table"),
              "  | A    | B  \n"
              "--+------+----\n"
              "1 | Name | Qty\n"
              "2 | Pear |   2\n"
              "3 | Fig  |  10\n");
    // Numbers stay right-aligned in raw mode too.
    EXPECT_EQ(print(workbook, {1, 1, 1, 1}, "table", CellTextMode::Raw), "  | B\n--+--\n2 | 2\n");
}

TEST(CellFormats, TableCutsLongTextsAndFlattensLineFeeds) {
    const std::string long_text(70, 'x');
    const sheet::Workbook workbook = book_with({{0, 0, long_text}});
    const std::string table = print(workbook, {0, 0, 0, 0}, "table");
    EXPECT_NE(table.find("1 | " + std::string(59, 'x') + "\xE2\x80\xA6\n"), std::string::npos) << table;

    const sheet::Workbook multi = book_with({{0, 0, "a\nb"}, {0, 1, "p|q"}});
    EXPECT_NE(print(multi, {0, 0, 0, 0}, "table").find("1 | a b\n"), std::string::npos);
    EXPECT_EQ(print(multi, {0, 0, 0, 1}, "md"), "| a<br>b | p\\|q |\n|---|---|\n");
    EXPECT_EQ(print(multi, {0, 0, 0, 1}, "csv"), "\"a\nb\",p|q\n");
}

TEST(CellFormats, WideCharactersCountTwoColumns) {
    EXPECT_EQ(text_display_width("abc"), 3u);
    EXPECT_EQ(text_display_width("\xE6\x97\xA5\xE6\x9C\xAC"), 4u);  // two CJK ideographs
    EXPECT_EQ(text_display_width("e\xCC\x81"), 1u);                 // e + combining acute
    EXPECT_EQ(text_display_width("a\r\nb"), 3u);
    const sheet::Workbook workbook = book_with({{0, 0, "\xE6\x97\xA5\xE6\x9C\xAC"}, {1, 0, "x"}});
    EXPECT_EQ(print(workbook, {0, 0, 1, 0}, "table"), "  | A   \n--+-----\n1 | \xE6\x97\xA5\xE6\x9C\xAC\n2 | x\n");
}

TEST(CellFormats, DelimitedTextsAreGuardedAndQuoted) {
    struct Case {
        std::string text;
        std::string csv;
    };
    const std::vector<Case> cases = {
        {"a,b", "\"a,b\""},
        {"'=1+2", "'=1+2"},
        {"-5x", "-5x"},
        {"-SUM(1)", "'-SUM(1)"},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"@cmd", "'@cmd"},
        {"+A1!B", "'+A1!B"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        sheet::Workbook workbook = sheet::workbook_new_default();
        // Stored as text exactly as given (no typing rules in between).
        sheet::sheet_set_cell(workbook.sheets[0], 0, 0, sheet::CellEntry(Value::text(c.text)));
        EXPECT_EQ(print(workbook, {0, 0, 0, 0}, "csv"), c.csv + "\n") << c.text;
    }
    EXPECT_EQ(csv_safe_text("\t\r=x"), "'\t\r=x");
    EXPECT_EQ(csv_safe_text("\t\r"), "\t\r");
    EXPECT_EQ(cells_as_delimited({{"a\tb", "c"}}, '\t'), "\"a\tb\"\tc\n");
}

TEST(CellFormats, JsonWritesValuesWhateverTheMode) {
    const sheet::Workbook workbook =
        book_with({{0, 0, "1"}, {0, 1, "1.5"}, {1, 0, "TRUE"}, {2, 0, "2024-05-31"}, {2, 1, "x\ty"}, {3, 0, "1e20"}});
    const CellRange range{0, 0, 1, 1};
    const std::string expected = "[\n  [1, 1.5],\n  [true, null]\n]\n";
    for (CellTextMode mode : {CellTextMode::Formatted, CellTextMode::Raw, CellTextMode::Formulas})
        EXPECT_EQ(print(workbook, range, "json", mode), expected);
    // A date gives its serial number, a tab is escaped, an exponent is lower case.
    EXPECT_EQ(print(workbook, {2, 0, 3, 1}, "json"), "[\n  [45443, \"x\\ty\"],\n  [1e+20, null]\n]\n");
}

TEST(CellFormats, MarkdownAndFormatNames) {
    const sheet::Workbook workbook = book_with({{0, 0, "h1"}, {0, 1, "h2"}, {1, 0, "a"}});
    EXPECT_EQ(print(workbook, {0, 0, 0, 1}, "md"), "| h1 | h2 |\n|---|---|\n");
    EXPECT_EQ(print(workbook, {0, 0, 1, 1}, "markdown"), "| h1 | h2 |\n|---|---|\n| a |  |\n");
    for (const char* bad : {"Table", "xml", ""}) {
        Result<std::string> text = print_cells(workbook, 0, {0, 0, 0, 0}, bad, CellTextMode::Formatted);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.message(), "unknown format '" + std::string(bad) + "' (table, csv, tsv, json, md)");
    }
}

TEST(CellFormats, TextModesOfACell) {
    const sheet::Workbook workbook = book_with({{0, 0, "50%"}, {0, 1, "=A1*2"}, {0, 2, "'123"}, {0, 3, "=1/0"}});
    auto row = [&](CellTextMode mode) { return row_texts(workbook, 0, 0, 0, 4, mode); };
    EXPECT_EQ(row(CellTextMode::Formatted), (std::vector<std::string>{"50%", "1", "123", "#DIV/0!", ""}));
    EXPECT_EQ(row(CellTextMode::Raw), (std::vector<std::string>{"0.5", "1", "123", "#DIV/0!", ""}));
    EXPECT_EQ(row(CellTextMode::Formulas), (std::vector<std::string>{"50%", "=A1*2", "'123", "=1/0", ""}));
}

TEST(CellReaders, RawTextsAndJsonQuoting) {
    sheet::Matrix matrix = sheet::Matrix::filled(1, 2, Value::number(3));
    matrix.at(0, 0) = Value::boolean(true);
    EXPECT_EQ(value_raw_text(Value::array(matrix)), "TRUE");
    EXPECT_EQ(value_raw_text(Value::array(sheet::Matrix{})), "");
    EXPECT_EQ(value_raw_text(Value::error(sheet::CellError::Na)), "#N/A");
    EXPECT_EQ(value_raw_text(Value::number(0.1 + 0.2)), "0.3");
    EXPECT_EQ(json_quote("a\x01\"\\\n"), "\"a\\u0001\\\"\\\\\\n\"");
    EXPECT_EQ(value_json(Value::number(1.0 / 0.0)), "\"#NUM!\"");
}

TEST(CellFormats, SheetToTextCoversTheUsedArea) {
    sheet::Workbook workbook = book_with({{0, 0, "a"}, {2, 1, "3"}});
    EXPECT_EQ(sheet_to_text(workbook, 0, "csv"), "a,\n,\n,3\n");
    EXPECT_EQ(sheet_to_text(workbook, 0, "md"), "| a |  |\n|---|---|\n|  |  |\n|  | 3 |\n");
    workbook.number_locale = sheet::number_locale_comma();
    EXPECT_EQ(sheet_to_text(workbook, 0, "csv"), "a;\n;\n;3\n");
    sheet::Workbook empty = sheet::workbook_new_default();
    EXPECT_EQ(sheet_to_text(empty, 0, "table"), "");
}

}  // namespace
}  // namespace zorv::app
