// Worksheet reading: cells of every type, formulas (shared, array, imported
// wrappers), sheet-level elements, and the parallel piece reading, which must
// give the same sheet as reading inline.
#include <gtest/gtest.h>

#include <string>

#include "io/xlsx/read/parallel_read.h"
#include "io/xlsx/read/worksheet_reader.h"
#include "io/xlsx/read/worksheet_split.h"
#include "sheet/formula/printer.h"
#include "sheet/workbook/cell_helpers.h"

namespace zorv::io {
namespace {

struct Loaded {
    sheet::Sheet sheet = sheet::sheet_new("S");
    SheetReadResult result;
};

const SharedStringTable& shared_strings() {
    static const SharedStringTable table = [] {
        SharedStringTable t;
        for (int i = 0; i < 100; ++i) {
            t.texts.push_back(sheet::make_shared_text(std::to_string(i)));
            t.runs.push_back(nullptr);
        }
        return t;
    }();
    return table;
}

const XlsxStyleMap kStyleMap = {0, 4, 0, 7};

WorksheetContext context() {
    WorksheetContext c;
    c.style_map = &kStyleMap;
    c.shared_strings = &shared_strings();
    return c;
}

Loaded load(const std::string& rows, std::uint32_t threads = 1, const std::string& head = "") {
    Loaded loaded;
    const std::string text = "<worksheet>" + head + "<sheetData>" + rows + "</sheetData></worksheet>";
    loaded.result = read_worksheet_text(text, loaded.sheet, threads, context());
    return loaded;
}

const sheet::CellEntry* cell(const Loaded& loaded, const char* ref) {
    auto pos = sheet::parse_cell_ref(ref);
    return sheet::sheet_get_cell(loaded.sheet, pos->first, pos->second);
}

std::string formula_of(const Loaded& loaded, const char* ref) {
    const sheet::CellEntry* entry = cell(loaded, ref);
    if (!entry) return "<none>";
    const auto* formula = sheet::content_formula(entry->content);
    if (!formula) return "<value>";
    return sheet::formula_plain_text(*formula->formula->expr);
}

TEST(XlsxCells, ValuesByType) {
    const Loaded loaded = load(
        R"(<row r="7"><c r="C7" t="s"><v> 12 </v></c><c r="D7" t="s"><v>99999</v></c><c r="E7" t="b"><v>TRUE</v></c>)"
        R"(<c r="F7" t="b"><v> 1 </v></c><c r="G7" t="e"><v>#DIV/0!</v></c><c r="H7" t="e"><v>#FOO!</v></c>)"
        R"(<c r="I7" t="d"><v>2024-03-01T12:00:00Z</v></c><c r="J7" t="d"><v>2024-13-01</v></c><c r="K7" t="d"><v>March 1</v></c>)"
        R"(<c r="L7" t="str"><v>  x </v></c><c r="M7"><v>1e3</v></c><c r="N7"><v>abc</v></c>)"
        R"(<c r="O7" t="inlineStr"><is><t>plain</t></is></c><c r="P7" t="inlineStr"><is><r><rPr><b/></rPr><t>b</t></r><r><t>c</t></r></is></c>)"
        R"(<c r="Q7"><foo><v>9</v></foo><v>4</v></c><c r="R7" s="1"/><c r="S7" s="2"/><c r="T7" s="+3"><v>&amp;1</v></c></row>)");
    auto value = [&](const char* ref) { return sheet::sheet_value_ref(loaded.sheet, sheet::parse_cell_ref(ref)->first,
                                                                      sheet::parse_cell_ref(ref)->second); };
    EXPECT_EQ(value("C7").as_text(), "12");
    EXPECT_EQ(cell(loaded, "D7"), nullptr);
    EXPECT_FALSE(value("E7").as_bool());
    EXPECT_TRUE(value("F7").as_bool());
    EXPECT_EQ(value("G7").as_error(), sheet::CellError::Div0);
    EXPECT_EQ(value("H7").as_error(), sheet::CellError::Na);
    EXPECT_EQ(value("I7").as_number(), sheet::date_to_serial(2024, 3, 1) + 0.5);
    EXPECT_EQ(value("J7").as_number(), sheet::date_to_serial(2025, 1, 1));
    EXPECT_EQ(cell(loaded, "K7"), nullptr);
    EXPECT_EQ(value("L7").as_text(), "  x ");
    EXPECT_EQ(value("M7").as_number(), 1000);
    EXPECT_EQ(cell(loaded, "N7"), nullptr);
    EXPECT_EQ(value("O7").as_text(), "plain");
    EXPECT_EQ(value("P7").as_text(), "bc");
    ASSERT_TRUE(cell(loaded, "P7")->extra && cell(loaded, "P7")->extra->rich_runs);
    EXPECT_EQ(value("Q7").as_number(), 4);  // unknown children are skipped whole
    ASSERT_NE(cell(loaded, "R7"), nullptr);
    EXPECT_EQ(cell(loaded, "R7")->style, 4u);
    EXPECT_EQ(cell(loaded, "S7"), nullptr);  // styled with the default style
    EXPECT_EQ(cell(loaded, "T7")->style, 7u);
    EXPECT_TRUE(value("T7").is_empty());
}

TEST(XlsxCells, PositionsFallBackToCursors) {
    const Loaded loaded = load(R"(<row r="4"><c><v>1</v></c><c><v>2</v></c></row><row><c r="XFE1"><v>3</v></c></row>)"
                               R"(<x:row r="9"/><x:row><c><v>5</v></c></x:row>)");
    EXPECT_EQ(sheet::sheet_value_ref(loaded.sheet, 3, 0).as_number(), 1);
    EXPECT_EQ(sheet::sheet_value_ref(loaded.sheet, 3, 1).as_number(), 2);
    EXPECT_EQ(sheet::sheet_value_ref(loaded.sheet, 4, 0).as_number(), 3);
    EXPECT_EQ(sheet::sheet_value_ref(loaded.sheet, 8, 0).as_number(), 5);  // an empty row tag does not advance
}

TEST(XlsxFormulas, SharedFormulasExpandFromTheirMaster) {
    const Loaded loaded = load(
        R"(<row r="1"><c r="B1"><f t="shared" si="0" ref="B1:B3">A1+1</f><v>2</v></c><c r="C1"><f t="shared" si="+3">$A$1+A1</f></c></row>)"
        R"(<row r="2"><c r="B2"><f t="shared" si="0"/><v>5</v></c><c r="C2"><f t="shared" si="3"/></c><c r="D2"><f t="shared" si="-1">A1</f></c></row>)"
        R"(<row r="3"><c r="B3"><f t="shared" si="0"/></c><c r="E3"><f t="shared" si="8"/><v>6</v></c></row>)"
        R"(<row r="5"><c r="A5"><f t="shared" si="9"/><v>1</v></c><c r="A6"><f t="shared" si="9">A1</f></c><c r="A4"><f t="shared" si="9"/></c></row>)");
    EXPECT_EQ(formula_of(loaded, "B2"), "A2+1");
    EXPECT_EQ(sheet::content_formula(cell(loaded, "B2")->content)->cached.as_number(), 5);
    EXPECT_EQ(formula_of(loaded, "B3"), "A3+1");
    EXPECT_EQ(formula_of(loaded, "C2"), "$A$1+A2");
    EXPECT_EQ(formula_of(loaded, "D2"), "A1");
    EXPECT_EQ(formula_of(loaded, "E3"), "<value>");  // no master: the cached value stays
    EXPECT_EQ(formula_of(loaded, "A5"), "<value>");  // before its master, read inline
    EXPECT_EQ(formula_of(loaded, "A4"), "#REF!");    // moved above row 1
}

TEST(XlsxFormulas, ArraysWrappersAndBadTexts) {
    const Loaded loaded = load(
        R"x(<row r="1"><c r="A1"><f t="array" ref="A1:B2">SUM(C1:C2)</f><f t="array" ref="A1:C9">1</f><v>1</v></c>)x"
        R"x(<c r="D1" cm="1"><f t="array" ref="D1:D3">SEQUENCE(3)</f><v>1</v></c><c r="E1"><f>SUM((1</f><v>8</v></c>)x"
        R"x(<c r="F1"><f>IFERROR(__xludf.DUMMYFUNCTION("SUM(A1:A3)"),6)</f><v>6</v></c>)x"
        R"x(<c r="G1"><f>IFERROR(__xludf.DUMMYFUNCTION("""COMPUTED_VALUE"""),7)</f><v>7</v></c>)x"
        R"x(<c r="H1"><f>__xludf.DUMMYFUNCTION("FOOBAR(1)")</f><v>5</v></c></row>)x"
        R"x(<row r="3"><c r="A3"><f>IFERROR(__xludf.DUMMYFUNCTION("""COMPUTED_VALUE"""),9)</f><v>9</v></c></row>)x");
    const auto& ranges = loaded.result.state.array_ranges;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, (sheet::CellRange{0, 0, 1, 1}));
    EXPECT_EQ(ranges[0].second, 1);
    EXPECT_EQ(ranges[1].second, 0);
    EXPECT_EQ(formula_of(loaded, "E1"), "<value>");
    EXPECT_EQ(sheet::sheet_value_ref(loaded.sheet, 0, 4).as_number(), 8);
    // Only the cached value of E1 was kept: a save must know a formula is missing.
    EXPECT_TRUE(loaded.result.state.unreadable_formulas);
    EXPECT_FALSE(load(R"x(<row r="1"><c r="A1"><f>SUM(B1:B2)</f><v>0</v></c></row>)x").result.state.unreadable_formulas);
    EXPECT_EQ(formula_of(loaded, "F1"), "SUM(A1:A3)");
    ASSERT_TRUE(std::holds_alternative<sheet::SpilledContent>(cell(loaded, "G1")->content));
    EXPECT_EQ(std::get<sheet::SpilledContent>(cell(loaded, "G1")->content).value.as_number(), 7);
    EXPECT_NE(formula_of(loaded, "H1").find("IFERROR("), std::string::npos);
    EXPECT_NE(formula_of(loaded, "A3"), "<value>");  // nothing recorded to its left or above
}

TEST(XlsxWorksheet, SheetElements) {
    const std::string head =
        R"(<sheetPr codeName=""><tabColor rgb="FFFF0000"/></sheetPr><sheetViews><sheetView topLeftCell="C5">)"
        R"(<pane xSplit="1" ySplit="2" state="frozen" topLeftCell="Z9"/></sheetView></sheetViews>)"
        R"(<sheetFormatPr defaultRowHeight="15" baseColWidth="8"/><cols><col min="2" max="2" width="8.43"/>)"
        R"(<col min="3" max="3" width="20"/><col min="4" max="4" width="20" hidden="1" outlineLevel="9"/>)"
        R"(<col min="1" max="16384" width="3"/><col min="5" max="3" width="30"/><col min="0" width="30"/></cols>)";
    const Loaded loaded = load(R"(<row r="2" hidden="1" customHeight="1" ht="30"/><row r="3" customHeight="1" ht="15"/>)"
                               R"(<row r="4" customHeight="1" ht="15.75"/><row r="5" ht="40"/>)",
                               1, head);
    const sheet::Sheet& s = loaded.sheet;
    EXPECT_FALSE(s.code_name);
    EXPECT_EQ(s.tab_color, std::optional<std::uint32_t>(0xFF0000));
    EXPECT_EQ(s.frozen_rows, 6u);
    EXPECT_EQ(s.frozen_cols, 3u);
    EXPECT_EQ(s.pane_top_row, 4u);
    EXPECT_EQ(s.pane_left_col, 2u);
    EXPECT_EQ(s.row_heights.default_size, 22);
    EXPECT_EQ(s.col_widths.default_size, 90.75f);
    EXPECT_EQ(s.col_widths.sizes.size(), 3u);  // 88 differs from the default 90.75
    EXPECT_EQ(sheet::axis_size(s.col_widths, 1), 88.0f);
    EXPECT_EQ(sheet::axis_size(s.col_widths, 2), 199.375f);
    EXPECT_EQ(sheet::axis_size(s.col_widths, 3), 0.0f);
    EXPECT_EQ(s.col_outline.at(3), 7);
    EXPECT_EQ(sheet::axis_size(s.row_heights, 1), 0.0f);
    EXPECT_FALSE(s.row_heights.sizes.contains(2));
    EXPECT_EQ(sheet::axis_size(s.row_heights, 3), 23.0f);
    EXPECT_FALSE(s.row_heights.sizes.contains(4));
}

TEST(XlsxWorksheet, FrameTextAndCustomViews) {
    Loaded loaded;
    const std::string text =
        "\xEF\xBB\xBF<worksheet><customSheetViews><customSheetView><pane ySplit=\"5\" state=\"frozen\"/></customSheetView>"
        "</customSheetViews><sheetData/><mergeCells><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"A:A\"/></mergeCells></worksheet>";
    loaded.result = read_worksheet_text(text, loaded.sheet, 1, context());
    EXPECT_EQ(loaded.result.text, text.substr(3));
    EXPECT_EQ(loaded.sheet.frozen_rows, 0u);
    ASSERT_EQ(loaded.sheet.merged.size(), 1u);
}

// Rows enough to make several pieces of a little over 4 MiB.
std::string big_rows(bool with_row_numbers) {
    std::string rows;
    const std::string filler(1500, 'x');
    for (int r = 1; r <= 4'000; ++r) {
        rows += with_row_numbers ? "<row r=\"" + std::to_string(r) + "\">" : std::string("<row>");
        const std::string n = std::to_string(r);
        rows += "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 100) + "</v></c>";
        if (r == 1) rows += "<c r=\"C1\"><f t=\"shared\" si=\"0\">A1*2</f><v>2</v></c>";
        else rows += "<c r=\"C" + n + "\"><f t=\"shared\" si=\"0\"/><v>0</v></c>";
        rows += "<c r=\"D" + n + "\" t=\"str\"><v>" + filler + "</v></c></row>";
    }
    return rows;
}

void expect_same_sheets(const sheet::Sheet& a, const sheet::Sheet& b) {
    std::size_t count = 0;
    sheet::sheet_for_each_cell(a, [&](std::uint32_t row, std::uint32_t col, const sheet::CellEntry& entry) {
        ++count;
        const sheet::CellEntry* other = sheet::sheet_get_cell(b, row, col);
        ASSERT_NE(other, nullptr) << row << "," << col;
        EXPECT_EQ(entry.content.index(), other->content.index()) << row << "," << col;
        if (const auto* f = sheet::content_formula(entry.content)) {
            EXPECT_EQ(*f->formula->expr, *sheet::content_formula(other->content)->formula->expr);
        }
    });
    std::size_t other_count = 0;
    sheet::sheet_for_each_cell(b, [&](std::uint32_t, std::uint32_t, const sheet::CellEntry&) { ++other_count; });
    EXPECT_EQ(count, other_count);
}

TEST(XlsxParallel, ThreadedReadingEqualsInline) {
    for (const bool numbered : {true, false}) {
        const std::string rows = big_rows(numbered);
        const Loaded inline_read = load(rows, 1);
        const Loaded threaded = load(rows, 4);
        ASSERT_FALSE(threaded.result.is_error);
        expect_same_sheets(inline_read.sheet, threaded.sheet);
        EXPECT_EQ(formula_of(threaded, "C4000"), "A4000*2");
        EXPECT_EQ(sheet::sheet_value_ref(threaded.sheet, 3'999, 0).as_number(), 4'000);
        EXPECT_EQ(threaded.result.text, inline_read.result.text);
    }
}

TEST(XlsxParallel, FollowerBeforeMasterExpandsInThreadedMode) {
    const std::string rows = R"(<row r="1"><c r="A1"><f t="shared" si="2"/><v>1</v></c><c r="A2"><f t="shared" si="2">B2</f></c></row>)";
    EXPECT_EQ(formula_of(load(rows, 1), "A1"), "<value>");
    EXPECT_EQ(formula_of(load(rows, 2), "A1"), "B1");
}

TEST(XlsxSplitter, PiecesDoNotDependOnHowBytesArrive) {
    const std::string text = "\xEF\xBB\xBF<x:worksheet><x:sheetData><x:row r=\"1\"><x:c><x:v>1</x:v></x:c></x:row>"
                             "</x:sheetData><x:mergeCells/></x:worksheet>";
    auto split = [&](std::size_t step) {
        std::vector<WorksheetPieceOut> pieces;
        WorksheetSplitter splitter([&](WorksheetPieceOut&& piece) { pieces.push_back(std::move(piece)); });
        for (std::size_t at = 0; at < text.size(); at += step) {
            const std::string_view slice = std::string_view(text).substr(at, step);
            splitter.feed(std::span(reinterpret_cast<const std::uint8_t*>(slice.data()), slice.size()));
        }
        splitter.finish();
        return std::make_pair(pieces.size(), splitter.frame_text());
    };
    const auto whole = split(text.size());
    EXPECT_EQ(whole.first, 3u);
    EXPECT_EQ(whole.second, "<x:worksheet><x:sheetData></x:sheetData><x:mergeCells/></x:worksheet>");
    for (std::size_t step : {1u, 2u, 5u}) EXPECT_EQ(split(step), whole) << step;
}

TEST(XlsxDates, DateCellTexts) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"2024-03-01", sheet::date_to_serial(2024, 3, 1)},
        {" 2024-03-01T06:00 ", sheet::date_to_serial(2024, 3, 1) + 0.25},
        {"2024-03-01TZ", std::nullopt},
        {"10:10:10", (10 * 3600 + 10 * 60 + 10) / 86400.0},
        {" T06:00Z ", 0.25},
        {"12:00:00.5", (12 * 3600 + 0.5) / 86400.0},
        {"x:10", std::nullopt},
        {"2024-03", std::nullopt},
        {"March 1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_xlsx_date_cell(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zorv::io
